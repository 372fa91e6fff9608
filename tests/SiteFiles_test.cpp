// The sitemap and the feed of a gallery with a site address, read back by
// an XML parser, and a whole gallery of albums made with an address: every
// address it names is one of its files, and the check before upload finds
// an address that is not.

#include "html/SiteFiles.h"

#include <expat.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>

#include "publish/GalleryCheck.h"
#include "support/PictureWriters.h"
#include "support/TestSupport.h"

namespace zelvora {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using test::ShellQuote;

constexpr const char* kAtom = "http://www.w3.org/2005/Atom ";
constexpr const char* kSitemap = "http://www.sitemaps.org/schemas/sitemap/0.9 ";

// An element as the parser read it; names carry their namespace, then a blank.
struct TXml {
  std::string Name, Text;
  std::map<std::string, std::string> Attributes;
  std::vector<TXml> Children;

  std::vector<const TXml*> All(const std::string& name) const {
    std::vector<const TXml*> found;
    for (const TXml& child : Children)
      if (child.Name == name) found.push_back(&child);
    return found;
  }
  std::string TextOf(const std::string& name) const {
    const auto found = All(name);
    return found.size() == 1 ? found[0]->Text : "(" + std::to_string(found.size()) + " " + name + ")";
  }
};

// nullopt when the text is not well-formed XML.
std::optional<TXml> ParseXml(const std::string& text) {
  struct TState {
    TXml root;
    std::vector<TXml*> open;
  } state;
  XML_Parser parser = XML_ParserCreateNS(nullptr, ' ');
  XML_SetUserData(parser, &state);
  XML_SetElementHandler(
      parser,
      [](void* data, const XML_Char* name, const XML_Char** attributes) {
        auto& s = *static_cast<TState*>(data);
        TXml* element = &s.root;
        if (!s.open.empty()) element = &s.open.back()->Children.emplace_back();
        element->Name = name;
        for (int i = 0; attributes[i] != nullptr; i += 2)
          element->Attributes[attributes[i]] = attributes[i + 1];
        s.open.push_back(element);
      },
      [](void* data, const XML_Char*) { static_cast<TState*>(data)->open.pop_back(); });
  XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* chars, int length) {
    auto& s = *static_cast<TState*>(data);
    if (!s.open.empty()) s.open.back()->Text.append(chars, static_cast<std::size_t>(length));
  });
  const bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(parser);
  if (!ok) return std::nullopt;
  return state.root;
}

// What Atom asks of a feed and of each entry: its id, title and date, an
// author, and a link for each entry.
void ExpectAtomFeed(const TXml& feed) {
  EXPECT_EQ(feed.Name, std::string(kAtom) + "feed");
  for (const char* name : {"id", "title", "updated"})
    EXPECT_EQ(feed.All(kAtom + std::string(name)).size(), 1u) << name;
  ASSERT_EQ(feed.All(kAtom + std::string("author")).size(), 1u);
  EXPECT_FALSE(feed.All(kAtom + std::string("author"))[0]->TextOf(kAtom + std::string("name")).empty());
  const std::regex date(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)");
  EXPECT_TRUE(std::regex_match(feed.TextOf(kAtom + std::string("updated")), date));
  for (const TXml* entry : feed.All(kAtom + std::string("entry"))) {
    for (const char* name : {"id", "title", "updated"})
      EXPECT_EQ(entry->All(kAtom + std::string(name)).size(), 1u) << name;
    EXPECT_TRUE(std::regex_match(entry->TextOf(kAtom + std::string("updated")), date));
    ASSERT_FALSE(entry->All(kAtom + std::string("link")).empty());
    EXPECT_EQ(entry->All(kAtom + std::string("link"))[0]->Attributes.at("href"),
              entry->TextOf(kAtom + std::string("id")));
  }
}

std::vector<std::string> EntryTitles(const TXml& feed) {
  std::vector<std::string> titles;
  for (const TXml* entry : feed.All(kAtom + std::string("entry")))
    titles.push_back(entry->TextOf(kAtom + std::string("title")));
  return titles;
}

TEST(SiteFiles, SitemapAndFeedAreValidAndCarryAnyTextSafely) {
  const std::string site = "https://example.org/g/";
  const auto sitemap =
      ParseXml(WriteSitemap({site + "b.html", site, site + "a%20%26.html?x=1&y=<2>", site}));
  ASSERT_TRUE(sitemap);
  EXPECT_EQ(sitemap->Name, std::string(kSitemap) + "urlset");
  std::vector<std::string> locs;
  for (const TXml* url : sitemap->All(kSitemap + std::string("url")))
    locs.push_back(url->TextOf(kSitemap + std::string("loc")));
  // In the order of the addresses, each once: the start page first.
  EXPECT_EQ(locs, (std::vector<std::string>{site, site + "a%20%26.html?x=1&y=<2>", site + "b.html"}));

  // Newest first, undated entries left out, the newest kFeedEntryLimit.
  std::vector<TFeedEntry> entries;
  entries.push_back({site + "old.html", "Old <b>&amp; \"quoted\"\x01\r\nline", "", EncodeDateTime(2020, 1, 2, 3, 4, 5)});
  entries.push_back({site + "undated.html", "Undated", "", 0});
  entries.push_back({site + "crete/", "Crete", site + "crete/t.jpg", EncodeDateTime(2024, 8, 19, 10), true});
  for (int i = 0; i < static_cast<int>(kFeedEntryLimit); ++i)
    entries.push_back({site + "n" + std::to_string(i) + ".html", "n" + std::to_string(i), "",
                       EncodeDateTime(2019, 1, 1 + i % 28)});
  const std::string text = WriteAtomFeed(site, "My <photos>", entries);
  EXPECT_EQ(WriteAtomFeed(site, "My <photos>", entries), text);
  const auto feed = ParseXml(text);
  ASSERT_TRUE(feed) << text;
  ExpectAtomFeed(*feed);
  EXPECT_EQ(feed->TextOf(kAtom + std::string("title")), "My <photos>");
  EXPECT_EQ(feed->TextOf(kAtom + std::string("id")), site);
  EXPECT_EQ(feed->TextOf(kAtom + std::string("updated")), AtomDate(EncodeDateTime(2024, 8, 19, 10)));
  const std::vector<std::string> titles = EntryTitles(*feed);
  ASSERT_EQ(titles.size(), kFeedEntryLimit);
  EXPECT_EQ(titles[0], "Crete");
  EXPECT_EQ(titles[1], "Old <b>&amp; \"quoted\" line");
  EXPECT_THAT(titles, Not(::testing::Contains("Undated")));
  EXPECT_THAT(feed->All(kAtom + std::string("entry"))[0]->TextOf(kAtom + std::string("content")),
              HasSubstr("<img src=\"https://example.org/g/crete/t.jpg\""));

  const auto empty = ParseXml(WriteAtomFeed(site, "Empty", {}));
  ASSERT_TRUE(empty);
  ExpectAtomFeed(*empty);
}

class SiteRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Photo("root.jpg", 1);
    Photo("2024/Crete/IMG_20240812_100000.jpg", 2);
    Photo("2025/Snow & Ice/IMG_20250105_100000.jpg", 3);
    // Dated by its file alone, and long ago.
    fs::last_write_time(dir.Path() / "src/root.jpg", fs::file_time_type::clock::now() - std::chrono::hours(24 * 3000));
  }
  void Photo(const std::string& relative, unsigned seed) {
    dir.Write("src/" + relative, test::MakeJpeg(test::MakePhotoLikePicture(120, 90, seed)));
  }
  test::TCommandResult Make(const std::string& extra) {
    return test::RunCommand(ShellQuote(test::ZelvoraMakePath()) +
                            " --quiet --set Albums=folders --set PageStyle=modern " + extra +
                            " --folder " + ShellQuote(dir.File("src")) + " " +
                            ShellQuote(dir.File("out")) + " 2>&1");
  }
  std::string Read(const std::string& relative) { return test::ReadFileBytes(dir.File("out/" + relative)); }
  // The gallery file an address below the site address names; "" when it
  // names none.
  std::string FileOf(const std::string& address) {
    if (!address.starts_with(kSite)) return {};
    std::string path = address.substr(std::string(kSite).size());
    if (path.empty() || path.ends_with('/')) path += "index.html";
    return fs::is_regular_file(dir.Path() / "out" / path) ? path : std::string();
  }

  static constexpr const char* kSite = "https://example.org/photos/";
  test::TempDir dir;
};

TEST_F(SiteRunTest, EveryAddressTheGalleryNamesIsOneOfItsFiles) {
  const test::TCommandResult made = Make("--set SiteAddress=https://Example.org/photos");
  ASSERT_EQ(made.status, 0) << made.out;

  const auto sitemap = ParseXml(Read("sitemap.xml"));
  ASSERT_TRUE(sitemap);
  std::set<std::string> listed;
  for (const TXml* url : sitemap->All(kSitemap + std::string("url"))) {
    const std::string loc = url->TextOf(kSitemap + std::string("loc"));
    EXPECT_FALSE(FileOf(loc).empty()) << loc;
    listed.insert(FileOf(loc));
  }
  // Every page of the gallery.
  for (const auto& entry : fs::recursive_directory_iterator(dir.Path() / "out")) {
    if (entry.path().extension() == ".html") {
      EXPECT_TRUE(listed.count(fs::relative(entry.path(), dir.Path() / "out").string()))
          << entry.path();
    }
  }

  const auto feed = ParseXml(Read("feed.xml"));
  ASSERT_TRUE(feed);
  ExpectAtomFeed(*feed);
  // The newest albums first (the year's, then its event's), then its photo.
  EXPECT_EQ(EntryTitles(*feed),
            (std::vector<std::string>{"2025", "Snow & Ice", "IMG_20250105_100000.jpg", "2024", "Crete",
                                      "IMG_20240812_100000.jpg", "root.jpg"}));
  for (const TXml* entry : feed->All(kAtom + std::string("entry")))
    EXPECT_FALSE(FileOf(entry->TextOf(kAtom + std::string("id"))).empty());

  // A picture page names itself and a picture of the gallery; the page of a
  // folder is the folder.
  EXPECT_THAT(Read("2025/snow-ice/index.html"),
              HasSubstr("<link rel=\"canonical\" href=\"https://example.org/photos/2025/snow-ice/\">"));
  const std::string page = Read("2024/crete/img-20240812-100000.html");
  EXPECT_THAT(page, HasSubstr("<meta name=\"twitter:card\" content=\"summary_large_image\">"));
  std::smatch image;
  ASSERT_TRUE(std::regex_search(page, image, std::regex("<meta property=\"og:image\" content=\"([^\"]+)\">")));
  EXPECT_FALSE(FileOf(image[1].str()).empty()) << image[1];

  // The check finds the gallery sound, and an address elsewhere.
  EXPECT_EQ(CheckGallery(dir.File("out")).Problems, std::vector<TGalleryProblem>{});
  dir.Write("out/extra.html",
            "<!DOCTYPE html><html><head><meta property=\"og:image\" content=\"https://old.example/x.jpg\">"
            "</head><body><a href=\"https://elsewhere.example/\">a link to follow</a></body></html>");
  EXPECT_EQ(CheckGallery(dir.File("out")).Problems,
            (std::vector<TGalleryProblem>{
                {TProblemKind::OutsideSiteAddress, "extra.html", "https://old.example/x.jpg"}}));

  // Without the address the pages name none and the files go.
  ASSERT_EQ(Make("--set SiteAddress= --clean").status, 0);
  EXPECT_FALSE(fs::exists(dir.Path() / "out/sitemap.xml"));
  EXPECT_THAT(Read("index.html"), Not(HasSubstr("canonical")));
}

}  // namespace
}  // namespace zelvora

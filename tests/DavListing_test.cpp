// PROPFIND answers as servers write them, and as a hostile one might.

#include "upload/DavListing.h"

#include <gtest/gtest.h>

namespace zelvora {
namespace {

// The answer mixes a D: prefix, a default namespace and a lower-case d: prefix that is never
// declared, yet an entry is expected from each response.
TEST(DavListing, ReadsWhatServersWrite) {
  // Prefixes as each server chooses them, hrefs absolute or not, escaped
  // names and entities, a property the server does not have.
  const std::string xml =
      "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\">"
      "<D:response><D:href>/dav/my%20photos/</D:href><D:propstat><D:prop>"
      "<D:resourcetype><D:collection/></D:resourcetype></D:prop></D:propstat></D:response>"
      "<D:response><D:href>https://h:8443/dav/my%20photos/a%23b%25.jpg</D:href><D:propstat><D:prop>"
      "<D:resourcetype/><D:getcontentlength>300000</D:getcontentlength></D:prop></D:propstat>"
      "</D:response>"
      "<response xmlns=\"DAV:\"><href>/dav/my%20photos/R&amp;D &#xFC;&#223;.html</href><propstat>"
      "<prop><getcontentlength>\n 12 </getcontentlength><resourcetype/></prop></propstat></response>"
      "<d:response><d:href>/dav/my%20photos/sub/</d:href><d:propstat><d:prop><d:resourcetype>"
      "<d:collection/></d:resourcetype></d:prop></d:propstat><d:propstat><d:prop>"
      "<d:getcontentlength/></d:prop><d:status>HTTP/1.1 404 Not Found</d:status></d:propstat>"
      "</d:response></D:multistatus>";
  const std::vector<TDavEntry> entries = ParseDavListing(xml);
  // The folder being listed is kept as an entry of its own.
  ASSERT_EQ(entries.size(), 4u);
  // Paths come out percent-decoded and entity-decoded, with the scheme, host and port of an
  // absolute href dropped; -1 marks a size not given, as for both folders.
  const TDavEntry expected[] = {{"/dav/my photos/", true, -1},
                                {"/dav/my photos/a#b%.jpg", false, 300000},
                                {"/dav/my photos/R&D \xC3\xBC\xC3\x9F.html", false, 12},
                                {"/dav/my photos/sub/", true, -1}};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].Path, expected[i].Path);
    EXPECT_EQ(entries[i].Folder, expected[i].Folder) << entries[i].Path;
    // The sub/ folder's empty getcontentlength sits in a 404 propstat and must not turn into a
    // size of 0.
    EXPECT_EQ(entries[i].Size, expected[i].Size) << entries[i].Path;
  }
}

TEST(DavListing, BrokenAnswersGiveOnlyWhatIsWhole) {
  // An empty answer, responses never closed, a response without an href whose size exceeds 64
  // bits, and stray markup with a reference beyond Unicode's range and an empty entity.
  const char* cases[] = {
      "",
      "<D:response><D:href>/a</D:href>",  // never closed
      "<D:response><D:href>/a",
      "<D:response><D:getcontentlength>99999999999999999999</D:getcontentlength></D:response>",
      "<<<>>></></D:response>&#x110000;&;",
  };
  for (const char* xml : cases) {
    SCOPED_TRACE(xml);
    // Each broken answer is expected to give an empty list without throwing.
    EXPECT_TRUE(ParseDavListing(xml).empty());
  }
}

}  // namespace
}  // namespace zelvora

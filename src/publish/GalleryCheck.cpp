#include "publish/GalleryCheck.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <tuple>

#include "gallery/GalleryFileNames.h"
#include "gallery/GallerySet.h"
#include "generation/GalleryIndex.h"
#include "html/HtmlHelpers.h"
#include "imaging/ImageKind.h"
#include "imaging/ImageLoader.h"
#include "publish/LocationData.h"
#include "publish/PageLinks.h"
#include "texts/InterfaceTexts.h"
#include "util/FileUtils.h"
#include "util/FolderWalk.h"
#include "util/TextUtils.h"
#include "video/VideoCheck.h"
#include "video/VideoProbe.h"
#include "video/VideoKind.h"

namespace zelvora {
namespace {

namespace fs = std::filesystem;

// libjpeg pads a cut file with grey and our loader shows what was decoded,
// so a JPEG is whole only when its segments lead to the end marker.
bool JpegIsWhole(std::string_view bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  if (n < 4 || b[0] != 0xFF || b[1] != 0xD8) return false;
  std::size_t pos = 2;
  while (pos < n) {
    if (b[pos] != 0xFF) return false;
    while (pos < n && b[pos] == 0xFF) ++pos;  // fill bytes
    if (pos >= n) return false;
    const unsigned char marker = b[pos++];
    if (marker == 0xD9) return true;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
    if (pos + 2 > n) return false;
    const std::size_t length = (std::size_t{b[pos]} << 8) | b[pos + 1];
    if (length < 2 || pos + length > n) return false;
    pos += length;
    if (marker == 0xDA) {
      // Entropy-coded data runs to the next marker that is neither a
      // stuffed zero nor a restart.
      while (pos + 1 < n && !(b[pos] == 0xFF && b[pos + 1] != 0x00 &&
                              !(b[pos + 1] >= 0xD0 && b[pos + 1] <= 0xD7)))
        ++pos;
      if (pos + 1 >= n) return false;
    }
  }
  return false;
}

bool IsPage(const fs::path& path) {
  const std::string ext = LowerCase(path.extension().string());
  return ext == ".html" || ext == ".htm";
}

bool IsPicture(const std::string& path) { return ImageKindOfFile(path) != ImageKind::Other; }

struct TPictureFacts {
  bool Linked = false;      // a page names it: it must decode
  bool Decodes = true;
  int Width = 0, Height = 0;
  bool Video = false;
  bool VideoHasLocation = false;  // videos: QuickTime, ISO 6709 or XMP GPS
  bool IndexAtFront = true;  // videos: an MP4 file starts playing while it loads
  std::string Unchecked;    // why it could not be decoded when that is the program's fault
  std::string Places;       // the fields that tell where it was taken
  std::string Damage;       // why its metadata could not be read whole
};

// What a page or a file name holds, shown at a sane length.
constexpr std::size_t kMaxShown = 200;
std::string Printable(std::string_view text) { return PrintableText(text, kMaxShown); }

// What the gallery's options say of its addresses: the home link, as
// written and as the pages write it, and the site address.
struct TGalleryAddresses {
  std::vector<std::string> Home;
  std::string Site;
};
// Nothing when the gallery has no options file or it cannot be read.
TGalleryAddresses GalleryAddresses(const fs::path& root) {
  std::error_code ec;
  const fs::path file = root / kOptionsFileName;
  if (!fs::is_regular_file(fs::symlink_status(file, ec))) return {};
  TGallerySet options;
  if (!options.LoadFromFile(file.string())) return {};
  TGalleryAddresses addresses;
  addresses.Site = options.SiteAddress;
  const std::string home = Trim(options.Navig_HomeURL);
  if (!home.empty() && LowerCase(home) != "<none>")
    addresses.Home = {home, URLEncode(home, URLAddressChars())};
  return addresses;
}

// A web address a page loads or calls its own: every link but those a
// visitor follows.
bool IsWebAddress(const TPageLink& link) {
  const std::string address = LowerCase(Trim(link.Address));
  const bool web = address.starts_with("https://") || address.starts_with("http://") ||
                   address.starts_with("//");
  return web && link.Tag != "a" && link.Tag != "area";
}

struct TSizedLink {
  std::string Page, Address, Picture;
  int Width, Height;
  bool AnyScale;  // one candidate of a srcset: only its shape must match
};

// A size given by a page fits the picture when it is the picture's own, or
// the picture scaled down keeping its shape (the image pages show large
// pictures fitted into the size limits), to a pixel's rounding. A candidate
// of a srcset may also be smaller than the size the page gives.
bool SizeFits(int givenW, int givenH, int w, int h, bool anyScale) {
  if (givenW == w && givenH == h) return true;
  if (givenW <= 0 || givenH <= 0) return false;
  if (!anyScale && (givenW > w || givenH > h)) return false;
  if (givenW > w) return SizeFits(w, h, givenW, givenH, false);
  const long long cross = static_cast<long long>(givenW) * h - static_cast<long long>(givenH) * w;
  return std::llabs(cross) <= (static_cast<long long>(w) + h) / 2 + 1;
}

class TChecker {
 public:
  TChecker(const std::string& folder, const TCheckProgress& progress, int jobs,
           const TPictureVouch& vouch)
      : root_(folder), progress_(progress), jobs_(jobs), vouch_(vouch) {}

  TGalleryCheckResult Run() {
    TGalleryCheckResult result;
    if (!ListFiles()) return result;
    total_ = static_cast<int>(pages_.size() + pictures_.size());
    for (const std::string& page : pages_) {
      CheckPage(page);
      if (!Tick()) return result;
    }
    if (!CheckPictures()) return result;
    for (const TSizedLink& link : sizedLinks_) {
      const TPictureFacts& facts = pictures_.at(link.Picture);
      if (facts.Decodes && facts.Width > 0 && !SizeFits(link.Width, link.Height, facts.Width, facts.Height, link.AnyScale))
        Add(TProblemKind::SizeMismatch, link.Page,
            link.Address + ": " + std::to_string(link.Width) + " x " +
                std::to_string(link.Height) + " / " + std::to_string(facts.Width) + " x " +
                std::to_string(facts.Height));
    }
    for (const auto& [path, facts] : pictures_) {
      if (!facts.Decodes)
        Add(facts.Video ? TProblemKind::VideoDamaged : TProblemKind::PictureDamaged, path,
            facts.Unchecked);
      if (facts.VideoHasLocation) Add(TProblemKind::VideoCarriesLocation, path, {});
      if (!facts.IndexAtFront) Add(TProblemKind::VideoIndexAtEnd, path, {});
      if (!facts.Places.empty()) Add(TProblemKind::TellsPlace, path, facts.Places);
      if (!facts.Damage.empty()) Add(TProblemKind::MetadataDamaged, path, facts.Damage);
    }
    result.Problems = Sorted(std::move(problems_));
    result.Notes = Sorted(std::move(notes_));
    result.Pages = static_cast<int>(pages_.size());
    result.Pictures = static_cast<int>(pictures_.size());
    result.Completed = true;
    return result;
  }

 private:
  static std::vector<TGalleryProblem> Sorted(std::vector<TGalleryProblem> list) {
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
      return std::tie(a.File, a.Kind, a.Detail) < std::tie(b.File, b.Kind, b.Detail);
    });
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
  }

  // A symbolic link is followed only when it stays inside the folder.
  bool LeadsOutside(const fs::path& link) const {
    std::error_code ec;
    const fs::path target = fs::weakly_canonical(link, ec);
    if (ec) return true;
    const fs::path relative = target.lexically_relative(canonicalRoot_);
    return relative.empty() || *relative.begin() == "..";
  }

  // The path, or a folder on its way, is a link that leads out.
  bool UnderOutsideLink(const std::string& path) const {
    for (std::size_t slash = 0; slash != std::string::npos; slash = path.find('/', slash + 1))
      if (outsideLinks_.count(slash ? path.substr(0, slash) : path)) return true;
    return outsideLinks_.count(path) != 0;
  }

  bool ListFiles() {
    std::error_code ec;
    if (!fs::is_directory(root_, ec)) return false;
    canonicalRoot_ = fs::canonical(root_, ec);
    if (ec) return false;
    const TGalleryAddresses addresses = GalleryAddresses(root_);
    homeAddresses_ = addresses.Home;
    siteAddress_ = addresses.Site;
    // Walked by handles, one folder at a time: a tree thousands of folders
    // deep takes no more than a wide one.
    const bool whole = WalkFolder(root_.string(), [&](const TWalkEntry& entry) {
      const std::string relative(entry.Relative);
      if (entry.Kind == TWalkEntry::TKind::Link && LeadsOutside(root_ / relative)) {
        outsideLinks_.insert(relative);
        Add(TProblemKind::SymlinkLeavesGallery, relative, {});
        return false;
      }
      if (entry.Kind == TWalkEntry::TKind::Folder) return true;
      if (entry.Kind != TWalkEntry::TKind::File && !entry.LinkToFile) return false;
      files_.insert(relative);
      const std::string_view name = entry.Name;
      if (IsTemporaryFileName(name)) {
        Add(TProblemKind::TemporaryFile, relative, {});
      } else if (IsSideFileName(name)) {
        notes_.push_back({TProblemKind::SideFile, relative, {}});
      } else if (IsPage(fs::path(relative))) {
        pages_.push_back(relative);
      } else if (IsPicture(relative)) {
        pictures_.emplace(relative, TPictureFacts{});
      } else if (IsVideoFile(relative)) {
        TPictureFacts facts;
        facts.Video = true;
        pictures_.emplace(relative, facts);
      }
      return false;
    });
    if (!whole) return false;
    std::sort(pages_.begin(), pages_.end());
    return true;
  }

  void CheckPage(const std::string& page) {
    std::optional<std::string> text = ReadTextFile((root_ / page).string());
    if (!text) {
      Add(TProblemKind::MissingFile, page, page);
      return;
    }
    if (!PageIsWhole(*text)) Add(TProblemKind::PageCutShort, page, {});
    if (std::optional<std::size_t> bad = FirstInvalidUtf8(*text))
      Add(TProblemKind::PageNotUtf8, page, std::to_string(*bad));
    const std::size_t slash = page.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : page.substr(0, slash + 1);
    for (const TPageLink& link : PageLinks(*text)) {
      if (link.Handler) {
        Add(TProblemKind::ScriptLink, page, link.Address);
        continue;
      }
      if (link.Base) Add(TProblemKind::BaseAddress, page, link.Address);
      const TResolvedLink target = ResolveLink(link.Address, folder);
      if (!siteAddress_.empty() && IsWebAddress(link) && !IsHomeLink(link.Address, folder) &&
          !Trim(link.Address).starts_with(siteAddress_))
        Add(TProblemKind::OutsideSiteAddress, page, link.Address);
      if (target.Target == TLinkTarget::Script) {
        Add(TProblemKind::ScriptLink, page, link.Address);
      } else if (target.Target == TLinkTarget::Outside && IsHomeLink(link.Address, folder)) {
        // One note for the gallery: the first page that has it.
        if (!homeNoted_) notes_.push_back({TProblemKind::HomeLinkLeavesGallery, page, link.Address});
        homeNoted_ = true;
      } else if (target.Target == TLinkTarget::Outside) {
        Add(TProblemKind::LeavesGallery, page, link.Address);
      } else if (target.Target == TLinkTarget::Inside) {
        CheckTarget(page, link, target.Path);
      }
    }
  }

  // Pages in album folders lead to a relative home one level up per folder.
  bool IsHomeLink(const std::string& address, const std::string& pageFolder) const {
    const std::string trimmed = Trim(address);
    std::string up;
    for (char c : pageFolder)
      if (c == '/') up += "../";
    for (const std::string& home : homeAddresses_) {
      const bool relative = home.find(':') == std::string::npos && !home.starts_with('/') &&
                            !home.starts_with('#');
      if (trimmed == home || (relative && trimmed == up + home)) return true;
    }
    return false;
  }

  void CheckTarget(const std::string& page, const TPageLink& link, const std::string& path) {
    if (path.empty()) return;  // the gallery folder itself
    if (UnderOutsideLink(path)) return;  // named as the link it is
    if (!files_.count(path)) {
      std::error_code ec;
      if (!fs::is_directory(root_ / path, ec)) Add(TProblemKind::MissingFile, page, link.Address);
      return;
    }
    auto picture = pictures_.find(path);
    if (picture == pictures_.end()) return;
    picture->second.Linked = true;
    if (link.IsImage && link.Width && link.Height)
      sizedLinks_.push_back({page, link.Address, path, *link.Width, *link.Height, link.HasSrcset});
  }

  void ExaminePicture(const std::string& relative, TPictureFacts& facts) {
    const std::string path = (root_ / relative).string();
    if (facts.Video) {
      // Read through FFmpeg, never whole: a video may be gigabytes.
      const TVideoCheck check = CheckVideoFile(path);
      facts.Decodes = !facts.Linked || check.Decodes;
      facts.IndexAtFront = check.IndexAtFront;
      facts.VideoHasLocation = check.HasLocation;
      if (!check.Supported)
        facts.Unchecked = "(" + std::string(VideoProblemText(TVideoProblem::NoVideoSupport)) + ")";
      return;
    }
    if (!facts.Linked && !KindCarriesMetadata(ImageKindOfFile(relative))) return;
    if (const std::optional<TVouchedPicture> vouched = vouch_ ? vouch_(relative) : std::nullopt) {
      facts.Width = vouched->Width;
      facts.Height = vouched->Height;
      if (vouched->Bare || !KindCarriesMetadata(ImageKindOfFile(relative))) return;
      // Its place still depends on its picture: read, but not decoded.
      if (std::optional<std::string> bytes = ReadFileBytes(path, kMaxPictureFileBytes))
        ExaminePlace(*bytes, facts);
      return;
    }
    // Through the loader's cap: a file too large to be a picture is not one.
    std::optional<std::string> bytes = ReadFileBytes(path, kMaxPictureFileBytes);
    if (!bytes) {
      facts.Decodes = !facts.Linked;
      return;
    }
    if (facts.Linked && CanLoadImage(relative)) {
      const ImageKind kind = ImageKindOfFile(relative);
      std::unique_ptr<Bitmap> picture = LoadImageFromMemory(kind, *bytes);
      facts.Decodes = picture != nullptr && (kind != ImageKind::JPEG || JpegIsWhole(*bytes));
      if (picture) {
        facts.Width = picture->Width();
        facts.Height = picture->Height();
      }
    }
    if (KindCarriesMetadata(ImageKindOfFile(relative))) ExaminePlace(*bytes, facts);
  }

  static void ExaminePlace(std::string_view bytes, TPictureFacts& facts) {
    const TPlaceTaken place = FindPlaceTaken(bytes);
    facts.Places = place.FieldNames();
    facts.Damage = place.DamageNote;
  }

  // Each picture once, on as many threads as asked.
  bool CheckPictures() {
    std::vector<std::pair<const std::string, TPictureFacts>*> work;
    for (auto& entry : pictures_) work.push_back(&entry);
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
      for (std::size_t i; (i = next.fetch_add(1)) < work.size();) {
        if (stopped_) return;
        try {
          ExaminePicture(work[i]->first, work[i]->second);
        } catch (...) {
          // No memory for this picture: a named one counts as not decoding.
          work[i]->second.Decodes = !work[i]->second.Linked;
        }
        Tick();
      }
    };
    int jobs = jobs_ > 0 ? jobs_ : static_cast<int>(std::thread::hardware_concurrency());
    jobs = std::clamp(jobs, 1, std::max(1, static_cast<int>(work.size())));
    std::vector<std::thread> threads;
    for (int t = 1; t < jobs; ++t) threads.emplace_back(worker);
    worker();
    for (std::thread& thread : threads) thread.join();
    return !stopped_;
  }

  // One more file checked; false when the caller asked to stop.
  bool Tick() {
    std::lock_guard<std::mutex> lock(progressMutex_);
    ++done_;
    if (progress_ && !stopped_ && !progress_(done_, total_)) stopped_ = true;
    return !stopped_;
  }

  void Add(TProblemKind kind, const std::string& file, std::string detail) {
    problems_.push_back({kind, file, std::move(detail)});
  }

  const fs::path root_;
  const TCheckProgress& progress_;
  const int jobs_;
  const TPictureVouch& vouch_;
  std::set<std::string> files_;
  std::vector<std::string> pages_;
  std::map<std::string, TPictureFacts> pictures_;
  std::vector<TSizedLink> sizedLinks_;
  std::vector<TGalleryProblem> problems_, notes_;
  fs::path canonicalRoot_;
  std::set<std::string> outsideLinks_;
  std::vector<std::string> homeAddresses_;
  std::string siteAddress_;  // empty: the gallery names none
  bool homeNoted_ = false;
  std::mutex progressMutex_;
  std::atomic<bool> stopped_{false};
  int done_ = 0, total_ = 0;
};

}  // namespace

TGalleryCheckResult CheckGallery(const std::string& folder, const TCheckProgress& progress,
                                 int jobs, const TPictureVouch& vouch) {
  try {
    return TChecker(folder, progress, jobs, vouch).Run();
  } catch (...) {
    return {};
  }
}

std::string DescribeProblem(const TGalleryProblem& problem) {
  int text = 0;
  switch (problem.Kind) {
    case TProblemKind::LeavesGallery:
      text = TextId::LinkLeavesGallery;
      break;
    case TProblemKind::MissingFile:
      text = TextId::LinkedFileMissing;
      break;
    case TProblemKind::PageCutShort:
      text = TextId::PageCutShort;
      break;
    case TProblemKind::PageNotUtf8:
      text = TextId::PageNotUtf8;
      break;
    case TProblemKind::PictureDamaged:
      text = TextId::PictureDamaged;
      break;
    case TProblemKind::SizeMismatch:
      text = TextId::ImageSizeMismatch;
      break;
    case TProblemKind::TemporaryFile:
      text = TextId::TemporaryFileLeft;
      break;
    case TProblemKind::TellsPlace:
      text = TextId::TellsPlace;
      break;
    case TProblemKind::MetadataDamaged:
      text = TextId::MetadataDamaged;
      break;
    case TProblemKind::SymlinkLeavesGallery:
      text = TextId::SymlinkLeavesGallery;
      break;
    case TProblemKind::ScriptLink:
      text = TextId::ScriptLink;
      break;
    case TProblemKind::HomeLinkLeavesGallery:
      text = TextId::HomeLinkLeavesGallery;
      break;
    case TProblemKind::SideFile:
      text = TextId::SideFileNote;
      break;
    case TProblemKind::VideoDamaged:
      text = TextId::VideoDamaged;
      break;
    case TProblemKind::BaseAddress:
      text = TextId::BaseAddressInPage;
      break;
    case TProblemKind::VideoIndexAtEnd:
      text = TextId::VideoIndexAtEnd;
      break;
    case TProblemKind::VideoCarriesLocation:
      text = TextId::VideoCarriesLocation;
      break;
    case TProblemKind::OutsideSiteAddress:
      text = TextId::OutsideSiteAddress;
      break;
  }
  std::string line = Printable(problem.File) + ": " + InterfaceText(text);
  if (!problem.Detail.empty()) line += " " + Printable(problem.Detail);
  return line;
}

bool IsSideFileName(std::string_view name) {
  const std::string lower = LowerCase(name);
  return name.starts_with(TGalleryIndex::kFileName) || lower.ends_with(".damaged") ||
         name == kListFileName || name == ".DS_Store" || lower == "thumbs.db" ||
         lower == "desktop.ini" || name.starts_with("._");
}

}  // namespace zelvora

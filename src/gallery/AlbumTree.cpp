/*
 * Builds a tree of albums from a flat list of picture paths, and also parses album.txt text, finds
 * the folder the albums follow and formats date ranges. TTreeBuilder gives each picture the album
 * of its folder below the root, creating albums on first sight so a parent always gets a lower
 * index than its children. It then reads each album's text, sums counts, dates and first list
 * positions from the last album back, sorts pictures and sub-albums, and picks covers from the
 * last album back. Build needs this order: SumUp fills the sub-album lists that Order sorts, and
 * ChooseCovers reads sorted lists and covers already chosen for sub-albums.
 */
#include "gallery/AlbumTree.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <set>
#include <unordered_map>

#include "util/DateFormat.h"
#include "util/FileUtils.h"
#include "util/PathUtils.h"
#include "util/TextUtils.h"

namespace zelvora {

namespace {

// A description is a few lines; a larger file is no album text.
constexpr std::int64_t kMaxAlbumTextBytes = 64 * 1024;
// A description line that begins with this prefix (compared with SameText) names the cover; the
// trimmed rest is a file name or a path from the album's folder.
constexpr std::string_view kCoverPrefix = "cover:";
// The UTF-8 byte order mark, skipped when it opens an album.txt.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// The folders of a relative path, with "." and empty parts dropped and ".."
// taking one back; nullopt when ".." leaves the start.
std::optional<std::vector<std::string>> FolderParts(std::string_view relative) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  // Uses <= so the part after the last separator is also taken. Example: "a/./b/../c" gives [a,
  // c], while "../x" gives nullopt.
  while (at <= relative.size()) {
    // find gives npos when no separator is left; min turns that into the end of the text.
    const std::size_t end = std::min(relative.find(PathSeparator(), at), relative.size());
    const std::string_view part = relative.substr(at, end - at);
    if (part == "..") {
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.emplace_back(part);
    }
    // Steps past the separator. After the last part, at becomes size + 1, which ends the loop.
    at = end + 1;
  }
  return parts;
}

bool SameDay(const TDateParts& a, const TDateParts& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

// Meant for one Build call, because Build moves tree_ out. pictures_ is a view, so the caller's
// sources must outlive the builder.
class TTreeBuilder {
 public:
  // The root has no trailing separator, so AlbumOf can test the character just after it for a
  // separator.
  TTreeBuilder(std::string_view root, std::span<const TAlbumPictureSource> pictures)
      : root_(ExcludeTrailingDelimiters(root)), pictures_(pictures) {}

  TAlbumTree Build(TSortBy sortBy, TSortOrder order) {
    // Album 0 is the top. firstIndex_ runs parallel to Albums, and INT_MAX means no picture has
    // been seen yet.
    TAlbum& top = tree_.Albums.emplace_back();
    top.SourceFolder = root_;
    firstIndex_.push_back(INT_MAX);
    // Pictures are assigned in list order, so each album's own list starts in list order.
    for (int i = 0; i < static_cast<int>(pictures_.size()); ++i)
      tree_.Albums[AlbumOf(pictures_[i].Path)].Pictures.push_back(i);
    ReadAlbumTexts();
    SumUp();
    Order(sortBy, order);
    ChooseCovers();
    return std::move(tree_);
  }

 private:
  // Returns the album index for a picture's folder. A picture in the root folder itself, outside
  // it, with an empty root, or whose ".." parts climb out, goes to the top album 0.
  int AlbumOf(const std::string& path) {
    const std::string folder = FolderOf(path);
    // The separator test keeps root "/p/a" from matching the folder "/p/ab".
    if (root_.empty() || folder.size() <= root_.size() || !folder.starts_with(root_) ||
        folder[root_.size()] != PathSeparator())
      return 0;
    std::optional<std::vector<std::string>> parts =
        FolderParts(std::string_view(folder).substr(root_.size() + 1));
    if (!parts) return 0;
    // Cuts the path at the depth limit. The note is added once for each cut prefix, which
    // deepNoted_ holds.
    if (parts->size() > static_cast<std::size_t>(kMaxAlbumDepth)) {
      if (deepNoted_.insert(JoinParts(*parts, kMaxAlbumDepth)).second)
        tree_.Notes.push_back("folders deeper than " + std::to_string(kMaxAlbumDepth) +
                              " levels join their album at that depth: " + folder);
      parts->resize(kMaxAlbumDepth);
    }
    int album = 0;
    // key is the relative folder up to this depth, ending in a separator, so "a/b/" and "a/bc/"
    // stay distinct. emplace gives the new album the index it will get.
    std::string key;
    for (std::size_t depth = 0; depth < parts->size(); ++depth) {
      key += (*parts)[depth];
      key += PathSeparator();
      auto [it, added] = byKey_.emplace(key, static_cast<int>(tree_.Albums.size()));
      if (added) {
        TAlbum child;
        // The folder is rebuilt from the normalised parts, minus the key's trailing separator.
        child.SourceFolder = root_ + PathSeparator() + key.substr(0, key.size() - 1);
        child.FolderName = (*parts)[depth];
        child.Parent = album;
        child.Depth = static_cast<int>(depth) + 1;
        tree_.Albums.push_back(std::move(child));
        // Keeps firstIndex_ the same length as Albums.
        firstIndex_.push_back(INT_MAX);
      }
      album = it->second;
    }
    return album;
  }

  static std::string JoinParts(const std::vector<std::string>& parts, std::size_t count) {
    std::string joined;
    for (std::size_t i = 0; i < count && i < parts.size(); ++i) joined += parts[i] + "/";
    return joined;
  }

  // Each title starts as the folder name; the top album's is empty. A missing album.txt leaves the
  // defaults. A file over 64 KiB or one that cannot be read counts as damaged, exactly like text
  // that is not UTF-8.
  void ReadAlbumTexts() {
    for (TAlbum& album : tree_.Albums) {
      album.Title = ToUtf8(album.FolderName);
      const std::string path = JoinPath(album.SourceFolder, kAlbumTextFileName);
      const std::int64_t size = FileSizeOf(path);
      if (size < 0) continue;
      std::optional<std::string> bytes;
      // Only a regular file: a pipe of that name would hold the run forever.
      if (std::string read; size <= kMaxAlbumTextBytes &&
                            ReadRegularFileInto(path, kMaxAlbumTextBytes, read))
        bytes = std::move(read);
      // Treats bytes that were not read as a damaged text: empty fields with Damaged set.
      const TAlbumText text = bytes ? ParseAlbumText(*bytes) : TAlbumText{{}, {}, {}, true};
      if (text.Damaged) {
        tree_.Notes.push_back("not read, not UTF-8 text of at most 64 KiB: " + path);
        continue;
      }
      if (!text.Title.empty()) album.Title = text.Title;
      album.Description = text.Description;
      // The album's index is its offset in Albums. The cover is stored even when empty;
      // ChooseCovers skips empty names.
      covers_[&album - tree_.Albums.data()] = text.Cover;
    }
  }

  // Counts, dates and list positions from the leaves up: children always
  // follow their parent in Albums.
  void SumUp() {
    // Goes from the last album back to the first. Since children follow parents, each child's
    // totals are complete before they are added to its parent. The sub-album lists fill in reverse
    // index order here and are sorted in Order.
    for (int a = static_cast<int>(tree_.Albums.size()) - 1; a >= 0; --a) {
      TAlbum& album = tree_.Albums[a];
      // Uses += because children have already added their counts to this album.
      album.PictureCount += static_cast<int>(album.Pictures.size());
      for (int p : album.Pictures) {
        // Picture indices are list positions, so the smallest one is the album's first picture in
        // the list.
        firstIndex_[a] = std::min(firstIndex_[a], p);
        Widen(album, pictures_[p].Date, pictures_[p].Date);
      }
      if (album.Parent < 0) continue;
      TAlbum& parent = tree_.Albums[album.Parent];
      parent.Albums.push_back(a);
      parent.PictureCount += album.PictureCount;
      firstIndex_[album.Parent] = std::min(firstIndex_[album.Parent], firstIndex_[a]);
      Widen(parent, album.First, album.Last);
    }
  }

  // Extends the album's range with first..last by SortKey; unknown dates change nothing.
  static void Widen(TAlbum& album, const TTakenDate& first, const TTakenDate& last) {
    if (first.Known() && (!album.First.Known() || first.SortKey < album.First.SortKey))
      album.First = first;
    if (last.Known() && (!album.Last.Known() || last.SortKey > album.Last.SortKey))
      album.Last = last;
  }

  // The file name after the last separator, or the whole path when there is none.
  std::string_view NameOf(int picture) const {
    const std::string& path = pictures_[picture].Path;
    const std::size_t slash = path.rfind(PathSeparator());
    return slash == std::string::npos ? std::string_view(path)
                                      : std::string_view(path).substr(slash + 1);
  }

  void Order(TSortBy sortBy, TSortOrder order) {
    // Every comparison ends on the list index, which keeps the order strict. For date, pictures
    // that TakenBefore ranks neither way fall through to list order. For name, CompareText comes
    // first, then a byte comparison, then the index.
    auto pictureBefore = [&](int a, int b) {
      if (sortBy == TSortBy::Date) {
        const TTakenDate &da = pictures_[a].Date, &db = pictures_[b].Date;
        if (TakenBefore(da, NameOf(a), db, NameOf(b))) return true;
        if (TakenBefore(db, NameOf(b), da, NameOf(a))) return false;
      } else if (sortBy == TSortBy::Name) {
        if (const int c = CompareText(NameOf(a), NameOf(b)); c != 0) return c < 0;
        if (NameOf(a) != NameOf(b)) return NameOf(a) < NameOf(b);
      }
      return a < b;
    };
    auto titleBefore = [&](int a, int b) {
      const TAlbum &x = tree_.Albums[a], &y = tree_.Albums[b];
      if (const int c = CompareText(x.Title, y.Title); c != 0) return c < 0;
      if (x.FolderName != y.FolderName) return x.FolderName < y.FolderName;
      return a < b;
    };
    auto albumBefore = [&](int a, int b) {
      if (sortBy == TSortBy::Name) return titleBefore(a, b);
      // Each album holds at least one picture below it, and a picture belongs to one album only,
      // so siblings never tie here.
      if (sortBy == TSortBy::List) return firstIndex_[a] < firstIndex_[b];
      const TTakenDate &x = tree_.Albums[a].First, &y = tree_.Albums[b].First;
      // Albums with a date come before albums without one, whichever SortOrder is set.
      if (x.Known() != y.Known()) return x.Known();
      if (x.Known() && x.SortKey != y.SortKey)
        return order == TSortOrder::NewestFirst ? x.SortKey > y.SortKey : x.SortKey < y.SortKey;
      return titleBefore(a, b);
    };
    for (TAlbum& album : tree_.Albums) {
      // Only the index lists are sorted; album indices and parent links stay as built.
      std::sort(album.Pictures.begin(), album.Pictures.end(), pictureBefore);
      std::sort(album.Albums.begin(), album.Albums.end(), albumBefore);
    }
  }

  // The named cover when it is a picture of the album (its own by name, or
  // one below by its path from the album's folder); else the first own
  // picture; else the first sub-album's cover.
  void ChooseCovers() {
    // Runs from the last album back, so a sub-album's cover is set before its parent can borrow
    // it.
    for (int a = static_cast<int>(tree_.Albums.size()) - 1; a >= 0; --a) {
      TAlbum& album = tree_.Albums[a];
      if (auto named = covers_.find(a); named != covers_.end() && !named->second.empty()) {
        album.Cover = FindCover(album, named->second);
        if (album.Cover < 0)
          tree_.Notes.push_back("cover \"" + named->second + "\" is no picture of the album: " +
                                JoinPath(album.SourceFolder, kAlbumTextFileName));
      }
      if (album.Cover < 0 && !album.Pictures.empty()) album.Cover = album.Pictures.front();
      // Can stay -1 when the first sub-album in page order has no cover either.
      if (album.Cover < 0 && !album.Albums.empty()) album.Cover = tree_.Albums[album.Albums.front()].Cover;
    }
  }

  // Looks first for an exact file name among the album's own pictures, then a SameText match, then
  // a whole path from the album's folder among all pictures. That last match counts only when it
  // lies below the album's folder.
  int FindCover(const TAlbum& album, const std::string& name) const {
    for (int p : album.Pictures)
      if (NameOf(p) == name) return p;
    for (int p : album.Pictures)
      if (SameText(NameOf(p), name)) return p;
    const std::string wanted = album.SourceFolder + PathSeparator() + name;
    for (int p = 0; p < static_cast<int>(pictures_.size()); ++p)
      if (pictures_[p].Path == wanted) return InSubtree(p, album) ? p : -1;
    return -1;
  }

  bool InSubtree(int picture, const TAlbum& album) const {
    // Adds the separator so a sibling folder such as "/a/b2" is not taken as lying inside "/a/b".
    return pictures_[picture].Path.starts_with(album.SourceFolder + PathSeparator());
  }

  std::string root_;
  std::span<const TAlbumPictureSource> pictures_;
  TAlbumTree tree_;
  std::unordered_map<std::string, int> byKey_;  // relative folder with a trailing separator
  std::unordered_map<int, std::string> covers_;  // by album
  std::vector<int> firstIndex_;                 // by album: its first picture in the list
  std::set<std::string> deepNoted_;  // deepest kept folders already noted
};

}  // namespace

// Strips a BOM and refuses text that is not UTF-8 or holds a NUL. The first line, trimmed, is the
// title even when blank, and a later cover line sets Cover, with the last one winning. Other lines
// keep their leading spaces; blank lines at the start and end are dropped and the rest are joined
// with '\n'. Example: "Crete\n\ncover: a.jpg\nSea" gives Title "Crete", Cover "a.jpg" and
// Description "Sea".
TAlbumText ParseAlbumText(std::string_view bytes) {
  TAlbumText text;
  if (bytes.starts_with(kUtf8Bom)) bytes.remove_prefix(kUtf8Bom.size());
  if (!IsValidUtf8(bytes) || bytes.find('\0') != std::string_view::npos) {
    text.Damaged = true;
    return text;
  }
  // Blank lines inside the description are kept.
  const TStringList lines = SplitLines(bytes);
  TStringList description;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string trimmed = Trim(lines[i]);
    if (i == 0) {
      text.Title = trimmed;
    } else if (trimmed.size() >= kCoverPrefix.size() &&
               SameText(std::string_view(trimmed).substr(0, kCoverPrefix.size()), kCoverPrefix)) {
      text.Cover = Trim(std::string_view(trimmed).substr(kCoverPrefix.size()));
    } else {
      description.push_back(TrimRight(lines[i]));
    }
  }
  while (!description.empty() && IsBlank(description.front())) description.erase(description.begin());
  while (!description.empty() && IsBlank(description.back())) description.pop_back();
  for (const std::string& line : description) {
    if (!text.Description.empty()) text.Description += '\n';
    text.Description += line;
  }
  return text;
}

TAlbumTree BuildAlbumTree(std::string_view root, std::span<const TAlbumPictureSource> pictures,
                          TSortBy sortBy, TSortOrder order) {
  return TTreeBuilder(root, pictures).Build(sortBy, order);
}

// Returns the source folder as soon as any picture lies below it; pictures outside then join the
// top album. Otherwise it returns the longest run of whole folders that every picture shares. When
// there are no pictures or no shared folder, it returns the source.
std::string AlbumRootFolder(std::string_view sourceFolder,
                            std::span<const TAlbumPictureSource> pictures) {
  const std::string source = ExcludeTrailingDelimiters(sourceFolder);
  const std::string prefix = source + PathSeparator();
  if (!source.empty())
    for (const TAlbumPictureSource& picture : pictures)
      if (picture.Path.starts_with(prefix)) return source;
  std::string common;
  bool first = true;
  for (const TAlbumPictureSource& picture : pictures) {
    const std::string folder = FolderOf(picture.Path);
    if (first) {
      common = folder;
      first = false;
      continue;
    }
    // Shorten to the longest shared run of whole folders.
    std::size_t same = 0;
    while (same < common.size() && same < folder.size() && common[same] == folder[same]) ++same;
    // Keeps common when it is already a whole-folder prefix of this folder.
    if (same == common.size() && (folder.size() == same || folder[same] == PathSeparator()))
      continue;
    // Cuts back to a folder boundary. Example: common "/p/ab" and folder "/p/a" give same = 4, and
    // the cut at index 2 leaves "/p". Likewise "/p/a/b" against "/p/a/c" leaves "/p/a".
    const std::size_t cut = common.rfind(PathSeparator(), same);
    // Once empty, common stays empty, and the source is returned.
    common = cut == std::string::npos ? std::string() : common.substr(0, cut);
  }
  return common.empty() ? source : common;
}

// Omits the repeated year and month. Example: 12 Aug and 19 Aug 2024 give "12–19 Aug 2024", with
// no spaces round the dash in this same-month form only.
std::string DateRangeText(const TTakenDate& first, const TTakenDate& last) {
  if (!first.Known() || !last.Known()) return {};
  const TDateParts a = DecodeDateTime(first.Shown), b = DecodeDateTime(last.Shown);
  const std::string dash = "\xE2\x80\x93";  // en dash
  if (SameDay(a, b)) return FormatDateTime("d mmm yyyy", first.Shown);
  if (a.year == b.year && a.month == b.month)
    return std::to_string(a.day) + dash + FormatDateTime("d mmm yyyy", last.Shown);
  if (a.year == b.year)
    return FormatDateTime("d mmm", first.Shown) + " " + dash + " " +
           FormatDateTime("d mmm yyyy", last.Shown);
  return FormatDateTime("d mmm yyyy", first.Shown) + " " + dash + " " +
         FormatDateTime("d mmm yyyy", last.Shown);
}

}  // namespace zelvora

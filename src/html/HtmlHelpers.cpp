/*
 * Builds the text pieces every page writer shares: escaping and percent-encoding of names,
 * relative URLs between folders and to published pictures, the page frame with its head and
 * coloured body, custom blocks, frameset tags and file-size texts. The three encoding sets grow
 * from one another: the address set, then the path set adds "?" and "&", then the name set adds
 * "/", ":" and "|". Each set is built once, on first use. Picture URLs come from RelativeFolderURL
 * or the configured URL path, then pass through KeepRelative so that no picture name reads as a
 * scheme. The only shared mutable state is FileSizeText's decimal separator, which is read and
 * written under one mutex.
 */
#include "html/HtmlHelpers.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "gallery/GallerySet.h"
#include "gallery/ImageGalleryList.h"
#include "imaging/Colors.h"
#include "imaging/ImageKind.h"
#include "util/TextUtils.h"
#include "video/VideoKind.h"

namespace zelvora {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The set holds bytes 0 to 32 (controls and the blank), the listed punctuation, and 127 to 255.
// Every byte with the high bit set is therefore encoded one by one, so a UTF-8 name becomes a run
// of "%XX" escapes.
std::string MakeAddressChars() {
  std::string set;
  for (int c = 0; c <= 32; ++c) set.push_back(static_cast<char>(c));
  set += "\"#%<>[\\]^`{}~";
  for (int c = 127; c <= 255; ++c) set.push_back(static_cast<char>(c));
  return set;
}

// A function-local static is built on the first call, and the language makes that initialization
// thread-safe. PathChars and NameChars can then build on this set without depending on the order
// of static initialization.
const std::string& AddressChars() {
  static const std::string set = MakeAddressChars();
  return set;
}

const std::string& PathChars() {
  static const std::string set = AddressChars() + "?&";
  return set;
}

const std::string& NameChars() {
  static const std::string set = PathChars() + "/:|";
  return set;
}

// The mutex and the separator are function-local statics, so both exist before any caller can
// reach them.
std::mutex& SeparatorMutex() {
  static std::mutex mutex;
  return mutex;
}

std::string& SeparatorValue() {
  static std::string separator = ".";
  return separator;
}

// The attributes get exactly one blank in front, and none when they are empty, so "<tag>" never
// carries a trailing blank.
std::string OpeningTag(std::string_view tag, std::string_view attrs) {
  std::string text = "<";
  text += tag;
  if (!attrs.empty()) {
    text += ' ';
    text += attrs;
  }
  text += '>';
  return text;
}

std::string Enclose(std::string_view tag, std::string_view text, std::string_view attrs) {
  std::string result = OpeningTag(tag, attrs);
  result += text;
  result += "</";
  result += tag;
  result += '>';
  return result;
}

// A default colour writes no attribute at all, so the browser's own colour applies.
void AppendColor(std::string& text, std::string_view name, TColor color) {
  if (IsDefaultColor(color)) return;
  text += ' ';
  text += name;
  text += "=\"";
  text += ColorToHTML(color);
  text += '"';
}

std::string StripTrailingSlashes(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && (text[end - 1] == '/' || text[end - 1] == '\\')) --end;
  return std::string(text.substr(0, end));
}

// The "C:" or "//server/share" part of a path whose "\" are already "/".
std::string DriveOf(const std::string& path) {
  // For example, "C:/x" gives "C:", "//srv/share/dir" gives "//srv/share", and "//srv" (no share)
  // gives the whole path.
  if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
  if (path.size() >= 2 && path[0] == '/' && path[1] == '/') {
    std::size_t serverEnd = path.find('/', 2);
    if (serverEnd == std::string::npos) return path;
    std::size_t shareEnd = path.find('/', serverEnd + 1);
    return shareEnd == std::string::npos ? path : path.substr(0, shareEnd);
  }
  return {};
}

// Removes the first segment and the separators after it; returns the segment.
std::string TakeSegment(std::string& path) {
  // For example, "a//b/c" returns "a" and leaves "b/c". A path without "/" is returned whole and
  // left empty.
  std::size_t slash = path.find('/');
  std::string segment = path.substr(0, slash);
  if (slash == std::string::npos) {
    path.clear();
  } else {
    std::size_t next = path.find_first_not_of('/', slash);
    path.erase(0, next == std::string::npos ? path.size() : next);
  }
  return segment;
}

}  // namespace

std::string GeneratorLine() {
  std::string line = "<meta name=\"Thumbnail-Generator\" content=\"Zelvora ( ";
  line += kProductWebSite;
  line += " )\">";
  return line;
}

std::string CharsetLine() {
  return "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">";
}

std::string_view URLPathChars() { return PathChars(); }
std::string_view URLNameChars() { return NameChars(); }
std::string_view URLAddressChars() { return AddressChars(); }

namespace {

// The first segment of a URL: up to the first "/". A "?" or "#" may still
// be part of a name to be encoded; a "./" too many is harmless.
std::string_view FirstSegment(std::string_view url) {
  // The min turns npos into the full length, so a URL without "/" is one whole segment.
  return url.substr(0, std::min(url.find('/'), url.size()));
}

}  // namespace

std::string KeepRelative(std::string url) {
  // For example, "javascript:x.bmp" becomes "./javascript:x.bmp", while "pics/a:b.jpg" stays as it
  // is because its ":" lies past the first "/".
  if (FirstSegment(url).find(':') == std::string_view::npos) return url;
  return "./" + url;
}

std::string ExpandLinkMask(std::string_view mask, const TFileNameParams& params) {
  std::string link = ExpandNameMask(mask, params);
  // The scheme is the user's when the mask's own text, before any field,
  // already holds the ":" of its first segment.
  const std::string_view literal = mask.substr(0, std::min(mask.find('%'), mask.size()));
  if (FirstSegment(literal).find(':') != std::string_view::npos) return link;
  return KeepRelative(std::move(link));
}

std::string HTMLEscape(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    switch (c) {
      // Numeric entities are used, so the output is the same inside attribute values and inside
      // text.
      case '"': result += "&#34;"; break;
      case '&': result += "&#38;"; break;
      case '<': result += "&#60;"; break;
      case '>': result += "&#62;"; break;
      default: result += c;
    }
  }
  return result;
}

std::string URLEncode(std::string_view text, std::string_view set) {
  std::array<bool, 256> escaped{};
  for (char c : set) escaped[static_cast<unsigned char>(c)] = true;
  // "%" is always escaped, whatever the set, so URLDecode turns the result back into the original
  // bytes. For example, "a b%" with the path set gives "a%20b%25".
  escaped['%'] = true;
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (escaped[byte]) {
      result += '%';
      result += kHexDigits[byte >> 4];
      result += kHexDigits[byte & 15];
    } else {
      result += c;
    }
  }
  return result;
}

// A URL's "%XX" is the same escape as the program's text files use.
std::optional<std::string> TryURLDecode(std::string_view text) { return UnescapeText(text); }

std::string URLDecode(std::string_view text) {
  std::optional<std::string> decoded = TryURLDecode(text);
  return decoded ? *decoded : std::string(text);
}

std::string PictureDisplayName(const TImageGalleryItem& entry) {
  // For example, "a%2520b" decodes to "a%20b", which still holds "%", so a second decoding gives
  // "a b". An empty decoding falls back to the stored name.
  std::string decoded = URLDecode(entry.ImageName);
  if (decoded.empty()) return entry.ImageName;
  if (decoded.find('%') != std::string::npos) {
    std::string twice = URLDecode(decoded);
    if (!twice.empty()) return twice;
  }
  return decoded;
}

std::string PictureAltAttribute(const TImageGalleryItem& entry) {
  // Names come from the file system and may hold quotes or markup.
  return "alt=\"" + HTMLEscape(PictureDisplayName(entry) + "  (" + FileSizeText(entry.FileSize) + ")") +
         "\"";
}

TFileNameParams NameMaskParamsOf(const TImageGalleryItem& entry, int number, PathStyle style) {
  TFileNameParams params;
  params.number = number;
  params.fileName = FileNameOf(entry.FileName, style);
  params.folder = FolderOf(entry.FileName, style);
  params.fileDate = entry.FileDate;
  return params;
}

std::string FileSizeDecimalSeparator() {
  // The separator is returned as a copy under the lock, so no caller keeps a reference into the
  // shared string while another thread replaces it.
  std::lock_guard<std::mutex> lock(SeparatorMutex());
  return SeparatorValue();
}

void SetFileSizeDecimalSeparator(std::string_view separator) {
  std::lock_guard<std::mutex> lock(SeparatorMutex());
  SeparatorValue() = std::string(separator);
}

std::string FileSizeText(std::int64_t bytes) {
  // Below 5120 bytes the count is exact. Otherwise the unit is Kb below 1048576 bytes and Mb
  // above. For 12800 bytes: 12800 / 1024 = 12, and (12800 % 1024) * 10 / 1024 = 5, giving "12.5
  // Kb".
  if (bytes < 5120) return std::to_string(bytes) + " bytes";
  std::int64_t unit = bytes < 1048576 ? 1024 : 1048576;
  std::int64_t whole = bytes / unit;
  std::int64_t tenth = (bytes % unit) * 10 / unit;
  return std::to_string(whole) + FileSizeDecimalSeparator() + std::to_string(tenth) +
         (unit == 1024 ? " Kb" : " Mb");
}

int ThumbTableRows(const TGallerySet& options) {
  // An options file may hold 0 or a negative count, and the clamp keeps page arithmetic from
  // dividing by zero.
  return std::max<std::int32_t>(options.ThumbTableRowCount, 1);
}

int ThumbTableColumns(const TGallerySet& options) {
  return std::max<std::int32_t>(options.ThumbTableColumnCount, 1);
}

int ThumbsPerPage(const TGallerySet& options) {
  return PicturesPerPage(ThumbTableRows(options), ThumbTableColumns(options));
}

std::string ImagePageFileName(const TImageGalleryItem& entry) {
  return ImagePageFileName(entry.Number);
}

std::string PictureURL(const TImageGalleryItem& entry, const TGallerySet& options,
                       PathStyle style) {
  // With KeepLocationOfImages the picture stays in its source folder and is reached from the
  // output folder; otherwise it lies under the configured URL path.
  std::string base = options.KeepLocationOfImages
                         ? RelativeFolderURL(options.OutputFolder,
                                             FilePathOf(entry.FileName, style), style)
                         : options.Image_URLPath;
  // Trailing slashes of either kind are trimmed and a single "/" is added. An empty base (the same
  // folder) leaves the name alone.
  if (!base.empty()) base = StripTrailingSlashes(base) + "/";
  // A picture on another drive is reached through its file URL.
  if (base.starts_with("file:///")) return base + entry.ImageName;
  return KeepRelative(base + entry.ImageName);
}

bool HasPicturePage(std::string_view imageName) {
  return IsWebCompatibleImage(imageName) || IsVideoFile(imageName);
}

std::string PictureLink(const TImageGalleryItem& entry, const TGallerySet& options,
                        PathStyle style) {
  // ImageName may be percent-encoded, so it is decoded before its extension decides whether the
  // picture has its own page.
  if (HasPicturePage(URLDecode(entry.ImageName))) return ImagePageFileName(entry);
  return PictureURL(entry, options, style);
}

std::string RelativeFolderURL(std::string_view fromFolder, std::string_view toFolder,
                              PathStyle style) {
  std::string from(fromFolder);
  std::string to(toFolder);
  const bool windows = style == PathStyle::Windows;
  bool sameDrive = true;
  if (windows) {
    from = ReplaceChars(from, "\\", '/');
    to = ReplaceChars(to, "\\", '/');
    // Only the Windows style has drives. Under POSIX, sameDrive stays true and the paths are
    // compared as they are.
    sameDrive = DriveOf(from) == DriveOf(to);
  }
  if (!sameDrive) {
    std::size_t colon = to.find(':');
    if (colon != std::string::npos) to = "file:///" + to.replace(colon, 1, "|");
  } else {
    if (windows) {
      std::size_t colon = from.find(':');
      // Everything through the drive's ":" is dropped once both drives are known to be equal, so
      // only folder segments are compared.
      if (colon != std::string::npos) from.erase(0, colon + 1);
      colon = to.find(':');
      if (colon != std::string::npos) to.erase(0, colon + 1);
    }
    from.erase(0, std::min(from.find_first_not_of('/'), from.size()));
    to.erase(0, std::min(to.find_first_not_of('/'), to.size()));
    // Common leading segments are dropped pairwise. Each segment left in from then costs one
    // "../". For example, from "C:\Web\Gallery" to "C:\Pics\Trip", "Web" and "Pics" differ at
    // once, so the result is "../../Pics/Trip/".
    while (!from.empty() && !to.empty()) {
      std::string a = from.substr(0, from.find('/'));
      std::string b = to.substr(0, to.find('/'));
      // POSIX file systems tell letter case apart, so must the URL.
      if (windows ? !SameText(a, b) : a != b) break;
      TakeSegment(from);
      TakeSegment(to);
    }
    std::string up;
    while (!from.empty()) {
      TakeSegment(from);
      up += "../";
    }
    to = up + to;
  }
  // Equal folders leave both paths empty, and the result is then the empty URL.
  if (to.empty()) return {};
  std::size_t end = to.size();
  while (end > 0 && to[end - 1] == '/') --end;
  return to.substr(0, end) + "/";
}

std::string MakePage(std::string_view title, std::string_view body, const TGallerySet& options) {
  // Lines end in "\r\n", and the charset line comes before the title so the browser knows the
  // encoding before reading any text.
  std::string page = "<html><head>\r\n";
  page += "  " + CharsetLine() + "\r\n";
  if (!title.empty()) {
    page += "  <title>";
    page += ToUtf8(title);
    page += "</title>\r\n";
  }
  page += "  " + GeneratorLine() + "\r\n";
  page += "</head>\r\n";
  page += "<body";
  AppendColor(page, "bgcolor", options.HTMLPage_BGColor);
  AppendColor(page, "text", options.HTMLPage_TextColor);
  AppendColor(page, "link", options.HTMLPage_LinkColor);
  AppendColor(page, "vlink", options.HTMLPage_VisitedLinkColor);
  AppendColor(page, "alink", options.HTMLPage_ActiveLinkColor);
  // The background is encoded with the path set, which keeps "/", and is kept relative, so its
  // file name cannot start a scheme.
  if (!IsBlank(options.HTMLPage_Background)) {
    page += " background=\"" +
            KeepRelative(URLEncode(options.HTMLPage_Background, URLPathChars())) + "\"";
  }
  page += ">\r\n";
  page += ToUtf8(body);
  page += "\r\n</body>\r\n</html>";
  return page;
}

std::string MakeCustomBlock(std::string_view text, bool asHTML, std::string_view font) {
  if (text.empty()) return {};
  // HTML text is passed through untouched. Plain text is escaped first, and its "\r\n" line breaks
  // become "<br>".
  if (asHTML) return std::string(text);
  std::string block = "&nbsp;<br><br>\r\n<center><h2><font face=\"";
  block += font;
  block += "\">";
  block += ReplaceAll(HTMLEscape(text), "\r\n", "<br>", true);
  block += "</font></h2></center>\r\n<br><br>";
  return block;
}

std::string MakeTitle(std::string_view text, std::string_view attrs) {
  return Enclose("title", text, attrs);
}

std::string MakeHead(std::string_view text, std::string_view attrs) {
  return Enclose("head", text, attrs);
}

std::string MakeHtml(std::string_view text, std::string_view attrs) {
  return Enclose("html", text, attrs);
}

std::string MakeBody(std::string_view text, std::string_view attrs) {
  return Enclose("body", text, attrs);
}

std::string MakeFrameset(std::string_view attrs, std::string_view frames,
                         std::string_view noframes) {
  std::string text = OpeningTag("frameset", attrs);
  text += frames;
  text += noframes;
  text += "</frameset>";
  return text;
}

std::string MakeFrame(std::string_view name, std::string_view target, std::string_view src,
                      std::string_view extra) {
  std::string text = "<frame";
  // An empty value writes no attribute at all. Values go in as given, without escaping.
  auto attribute = [&text](std::string_view key, std::string_view value) {
    if (value.empty()) return;
    text += ' ';
    text += key;
    text += "=\"";
    text += value;
    text += '"';
  };
  attribute("name", name);
  attribute("target", target);
  attribute("src", src);
  if (!extra.empty()) {
    text += ' ';
    text += extra;
  }
  text += '>';
  return text;
}

std::string MakeNoFrames(std::string_view text) { return Enclose("noframes", text, {}); }

}  // namespace zelvora

/*
 * Converts a gallery list to and from its two text forms, ".igl" and raw text. Saving builds the
 * whole text in memory with TrySaveToText first, and only then does SaveListFile write it
 * atomically. Loading has two stages. ReadListText parses the text into TListContents without
 * touching the list. AppendListEntries then appends those entries, checking that each file exists,
 * merging duplicates in the ".igl" form and returning a message with the counts. Each public entry
 * catches exceptions and turns them into nullopt, false, an empty text or an error text.
 */
#include "gallery/ListFiles.h"

#include <unordered_map>

#include "texts/InterfaceTexts.h"
#include "util/FileUtils.h"
#include "util/PathUtils.h"
#include "util/TextUtils.h"

namespace zelvora {

namespace {

// The Content header value; when reading, it is matched without regard to letter case or the
// blanks around it.
constexpr std::string_view kContentValue = "The image gallery list";
// Written and recognised as they stand, whatever the interface language says.
constexpr std::string_view kSeparatorPath = "------ new page ------";
// The comment written for each separator; on reading, a separator is known only by its path, and
// its comment is never applied to the list.
constexpr std::string_view kSeparatorComment = "The page separator";
constexpr std::string_view kCRLF = "\r\n";

std::string EscapeField(std::string_view text) {
  // A double quote is escaped on top of the standard set, so a quote inside a path or comment is
  // not written raw into its quoted field.
  static const std::string set = std::string(StandardEscapeSet()) + '"';
  return EscapeText(text, set);
}

// Writes one ".igl" entry line: the path and the comment, each quoted, then an empty third field,
// ending with CRLF.
void AppendEntryLine(std::string& out, std::string_view path, std::string_view comment) {
  out += '"';
  out += EscapeField(path);
  out += "\" \"";
  out += EscapeField(comment);
  out += "\" \"\"";
  out += kCRLF;
}

TStringList SplitText(std::string_view text) { return SplitLines(text); }

// A byte no list line holds: a NUL or another control character (a tab is
// a field separator).
bool HoldsControlBytes(std::string_view line) {
  for (char c : line)
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return true;
  return false;
}

// The first line whose key (the text before its first '=') equals Content in any letter case
// decides; its trimmed value must match kContentValue ignoring case, so "content =  the image
// gallery list" passes. No such line gives false.
bool IsContentHeaderValid(const TStringList& lines) {
  for (const std::string& line : lines) {
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (!SameText(std::string_view(line).substr(0, eq), "Content")) continue;
    return LowerCase(Trim(std::string_view(line).substr(eq + 1))) == LowerCase(kContentValue);
  }
  return false;
}

// Each nonzero count adds its own line, so 2 missing files and 1 unreadable line give two lines;
// all zeros give an empty message, which means nothing to report.
std::string CountsMessage(int notFound, int duplicates, int unreadable) {
  std::string message;
  if (notFound > 0) {
    message += "\r\n  " + std::to_string(notFound) + " " + InterfaceText(TextId::FilesNotFound) +
               "  ";
  }
  if (duplicates > 0) {
    message += "\r\n  " + std::to_string(duplicates) + " " +
               InterfaceText(TextId::DuplicatedFiles) + "  ";
  }
  if (unreadable > 0) {
    message += "\r\n  " + std::to_string(unreadable) + " " +
               InterfaceText(TextId::ListLinesUnreadable) + "  ";
  }
  return message;
}

// An ".igl" entry: the path and comment fields, quoted as this program
// writes them (a bare path is taken too). A line cut short, with a bad
// escape or with bytes no text holds is no entry.
std::optional<TListEntry> ReadIglEntry(std::string_view line) {
  if (HoldsControlBytes(line)) return std::nullopt;
  const std::string start = TrimLeft(line);
  // Whether the first non-blank byte is a quote; a bare path must look like a path below.
  const bool quoted = !start.empty() && start.front() == '"';
  // ReadListField counts from 1, and each call moves position past the field it read, so the
  // second call reads the comment.
  std::size_t position = 1;
  const std::string rawPath = ReadListField(line, position);
  const std::string rawComment = ReadListField(line, position);
  const std::optional<std::string> path = UnescapeText(rawPath);
  const std::optional<std::string> comment = UnescapeText(rawComment);
  // A failed unescape in either field, or an empty path (a blank line or an unclosed quote),
  // rejects the line.
  if (!path || !comment || path->empty()) return std::nullopt;
  // Bare words that are no path are text that found its way into the file.
  if (!quoted && path->front() != '/' && path->find('\\') == std::string::npos) return std::nullopt;
  TListEntry entry;
  // The separator path must match exactly, letter case included.
  entry.Separator = *path == kSeparatorPath;
  entry.Path = *path;
  entry.Comment = *comment;
  return entry;
}

TListContents ReadIgl(const TStringList& lines) {
  TListContents contents;
  contents.Form = TListForm::Igl;
  contents.Known = IsContentHeaderValid(lines);
  if (!contents.Known) return contents;
  // The header ends at the first blank line, and the body starts after the run of blank lines that
  // follows. A file with no blank line is Known but has no entries.
  std::size_t body = 0;
  while (body < lines.size() && !IsBlank(lines[body])) ++body;
  while (body < lines.size() && IsBlank(lines[body])) ++body;
  for (std::size_t n = body; n < lines.size(); ++n) {
    // Blank lines in the body are skipped; they are neither separators nor unreadable.
    if (IsBlank(lines[n])) continue;
    if (std::optional<TListEntry> entry = ReadIglEntry(lines[n]))
      contents.Entries.push_back(std::move(*entry));
    else
      ++contents.UnreadableLines;
  }
  return contents;
}

// The raw form is always Known. Each blank line becomes a separator, a line that opens with a
// quote gives its first quoted field as the path, and any other line gives its trimmed text as the
// path.
TListContents ReadRaw(const TStringList& lines) {
  TListContents contents;
  contents.Form = TListForm::RawText;
  contents.Known = true;
  for (const std::string& line : lines) {
    TListEntry entry;
    if (IsBlank(line)) {
      entry.Separator = true;
    } else if (HoldsControlBytes(line)) {
      ++contents.UnreadableLines;
      continue;
    } else if (line[0] == '"') {
      std::size_t position = 1;
      entry.Path = ReadListField(line, position);
      // An unclosed quote gives an empty field, which is counted as unreadable.
      if (entry.Path.empty()) {
        ++contents.UnreadableLines;
        continue;
      }
    } else {
      entry.Path = Trim(line);
    }
    contents.Entries.push_back(std::move(entry));
  }
  return contents;
}

}  // namespace

std::string DefaultGeneratorText() { return "\"Zelvora\" http://www.zelvora.example/"; }

std::optional<std::string> TrySaveToText(const TImageGalleryList& list, TListForm form,
                                         std::string_view generator) {
  try {
    std::string out;
    // Three header lines, then the blank line that ReadIgl takes as the end of the header, then
    // one line per item.
    if (form == TListForm::Igl) {
      out += "Version=3\r\n";
      out += "Content=";
      out += kContentValue;
      out += kCRLF;
      out += "Generator=";
      out += generator;
      out += kCRLF;
      out += kCRLF;
      for (const TImageGalleryLine& line : list.Lines()) {
        if (line.Item->IsSeparator())
          AppendEntryLine(out, kSeparatorPath, kSeparatorComment);
        else
          AppendEntryLine(out, line.Item->FileName, line.Item->Comment);
      }
    } else {
      // One path per image and an empty line for any other item; ReadRaw reads that empty line
      // back as a separator.
      for (const TImageGalleryLine& line : list.Lines()) {
        if (line.Item->IsImage()) out += line.Item->FileName;
        out += kCRLF;
      }
    }
    return out;
  } catch (...) {
    return std::nullopt;
  }
}

std::string SaveToText(const TImageGalleryList& list, TListForm form, std::string_view generator) {
  std::optional<std::string> text = TrySaveToText(list, form, generator);
  return text ? std::move(*text) : std::string();
}

TListContents ReadListText(std::string_view text, TListForm form) {
  try {
    const TStringList lines = SplitText(text);
    // Any form other than Igl is read as raw.
    return form == TListForm::Igl ? ReadIgl(lines) : ReadRaw(lines);
  } catch (...) {
    // The default contents have Known false, so AppendListEntries reports an unknown format.
    return {};
  }
}

std::string AppendListEntries(TImageGalleryList& list, const TListContents& contents) {
  try {
    if (!contents.Known) return InterfaceText(TextId::UnknownFileFormat);
    // An ".igl" never adds a picture twice; it gives the comment to the one
    // already there.
    const bool igl = contents.Form == TListForm::Igl;
    // Keyed by PathIdentityKey, so two paths with the same key count as one picture. The map is
    // filled only for ".igl", so a raw list can add a file twice.
    std::unordered_map<std::string, TImageGalleryItem*> known;
    for (int i = 0; igl && i < list.Count(); ++i) {
      TImageGalleryItem* item = list.Items(i);
      if (item->IsImage()) known.emplace(PathIdentityKey(item->FileName), item);
    }
    int notFound = 0, duplicates = 0;
    for (const TListEntry& entry : contents.Entries) {
      TImageGalleryItem* taken = nullptr;
      if (entry.Separator) {
        // A failed insert stops here with an error text; entries appended before it stay in the
        // list.
        if (!list.InsertSeparator(list.Count())) return InterfaceText(TextId::ErrorTitle);
      } else if (!FileExists(entry.Path)) {
        ++notFound;
      } else if (auto it = known.find(PathIdentityKey(entry.Path)); it != known.end()) {
        taken = it->second;
        ++duplicates;
      } else {
        const int index = list.AddFile(entry.Path);  // a refused type is skipped silently
        // A new file joins the map, so a file listed twice in the same ".igl" is added once. A
        // negative index means AddFile did not take the file.
        if (igl && index >= 0) {
          taken = list.Items(index);
          known.emplace(PathIdentityKey(taken->FileName), taken);
        }
      }
      // An empty comment never clears an existing one.
      if (taken && !entry.Comment.empty()) taken->Comment = entry.Comment;
    }
    return CountsMessage(notFound, duplicates, contents.UnreadableLines);
  } catch (...) {
    try {
      return InterfaceText(TextId::ErrorTitle);
    } catch (...) {
      return "Error";
    }
  }
}

std::string LoadFromText(TImageGalleryList& list, std::string_view text, TListForm form) {
  return AppendListEntries(list, ReadListText(text, form));
}

bool IsListText(std::string_view text, TListForm form) {
  try {
    // A raw text always loads; an ".igl" needs a valid Content header, checked over the same split
    // lines that ReadIgl sees.
    return form == TListForm::RawText || IsContentHeaderValid(SplitText(text));
  } catch (...) {
    return false;
  }
}

std::string ReadListField(std::string_view line, std::size_t& position) {
  // A position of 0 is treated as 1.
  std::size_t i = position < 1 ? 0 : position - 1;  // 0-based from here on
  const std::size_t n = line.size();
  while (i < n && static_cast<unsigned char>(line[i]) <= ' ') ++i;
  if (i >= n) {
    position = n + 1;
    return {};
  }
  std::string field;
  // For "a""b" "c" at position 1, the first call returns a"b with position 7, at the blank; the
  // next call returns c with position 11.
  if (line[i] == '"') {
    ++i;
    while (i < n) {
      if (line[i] == '"') {
        if (i + 1 < n && line[i + 1] == '"') {
          field += '"';
          i += 2;
          continue;
        }
        position = i + 2;  // behind the closing quote
        return field;
      }
      field += line[i++];
    }
    position = n + 1;  // no closing quote: the field is empty
    return {};
  }
  while (i < n && static_cast<unsigned char>(line[i]) > ' ') field += line[i++];
  position = i + 1;
  return field;
}

TListForm ListFormOfFilter(int filterIndex) {
  return filterIndex == 2 ? TListForm::RawText : TListForm::Igl;
}

std::string ListFileNameFor(std::string_view typedName, int filterIndex) {
  if (typedName.empty()) return {};
  std::string name(typedName);
  // Filter index 1 adds ".igl", 2 adds ".txt", and any other index adds nothing.
  const std::string_view ext = filterIndex == 1 ? ".igl" : filterIndex == 2 ? ".txt" : "";
  if (ext.empty() || name.back() == '.' || SameText(ExtensionOf(name), ext)) return name;
  return name + std::string(ext);
}

std::string OverwriteQuestionText(std::string_view path) {
  return InterfaceText(TextId::FileAlreadyExists) + ":\r\n" + std::string(path) + "\r\n\r\n" +
         InterfaceText(TextId::SureToOverwrite);
}

bool SaveListFile(const TImageGalleryList& list, std::string_view path, TListForm form) {
  try {
    if (path.empty()) return false;
    const std::optional<std::string> text = TrySaveToText(list, form, DefaultGeneratorText());
    if (!text) return false;  // never an empty file over the user's list
    return WriteFileAtomically(path, *text);
  } catch (...) {
    return false;
  }
}

std::optional<std::string> LoadListFile(TImageGalleryList& list, std::string_view path,
                                        TListForm form) {
  try {
    // An unreadable file returns nullopt before the list is touched; problems in the list text
    // come back as a message instead.
    std::optional<std::string> text = ReadTextFile(path);
    if (!text) return std::nullopt;
    return LoadFromText(list, *text, form);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace zelvora

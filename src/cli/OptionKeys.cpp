/*
 * Describes and checks the keys of the options file for the command line. FindOptionKey looks a
 * key up in the core's table, then among the two read-only ShowDescription keys. CheckOptionValue
 * judges a value by its key's type, more strictly than the options reader does. OptionKeysText
 * sets the table beside the wizard's first-run defaults in aligned columns. CheckOptionsFileLines
 * compares each line of an options file with the key table and with what the loaded set writes
 * back, to tell the user what was ignored or read differently.
 */
#include "cli/OptionKeys.h"

#include <algorithm>
#include <unordered_map>

#include "gallery/FirstRunOptions.h"
#include "util/TextUtils.h"

namespace zelvora::cli {

namespace {

// Read from a file but never written: the reader derives them from the
// show flags.
constexpr TOptionKeyInfo kReadOnlyKeys[] = {
    {"Thumb_Description_ShowDescription", TOptionType::Bool, 0, 0, "",
     "read, then set exactly when a show flag is on"},
    {"Image_Description_ShowDescription", TOptionType::Bool, 0, 0, "",
     "read, then set exactly when a show flag is on"},
};

// The type words shown in the key listing. The final return covers a type value outside the
// switch.
std::string TypeText(const TOptionKeyInfo& key) {
  switch (key.Type) {
    case TOptionType::Text:
      return "text";
    case TOptionType::Bool:
      return "yes/no";
    case TOptionType::Int:
      return "number " + std::to_string(key.Min) + ".." + std::to_string(key.Max);
    case TOptionType::Color:
      return "colour";
    case TOptionType::URLPath:
      return "folder";
    case TOptionType::EscapedText:
      return "%-escaped text";
    case TOptionType::Word:
      return std::string(key.Words);
    case TOptionType::SiteAddress:
      return "https:// address";
  }
  return "text";
}

// Letter case is ignored: "YES" and "True" pass, while "y" and "on" do not.
bool IsStrictBool(std::string_view value) {
  const std::string word = LowerCase(value);
  return word == "yes" || word == "no" || word == "true" || word == "false" || word == "1" ||
         word == "0";
}

// One optional leading '#', then exactly six hexadecimal digits. "#A0b1C2" and "a0b1c2" pass;
// "#abc" does not.
bool IsStrictColor(std::string_view value) {
  if (!value.empty() && value.front() == '#') value.remove_prefix(1);
  return value.size() == 6 && std::all_of(value.begin(), value.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

std::string KeyOf(const std::string& line) { return line.substr(0, line.find('=')); }

}  // namespace

const TOptionKeyInfo* FindOptionKey(std::string_view key) {
  for (const TOptionKeyInfo& info : OptionKeyTable())
    if (SameText(info.Key, key)) return &info;
  for (const TOptionKeyInfo& info : kReadOnlyKeys)
    if (SameText(info.Key, key)) return &info;
  return nullptr;
}

std::optional<std::string> CheckOptionValue(const TOptionKeyInfo& key, std::string_view value) {
  // The reader trims blanks and control characters off every value.
  const std::string trimmed = Trim(value);
  switch (key.Type) {
    // Any text or folder passes here.
    case TOptionType::Text:
    case TOptionType::URLPath:
      return std::nullopt;
    case TOptionType::Bool:
      if (IsStrictBool(trimmed)) return std::nullopt;
      return "yes or no (or true/false, 1/0)";
    case TOptionType::Int: {
      // A value that does not parse and a value out of range get the same range message. With Min
      // 1 and Max 100, both "0" and "abc" fail.
      const std::optional<std::int32_t> number = ParseInt(trimmed);
      if (number && *number >= key.Min && *number <= key.Max) return std::nullopt;
      return "a whole number from " + std::to_string(key.Min) + " to " + std::to_string(key.Max);
    }
    case TOptionType::Color:
      if (IsStrictColor(trimmed)) return std::nullopt;
      return "a colour #RRGGBB";
    case TOptionType::EscapedText:
      if (UnescapeText(trimmed)) return std::nullopt;
      return "text in which every \"%\" is followed by two hexadecimal digits";
    case TOptionType::Word:
      // Words is a '|'-separated list, and each part is compared with the trimmed value regardless
      // of case. With "a|b": the first bar is at 1, so "a" is compared and 2 characters are
      // dropped; on "b", find gives npos, bar becomes 1, "b" is compared, and rest empties.
      for (std::string_view rest = key.Words; !rest.empty();) {
        const std::size_t bar = std::min(rest.find('|'), rest.size());
        if (SameText(rest.substr(0, bar), trimmed)) return std::nullopt;
        rest.remove_prefix(std::min(bar + 1, rest.size()));
      }
      return "one of " + std::string(key.Words);
    case TOptionType::SiteAddress:
      if (ParseSiteAddress(trimmed)) return std::nullopt;
      // SiteAddressRule gives the reason why this particular address fails.
      return SiteAddressRule(trimmed);
  }
  // Reached only for a type outside the switch, which is then accepted.
  return std::nullopt;
}

std::string OptionKeysText() {
  // Line i of each saved list is set beside entry i of the table. Where the reset line and the
  // first-run line differ, the first-run value replaces the table's Default.
  const auto table = OptionKeyTable();
  // The defaults are where the wizard starts: a reset set, then what its
  // controls show on a first run.
  TStringList reset, firstRun;
  TGallerySet start;
  start.SaveToStrings(reset);
  ApplyFirstRunControls(start);
  start.SaveToStrings(firstRun);
  // Each column is as wide as its longest entry, plus two spaces of gap.
  std::size_t keyWidth = 0, typeWidth = 0, defaultWidth = 0;
  std::vector<std::string> defaults;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const TOptionKeyInfo& key = table[i];
    std::string value(key.Default);
    if (i < reset.size() && i < firstRun.size() && reset[i] != firstRun[i])
      value = firstRun[i].substr(firstRun[i].find('=') + 1);
    defaults.push_back(value.empty() ? "(empty)" : value);
    keyWidth = std::max(keyWidth, key.Key.size());
    typeWidth = std::max(typeWidth, TypeText(key).size());
    defaultWidth = std::max(defaultWidth, defaults.back().size());
  }
  std::string text =
      "# DEFAULT is what the wizard shows on its first run, and where zelvora-make starts.\n"
      "# Start-up files of Templates/ may change the other keys; --options and --set any.\n";
  for (std::size_t i = 0; i < table.size(); ++i) {
    const TOptionKeyInfo& key = table[i];
    const std::string type = TypeText(key);
    // Padding fills up to that width. With keyWidth 10, a 7-character key is followed by 5 spaces.
    text += std::string(key.Key) + std::string(keyWidth + 2 - key.Key.size(), ' ');
    text += type + std::string(typeWidth + 2 - type.size(), ' ');
    text += defaults[i] + std::string(defaultWidth + 2 - defaults[i].size(), ' ');
    text += std::string(key.Meaning) + "\n";
  }
  return text;
}

std::vector<std::string> CheckOptionsFileLines(const std::string& fileName,
                                               const TStringList& lines,
                                               const TGallerySet& loaded) {
  // What the reader made of each key, as the set writes it back.
  std::unordered_map<std::string, std::string> readAs;
  TStringList written;
  // If the set cannot be written back, messages leave out their "read as" part.
  if (loaded.SaveToStrings(written))
    for (const std::string& line : written)
      readAs[LowerCase(KeyOf(line))] = line.substr(line.find('=') + 1);

  std::vector<std::string> messages;
  std::unordered_map<std::string, std::size_t> firstLine;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;  // the reader skips such lines silently
    const std::string key = line.substr(0, eq);
    const std::string where = fileName + " line " + std::to_string(i + 1) + ": ";
    const TOptionKeyInfo* info = FindOptionKey(key);
    if (!info) {
      messages.push_back(where + "unknown key \"" + key + "\", ignored");
      continue;
    }
    const auto [first, isFirst] = firstLine.emplace(LowerCase(key), i + 1);
    if (!isFirst) {
      messages.push_back(where + "a second " + std::string(info->Key) + " line, ignored (line " +
                         std::to_string(first->second) + " counts)");
      continue;
    }
    const std::string value = line.substr(eq + 1);
    // Only the first line of each known key has its value checked. The message adds what the
    // loaded set holds for that key.
    if (std::optional<std::string> expected = CheckOptionValue(*info, value)) {
      std::string message = where + std::string(info->Key) + " takes " + *expected + ", not \"" +
                            Trim(value) + "\"";
      if (auto it = readAs.find(LowerCase(info->Key)); it != readAs.end())
        message += "; read as " + std::string(info->Key) + "=" + it->second;
      messages.push_back(message);
    }
  }
  return messages;
}

}  // namespace zelvora::cli

#pragma once
// Names of the modern style's pages and of album folders, taken from the
// pictures' and folders' own names so that a shared link keeps showing the
// same photo when pictures are added or removed. The gallery check names
// pages by the same rule.

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zelvora {

// A file-name stem (no extension) from a picture's file name without its
// extension, or from a folder's name. Bytes that are not UTF-8 are read as
// Windows-1252; Latin letters with diacritics fold to ASCII (é→e, ß→ss,
// æ→ae, ø→o, ł→l); upper case is lowered; every run of any other character
// becomes one "-", and "-" at either end goes. At most 60 bytes, cut at a
// "-" where one lies in the last 20 of them. May be empty: the caller
// supplies its own fallback.
std::string WebSafeName(std::string_view name);

// Hands out unique stems in one folder, in gallery order: the first claim
// of a stem gets it as it is, the second "<stem>-2", the third "<stem>-3",
// and so on. Reserved stems (what else the gallery writes into that folder)
// are never handed out: the first claim of one already gets "-2".
class TUniqueNames {
 public:
  // Each reserved entry is a stem ("index", "frames") or a pattern ending
  // in "<N>" ("page<N>"): the prefix followed by one or more digits.
  explicit TUniqueNames(const std::vector<std::string>& reserved = {});

  // WebSafeName(name), or the fallback when that is empty, made unique.
  std::string Claim(std::string_view name, std::string_view fallback);

 private:
  bool Taken(const std::string& stem) const;

  std::set<std::string> reservedStems_;
  std::vector<std::string> reservedPrefixes_;  // of "<N>" patterns
  std::set<std::string> claimed_;
  std::map<std::string, int> nextSuffix_;  // by requested stem
};

}  // namespace zelvora

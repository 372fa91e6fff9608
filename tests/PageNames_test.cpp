#include "html/PageNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelvora {
namespace {

TEST(WebSafeNameTest, FoldsLowersAndJoinsWithDashes) {
  struct TCase {
    std::string name, stem;
  };
  const std::vector<TCase> cases = {
      {"IMG_0042", "img-0042"},
      {"  Summer -- 2024 (1)  ", "summer-2024-1"},
      {"Caf\xC3\xA9 Stra\xC3\x9F" "e", "cafe-strasse"},           // UTF-8
      {"Caf\xE9 \xC6gir \xF8l", "cafe-aegir-ol"},                  // Windows-1252
      {"\xC5\x81\xC3\xB3\x64\xC5\xBA \xC3\x86", "lodz-ae"},         // Łódź Æ
      {"Cafe\xCC\x81", "cafe"},                                    // decomposed é
      {"\xE6\x9D\xB1\xE4\xBA\xAC", ""},                            // no Latin letters
      {"---", ""},
      {"a\xE2\x80\x94" "b", "a-b"},                                // em dash
      {"\x80uro", "uro"},                                          // € is not a letter
  };
  for (const TCase& c : cases) EXPECT_EQ(WebSafeName(c.name), c.stem) << c.name;
}

TEST(WebSafeNameTest, CutsLongNamesAtAWordBoundaryWhenOneIsNear) {
  const std::string word45(45, 'a'), word30(30, 'b');
  // A dash at byte 45 lies in the last 20 of 60: the cut goes there.
  EXPECT_EQ(WebSafeName(word45 + " " + word30), word45);
  // No dash near the end: cut hard at 60, never leaving a trailing dash.
  EXPECT_EQ(WebSafeName(std::string(70, 'x')), std::string(60, 'x'));
  EXPECT_EQ(WebSafeName(std::string(10, 'c') + " " + std::string(70, 'd')),
            std::string(10, 'c') + "-" + std::string(49, 'd'));
  // A dash right behind the 60th byte ends the word exactly there.
  EXPECT_EQ(WebSafeName(std::string(60, 'e') + " f"), std::string(60, 'e'));
}

TEST(UniqueNamesTest, NumbersRepeatsAndStepsAroundReservedNames) {
  TUniqueNames names({"index", "pageindex", "page<N>", "image<N>"});
  const std::vector<std::pair<std::string, std::string>> claims = {
      {"Beach", "beach"},     {"beach", "beach-2"}, {"BEACH!", "beach-3"},
      {"beach-2", "beach-2-2"},  // the name of an earlier repeat is taken
      {"index", "index-2"},   {"Page 3", "page-3"},  // not a page file name
      {"page3", "page3-2"},   {"image12", "image12-2"}, {"imagery", "imagery"},
      {"\xE6\x9D\xB1", "picture"}, {"", "picture-2"}, {"Picture", "picture-3"},
  };
  for (const auto& [name, expected] : claims) {
    EXPECT_EQ(names.Claim(name, "picture"), expected) << name;
  }
}

}  // namespace
}  // namespace zelvora

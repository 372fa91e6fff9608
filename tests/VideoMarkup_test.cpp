// The markup of videos on the pages: a player browsers start inline, and
// the classic pages' poster link, with names escaped.

#include "html/VideoMarkup.h"

#include <gtest/gtest.h>

namespace zelvora {
namespace {

TEST(VideoMarkup, PlayerPosterLinkAndTypes) {
  EXPECT_EQ(MakeVideoElement("images/clip%20one.mp4", "thumbnails/clip_poster.jpg", 640, 360),
            "<video controls playsinline preload=\"metadata\" "
            "poster=\"thumbnails/clip_poster.jpg\" width=\"640\" height=\"360\">"
            "<source src=\"images/clip%20one.mp4\" type=\"video/mp4\"></video>");
  // No poster, no size, a kind without an agreed type: the attributes go.
  EXPECT_EQ(MakeVideoElement("a.avi", "", 0, 0),
            "<video controls playsinline preload=\"metadata\"><source src=\"a.avi\"></video>");
  EXPECT_EQ(MakeVideoElement("x&y.webm\"", "p&q.jpg", 2, 2),
            "<video controls playsinline preload=\"metadata\" poster=\"p&#38;q.jpg\" "
            "width=\"2\" height=\"2\"><source src=\"x&#38;y.webm&#34;\"></video>");
  EXPECT_EQ(MakePosterLink("images/a%26b.mp4", "<img src=\"p.jpg\">"),
            "<a href=\"images/a%26b.mp4\"><img src=\"p.jpg\"></a>");

  const struct {
    const char* name;
    const char* type;
  } types[] = {{"a.MP4", "video/mp4"}, {"a.m4v", "video/mp4"}, {"a.mov", "video/mp4"},
               {"a.webm", "video/webm"}, {"a.mkv", ""}, {"a", ""}};
  for (const auto& t : types) EXPECT_EQ(VideoMimeType(t.name), t.type) << t.name;
}

}  // namespace
}  // namespace zelvora

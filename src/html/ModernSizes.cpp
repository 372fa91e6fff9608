// The sizes of a modern gallery's row thumbnails and display copies, and
// the widths the rows ask the browser for.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "html/ModernPages.h"

namespace zelvora {

namespace {

// Screens narrower than this take the phone rows.
constexpr int kPhoneWidthLimit = 600;
// No phone's window is narrower: a thumbnail this wide fits any of them.
constexpr int kNarrowestScreen = 320;

}  // namespace

bool NeedsDisplayCopy(int width, int height) { return std::max(width, height) > kDisplayLongSide; }

int RowThumbWidth(int width, int height, int thumbHeight) {
  if (height <= 0) return 0;
  return std::max(1, static_cast<int>(std::lround(static_cast<double>(width) * thumbHeight / height)));
}

std::vector<int> RowThumbHeightsFor(int width, int height) {
  std::vector<int> heights;
  if (width <= 0 || height <= 0) return heights;
  for (int h : kRowThumbHeights)
    if (h <= height) heights.push_back(h);
  if (heights.size() < std::size(kRowThumbHeights) && (heights.empty() || heights.back() < height))
    heights.push_back(height);
  return heights;
}

std::vector<TCopySize> DisplaySizesFor(int width, int height) {
  std::vector<TCopySize> sizes;
  if (width <= 0 || height <= 0) return sizes;
  for (int w : kDisplayWidths)
    if (w * 10 <= width * 9)
      sizes.push_back({w, std::max(1, static_cast<int>(std::lround(
                                          static_cast<double>(height) * w / width)))});
  return sizes;
}

std::string RowSizes(double ratio, bool lazy) {
  // The width at the tallest a row may draw it: never short of pixels. A
  // wide picture is never drawn wider than the window, where that is less.
  const long phone = std::lround(ratio * kPhoneRowHeight * kPhoneRowStretch);
  const long wide = std::lround(ratio * kRowHeight * kRowStretch);
  std::string sizes = lazy ? "auto, " : "";
  if (phone >= kPhoneWidthLimit) {
    sizes += "(max-width: " + std::to_string(kPhoneWidthLimit - 1) + "px) 100vw, ";
  } else {
    if (phone > kNarrowestScreen)
      sizes += "(max-width: " + std::to_string(phone) + "px) 100vw, ";
    sizes += "(max-width: " + std::to_string(kPhoneWidthLimit - 1) + "px) " +
             std::to_string(phone) + "px, ";
  }
  if (wide > kPhoneWidthLimit) sizes += "(max-width: " + std::to_string(wide) + "px) 100vw, ";
  return sizes + std::to_string(wide) + "px";
}

}  // namespace zelvora

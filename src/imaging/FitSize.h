#pragma once
// The size rule for pictures made smaller: thumbnails, reduced copies and
// the sizes the pages state.

namespace zelvora {

struct TPixelSize {
  int Width = 0;
  int Height = 0;
  friend bool operator==(const TPixelSize&, const TPixelSize&) = default;
};

// The largest size of the picture's proportions within maxWidth x maxHeight
// (a limit of 0 or less is no limit); never larger than the input, each side
// at least 1.
TPixelSize FitSize(int width, int height, int maxWidth, int maxHeight);

}  // namespace zelvora

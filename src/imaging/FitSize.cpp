/*
 * Scales a picture size down into a box by applying each limit alone and keeping the result that
 * fits both.
 */
#include "imaging/FitSize.h"

#include <algorithm>

#include "util/Rounding.h"

namespace zelvora {

TPixelSize FitSize(int width, int height, int maxWidth, int maxHeight) {
  const int mw = maxWidth <= 0 ? width : maxWidth;
  const int mh = maxHeight <= 0 ? height : maxHeight;

  TPixelSize byWidth{width, height};
  if (mw < width) {
    byWidth = {mw, static_cast<int>(RoundHalfAway(static_cast<double>(mw) / width * height))};
  }
  TPixelSize byHeight{width, height};
  if (mh < height) {
    byHeight = {static_cast<int>(RoundHalfAway(static_cast<double>(mh) / height * width)), mh};
  }

  // byHeight is kept when it is no larger on either side; 400x300 into 200x200 gives byWidth
  // 200x150 and byHeight 267x200, so 200x150.
  TPixelSize result =
      (byWidth.Width >= byHeight.Width && byWidth.Height >= byHeight.Height) ? byHeight : byWidth;
  result.Width = std::max(result.Width, 1);
  result.Height = std::max(result.Height, 1);
  return result;
}

}  // namespace zelvora

#pragma once
// The resampler of the modern pages' thumbnails and display copies: a
// separable Lanczos-3 filter in 16-bit fixed point, sharp and quick. The
// classic files keep their own resamplers (Resample.h), whose bytes must
// not change.

#include <cstddef>
#include <functional>
#include <vector>

#include "imaging/Bitmap.h"
#include "imaging/Plane.h"

namespace zelvora {

// Sizes the target width x height and fills it from the whole source.
// False when a side is not positive, the source is empty or the target
// cannot be allocated. Source and target must be different bitmaps. A side
// reduced by more than 2.5 times is reduced in steps.
bool ResampleLanczos(const Bitmap& source, Bitmap& target, int width, int height);
// The same for one channel.
bool ResampleLanczos(const TPlane& source, TPlane& target, int width, int height);

// The chroma planes of source, which cover its luma (as many samples, or
// half as many each way), made into target's: the 4:2:0 chroma of a
// picture width x height, (width + 1) / 2 x (height + 1) / 2; target's
// luma is left alone. They are filtered as a decoder's stretch to the
// luma's size, ResampleLanczos and an encoder's averaging of 2 x 2 would
// filter them, so that copies made from planes look as those made through
// RGB do. averaged says that source's chroma was made so (by an earlier
// call), rather than by a decoder. False as ResampleLanczos is.
bool ResampleChroma(const TYccPlanes& source, TYccPlanes& target, int width, int height,
                    bool averaged);

struct TChainSize {
  int Width = 0, Height = 0;
};

// Makes every size from the source, largest first, each from the one made
// before it when that is at least as large (a reduction by a small factor
// needs few filter taps), and hands it to take(index into sizes, bitmap)
// while it is the only copy kept. Stops and gives false when a size cannot
// be made or take returns false.
bool ResampleChain(const Bitmap& source, const std::vector<TChainSize>& sizes,
                   const std::function<bool(std::size_t, const Bitmap&)>& take);
// The same, giving the source up: once no size is made from it any more,
// its memory holds the later ones (it keeps that memory, for a next
// picture to be decoded into), and its pixels are left undefined.
bool ResampleChain(Bitmap&& source, const std::vector<TChainSize>& sizes,
                   const std::function<bool(std::size_t, const Bitmap&)>& take);

// The same for a JPEG's planes: the luma at each size, the chroma at half
// of it each way (rounded up), as a 4:2:0 copy is encoded (ResampleChroma).
// A size less than 1.5 times smaller than the one before takes its chroma
// from the one before that, whose chroma still holds the detail it needs.
bool ResampleChain(const TYccPlanes& source, const std::vector<TChainSize>& sizes,
                   const std::function<bool(std::size_t, const TYccPlanes&)>& take);

namespace imaging_detail {
// ResampleLanczos without the processor's vector units: the same bytes.
bool ResampleLanczosPlain(const Bitmap& source, Bitmap& target, int width, int height);
bool ResampleLanczosPlain(const TPlane& source, TPlane& target, int width, int height);
}  // namespace imaging_detail

}  // namespace zelvora

#pragma once
// How decoding a picture went, so that a run can name what it could not
// publish and why.

namespace zelvora {

enum class TDecodeResult {
  Whole,        // the picture, complete
  Partial,      // damaged: the picture as far as it goes, the rest filled in
  NotAPicture,  // the bytes are no picture of any kind this program reads
  Damaged,      // a picture of a known kind that cannot be decoded
  TooLarge,     // more pixels than the loader takes, or than its file can hold
  Unsupported,  // a kind or a coding this program has no reader for
};

// True where the picture came out, whole or in part.
constexpr bool HasPicture(TDecodeResult result) {
  return result == TDecodeResult::Whole || result == TDecodeResult::Partial;
}

}  // namespace zelvora

#pragma once
// Why a file's metadata cannot be trusted for editing in place.

namespace zelvora {

enum class TMetadataDamage {
  None,
  OutOfBounds,  // a length or offset leads past the end of the file or its box
  Loop,         // a chain of IFDs (or boxes) comes back to itself
  Overlap,      // two blocks or items share bytes
  Unsupported,  // kept in a form that cannot be edited in place (compressed, split)
};

}  // namespace zelvora

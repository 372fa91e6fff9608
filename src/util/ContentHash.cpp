/*
 * Hashes bytes with XXH3 at 128 bits and prints the result as 32 hex digits, either in one call or
 * fed piece by piece through TContentHasher; both paths format through HexOf, so the same bytes
 * give the same text.
 */
#include "util/ContentHash.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <cstdio>

namespace zelvora {

namespace {

std::string HexOf(XXH128_hash_t hash) {
  char text[33];
  // The high half comes first, each half as 16 zero-padded digits.
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(hash.high64),
                static_cast<unsigned long long>(hash.low64));
  return std::string(text, 32);
}

}  // namespace

std::string ContentHashOf(std::string_view bytes) {
  return HexOf(XXH3_128bits(bytes.data(), bytes.size()));
}

struct TContentHasher::TState {
  XXH3_state_t Xxh;
};

TContentHasher::TContentHasher() : state_(std::make_unique<TState>()) {
  XXH3_128bits_reset(&state_->Xxh);
}

TContentHasher::~TContentHasher() = default;

void TContentHasher::Add(std::string_view bytes) {
  XXH3_128bits_update(&state_->Xxh, bytes.data(), bytes.size());
}

std::string TContentHasher::Hex() const { return HexOf(XXH3_128bits_digest(&state_->Xxh)); }

}  // namespace zelvora

#pragma once
// What a file holds, as one short text: the hash of its whole content
// (XXH3, 128 bits, as 32 lowercase hex digits). Two contents with the same
// hash are taken to be the same bytes; it guards against changes by hand
// and by accident, not against someone who forges a file on purpose.

#include <memory>
#include <string>
#include <string_view>

namespace zelvora {

std::string ContentHashOf(std::string_view bytes);

// The same hash over bytes that arrive in pieces.
class TContentHasher {
 public:
  TContentHasher();
  ~TContentHasher();
  TContentHasher(const TContentHasher&) = delete;
  TContentHasher& operator=(const TContentHasher&) = delete;

  void Add(std::string_view bytes);
  // The hash of everything added so far.
  std::string Hex() const;

 private:
  struct TState;
  std::unique_ptr<TState> state_;
};

}  // namespace zelvora

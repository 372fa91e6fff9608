/*
 * Both poster readers go through one helper that asks the video module for the frame.
 */
#include "video/VideoPoster.h"

#include "video/VideoBackend.h"

namespace zelvora {

namespace {

TVideoPoster Poster(std::string_view source, bool inMemory) {
  if (const video_detail::TVideoBackend* backend = video_detail::VideoBackend())
    return backend->Poster(source, inMemory);
  // Without the module, the poster has no Picture and Info.Problem says NoVideoSupport.
  TVideoPoster poster;
  poster.Info.Problem = TVideoProblem::NoVideoSupport;
  return poster;
}

}  // namespace

TVideoPoster ReadVideoPoster(std::string_view path) { return Poster(path, false); }

TVideoPoster ReadVideoPosterFromBytes(std::string_view bytes) { return Poster(bytes, true); }

}  // namespace zelvora

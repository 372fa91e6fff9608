#pragma once
// A video's poster: the frame that stands for the clip on thumbnails,
// previews and the page before it plays.

#include <memory>
#include <string_view>

#include "imaging/Bitmap.h"
#include "video/VideoProbe.h"

namespace zelvora {

struct TVideoPoster {
  TVideoInfo Info;
  // Upright and at the size a visitor sees (square pixels); nullptr when
  // Info.Problem says why not.
  std::unique_ptr<Bitmap> Picture;
};

// Probes the file and takes the first frame from about 1 s in (10 % of a
// clip shorter than 10 s) whose brightness is not all one level, so a clip
// that opens black or white still gets a telling poster; when every frame
// looked at is flat, the first of them. Turned as the file's rotation says.
// Work is bounded: a few seconds of frames after that point and a time limit
// for damaged files.
TVideoPoster ReadVideoPoster(std::string_view path);
// The same for a whole file held in memory.
TVideoPoster ReadVideoPosterFromBytes(std::string_view bytes);

}  // namespace zelvora

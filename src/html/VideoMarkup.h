#pragma once
// The markup of a video on the gallery's pages. URLs come in encoded, as
// the page writers make them for pictures.

#include <string>
#include <string_view>

namespace zelvora {

class TGallerySet;
struct TImageGalleryItem;

// A video's poster lies in this subfolder of the thumbnail folder, under
// the video's thumbnail name.
inline constexpr const char* kPosterFolderName = "posters";

// The poster of a video entry, relative to the gallery folder, not yet
// encoded.
std::string VideoPosterURL(const TImageGalleryItem& entry, const TGallerySet& options);

// What a browser is told the file is: "video/mp4" (MP4, M4V, MOV),
// "video/webm", or empty for a kind browsers do not agree on.
std::string_view VideoMimeType(std::string_view fileName);

// The player of the modern pages: the poster until it starts, the file's
// index fetched and nothing more until then, played in the page on a
// phone:
// <video controls playsinline preload="metadata" poster="P" width="W"
// height="H"><source src="V" type="T"></video>
// A style, when given, comes with it.
std::string MakeVideoElement(std::string_view videoURL, std::string_view posterURL, int width,
                             int height, std::string_view style = {});

// The classic pages have no player: the poster picture, linked to the
// video file, which the browser then plays on its own.
std::string MakePosterLink(std::string_view videoURL, std::string_view posterImgTag);

}  // namespace zelvora

#pragma once
// Telling video files apart by their extension, as ImageKind does for
// pictures; contents are never sniffed here.

#include <string_view>

namespace zelvora {

// MP4, MOV, M4V, 3GP, WebM, MKV and AVI, any letter case.
bool IsVideoFile(std::string_view path);

// Those extensions as a file-chooser mask ("*.mp4;*.mov;...", lower case).
const char* VideoFileMask();

}  // namespace zelvora

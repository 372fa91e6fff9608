#pragma once
// Which files of a gallery folder a publish sends, and in which order.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvora {

struct TUploadFile {
  std::string Path;   // relative to the gallery folder, "/" between folders
  std::string Local;  // the full path to read
  std::int64_t Size = 0;
  std::int64_t ModifiedNs = 0;
};

// The program's and the desktop's working files, never sent: the gallery
// index and what it leaves beside it, the picture list, temporary files,
// .DS_Store, Thumbs.db, desktop.ini.
bool IsWorkingFileName(std::string_view name);

// The files of the gallery in folder, in sending order: everything but the
// pages first (pictures, copies, thumbnails, posters, videos, stylesheets),
// then the pages, deeper ones first, the start page last, so that a visitor
// never meets a page whose pictures are not there yet. A symbolic link is
// sent as the file it leads to only when that is inside the gallery; the
// others are named in leftOut. ok is false when the folder cannot be read.
// Files of one phase may be sent at once, each phase only once the one
// before it is whole: everything but the pages, the pages of each depth
// (deeper first), the start page. Phases ascend in sending order.
int SendingPhaseOf(const std::string& path);

// The name a file has on the target while it is on its way there.
std::string TemporaryUploadName(const std::string& path);
// The file a temporary name stands for; nullopt for a name of its own.
std::optional<std::string> FinalUploadName(const std::string& path);
bool IsTemporaryUploadName(const std::string& path);

std::vector<TUploadFile> FilesToPublish(const std::string& folder,
                                        std::vector<std::string>& leftOut, bool& ok);

}  // namespace zelvora

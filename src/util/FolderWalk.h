#pragma once
// Every entry below a folder, depth first. One folder handle is open at a
// time and only the path walked is kept, so memory grows with the entries
// of the folders on the way, not with the square of the depth, and no path
// needs to fit the system's limit: a tree thousands of folders deep is
// walked like a shallow one.

#include <functional>
#include <string_view>

namespace zelvora {

struct TWalkEntry {
  enum class TKind { File, Folder, Link, Other };
  TKind Kind = TKind::Other;
  std::string_view Relative;  // from the walked folder, "/" between names
  std::string_view Name;
  // For a link: whether it leads to a regular file (followed as the system
  // follows it).
  bool LinkToFile = false;
};

// Calls visit for each entry; a folder for which visit answers false is
// not entered. A subfolder that may not be read is passed over. False when
// the folder, or a folder met, could not be read whole, or a folder on the
// way was moved while it was walked.
bool WalkFolder(const std::string& folder, const std::function<bool(const TWalkEntry&)>& visit);

}  // namespace zelvora

#pragma once
// A place a gallery is published to, as the sender uses it: one unit per
// protocol implements it. Paths are relative to the target's folder, "/"
// between folders.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zelvora {

enum class TTargetFailure {
  None,
  Transient,   // the connection failed or broke: worth another try
  Login,       // the server refused the login
  HostKey,     // the server's key is unknown or changed
  DiskFull,    // the server has no room
  Permission,  // the server refused the file or folder
  NotAFolder,  // a folder of the gallery is a file there
  Stopped,     // the user stopped the publish
  Other,
};

struct TTargetError {
  TTargetFailure Kind = TTargetFailure::None;
  std::string Message;
};

// Told how many more bytes went out; false stops the transfer.
using TSentBytes = std::function<bool(std::int64_t bytes)>;

class ITarget {
 public:
  virtual ~ITarget() = default;
  // Opens the connection, or opens it again after a failure; makes the
  // target's folder when it is not there.
  virtual bool Connect(TTargetError& error) = 0;
  virtual void Disconnect() = 0;
  // Makes one folder whose parent is there; one that is there is fine.
  virtual bool MakeFolder(const std::string& path, TTargetError& error) = 0;
  // Writes the local file's bytes to path, replacing what is there.
  virtual bool Upload(const std::string& localFile, const std::string& path,
                      const TSentBytes& sent, TTargetError& error) = 0;
  // Puts the file at from in the place of to, replacing what is there.
  virtual bool Rename(const std::string& from, const std::string& to, TTargetError& error) = 0;
  // Removes a file; one that is not there is no failure.
  virtual bool Remove(const std::string& path, TTargetError& error) = 0;
  // Every file below the target's folder with its size.
  virtual bool List(std::map<std::string, std::int64_t>& files, TTargetError& error) = 0;
  // Whether Upload leaves the file under the name it is given until Rename
  // moves it: then a temporary name gone, and the file in its place, tell
  // that the rename happened.
  virtual bool UploadsUnderTemporaryName() const { return false; }

  // Several files at once, where the protocol lets requests overlap; by
  // default one after the other. Each sets done[i] for the file it saw
  // through, skips those already done (so that a call can be repeated after
  // a failure) and stops at the first failure.
  struct TUploadJob {
    std::string LocalFile, Path;
  };
  // How many files a call of UploadAll is worth: more where requests
  // overlap, one where they go one after the other.
  virtual std::size_t FilesAtOnce() const { return 1; }
  virtual bool UploadAll(const std::vector<TUploadJob>& jobs, const TSentBytes& sent,
                         std::vector<bool>& done, TTargetError& error);
  // Each move {from, to} as Rename does it.
  virtual bool RenameAll(const std::vector<std::pair<std::string, std::string>>& moves,
                         std::vector<bool>& done, TTargetError& error);
};

}  // namespace zelvora

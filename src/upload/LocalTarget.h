#pragma once
// Publishing into a folder of this computer: a local disk or a mounted
// share (file:///path).

#include <string>

#include "upload/Target.h"

namespace zelvora {

class TLocalTarget : public ITarget {
 public:
  explicit TLocalTarget(std::string folder);

  bool Connect(TTargetError& error) override;
  void Disconnect() override {}
  bool MakeFolder(const std::string& path, TTargetError& error) override;
  bool Upload(const std::string& localFile, const std::string& path, const TSentBytes& sent,
              TTargetError& error) override;
  bool Rename(const std::string& from, const std::string& to, TTargetError& error) override;
  bool Remove(const std::string& path, TTargetError& error) override;
  bool List(std::map<std::string, std::int64_t>& files, TTargetError& error) override;
  bool UploadsUnderTemporaryName() const override { return true; }

 private:
  std::string Full(const std::string& path) const;
  std::string folder_;  // without a trailing separator
};

// The folder is the gallery folder or lies inside it (through links too):
// a publish there would send the gallery into itself.
bool FolderWithinGallery(const std::string& folder, const std::string& gallery);

}  // namespace zelvora

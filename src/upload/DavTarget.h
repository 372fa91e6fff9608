#pragma once
// Publishing to a WebDAV folder (Nextcloud, ownCloud, a NAS) over HTTPS
// (davs://), or over plain HTTP on the user's word (dav://), over libcurl:
// PUT under a temporary name, MOVE into place, MKCOL for folders, PROPFIND
// to list.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "upload/Target.h"
#include "upload/TargetAddress.h"
#include "upload/WebSettings.h"

namespace zelvora {

class TCurlHandle;

class TDavTarget : public ITarget {
 public:
  TDavTarget(TTargetAddress address, TWebSettings settings);
  ~TDavTarget() override;

  bool Connect(TTargetError& error) override;
  void Disconnect() override;
  bool MakeFolder(const std::string& path, TTargetError& error) override;
  bool Upload(const std::string& localFile, const std::string& path, const TSentBytes& sent,
              TTargetError& error) override;
  bool Rename(const std::string& from, const std::string& to, TTargetError& error) override;
  bool Remove(const std::string& path, TTargetError& error) override;
  bool List(std::map<std::string, std::int64_t>& files, TTargetError& error) override;
  bool UploadsUnderTemporaryName() const override { return true; }

 private:
  // One request; false with error when no answer came, else its status.
  bool Request(const std::string& method, const std::string& fullPath,
               const std::vector<std::string>& headers, const std::string& body, long& status,
               TTargetError& error, const std::string& localFile = {},
               const TSentBytes* sent = nullptr);
  bool MakeCollection(const std::string& fullPath, bool withParents, TTargetError& error);
  // PROPFIND of one resource or of a folder's members; false on failure.
  bool Find(const std::string& fullPath, int depth, std::string& xml, TTargetError& error);
  TTargetError StatusFailure(long status, const std::string& what) const;
  std::string Full(const std::string& path) const;  // the decoded path from the root
  std::string Url(const std::string& fullPath) const;

  TTargetAddress address_;
  TWebSettings settings_;
  std::string base_;  // from the server's root, without a trailing "/"; "" for the root
  std::unique_ptr<TCurlHandle> handle_;
  std::optional<std::string> password_;
  bool passwordAsked_ = false;
};

}  // namespace zelvora

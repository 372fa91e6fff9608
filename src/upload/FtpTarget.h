#pragma once
// Publishing over FTP, with explicit TLS (ftps://: AUTH TLS on the usual
// port, the login and every file encrypted, the certificate checked) or in
// clear text (ftp://, only on the user's word), over libcurl. Commands
// name full paths, so that the server's working folder never matters; a
// file is renamed into place with RNFR and RNTO.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "upload/Target.h"
#include "upload/TargetAddress.h"
#include "upload/WebSettings.h"

namespace zelvora {

class TCurlHandle;

class TFtpTarget : public ITarget {
 public:
  TFtpTarget(TTargetAddress address, TWebSettings settings);
  ~TFtpTarget() override;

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
  // A request with no transfer that sends commands, in order; one with a
  // leading "*" may fail.
  bool Commands(const std::vector<std::string>& commands, TTargetFailure kind,
                const std::string& what, TTargetError& error);
  // One folder's listing: MLSD's, or LIST's where the server lacks MLSD.
  bool ListFolder(const std::string& folder, std::string& listing, bool& mlsd, TTargetError& error);
  TTargetError Failure(int code, TTargetFailure kind, const std::string& what) const;
  std::string Full(const std::string& path) const;  // as a command names it
  std::string Url(const std::string& path) const;

  TTargetAddress address_;
  TWebSettings settings_;
  // The target's folder as commands name it: absolute once the login
  // folder is known.
  std::string base_;
  bool absolute_;
  std::unique_ptr<TCurlHandle> handle_;
  std::optional<std::string> password_;
  bool passwordAsked_ = false;
};

}  // namespace zelvora

#pragma once
// Publishing over SFTP (sftp://user@host:port/path), over libssh: one
// session for the whole publish; the server's host key checked against
// known_hosts; keys through the agent or a key file, or a password.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "upload/Target.h"
#include "upload/TargetAddress.h"

namespace zelvora {

class TSftpPipeline;
struct TPipelineFailure;

struct TSshSettings {
  std::string Identity;    // a key file; empty: the agent and the default keys
  std::string KnownHosts;  // empty: ~/.ssh/known_hosts
  // "SHA256:..." of a host key the user named beforehand: a new host with
  // this key is taken and remembered without asking.
  std::string HostKey;
  // A new host key: the host as known_hosts names it and the key's
  // fingerprint; true takes the key and remembers it. Unset: refused.
  std::function<bool(const std::string& host, const std::string& fingerprint)> AcceptNewKey;
  // Asked once, when the keys did not do: nullopt when there is none.
  std::function<std::optional<std::string>()> Password;
  long TimeoutSeconds = 30;
};

class TSftpTarget : public ITarget {
 public:
  TSftpTarget(TTargetAddress address, TSshSettings settings);
  ~TSftpTarget() override;

  bool Connect(TTargetError& error) override;
  void Disconnect() override;
  bool MakeFolder(const std::string& path, TTargetError& error) override;
  bool Upload(const std::string& localFile, const std::string& path, const TSentBytes& sent,
              TTargetError& error) override;
  bool Rename(const std::string& from, const std::string& to, TTargetError& error) override;
  bool Remove(const std::string& path, TTargetError& error) override;
  bool List(std::map<std::string, std::int64_t>& files, TTargetError& error) override;
  bool UploadsUnderTemporaryName() const override { return true; }
  // Many requests in flight at once, on a channel of their own.
  std::size_t FilesAtOnce() const override { return 32; }
  bool UploadAll(const std::vector<TUploadJob>& jobs, const TSentBytes& sent,
                 std::vector<bool>& done, TTargetError& error) override;
  bool RenameAll(const std::vector<std::pair<std::string, std::string>>& moves,
                 std::vector<bool>& done, TTargetError& error) override;

 private:
  struct TSession;
  // The pipelined channel, started when first needed; null where the
  // server will not open one (the calls one at a time do then).
  TSftpPipeline* Pipeline();
  bool PipelineFailed(const TPipelineFailure& failure, TTargetError& error);
  // After a failed write: the disk is full when less than one write's room is left.
  bool DiskFull(const std::string& path);
  bool CheckHostKey(TTargetError& error);
  bool LogIn(TTargetError& error);
  // The failure of the last SFTP call, told about what.
  bool Failed(TTargetError& error, const std::string& what);
  std::string Full(const std::string& path) const;
  bool MakePath(const std::string& path, TTargetError& error);

  TTargetAddress address_;
  TSshSettings settings_;
  std::unique_ptr<TSession> session_;
  std::optional<std::string> password_;
  bool passwordAsked_ = false;
};

}  // namespace zelvora

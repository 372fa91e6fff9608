#pragma once
// Where the wizard publishes a gallery, as its dialog shows it, and how the
// wizard remembers it for each gallery folder. The password is no part of
// it: that lives in the desktop's keyring (TPasswordKeyring).

#include <optional>
#include <string>

namespace zelvora {

class TUsefulRegistry;

// In the order of the dialog's drop-down.
enum class TPublishKind { Sftp, Ftps, Ftp, Davs, Dav, Folder };

// How an SFTP target logs in.
enum class TSshLogin { Agent, KeyFile, Password };

struct TPublishTarget {
  TPublishKind Kind = TPublishKind::Sftp;
  std::string Host;
  int Port = 0;  // 0: the protocol's own
  std::string User;
  // On a server: absolute ("/srv/www") or below the login folder ("www",
  // empty for the login folder itself). For a folder of this computer,
  // its path.
  std::string Folder;
  std::string SiteAddress;  // the gallery's public address, shown at the end
  TSshLogin Login = TSshLogin::Agent;
  std::string KeyFile;
  bool Verify = false;  // compare with the server
};

// The URL scheme of a kind ("sftp", ..., "file").
std::string SchemeOf(TPublishKind kind);
// The login and the files travel unencrypted.
bool InClearText(TPublishKind kind);

// The target as an address the publisher takes (sftp://user@host:port/path,
// "/~/" before a folder below the login folder, file:///path), every part
// percent-encoded. Empty when a needed part is missing (no host, no folder).
std::string TargetUrl(const TPublishTarget& target);

// The target remembered for a gallery folder; nullopt when there is none
// or it cannot be read.
std::optional<TPublishTarget> LoadPublishTarget(TUsefulRegistry& store,
                                                const std::string& galleryFolder);
bool SavePublishTarget(TUsefulRegistry& store, const std::string& galleryFolder,
                       const TPublishTarget& target);

}  // namespace zelvora

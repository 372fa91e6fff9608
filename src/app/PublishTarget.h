#pragma once
// Where the wizard publishes a gallery, as its dialog shows it, and how the
// wizard remembers it for each gallery folder. The password is no part of
// it: that lives in the desktop's keyring (TPasswordKeyring).

#include <optional>
#include <string>

namespace zelvora {

class TUsefulRegistry;

// In the order of the dialog's drop-down.
enum class TPublishKind { Sftp, Ftps, Ftp, Davs, Dav, S3, S3Http, Folder };

// How an SFTP target logs in.
enum class TSshLogin { Agent, KeyFile, Password };

struct TPublishTarget {
  TPublishKind Kind = TPublishKind::Sftp;
  std::string Host;
  int Port = 0;  // 0: the protocol's own
  std::string User;  // for S3 storage, the access key
  // On a server: absolute ("/srv/www") or below the login folder ("www",
  // empty for the login folder itself). For S3 storage, the bucket and a
  // folder in it. For a folder of this computer, its path.
  std::string Folder;
  std::string SiteAddress;  // the gallery's public address, shown at the end
  TSshLogin Login = TSshLogin::Agent;
  std::string KeyFile;
  bool Verify = false;  // compare with the server
  std::string Region;   // S3 storage: empty for the one the host's name tells
};

// The URL scheme of a kind ("sftp", ..., "file").
std::string SchemeOf(TPublishKind kind);
// A folder named without a leading "/" lies below the login folder (SFTP,
// FTP); WebDAV and S3 name theirs from the server's root.
bool HasLoginFolder(TPublishKind kind);
// S3-compatible storage, over HTTPS or HTTP.
bool IsS3(TPublishKind kind);
// The login and the files travel unencrypted.
bool InClearText(TPublishKind kind);

// The target as an address the publisher takes (sftp://user@host:port/path,
// "/~/" before a folder below the login folder, s3://key@host/bucket/folder,
// file:///path), every part
// percent-encoded. Empty when a needed part is missing (no host, no folder,
// no access key or bucket).
std::string TargetUrl(const TPublishTarget& target);

// The target remembered for a gallery folder; nullopt when there is none
// or it cannot be read.
std::optional<TPublishTarget> LoadPublishTarget(TUsefulRegistry& store,
                                                const std::string& galleryFolder);
bool SavePublishTarget(TUsefulRegistry& store, const std::string& galleryFolder,
                       const TPublishTarget& target);

}  // namespace zelvora

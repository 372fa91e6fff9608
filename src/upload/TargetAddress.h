#pragma once
// Where a gallery is published: an address such as
// sftp://user@host:2222/srv/www, ftps://user@host/www (FTP with explicit
// TLS), davs://user@host/dav/photos (WebDAV over HTTPS),
// s3://ACCESSKEY@host/bucket/folder (S3-compatible storage over HTTPS),
// their clear-text kin ftp://, dav:// and s3+http://, or
// file:///mnt/share/gallery, taken apart.

#include <optional>
#include <string>
#include <string_view>

namespace zelvora {

struct TTargetAddress {
  // "sftp", "ftps", "ftp", "davs", "dav", "s3", "s3+http" or "file", lower case
  std::string Scheme;
  std::string User;
  std::string Password;  // only to be refused: a password is never an argument
  std::string Host;
  int Port = 0;  // 0: the protocol's own
  // The folder, decoded: absolute ("/srv/www"), or below the login folder
  // where the address says "/~/" (kept without that prefix), or empty for
  // the login folder itself.
  std::string Path;
  bool Absolute = true;

  // The login and the files travel unencrypted (ftp://, dav://, s3+http://).
  bool InClearText() const;

  // The address without a password, the same for every spelling of one
  // folder: the publish record's name for the target.
  std::string RecordKey() const;
};

// Takes url apart; nullopt with the reason in error when it is not an
// address this program can publish to.
std::optional<TTargetAddress> ParseTargetAddress(std::string_view url, std::string& error);

}  // namespace zelvora

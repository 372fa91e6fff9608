#pragma once
// How the FTP, WebDAV and S3 targets log in and which certificates they trust.

#include <functional>
#include <optional>
#include <string>

namespace zelvora {

struct TWebSettings {
  // Certificates (PEM) to trust instead of the system's: a server whose
  // certificate comes from its company's own authority.
  std::string CaFile;
  // Asked once, at the first connection, when the address names a user:
  // nullopt when there is none.
  std::function<std::optional<std::string>()> Password;
  long TimeoutSeconds = 30;
  // The region S3 requests are signed for; empty: the one the host's name
  // tells (s3.eu-central-1.amazonaws.com), else us-east-1.
  std::string Region;
};

}  // namespace zelvora

#pragma once
// How the FTP and WebDAV targets log in and which certificates they trust.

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
};

}  // namespace zelvora

/*
 * Splits a publish address into scheme, user, host, port and decoded folder, refusing anything
 * this program cannot publish to, and builds the key that names a target in the publish record.
 * Parsing runs from the scheme through the authority to the path, with the helpers here
 * percent-decoding user and path; each refusal returns nullopt with its message in error.
 */
#include "upload/TargetAddress.h"

#include <cctype>

namespace zelvora {

namespace {

// Value of one hex digit of either case, or -1 for any other character.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Percent-decoding; nullopt for a broken escape or a control character,
// which no file name on a server should carry (and a line break would
// end a protocol's command).
std::optional<std::string> Decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // Two characters must follow the percent sign: "ab%4" and "ab%" both fail here.
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      c = static_cast<char>(high * 16 + low);
      i += 2;
    }
    // Checked after decoding, so an escaped control such as %0A is refused just as a literal one
    // is.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
    out += c;
  }
  return out;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

bool TTargetAddress::InClearText() const {
  return Scheme == "ftp" || Scheme == "dav" || Scheme == "s3+http";
}

std::string TTargetAddress::RecordKey() const {
  std::string key = Scheme + "://";
  if (!User.empty()) key += User + "@";
  // A host holding ':' is put back in brackets, so its colons cannot be read as the port's; the
  // host's case is folded, but user and path keep theirs.
  key += Host.find(':') == std::string::npos ? Lower(Host) : "[" + Lower(Host) + "]";
  if (Port != 0) key += ":" + std::to_string(Port);
  if (!Absolute) key += "/~";
  if (!Path.empty() && Path.front() != '/') key += "/";
  std::string path = Path;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return key + path;
}

std::optional<TTargetAddress> ParseTargetAddress(std::string_view url, std::string& error) {
  TTargetAddress address;
  const std::size_t colon = url.find("://");
  if (colon == std::string_view::npos) {
    error = "\"" + std::string(url) + "\" is no address (such as sftp://user@host/path)";
    return std::nullopt;
  }
  address.Scheme = Lower(std::string(url.substr(0, colon)));
  if (address.Scheme != "sftp" && address.Scheme != "file" && address.Scheme != "ftps" &&
      address.Scheme != "ftp" && address.Scheme != "davs" && address.Scheme != "dav" &&
      address.Scheme != "s3" && address.Scheme != "s3+http") {
    error = "cannot publish to " + address.Scheme +
            "://: use sftp://, ftps://, ftp://, davs://, dav://, s3://, s3+http:// or file://";
    return std::nullopt;
  }
  std::string_view rest = url.substr(colon + 3);
  const std::size_t slash = rest.find('/');
  const std::string_view authority = rest.substr(0, slash);
  const std::string_view rawPath =
      slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  const std::optional<std::string> path = Decoded(rawPath);
  if (!path) {
    error = "the path of " + std::string(url) + " has a broken escape or a control character";
    return std::nullopt;
  }
  if (address.Scheme == "file") {
    // An empty authority or "localhost" means this machine; this branch returns before any user,
    // host or port check.
    if (!authority.empty() && authority != "localhost") {
      error = "a file:// address names a folder of this computer: file:///path";
      return std::nullopt;
    }
    if (path->empty() || *path == "/") {
      error = "a file:// address needs a folder: file:///path";
      return std::nullopt;
    }
    address.Path = *path;
    return address;
  }

  std::string_view host = authority;
  // The last '@' splits user info from host, so an unescaped '@' in the user name stays with the
  // user.
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    std::string_view userInfo = authority.substr(0, at);
    host = authority.substr(at + 1);
    if (const std::size_t sep = userInfo.find(':'); sep != std::string_view::npos) {
      // Only a marker that a password was written; its text is never kept, and the check below
      // refuses the address.
      address.Password = "given";
      userInfo = userInfo.substr(0, sep);
    }
    const std::optional<std::string> user = Decoded(userInfo);
    if (!user) {
      error = "the user name of " + std::string(url) + " has a broken escape";
      return std::nullopt;
    }
    address.User = *user;
  }
  if (!address.Password.empty()) {
    error = "a password is never given in the address: set ZELVORA_PASSWORD or type it when asked";
    return std::nullopt;
  }
  std::string_view port;
  // Bracketed host: "[::1]:2222" gives host "::1" and port "2222"; anything after ']' other than
  // ":port" is refused.
  if (!host.empty() && host.front() == '[') {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos) {
      error = "the host of " + std::string(url) + " lacks its closing ]";
      return std::nullopt;
    }
    if (close + 1 < host.size()) {
      if (host[close + 1] != ':') {
        error = "unexpected text after the host of " + std::string(url);
        return std::nullopt;
      }
      port = host.substr(close + 2);
    }
    host = host.substr(1, close - 1);
  } else if (const std::size_t sep = host.rfind(':'); sep != std::string_view::npos) {
    port = host.substr(sep + 1);
    host = host.substr(0, sep);
  }
  // Any character outside letters, digits, '.', '-', '_', ':' and bytes of 0x80 or above empties
  // host, so the "names no host" message reports it.
  for (const char c : host) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_' ||
          c == ':' || static_cast<unsigned char>(c) >= 0x80)) {
      host = {};
      break;
    }
  }
  if (host.empty()) {
    error = "the address " + std::string(url) + " names no host";
    return std::nullopt;
  }
  address.Host = std::string(host);
  if (!port.empty()) {
    // At most five plain digits keeps stoi within int and free of signs or spaces; the range check
    // then refuses "0" and "99999".
    const bool digits = port.size() <= 5 && port.find_first_not_of("0123456789") == std::string_view::npos;
    const int value = digits ? std::stoi(std::string(port)) : 0;
    if (value < 1 || value > 65535) {
      error = "the port of " + std::string(url) + " is not a number from 1 to 65535";
      return std::nullopt;
    }
    address.Port = value;
  }
  address.Path = *path;
  if (address.Scheme.starts_with("s3")) {
    if (address.User.empty()) {
      error = "an S3 address names the access key as its user: s3://ACCESSKEY@host/bucket/folder";
      return std::nullopt;
    }
    if (address.Path.find_first_not_of('/') == std::string::npos) {
      error = "an S3 address names its bucket: s3://ACCESSKEY@host/bucket/folder";
      return std::nullopt;
    }
  }
  // Only "/~" or a path starting "/~/" is relative, so "/~x" stays absolute; the prefix is cut,
  // "/~/www" becoming "www" and "/~/" becoming empty.
  if (address.Path == "/~" || address.Path.starts_with("/~/")) {
    if (address.Scheme == "dav" || address.Scheme == "davs") {
      error = "a WebDAV address names its folder from the server's root: no /~/";
      return std::nullopt;
    }
    if (address.Scheme.starts_with("s3")) {
      error = "an S3 address names a bucket and a folder in it: no /~/";
      return std::nullopt;
    }
    address.Absolute = false;
    address.Path = address.Path.size() > 3 ? address.Path.substr(3) : std::string();
  } else if (address.Path.empty()) {
    address.Absolute = false;
  }
  return address;
}

}  // namespace zelvora

/*
 * Turns a publish target into a URL and back, and keeps one target per gallery folder in the store
 * as a query string with the items url, site, login, key, verify and region. TargetUrl builds the
 * url item and refuses a target lacking what its kind needs; LoadPublishTarget parses it back with
 * ParseTargetAddress and maps scheme and login names to enum values by their place in kSchemes and
 * kLogins.
 */
#include "app/PublishTarget.h"

#include <QByteArray>
#include <QUrlQuery>
#include <array>
#include <filesystem>

#include "app/TextConvert.h"
#include "settings/SettingsTable.h"
#include "settings/UsefulRegistry.h"
#include "upload/TargetAddress.h"
#include "util/PathUtils.h"

namespace zelvora {

namespace {

// One value per gallery folder under this key, the folder as its name.
constexpr std::string_view kPublishKeyName = "\\Publish";

// Indexed by TPublishKind, and kLogins by TSshLogin: the order must match the enums.
constexpr std::array kSchemes{"sftp", "ftps", "ftp", "davs", "dav", "s3", "s3+http", "file"};
constexpr std::array kLogins{"agent", "key", "password"};

// Characters in keep are left as they are; TargetUrl keeps "/" so paths stay readable.
std::string Encoded(const std::string& text, const QByteArray& keep = {}) {
  return QUrl::toPercentEncoding(ToQString(text), keep).toStdString();
}

std::string KeyPath() { return std::string(kBaseKeyPath) + std::string(kPublishKeyName); }

// The same folder however it was typed, so the target is found again.
std::string FolderName(const std::string& galleryFolder) {
  // "/p/g/./" and "/p/g" give the same value name.
  return IncludeTrailingBackslash(
      NormalizeFolder(std::filesystem::path(galleryFolder).lexically_normal().string()));
}

}  // namespace

std::string SchemeOf(TPublishKind kind) { return kSchemes[static_cast<std::size_t>(kind)]; }

bool HasLoginFolder(TPublishKind kind) {
  return kind == TPublishKind::Sftp || kind == TPublishKind::Ftps || kind == TPublishKind::Ftp;
}

bool IsS3(TPublishKind kind) { return kind == TPublishKind::S3 || kind == TPublishKind::S3Http; }

bool InClearText(TPublishKind kind) {
  return kind == TPublishKind::Ftp || kind == TPublishKind::Dav || kind == TPublishKind::S3Http;
}

std::string TargetUrl(const TPublishTarget& target) {
  const std::string scheme = SchemeOf(target.Kind);
  if (target.Kind == TPublishKind::Folder) {
    // A relative local folder gives no URL, and so nothing is saved.
    if (target.Folder.empty() || target.Folder.front() != '/') return {};
    return scheme + "://" + Encoded(target.Folder, "/");
  }
  if (target.Host.empty()) return {};
  if (IsS3(target.Kind) &&
      (target.User.empty() || target.Folder.find_first_not_of('/') == std::string::npos))
    return {};
  std::string url = scheme + "://";
  if (!target.User.empty()) url += Encoded(target.User) + "@";
  // A host with a colon, such as "::1", is put in brackets: "[::1]".
  url += target.Host.find(':') == std::string::npos ? target.Host : "[" + target.Host + "]";
  // Port 0 is left out, so the protocol's own port applies.
  if (target.Port > 0) url += ":" + std::to_string(target.Port);
  if (target.Folder.empty()) return url;
  // WebDAV names every folder from the server's root, S3 from its buckets.
  const bool fromRoot = target.Folder.front() == '/' || !HasLoginFolder(target.Kind);
  return url + (fromRoot ? (target.Folder.front() == '/' ? "" : "/") : "/~/") +
         Encoded(target.Folder, "/");
}

std::optional<TPublishTarget> LoadPublishTarget(TUsefulRegistry& store,
                                                const std::string& galleryFolder) {
  const std::string stored = store.ReadString(KeyPath(), FolderName(galleryFolder), "");
  // No stored value for this folder means no target.
  if (stored.empty()) return std::nullopt;
  const QUrlQuery query(ToQString(stored));
  const auto item = [&](const char* name) {
    return ToBytes(query.queryItemValue(QLatin1String(name), QUrl::FullyDecoded));
  };
  std::string error;
  const std::optional<TTargetAddress> address = ParseTargetAddress(item("url"), error);
  if (!address) return std::nullopt;
  TPublishTarget target;
  for (std::size_t i = 0; i < kSchemes.size(); ++i)
    if (address->Scheme == kSchemes[i]) target.Kind = static_cast<TPublishKind>(i);
  target.Host = address->Host;
  target.Port = address->Port;
  target.User = address->User;
  target.Folder = address->Path;
  target.SiteAddress = item("site");
  for (std::size_t i = 0; i < kLogins.size(); ++i)
    if (item("login") == kLogins[i]) target.Login = static_cast<TSshLogin>(i);
  target.KeyFile = item("key");
  target.Verify = item("verify") == "1";
  target.Region = item("region");
  return target;
}

bool SavePublishTarget(TUsefulRegistry& store, const std::string& galleryFolder,
                       const TPublishTarget& target) {
  const std::string url = TargetUrl(target);
  if (url.empty()) return false;
  QUrlQuery query;
  const auto add = [&](const char* name, const std::string& value) {
    // Each value is percent-encoded before going into the query and read back fully decoded.
    query.addQueryItem(QLatin1String(name),
                       QString::fromLatin1(QUrl::toPercentEncoding(ToQString(value))));
  };
  add("url", url);
  add("site", target.SiteAddress);
  add("login", kLogins[static_cast<std::size_t>(target.Login)]);
  add("key", target.KeyFile);
  add("verify", target.Verify ? "1" : "0");
  // An empty region is not written; loading then reads it as empty again.
  if (!target.Region.empty()) add("region", target.Region);
  return store.WriteString(KeyPath(), FolderName(galleryFolder),
                           ToBytes(query.toString(QUrl::FullyEncoded)));
}

}  // namespace zelvora

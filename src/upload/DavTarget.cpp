/*
 * Maps the target operations onto WebDAV requests through one TCurlHandle. Request sets up each
 * call from Fresh, sends it through PerformHttp and hands back the HTTP status. Each caller checks
 * that status against the codes it accepts and turns any other into a failure kind through
 * StatusFailure. Callers give paths relative to base_: Full joins them and Url builds the escaped
 * address. Connect must come first, since it opens the handle, gets the password once, and makes
 * the base folder or lists the root.
 */
#include "upload/DavTarget.h"

#include "upload/CurlTransfer.h"
#include "upload/DavListing.h"

namespace zelvora {

namespace {

// Asks only for the resource type and the size, the two properties ParseDavListing reads.
constexpr const char* kPropfindBody =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<d:propfind xmlns:d=\"DAV:\"><d:prop><d:resourcetype/><d:getcontentlength/></d:prop>"
    "</d:propfind>";

// "/a/b//" gives "/a/b"; "/" gives "", the root.
std::string WithoutTrailingSlash(std::string path) {
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}

std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // "/a/b" gives "/a"; "/a" gives "", since a slash at 0 is the root, so the parents' climb in
  // MakeCollection stops there.
  return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

}  // namespace

TDavTarget::TDavTarget(TTargetAddress address, TWebSettings settings)
    : address_(std::move(address)), settings_(std::move(settings)) {
  base_ = WithoutTrailingSlash(address_.Path);
  // "photos/" becomes "/photos", so Full always gives a path from the server's root.
  if (!base_.empty() && base_.front() != '/') base_.insert(0, "/");
}

TDavTarget::~TDavTarget() = default;

void TDavTarget::Disconnect() { handle_.reset(); }

std::string TDavTarget::Full(const std::string& path) const {
  // With base "/photos", "x/y" gives "/photos/x/y"; with base "" it gives "/x/y".
  return path.empty() ? base_ : base_ + "/" + path;
}

std::string TDavTarget::Url(const std::string& fullPath) const {
  return std::string(address_.InClearText() ? "http" : "https") + "://" +
         UrlHost(address_.Host, address_.Port) +
         (fullPath.empty() ? std::string("/") : EscapedUrlPath(fullPath));
}

TTargetError TDavTarget::StatusFailure(long status, const std::string& what) const {
  const std::string reply = handle_ ? handle_->LastReply() : std::string();
  switch (status) {
    case 401: {
      // The message tells a wrong password apart from none being given.
      const std::string who = address_.User.empty() ? std::string() : " of " + address_.User;
      return {TTargetFailure::Login,
              address_.Host + " refused the login" + who +
                  (password_ ? ": wrong password" : ": no password was given")};
    }
    case 403:
      return {TTargetFailure::Permission, what + ": permission denied (" + reply + ")"};
    case 507:
      return {TTargetFailure::DiskFull, "the disk of " + address_.Host + " is full (" + reply + ")"};
    // Timeouts, too many requests and server or gateway errors are worth another try.
    case 408:
    case 429:
    case 500:
    case 502:
    case 503:
    case 504:
      return {TTargetFailure::Transient, what + ": " + reply};
    default:
      return {TTargetFailure::Other, what + ": " + reply};
  }
}

bool TDavTarget::Request(const std::string& method, const std::string& fullPath,
                         const std::vector<std::string>& headers, const std::string& body,
                         long& status, TTargetError& error, const std::string& localFile,
                         const TSentBytes* sent) {
  if (!handle_) {
    error = {TTargetFailure::Transient, "not connected to " + address_.Host};
    return false;
  }
  CURL* curl = handle_->Fresh(settings_, address_.User, password_);
  const std::string url = Url(fullPath);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
  // With a local file the method string is not set here, so the request is what UploadFrom makes
  // of it; Upload is the only caller passing a file.
  if (!localFile.empty()) {
    // Without sent, an empty TSentBytes is passed.
    if (!handle_->UploadFrom(localFile, sent ? *sent : TSentBytes())) {
      error = {TTargetFailure::Other, "cannot read " + localFile};
      return false;
    }
  } else {
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (!body.empty()) {
      // The size is set, so the body's length does not rest on its ending zero.
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    }
  }
  // A body goes at once, without waiting for the server's "100 Continue".
  curl_slist* list = curl_slist_append(nullptr, "Expect:");
  for (const std::string& header : headers) list = curl_slist_append(list, header.c_str());
  // what names the request in a failure: "PUT /photos/a.jpg".
  const std::string what = method + " " + (fullPath.empty() ? std::string("/") : fullPath);
  return PerformHttp(*handle_, list, address_.Host, what, status, error);
}

bool TDavTarget::Find(const std::string& fullPath, int depth, std::string& xml, TTargetError& error) {
  long status = 0;
  // Depth 1 lists a folder's members, asked at the folder with a trailing "/"; depth 0 asks for
  // the resource as named.
  const std::string path = depth > 0 ? fullPath + "/" : fullPath;
  if (!Request("PROPFIND", path,
               {"Depth: " + std::to_string(depth), "Content-Type: application/xml; charset=utf-8"},
               kPropfindBody, status, error))
    return false;
  // Only 207 Multi-Status counts; any other status, 200 included, is a failure.
  if (status != 207) {
    error = StatusFailure(status, "cannot list " + (fullPath.empty() ? "/" : fullPath));
    return false;
  }
  xml = handle_->Body();
  return true;
}

bool TDavTarget::MakeCollection(const std::string& fullPath, bool withParents, TTargetError& error) {
  // A second round comes only after a 409 made the missing parents.
  for (int attempt = 0; attempt < 2; ++attempt) {
    long status = 0;
    if (!Request("MKCOL", fullPath + "/", {}, {}, status, error)) return false;
    if (status == 200 || status == 201 || status == 204) return true;
    // 405 and 301 are both taken as the name being taken, and a depth-0 PROPFIND tells a folder
    // from a file.
    if (status == 405 || status == 301) {
      // There already: a folder, or a file in the way.
      std::string xml;
      if (!Find(fullPath, 0, xml, error)) return false;
      const std::vector<TDavEntry> entries = ParseDavListing(xml);
      // The first entry of a depth-0 listing is the resource itself.
      if (!entries.empty() && entries.front().Folder) return true;
      error = {TTargetFailure::NotAFolder,
               fullPath + " is a file on " + address_.Host + ", where the gallery has a folder"};
      return false;
    }
    const std::string parent = ParentOf(fullPath);
    // 409 Conflict means a missing parent. For "/a/b/c" with "/a" missing, MKCOL "/a/b/c" gives
    // 409, MakeCollection("/a/b") gets 409 in turn, makes "/a", retries "/a/b", and then "/a/b/c"
    // is retried.
    if (status == 409 && withParents && attempt == 0 && !parent.empty()) {
      if (!MakeCollection(parent, true, error)) return false;
      continue;
    }
    error = StatusFailure(status, "cannot make the folder " + fullPath);
    // A second 409, or one where no parents may be made, keeps StatusFailure's kind with a message
    // about the parent.
    if (status == 409) error.Message = "cannot make the folder " + fullPath + ": its parent is missing";
    return false;
  }
  return false;
}

bool TDavTarget::Connect(TTargetError& error) {
  // Any earlier handle goes first, so Connect may be called again after a failure.
  Disconnect();
  if (!StartConnection(handle_, address_.User, settings_, passwordAsked_, password_, error))
    return false;
  // A base folder is made with its parents, which also puts the login to the test; the root is
  // only listed.
  if (!base_.empty()) return MakeCollection(base_, true, error);
  std::string xml;
  return Find(base_, 0, xml, error);
}

bool TDavTarget::MakeFolder(const std::string& path, TTargetError& error) {
  // Without parents: a missing parent is reported, not made.
  return MakeCollection(Full(path), false, error);
}

bool TDavTarget::Upload(const std::string& localFile, const std::string& path,
                        const TSentBytes& sent, TTargetError& error) {
  long status = 0;
  if (!Request("PUT", Full(path), {}, {}, status, error, localFile, &sent)) return false;
  if (status == 200 || status == 201 || status == 204) return true;
  error = StatusFailure(status, "cannot write " + Full(path));
  return false;
}

bool TDavTarget::Rename(const std::string& from, const std::string& to, TTargetError& error) {
  long status = 0;
  // Destination must be a full URL; "Overwrite: T" lets the move replace a file already at the
  // target.
  if (!Request("MOVE", Full(from), {"Destination: " + Url(Full(to)), "Overwrite: T"}, {}, status,
               error))
    return false;
  // 201 when the name was free, 204 when a file there was replaced.
  if (status == 201 || status == 204) return true;
  error = StatusFailure(status, "cannot move " + Full(from) + " to " + Full(to));
  return false;
}

bool TDavTarget::Remove(const std::string& path, TTargetError& error) {
  long status = 0;
  if (!Request("DELETE", Full(path), {}, {}, status, error)) return false;
  // 404 counts as removed, since the file is gone either way.
  if (status == 200 || status == 204 || status == 404) return true;
  error = StatusFailure(status, "cannot remove " + Full(path));
  return false;
}

bool TDavTarget::List(std::map<std::string, std::int64_t>& files, TTargetError& error) {
  files.clear();
  // The walk starts at the base, which is "" relative to itself.
  std::vector<std::string> folders{std::string()};
  while (!folders.empty()) {
    const std::string folder = folders.back();
    folders.pop_back();
    const std::string full = Full(folder);
    std::string xml;
    if (!Find(full, 1, xml, error)) return false;
    for (const TDavEntry& entry : ParseDavListing(xml)) {
      const std::string path = WithoutTrailingSlash(entry.Path);
      // With full "/photos", "/photos/a" gives the name "a"; "/photos" itself and "/photosx/a" are
      // skipped.
      if (path.size() <= full.size() + 1 || path.compare(0, full.size(), full) != 0 ||
          path[full.size()] != '/')
        continue;  // the folder itself, or what is not below it
      const std::string name = path.substr(full.size() + 1);
      // Deeper entries are skipped; their folders are listed in their own turn.
      if (name.find('/') != std::string::npos) continue;
      const std::string relative = folder.empty() ? name : folder + "/" + name;
      if (entry.Folder) {
        folders.push_back(relative);
      } else if (entry.Size >= 0) {
        files[relative] = entry.Size;
      }
    }
  }
  return true;
}

}  // namespace zelvora

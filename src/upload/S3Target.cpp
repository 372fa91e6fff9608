/*
 * Implements the target interface over S3's HTTP API using libcurl with SigV4 signing. The
 * constructor splits the address path into bucket and key prefix and settles the region. Connect
 * checks the address, starts the connection and proves the login with a one-key listing. Every
 * request goes through Send, which builds the path-style URL, signs it and attaches any file body;
 * StatusFailure turns a refused request's status and error document into a TTargetError. An upload
 * under a temporary name is only remembered in pending_ and sent by PUT when it is renamed to its
 * final name. Other renames are a server-side copy followed by a delete, and folders need nothing.
 */
#include "upload/S3Target.h"

#include <sys/stat.h>

#include <algorithm>

#include "html/VideoMarkup.h"
#include "upload/CurlTransfer.h"
#include "upload/PublishedFiles.h"
#include "upload/S3Listing.h"
#include "util/PathUtils.h"
#include "util/TextUtils.h"

namespace zelvora {

namespace {

// The most one PUT may carry; more needs a multipart upload.
constexpr std::int64_t kMaxSinglePut = std::int64_t{5} << 30;
// Used when neither the settings nor the host name give a region.
constexpr const char* kDefaultRegion = "us-east-1";

// "/bucket/folder/" becomes "bucket/folder".
std::string WithoutSlashes(std::string text) {
  while (!text.empty() && text.back() == '/') text.pop_back();
  while (!text.empty() && text.front() == '/') text.erase(0, 1);
  return text;
}

// "s3.eu-central-1.amazonaws.com", "s3.dualstack.eu-west-1.amazonaws.com"
// and the like of other providers name their region second.
std::string RegionOfHost(const std::string& host) {
  std::vector<std::string> labels;
  for (std::size_t start = 0;;) {
    const std::size_t dot = host.find('.', start);
    labels.push_back(LowerCase(host.substr(start, dot - start)));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  // Given "s3.eu-central-1.amazonaws.com", the labels are s3, eu-central-1, amazonaws and com, and
  // at = 1 needs at least four labels. With "dualstack" second, at = 2 needs five.
  // "s3.amazonaws.com" has too few labels and gives "".
  std::size_t at = 1;
  if (labels.size() > 1 && labels[1] == "dualstack") ++at;
  if (labels.size() < at + 3 || labels[0] != "s3") return {};
  const std::string& region = labels[at];
  const bool word = !region.empty() && region.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") ==
                                           std::string::npos;
  // A label without a hyphen is not taken as a region.
  return word && region.find('-') != std::string::npos ? region : std::string();
}

// What a browser is told a file is, so that pages open and pictures show
// instead of being offered for download.
std::string ContentTypeOf(const std::string& path) {
  // Video types come from the video markup table before this list is consulted.
  if (const std::string_view video = VideoMimeType(path); !video.empty()) return std::string(video);
  static const std::map<std::string, std::string> kTypes = {
      {".html", "text/html"},        {".htm", "text/html"},        {".css", "text/css"},
      {".js", "text/javascript"},    {".json", "application/json"}, {".xml", "application/xml"},
      {".txt", "text/plain"},        {".jpg", "image/jpeg"},       {".jpeg", "image/jpeg"},
      {".jpe", "image/jpeg"},        {".png", "image/png"},        {".gif", "image/gif"},
      {".webp", "image/webp"},       {".avif", "image/avif"},      {".heic", "image/heic"},
      {".heif", "image/heif"},       {".svg", "image/svg+xml"},    {".ico", "image/x-icon"},
      {".bmp", "image/bmp"},         {".tif", "image/tiff"},       {".tiff", "image/tiff"},
      {".pdf", "application/pdf"},   {".woff", "font/woff"},       {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},          {".mp3", "audio/mpeg"},       {".gpx", "application/gpx+xml"},
  };
  const auto type = kTypes.find(LowerCase(ExtensionOf(path, PathStyle::Posix)));
  // The extension is lower-cased, so ".JPG" matches; unknown extensions are sent as
  // application/octet-stream.
  return type != kTypes.end() ? type->second : "application/octet-stream";
}

std::string QueryText(const std::vector<std::pair<std::string, std::string>>& query) {
  std::string text;
  for (const auto& [name, value] : query) {
    if (!text.empty()) text += '&';
    text += EscapedUrlPath(name) + "=";
    char* escaped = curl_easy_escape(nullptr, value.data(), static_cast<int>(value.size()));
    // When escaping fails, the value is left out but "name=" stays.
    if (escaped) text += escaped;
    curl_free(escaped);
  }
  return text;
}

}  // namespace

TS3Target::TS3Target(TTargetAddress address, TWebSettings settings)
    : address_(std::move(address)), settings_(std::move(settings)) {
  const std::string path = WithoutSlashes(address_.Path);
  const std::size_t slash = path.find('/');
  // Given "bucket/a/b", bucket_ is "bucket" and prefix_ is "a/b/". A path with no folder leaves
  // prefix_ empty, so keys are the paths themselves.
  bucket_ = path.substr(0, slash);
  if (slash != std::string::npos) prefix_ = WithoutSlashes(path.substr(slash + 1)) + "/";
  // A region set in the settings overrides the one read from the host.
  region_ = !settings_.Region.empty() ? settings_.Region : RegionOfHost(address_.Host);
  if (region_.empty()) region_ = kDefaultRegion;
}

TS3Target::~TS3Target() = default;

void TS3Target::Disconnect() { handle_.reset(); }

std::string TS3Target::Key(const std::string& path) const { return prefix_ + path; }

std::string TS3Target::Url(const TRequest& request) const {
  // Path-style addressing: host, then bucket, then key. An empty Key addresses the bucket itself,
  // as the listing does.
  std::string url = std::string(address_.InClearText() ? "http" : "https") + "://" +
                    UrlHost(address_.Host, address_.Port) + "/" +
                    EscapedUrlPath(request.Key.empty() ? bucket_ : bucket_ + "/" + request.Key);
  // The signature takes the query as sent: names in order, escaped as the
  // signature escapes them.
  if (!request.Query.empty()) url += "?" + QueryText(request.Query);
  return url;
}

TTargetError TS3Target::StatusFailure(long status, const std::string& what) const {
  // The error document is read from the last response body when a handle exists.
  const TS3Error answer = ParseS3Error(handle_ ? handle_->Body() : std::string());
  const std::string& code = answer.Code;
  const std::string told =
      code.empty() ? "HTTP " + std::to_string(status)
                   : code + (answer.Message.empty() ? std::string() : ": " + answer.Message);
  // A rejected signature, an unknown key or a 401 is a Login failure, explained by whether a
  // secret key was given at all.
  if (code == "SignatureDoesNotMatch" || code == "InvalidAccessKeyId" || status == 401) {
    const std::string why = code == "InvalidAccessKeyId" ? "the access key is not known there"
                            : password_                  ? "wrong secret key"
                                                         : "no secret key was given";
    return {TTargetFailure::Login,
            address_.Host + " refused the login of " + address_.User + ": " + why};
  }
  // Reported only when the answer names a region other than the one signed with.
  if (code == "AuthorizationHeaderMalformed" && !answer.Region.empty() && answer.Region != region_)
    return {TTargetFailure::Other, "the bucket " + bucket_ + " is in the region " + answer.Region +
                                       ", not " + region_ + ": --region " + answer.Region};
  if (code == "RequestTimeTooSkewed")
    return {TTargetFailure::Other,
            address_.Host + " refused the request: this computer's clock is wrong by minutes"};
  if (code == "NoSuchBucket")
    return {TTargetFailure::Other, "there is no bucket " + bucket_ + " on " + address_.Host};
  if (code == "PermanentRedirect" || status == 301 || status == 307) {
    const std::string where = answer.Endpoint.empty() ? "another host" : answer.Endpoint;
    return {TTargetFailure::Other, "the bucket " + bucket_ + " is served by " + where +
                                       ": publish to that host (" + told + ")"};
  }
  if (status == 507 || code == "QuotaExceeded" || code == "XMinioStorageFull")
    return {TTargetFailure::DiskFull, "the storage of " + address_.Host + " is full (" + told + ")"};
  if (code == "AccessDenied" || status == 403)
    return {TTargetFailure::Permission, what + ": permission denied (" + told + ")"};
  // These statuses and codes are Transient; everything not matched above is Other.
  if (status >= 500 || status == 408 || status == 429 || code == "SlowDown" ||
      code == "RequestTimeout")
    return {TTargetFailure::Transient, what + ": " + told};
  return {TTargetFailure::Other, what + ": " + told};
}

bool TS3Target::Send(const TRequest& request, long& status, TTargetError& error) {
  if (!handle_) {
    // Without a handle no request is attempted.
    error = {TTargetFailure::Transient, "not connected to " + address_.Host};
    return false;
  }
  CURL* curl = handle_->Fresh(settings_, address_.User, password_);
  const std::string url = Url(request);
  // For region eu-central-1 this gives "aws:amz:eu-central-1:s3".
  const std::string sign = "aws:amz:" + region_ + ":s3";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // A key is a name, not a path: "a/../b" is sent as it is, not as "b".
  curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_AWS_SIGV4);
  curl_easy_setopt(curl, CURLOPT_AWS_SIGV4, sign.c_str());
  // With a local file the request is an upload. Otherwise a non-GET method is set as given, and a
  // PUT without a file, as the copy in Rename is, gets an explicit empty body.
  if (!request.LocalFile.empty()) {
    if (!handle_->UploadFrom(request.LocalFile, request.Sent ? *request.Sent : TSentBytes())) {
      error = {TTargetFailure::Other, "cannot read " + request.LocalFile};
      return false;
    }
  } else if (std::string_view(request.Method) != "GET") {
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.Method);
    if (std::string_view(request.Method) == "PUT") {
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{0});
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "");
    }
  }
  // The body is not part of the signature, which TLS makes up for. No
  // "Expect:" to send a large body without waiting for "100 Continue":
  // libcurl before 8.3 would sign the header it leaves out, and the
  // signature would not match.
  curl_slist* list = curl_slist_append(nullptr, "x-amz-content-sha256: UNSIGNED-PAYLOAD");
  for (const std::string& header : request.Headers) list = curl_slist_append(list, header.c_str());
  const std::string what = std::string(request.Method) + " " + bucket_ + "/" + request.Key;
  return PerformHttp(*handle_, list, address_.Host, what, status, error);
}

bool TS3Target::ListPage(const std::string& token, int maxKeys, std::string& xml,
                         TTargetError& error) {
  TRequest request;
  // The query names are added in alphabetical order, since the query is signed as it is sent.
  if (!token.empty()) request.Query.emplace_back("continuation-token", token);
  request.Query.emplace_back("list-type", "2");
  if (maxKeys > 0) request.Query.emplace_back("max-keys", std::to_string(maxKeys));
  // The prefix is always sent; an empty prefix lists the whole bucket.
  request.Query.emplace_back("prefix", prefix_);
  long status = 0;
  if (!Send(request, status, error)) return false;
  if (status != 200) {
    error = StatusFailure(status, "cannot list the bucket " + bucket_);
    return false;
  }
  xml = handle_->Body();
  return true;
}

bool TS3Target::Connect(TTargetError& error) {
  Disconnect();
  if (bucket_.empty()) {
    error = {TTargetFailure::Other, "an s3:// address names its bucket: s3://KEY@host/bucket/folder"};
    return false;
  }
  if (address_.User.empty()) {
    error = {TTargetFailure::Login,
             "an s3:// address names the access key as its user: s3://KEY@host/bucket/folder"};
    return false;
  }
  if (!StartConnection(handle_, address_.User, settings_, passwordAsked_, password_, error))
    return false;
  std::string xml;
  // Listing a single key proves the credentials, the region and the bucket before any file is
  // sent.
  return ListPage({}, 1, xml, error);
}

// S3 keys hold the slashes themselves, so there is no folder to make.
bool TS3Target::MakeFolder(const std::string&, TTargetError&) { return true; }

bool TS3Target::Put(const std::string& localFile, const std::string& path, const TSentBytes& sent,
                    TTargetError& error) {
  struct stat info {};
  // A failed stat does not stop the upload here; Send reports a file it cannot read.
  if (::stat(localFile.c_str(), &info) == 0 && info.st_size > kMaxSinglePut) {
    error = {TTargetFailure::Other, localFile + " is larger than the 5 GiB one upload to S3 may carry"};
    return false;
  }
  TRequest request;
  request.Method = "PUT";
  request.Key = Key(path);
  request.Headers = {"Content-Type: " + ContentTypeOf(path)};
  request.LocalFile = localFile;
  request.Sent = &sent;
  long status = 0;
  if (!Send(request, status, error)) return false;
  // Only 200 counts as a written object.
  if (status == 200) return true;
  error = StatusFailure(status, "cannot write " + request.Key);
  return false;
}

bool TS3Target::Upload(const std::string& localFile, const std::string& path,
                       const TSentBytes& sent, TTargetError& error) {
  // A temporary name sends nothing yet; the upload waits in pending_ until Rename gives it its
  // final name.
  if (FinalUploadName(path)) {
    pending_[path] = {localFile, sent};
    return true;
  }
  return Put(localFile, path, sent, error);
}

bool TS3Target::Rename(const std::string& from, const std::string& to, TTargetError& error) {
  if (const auto pending = pending_.find(from);
      pending != pending_.end() && FinalUploadName(from) == to) {
    if (!Put(pending->second.LocalFile, to, pending->second.Sent, error)) return false;
    pending_.erase(pending);
    return true;
  }
  // An object that is there: copied on the server, then the old one removed.
  TRequest copy;
  copy.Method = "PUT";
  copy.Key = Key(to);
  copy.Headers = {"x-amz-copy-source: /" + EscapedUrlPath(bucket_ + "/" + Key(from))};
  long status = 0;
  if (!Send(copy, status, error)) return false;
  // A copy can fail after its 200 has gone out: the body then says so.
  if (status != 200 || !ParseS3Error(handle_->Body()).Code.empty()) {
    // A 200 with an error body is classed as a 500, which is Transient unless the error code says
    // otherwise.
    error = StatusFailure(status == 200 ? 500 : status, "cannot copy " + Key(from) + " to " + copy.Key);
    return false;
  }
  return Remove(from, error);
}

bool TS3Target::Remove(const std::string& path, TTargetError& error) {
  // Removing a name also forgets any upload still pending under it.
  pending_.erase(path);
  TRequest request;
  request.Method = "DELETE";
  request.Key = Key(path);
  long status = 0;
  if (!Send(request, status, error)) return false;
  // A key that is already gone (404) counts as removed.
  if (status == 200 || status == 204 || status == 404) return true;
  error = StatusFailure(status, "cannot remove " + request.Key);
  return false;
}

bool TS3Target::List(std::map<std::string, std::int64_t>& files, TTargetError& error) {
  files.clear();
  std::string token;
  for (;;) {
    std::string xml;
    if (!ListPage(token, pageKeys_, xml, error)) return false;
    TS3ListingPage page = ParseS3Listing(xml);
    for (const TS3Object& object : page.Objects) {
      // Keys ending in "/" are the folders some tools make: not files.
      if (!object.Key.starts_with(prefix_) || object.Key.size() == prefix_.size() ||
          object.Key.back() == '/' || object.Size < 0)
        continue;
      // Stored relative to the prefix, as the publish's paths are.
      files[object.Key.substr(prefix_.size())] = object.Size;
    }
    if (!page.Truncated) return true;
    // A truncated page with no new token would repeat the same request forever, so it is reported
    // as an error.
    if (page.NextToken.empty() || page.NextToken == token) {
      error = {TTargetFailure::Other,
               "the listing of the bucket " + bucket_ + " on " + address_.Host + " does not end"};
      return false;
    }
    token = std::move(page.NextToken);
  }
}

}  // namespace zelvora

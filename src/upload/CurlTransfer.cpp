/*
 * Wraps one libcurl easy handle for the uploads and requests of a publish target. Fresh resets the
 * handle and its per-request state, sets timeouts, TLS verification and the login, and routes the
 * reply body into body_ (capped at kMaxBody) and status or FTP reply lines into lastReply_.
 * UploadFrom then optionally opens a local file that Read streams, reporting each chunk to a
 * callback that may stop the transfer. Perform runs the request and closes that file. CurlFailure
 * turns libcurl codes into failure kinds, and PerformHttp ties headers, Perform and the status
 * together.
 */
#include "upload/CurlTransfer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <mutex>

namespace zelvora {

namespace {

// A PROPFIND answer of a folder of thousands of files is a few MiB; a
// server that sends without end is cut off.
constexpr std::size_t kMaxBody = 64u << 20;

// curl_global_init must run before any easy handle exists and must not run concurrently; call_once
// makes the first TCurlHandle constructed from any thread do it exactly once.
void InitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

TCurlHandle::TCurlHandle() {
  InitOnce();
  curl_ = curl_easy_init();
}

TCurlHandle::~TCurlHandle() {
  // Closes a file left open by an UploadFrom whose Perform never ran.
  CloseFile();
  if (curl_) curl_easy_cleanup(curl_);
}

void TCurlHandle::CloseFile() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// curl_easy_reset clears every option, including upload mode and the callbacks, so they are set
// again here; each request starts from defaults while the handle is reused.
CURL* TCurlHandle::Fresh(const TWebSettings& settings, const std::string& user,
                         const std::optional<std::string>& password) {
  CloseFile();
  body_.clear();
  lastReply_.clear();
  errorBuffer_[0] = '\0';
  readErrno_ = 0;
  sent_ = nullptr;
  curl_easy_reset(curl_);
  // Keeps libcurl from using signals for its timeouts, which a multi-threaded program cannot
  // allow.
  curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, errorBuffer_);
  curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, settings.TimeoutSeconds);
  // A server that stops answering in the middle of a request: nothing
  // for the time limit is a broken connection.
  curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // With a limit of 1 byte per second, a transfer that stalls for TimeoutSeconds ends with
  // CURLE_OPERATION_TIMEDOUT, which CurlFailure reports as Transient.
  curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, settings.TimeoutSeconds);
  curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!settings.CaFile.empty()) curl_easy_setopt(curl_, CURLOPT_CAINFO, settings.CaFile.c_str());
  if (!user.empty()) {
    curl_easy_setopt(curl_, CURLOPT_USERNAME, user.c_str());
    // A user without a password logs in with an empty password.
    curl_easy_setopt(curl_, CURLOPT_PASSWORD, password ? password->c_str() : "");
  }
  curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &TCurlHandle::Write);
  curl_easy_setopt(curl_, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &TCurlHandle::Header);
  curl_easy_setopt(curl_, CURLOPT_HEADERDATA, this);
  return curl_;
}

// Must follow Fresh, whose reset would otherwise clear these options; false when the file cannot
// be opened. A 1500-byte file announces an upload size of 1500.
bool TCurlHandle::UploadFrom(const std::string& localFile, const TSentBytes& sent) {
  CloseFile();
  fd_ = ::open(localFile.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return false;
  const off_t size = ::lseek(fd_, 0, SEEK_END);
  ::lseek(fd_, 0, SEEK_SET);
  sent_ = sent;
  curl_easy_setopt(curl_, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl_, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
  curl_easy_setopt(curl_, CURLOPT_READFUNCTION, &TCurlHandle::Read);
  curl_easy_setopt(curl_, CURLOPT_READDATA, this);
  return true;
}

// The file is closed after every attempt, so a retry needs a new UploadFrom.
CURLcode TCurlHandle::Perform() {
  const CURLcode code = curl_easy_perform(curl_);
  CloseFile();
  return code;
}

long TCurlHandle::ResponseCode() const {
  long code = 0;
  curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &code);
  return code;
}

// Prefers libcurl's detailed message, which Fresh clears before each request, over the generic
// text of the code.
std::string TCurlHandle::ErrorText(CURLcode code) const {
  return errorBuffer_[0] ? std::string(errorBuffer_) : std::string(curl_easy_strerror(code));
}

// Returning 0 instead of the byte count makes libcurl fail the request with a write error once the
// body would pass 64 MiB.
std::size_t TCurlHandle::Write(char* data, std::size_t size, std::size_t count, void* self) {
  auto* handle = static_cast<TCurlHandle*>(self);
  const std::size_t bytes = size * count;
  if (handle->body_.size() + bytes > kMaxBody) return 0;  // fails the request
  handle->body_.append(data, bytes);
  return bytes;
}

// Each matching line overwrites the last, so after a 100 Continue or an FTP dialogue lastReply_
// holds the final line, e.g. "HTTP/1.1 207 Multi-Status" without its CR LF; header lines such as
// "Content-Type: ..." are skipped.
std::size_t TCurlHandle::Header(char* data, std::size_t size, std::size_t count, void* self) {
  auto* handle = static_cast<TCurlHandle*>(self);
  std::string line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  // An HTTP reply's status line, or any FTP reply line; not the headers.
  if (!line.empty() && (line.starts_with("HTTP/") || std::isdigit(static_cast<unsigned char>(line[0]))))
    handle->lastReply_ = line;
  return size * count;
}

// A read of 0 bytes tells libcurl the file has ended. A read error keeps errno and aborts, as does
// the sent_ callback returning false for a chunk.
std::size_t TCurlHandle::Read(char* data, std::size_t size, std::size_t count, void* self) {
  auto* handle = static_cast<TCurlHandle*>(self);
  ssize_t got;
  do {
    got = ::read(handle->fd_, data, size * count);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    handle->readErrno_ = errno;
    return CURL_READFUNC_ABORT;
  }
  if (got > 0 && handle->sent_ && !handle->sent_(got))
    return CURL_READFUNC_ABORT;
  return static_cast<std::size_t>(got);
}

// The password callback runs at most once across calls sharing asked, and only when there is a
// user and settings supply one.
bool StartConnection(std::unique_ptr<TCurlHandle>& handle, const std::string& user,
                     const TWebSettings& settings, bool& asked,
                     std::optional<std::string>& password, TTargetError& error) {
  handle = std::make_unique<TCurlHandle>();
  if (!handle->Valid()) {
    error = {TTargetFailure::Other, "cannot start libcurl"};
    return false;
  }
  if (!asked && !user.empty() && settings.Password) {
    asked = true;
    password = settings.Password();
  }
  return true;
}

// Escapes each path segment on its own and keeps the slashes: "/a b/c" becomes "/a%20b/c" and
// "a//b" stays "a//b". A segment whose escaping fails is left out.
std::string EscapedUrlPath(std::string_view path) {
  std::string out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    const std::string_view name =
        path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (!name.empty()) {
      char* escaped = curl_easy_escape(nullptr, name.data(), static_cast<int>(name.size()));
      if (escaped) out += escaped;
      curl_free(escaped);
    }
    if (slash == std::string_view::npos) break;
    out += '/';
    start = slash + 1;
  }
  return out;
}

// A colon marks an IPv6 literal, which a URL needs in brackets; port 0 adds no port. "::1" with
// 8080 gives "[::1]:8080".
std::string UrlHost(const std::string& host, int port) {
  std::string out = host.find(':') == std::string::npos ? host : "[" + host + "]";
  if (port != 0) out += ":" + std::to_string(port);
  return out;
}

// Transient codes are connection failures that a new attempt may get past; any code not listed
// gets the caller's kind and detail.
TTargetError CurlFailure(const TCurlHandle& handle, CURLcode code, const std::string& host,
                         TTargetFailure kind, const std::string& detail) {
  switch (code) {
    case CURLE_ABORTED_BY_CALLBACK:
      // The abort came from Read: either the local file could not be read or the progress callback
      // asked to stop.
      if (handle.ReadFailed()) return {TTargetFailure::Other, detail + ": cannot read the file"};
      return {TTargetFailure::Stopped, "stopped"};
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    // A reused connection the server had closed: the upload cannot be sent
    // again on it, but can on a new one.
    case CURLE_SEND_FAIL_REWIND:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_FTP_CANT_GET_HOST:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return {TTargetFailure::Transient,
              "the connection to " + host + " failed: " + handle.ErrorText(code)};
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
      return {TTargetFailure::HostKey,
              "the certificate of " + host + " is not trusted: " + handle.ErrorText(code) +
                  " (a certificate of your own authority: --ca-file)"};
    case CURLE_USE_SSL_FAILED:
      return {TTargetFailure::Other, host + " offers no TLS encryption"};
    case CURLE_LOGIN_DENIED:
      return {TTargetFailure::Login, host + " refused the login"};
    case CURLE_REMOTE_DISK_FULL:
      return {TTargetFailure::DiskFull, "the disk of " + host + " is full"};
    default:
      return {kind, detail};
  }
}

// The header list is detached from the handle before it is freed, on success and failure alike, so
// the handle never keeps a freed list. HTTP error statuses such as 404 still return true; only
// transport failures return false.
bool PerformHttp(TCurlHandle& handle, curl_slist* headers, const std::string& host,
                 const std::string& what, long& status, TTargetError& error) {
  curl_easy_setopt(handle.Get(), CURLOPT_HTTPHEADER, headers);
  const CURLcode code = handle.Perform();
  curl_easy_setopt(handle.Get(), CURLOPT_HTTPHEADER, nullptr);
  curl_slist_free_all(headers);
  if (code != CURLE_OK) {
    error = CurlFailure(handle, code, host, TTargetFailure::Other,
                        what + ": " + handle.ErrorText(code));
    return false;
  }
  status = handle.ResponseCode();
  return true;
}

}  // namespace zelvora

#pragma once
// What the targets over libcurl (FTP, WebDAV) share: one easy handle kept
// for the whole publish, so that its connection and TLS session are used
// again; the settings every request starts from; and what a failure below
// the protocol means for the publish.

#include <curl/curl.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "upload/Target.h"
#include "upload/WebSettings.h"

namespace zelvora {

class TCurlHandle {
 public:
  TCurlHandle();
  ~TCurlHandle();
  TCurlHandle(const TCurlHandle&) = delete;
  TCurlHandle& operator=(const TCurlHandle&) = delete;

  bool Valid() const { return curl_ != nullptr; }
  CURL* Get() const { return curl_; }
  // Clears the last request's options (the connection stays open) and
  // sets what every request has: time limits, the certificate check, the
  // login, the reply collected in Body() and LastReply().
  CURL* Fresh(const TWebSettings& settings, const std::string& user,
              const std::optional<std::string>& password);
  // Sends the file's bytes as the request's body, telling sent of each
  // piece; its false stops the request (CURLE_ABORTED_BY_CALLBACK).
  bool UploadFrom(const std::string& localFile, const TSentBytes& sent);
  CURLcode Perform();

  long ResponseCode() const;
  const std::string& Body() const { return body_; }
  // The last line of the server's replies (FTP) or the status line (HTTP).
  const std::string& LastReply() const { return lastReply_; }
  std::string ErrorText(CURLcode code) const;
  bool ReadFailed() const { return readErrno_ != 0; }

 private:
  static std::size_t Write(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t Header(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t Read(char* data, std::size_t size, std::size_t count, void* self);
  void CloseFile();

  CURL* curl_ = nullptr;
  char errorBuffer_[CURL_ERROR_SIZE] = {};
  std::string body_, lastReply_;
  int fd_ = -1;
  int readErrno_ = 0;
  TSentBytes sent_;
};

// A new handle for a connection, and the login's password asked for once
// a publish (asked and password keep it from one connection to the next).
// False, with error, when libcurl cannot start.
bool StartConnection(std::unique_ptr<TCurlHandle>& handle, const std::string& user,
                     const TWebSettings& settings, bool& asked,
                     std::optional<std::string>& password, TTargetError& error);

// path as a URL's path, every folder's name escaped on its own: "a b/ü"
// gives "a%20b/%C3%BC"; the slashes between names stay.
std::string EscapedUrlPath(std::string_view path);

// host as a URL names it: an IPv6 address in brackets, and the port.
std::string UrlHost(const std::string& host, int port);

// What a libcurl failure means: a connection that broke or timed out is
// worth another try, an untrusted certificate or a refused login is not.
// kind is what the rest are taken as, with the detail as the message.
TTargetError CurlFailure(const TCurlHandle& handle, CURLcode code, const std::string& host,
                         TTargetFailure kind, const std::string& detail);

// Sends the HTTP request set up on handle with these headers (freed here),
// what naming it in a failure; status is the answer's code. False, with
// error, when no answer came.
bool PerformHttp(TCurlHandle& handle, curl_slist* headers, const std::string& host,
                 const std::string& what, long& status, TTargetError& error);

}  // namespace zelvora

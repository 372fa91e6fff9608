#pragma once
// Publishing to a bucket of S3-compatible storage (Amazon S3, MinIO,
// Garage, Ceph, Backblaze B2, Wasabi, ...) over HTTPS (s3://), or plain
// HTTP on the user's word (s3+http://), over libcurl with its AWS
// signature (version 4): the access key is the user, the secret key the
// password. Requests name the bucket in the path, which every
// S3-compatible host takes, whatever its names.
//
// An object appears whole or not at all: a PUT that breaks off leaves the
// old object or none. So a file needs no temporary name: the upload under
// the sender's temporary name is only noted, and its bytes go once,
// straight to their own key, when the file is put into place. Folders are
// implicit in the keys; listing is ListObjectsV2, page by page.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "upload/Target.h"
#include "upload/TargetAddress.h"
#include "upload/WebSettings.h"

namespace zelvora {

class TCurlHandle;

class TS3Target : public ITarget {
 public:
  TS3Target(TTargetAddress address, TWebSettings settings);
  ~TS3Target() override;

  // Checks the login and that the bucket is there, with a listing of one key.
  bool Connect(TTargetError& error) override;
  void Disconnect() override;
  bool MakeFolder(const std::string& path, TTargetError& error) override;
  bool Upload(const std::string& localFile, const std::string& path, const TSentBytes& sent,
              TTargetError& error) override;
  bool Rename(const std::string& from, const std::string& to, TTargetError& error) override;
  bool Remove(const std::string& path, TTargetError& error) override;
  bool List(std::map<std::string, std::int64_t>& files, TTargetError& error) override;

  // The region requests are signed for: settings' Region, else the one
  // the host name tells (s3.eu-central-1.amazonaws.com), else us-east-1.
  const std::string& Region() const { return region_; }
  // At most keys objects a listing page; 0: as many as the server sends
  // (1,000 for Amazon S3).
  void LimitListPages(int keys) { pageKeys_ = keys; }

 private:
  using TQuery = std::vector<std::pair<std::string, std::string>>;  // sorted by name
  struct TRequest {
    const char* Method = "GET";
    std::string Key;  // below the bucket; empty for the bucket itself
    TQuery Query;
    std::vector<std::string> Headers;
    std::string LocalFile;  // the body, for a PUT of a file
    const TSentBytes* Sent = nullptr;
  };
  // One request; false with error when no answer came, else its status.
  bool Send(const TRequest& request, long& status, TTargetError& error);
  bool Put(const std::string& localFile, const std::string& path, const TSentBytes& sent,
           TTargetError& error);
  // A listing page of the keys below prefix_ (at most maxKeys; 0: the server's page size).
  bool ListPage(const std::string& token, int maxKeys, std::string& xml, TTargetError& error);
  TTargetError StatusFailure(long status, const std::string& what) const;
  std::string Key(const std::string& path) const;
  std::string Url(const TRequest& request) const;

  struct TPending {
    std::string LocalFile;
    TSentBytes Sent;
  };

  TTargetAddress address_;
  TWebSettings settings_;
  std::string bucket_, prefix_;  // prefix_: "" or a key prefix ending in "/"
  std::string region_;
  std::unique_ptr<TCurlHandle> handle_;
  std::optional<std::string> password_;
  bool passwordAsked_ = false;
  int pageKeys_ = 0;
  // Uploads under a temporary name, waiting to be put into place.
  std::map<std::string, TPending> pending_;
};

}  // namespace zelvora

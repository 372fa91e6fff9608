#pragma once
// What an S3-compatible server answers in XML: a page of a bucket's listing
// (ListObjectsV2) and the error document of a refused request. Read
// without an XML library and without trusting the server: a broken
// document gives what could be read, never more.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelvora {

struct TS3Object {
  std::string Key;  // never empty
  std::int64_t Size = -1;  // -1 when not told
};

struct TS3ListingPage {
  std::vector<TS3Object> Objects;  // one for each Contents element with a Key
  bool Truncated = false;          // more pages follow
  std::string NextToken;           // the continuation token that asks for them
};

TS3ListingPage ParseS3Listing(std::string_view xml);

struct TS3Error {
  std::string Code;     // "NoSuchBucket", "AccessDenied", ...; empty when none was read
  std::string Message;
  std::string Region;   // the bucket's region, when the request named another
  std::string Endpoint; // where the bucket is served, when it is elsewhere
};

TS3Error ParseS3Error(std::string_view xml);

}  // namespace zelvora

// Publish addresses taken apart, and the ones refused.

#include "upload/TargetAddress.h"

#include <gtest/gtest.h>

namespace zelvora {
namespace {

TEST(TargetAddress, TakesAddressesApart) {
  struct TCase {
    const char* url;
    const char* scheme;
    const char* user;
    const char* host;
    int port;
    const char* path;
    bool absolute;
    const char* key;
  };
  const TCase cases[] = {
      {"sftp://anna@example.org/srv/www/", "sftp", "anna", "example.org", 0, "/srv/www/", true,
       "sftp://anna@example.org/srv/www"},
      {"SFTP://anna@Example.ORG:2222/~/public_html", "sftp", "anna", "Example.ORG", 2222,
       "public_html", false, "sftp://anna@example.org:2222/~/public_html"},
      {"sftp://host", "sftp", "", "host", 0, "", false, "sftp://host/~"},
      {"sftp://a%40b@[::1]:22/my%20photos", "sftp", "a@b", "::1", 22, "/my photos", true,
       "sftp://a@b@[::1]:22/my photos"},
      {"ftps://anna@ftp.example.org/~/www", "ftps", "anna", "ftp.example.org", 0, "www", false,
       "ftps://anna@ftp.example.org/~/www"},
      {"davs://anna@cloud.example.org/remote.php/dav/files/anna/", "davs", "anna",
       "cloud.example.org", 0, "/remote.php/dav/files/anna/", true,
       "davs://anna@cloud.example.org/remote.php/dav/files/anna"},
      {"file:///mnt/share/gallery", "file", "", "", 0, "/mnt/share/gallery", true,
       "file:///mnt/share/gallery"},
      {"s3://AKIA7@s3.eu-central-1.amazonaws.com/photos/trip%202024/", "s3", "AKIA7",
       "s3.eu-central-1.amazonaws.com", 0, "/photos/trip 2024/", true,
       "s3://AKIA7@s3.eu-central-1.amazonaws.com/photos/trip 2024"},
      {"S3+HTTP://key@127.0.0.1:9000/bucket", "s3+http", "key", "127.0.0.1", 9000, "/bucket", true,
       "s3+http://key@127.0.0.1:9000/bucket"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.url);
    std::string error;
    const std::optional<TTargetAddress> address = ParseTargetAddress(c.url, error);
    ASSERT_TRUE(address) << error;
    EXPECT_EQ(address->Scheme, c.scheme);
    EXPECT_EQ(address->User, c.user);
    EXPECT_EQ(address->Host, c.host);
    EXPECT_EQ(address->Port, c.port);
    EXPECT_EQ(address->Path, c.path);
    EXPECT_EQ(address->Absolute, c.absolute);
    EXPECT_EQ(address->RecordKey(), c.key);
  }
}

TEST(TargetAddress, RefusesWhatCannotBePublishedTo) {
  struct TCase {
    const char* url;
    const char* reason;  // a word of the message
  };
  const TCase cases[] = {
      {"/srv/www", "no address"},
      {"http://example.org/", "cannot publish"},
      {"sftp://anna:secret@example.org/", "password"},
      {"sftp://example.org:99999/", "port"},
      {"sftp://example.org:ssh/", "port"},
      {"sftp:///srv", "no host"},
      {"sftp://ex ample.org/", "no host"},
      {"sftp://example.org/a%0Db", "control"},
      {"sftp://example.org/a%2", "escape"},
      {"file://otherhost/srv", "this computer"},
      {"davs://example.org/~/photos", "root"},
      {"file:///", "needs a folder"},
      {"s3://example.org/bucket", "access key"},
      {"s3://key@example.org//", "names its bucket"},
      {"s3://key@example.org/~/bucket", "no /~/"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.url);
    std::string error;
    EXPECT_FALSE(ParseTargetAddress(c.url, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace zelvora

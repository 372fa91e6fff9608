// What an S3 target takes from its address and settings before it sends a
// request; its requests are tested against a real server in WebTargets_test.

#include "upload/S3Target.h"

#include <gtest/gtest.h>

namespace zelvora {
namespace {

TEST(S3Target, SignsForTheRegionTheHostTellsUnlessOneIsGiven) {
  const struct {
    const char* host;
    const char* given;
    const char* region;
  } cases[] = {
      {"s3.eu-central-1.amazonaws.com", "", "eu-central-1"},
      {"S3.DualStack.EU-West-3.amazonaws.com", "", "eu-west-3"},
      {"s3.us-west-004.backblazeb2.com", "", "us-west-004"},
      {"s3.amazonaws.com", "", "us-east-1"},       // the old global name
      {"s3.example.co.uk", "", "us-east-1"},       // "example" is no region
      {"nas.local", "", "us-east-1"},
      {"s3.eu-central-1.amazonaws.com", "garage", "garage"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    TTargetAddress address;
    address.Scheme = "s3";
    address.Host = c.host;
    TWebSettings settings;
    settings.Region = c.given;
    EXPECT_EQ(TS3Target(address, settings).Region(), c.region);
  }
}

}  // namespace
}  // namespace zelvora

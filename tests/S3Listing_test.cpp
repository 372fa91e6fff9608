// S3 listing pages and error documents as servers write them, and as a
// hostile one might.

#include "upload/S3Listing.h"

#include <gtest/gtest.h>

namespace zelvora {
namespace {

TEST(S3Listing, ReadsWhatServersWrite) {
  // Entities in keys, white space around the values, elements the reader
  // has no use for, a Key outside Contents, a Contents without a Size.
  const TS3ListingPage page = ParseS3Listing(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ListBucketResult "
      "xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\"><Name>b</Name><Prefix>p/</Prefix>"
      "<Key>not/an/object</Key><KeyCount>3</KeyCount><MaxKeys>3</MaxKeys>"
      "<IsTruncated>true</IsTruncated><Contents><Key>p/R&amp;D &#xFC;.jpg</Key>"
      "<LastModified>2026-12-14T16:00:00.000Z</LastModified><ETag>&quot;9a&quot;</ETag>"
      "<Size>\n 300000 </Size><StorageClass>STANDARD</StorageClass></Contents>"
      "<Contents><Key>p/sub/</Key><Size>0</Size></Contents><Contents><Key>p/x</Key></Contents>"
      "<NextContinuationToken>1/a+b==</NextContinuationToken></ListBucketResult>");
  ASSERT_EQ(page.Objects.size(), 3u);
  EXPECT_EQ(page.Objects[0].Key, "p/R&D \xC3\xBC.jpg");
  EXPECT_EQ(page.Objects[0].Size, 300000);
  EXPECT_EQ(page.Objects[1].Key, "p/sub/");
  EXPECT_EQ(page.Objects[2].Size, -1);
  EXPECT_TRUE(page.Truncated);
  EXPECT_EQ(page.NextToken, "1/a+b==");

  const TS3Error error = ParseS3Error(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Error><Code>AuthorizationHeaderMalformed</Code>"
      "<Message>the region &apos;us-east-1&apos; is wrong</Message><Region>eu-central-1</Region>"
      "<RequestId>R</RequestId></Error>");
  EXPECT_EQ(error.Code, "AuthorizationHeaderMalformed");
  EXPECT_EQ(error.Message, "the region 'us-east-1' is wrong");
  EXPECT_EQ(error.Region, "eu-central-1");
}

TEST(S3Listing, BrokenAnswersGiveOnlyWhatIsWhole) {
  const char* cases[] = {
      "",
      "<ListBucketResult><Contents><Key></Key><Size>1</Size></Contents>",  // no key
      "<Contents><Key>a",                                                 // cut off
      "<Contents><Size>99999999999999999999</Size></Contents><<<>>></Contents>&#x110000;&;",
      "<Contents><Contents><Key>deep</Key></Key></Contents>",  // nested in itself, then gone
  };
  for (const char* xml : cases) {
    SCOPED_TRACE(xml);
    const TS3ListingPage page = ParseS3Listing(xml);
    for (const TS3Object& object : page.Objects) EXPECT_FALSE(object.Key.empty());
    EXPECT_LE(page.Objects.size(), 1u);
    EXPECT_FALSE(page.Truncated);
  }
  EXPECT_TRUE(ParseS3Error("<Code>NoSuchKey</Code>").Code.empty()) << "a Code outside Error";
}

}  // namespace
}  // namespace zelvora

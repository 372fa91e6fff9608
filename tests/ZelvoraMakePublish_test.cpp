// zelvora-make --publish on a real gallery, into a local folder: made and
// published in one go, then published again with nothing to send.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "support/PictureWriters.h"
#include "support/TestSupport.h"

namespace zelvora {
namespace {

using test::RunCommand;
using test::ShellQuote;
using ::testing::HasSubstr;

test::TCommandResult ZelvoraMake(const std::string& args) {
  return RunCommand(ShellQuote(test::ZelvoraMakePath()) + " " + args + " 2>&1");
}

TEST(ZelvoraMakePublish, MakesPublishesAndThenSendsNothing) {
  test::TempDir dir;
  dir.Write("src/a b.jpg", test::MakeJpeg(test::MakePhotoLikePicture(120, 90, 1)));
  dir.Write("src/c.jpg", test::MakeJpeg(test::MakePhotoLikePicture(90, 120, 2)));
  const std::string gallery = dir.File("gallery"), server = dir.File("server");
  const std::string target = " --publish " + ShellQuote("file://" + server) + " ";

  test::TCommandResult r = ZelvoraMake("--quiet --folder " + ShellQuote(dir.File("src")) + target +
                                       ShellQuote(gallery));
  ASSERT_EQ(r.status, 0) << r.out;
  std::map<std::string, std::string> expected = test::GalleryFilesBelow(gallery);
  expected.erase("ImageIndex.igl");
  EXPECT_EQ(test::GalleryFilesBelow(server), expected);

  r = ZelvoraMake("--dry-run" + target + ShellQuote(gallery));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_THAT(r.out, HasSubstr("would send 0 files"));
  r = ZelvoraMake(target + ShellQuote(gallery));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_THAT(r.out, HasSubstr("nothing changed"));

  // A folder inside the gallery would be published into itself.
  r = ZelvoraMake("--publish " + ShellQuote("file://" + gallery + "/copy") + " " + ShellQuote(gallery));
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_THAT(r.out, HasSubstr("inside it"));

  // Clear text only on the user's word: without a terminal to ask, refused
  // before any connection.
  for (const char* url : {"ftp://anna@127.0.0.1:1/x", "s3+http://key@127.0.0.1:1/bucket"}) {
    r = ZelvoraMake("--publish " + std::string(url) + " " + ShellQuote(gallery) + " < /dev/null");
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_THAT(r.out, HasSubstr("unencrypted"));
  }

  // Wrong arguments are told before anything happens.
  for (const char* args : {"--publish sftp://a:b@host/x g", "--verify g", "--ca-file f g",
                           "--region eu-west-3 g", "--publish file:///x"}) {
    r = ZelvoraMake(args);
    EXPECT_EQ(r.status, 2) << args << "\n" << r.out;
  }
}

}  // namespace
}  // namespace zelvora

// zelvora-make's knowledge of a gallery's files: the files of an earlier
// gallery must be named from its ImageIndex.igl and GalleryOptions.gof
// exactly as the run named them, or --clean would leave some or take others.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "cli/GalleryFiles.h"
#include "gallery/GallerySet.h"
#include "gallery/ImageGalleryList.h"
#include "generation/GenerationRun.h"
#include "support/PictureWriters.h"
#include "support/QuietRunHost.h"
#include "support/TestSupport.h"
#include "support/VideoClips.h"

namespace zelvora {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::set<std::string> GalleryFilesOnDisk(const std::string& folder) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && name != "ImageIndex.igl" && name != "GalleryOptions.gof" &&
        !test::IsGalleryIndexName(name))
      files.insert(cli::GalleryPathKey(entry.path().string()));
  }
  return files;
}

class PreviousGalleryFilesTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    const std::string jpeg = test::MakeJpeg(test::MakePhotoLikePicture(90, 60));
    dir.Write("src/a.jpg", jpeg);
    dir.Write("src/sub/a.jpg", jpeg);  // the same name twice: a_1
    dir.Write("src/A.JPG", jpeg);      // and in other letter case
    dir.Write("src/c.bmp", test::MakeBmp(test::MakeTestPattern(50, 40)));
    dir.Write("src/d.gif", test::MakeGif(test::GifFromBitmap(test::MakeTestPattern(20, 20, 16))));
    dir.Write("src/e.jpg", jpeg);
    dir.Write("back.jpg", jpeg);
    clip = test::MakeClip(dir, "src/sub/clip.mp4",
                          "-f lavfi -i testsrc2=s=64x48:r=10:d=1 -c:v libx264");
    ASSERT_FALSE(clip.empty());
  }

  // A gallery written by the run itself, with these option lines.
  std::string WriteGallery(const std::string& optionLines) {
    EXPECT_TRUE(options.LoadFromStrings(SplitLines(optionLines), ""));
    if (!options.RenameImages) options.RenameImageMask.clear();
    options.OutputFolder = dir.File("out") + "/";
    list.TakesVideos = true;
    list.AddFile(dir.File("src/a.jpg"));
    list.AddFile(dir.File("src/sub/a.jpg"));
    list.InsertSeparator(list.Count());
    list.AddFile(dir.File("src/A.JPG"));
    list.AddFile(dir.File("src/c.bmp"));
    list.AddFile(dir.File("src/d.gif"));
    list.InsertSeparator(list.Count());
    list.AddFile(dir.File("src/e.jpg"));
    EXPECT_GE(list.AddFile(clip), 0);
    TGenerationParams params = ParamsForOptions(options);
    params.UseBackgroundImage = true;
    params.BackgroundImagePath = dir.File("back.jpg");
    const char* data = std::getenv("ZELVORA_DATA_DIR");
    params.PageStyleFolder = std::string(data ? data : ".") + "/PageStyle";
    test::TQuietRunHost host;
    host.OverwriteReply = TOverwriteReply::Yes;
    TRealFileSystem fs;
    TGenerationRun run(host, fs);
    EXPECT_EQ(run.Execute(list, options, params), TRunOutcome::Done);
    return dir.File("out");
  }

  TempDir dir;
  std::string clip;
  TImageGalleryList list;
  TGallerySet options;
};

TEST_P(PreviousGalleryFilesTest, NamesEveryFileTheRunWroteAndNoOther) {
  const std::string folder = WriteGallery(GetParam());
  const std::set<std::string> onDisk = GalleryFilesOnDisk(folder);
  EXPECT_EQ(cli::PreviousGalleryFiles(folder), onDisk);
  // None of them is stale after the run: a page it found as it would
  // write it was not written again, and is still the gallery's.
  const std::set<std::string> finished = cli::FinishedGalleryFiles(list, options);
  for (const std::string& file : onDisk) EXPECT_EQ(finished.count(file), 1u) << file;

  // A picture that has gone since still counts: its files are named.
  fs::remove(dir.File("src/c.bmp"));
  fs::remove(clip);
  EXPECT_EQ(cli::PreviousGalleryFiles(folder), onDisk);

  // Read before a run writes its own list and options over them, the old
  // gallery's are what name the files.
  const cli::TPreviousGallery before = cli::ReadPreviousGallery(folder);
  dir.Write("out/ImageIndex.igl", "Version=3\r\nContent=The image gallery list\r\n\r\n");
  dir.Write("out/GalleryOptions.gof", "KeepLocationOfImages=yes\r\nThumb_URLPath=x\r\n");
  EXPECT_EQ(cli::PreviousGalleryFiles(before), onDisk);
}

INSTANTIATE_TEST_SUITE_P(
    Options, PreviousGalleryFilesTest,
    ::testing::Values("",
                      "RenameImages=yes\nRenameImageMask=%n",
                      "RenameImages=yes\nRenameImageMask=pic-%3c\nFramed_ThumbTablePage=yes",
                      "ThumbTableRowCount=1\nThumbTableColumnCount=2",
                      "ConvertWebIncompatibleImagesToJPEG=no\nThumb_URLPath=t/small\n"
                      "Image_URLPath=",
                      "Image_LimitWebPageImageSize=yes\nImage_ResizeSrcImages=yes\n"
                      "Image_MaxWidth=40\nImage_MaxHeight=40",
                      "KeepLocationOfImages=yes",
                      "PageStyle=modern",
                      "PageStyle=modern\nRenameImages=yes\nRenameImageMask=%n",
                      "SortBy=name\nVideo_Convert=always",
                      "Albums=folders",
                      "Albums=folders\nPageStyle=modern"));

TEST(PreviousGalleryFiles, NothingWithoutAListAndNothingOutsideTheFolder) {
  TempDir dir;
  dir.Write("out/index.html", "x");
  EXPECT_TRUE(cli::PreviousGalleryFiles(dir.File("out")).empty());

  dir.Write("secret_thumb.jpg", "x");
  dir.Write("out/ImageIndex.igl",
            "Version=3\r\nContent=The image gallery list\r\nGenerator=x\r\n\r\n\"" +
                dir.File("secret.jpg") + "\" \"\" \"\"\r\n");
  dir.Write("out/GalleryOptions.gof", "Thumb_URLPath=..\r\n");
  // The run refuses such a folder: it made nothing here.
  EXPECT_TRUE(cli::PreviousGalleryFiles(dir.File("out")).empty());
}

}  // namespace
}  // namespace zelvora

// One folder of a run, on a file system in memory: where its files may
// go, and how it begins when there is nothing to show.

#include "generation/FolderMaker.h"

#include <gtest/gtest.h>

#include <string>

#include "gallery/GallerySet.h"
#include "gallery/ImageGalleryList.h"
#include "support/MemoryFileSystem.h"
#include "support/QuietRunHost.h"

namespace zelvora {
namespace {

// Members are initialised in declaration order: context is built from host and disk, and maker
// from context. host.Kinds records each message the run sends.
class FolderMakerTest : public ::testing::Test {
 protected:
  FolderMakerTest() { options.OutputFolder = "/g"; }
  test::TQuietRunHost host;
  test::TMemoryFileSystem disk;
  TRunContext context{host, disk};
  TFolderMaker maker{context};
  TImageGalleryList list;
  TGallerySet options;
  TGenerationParams params;
};

TEST_F(FolderMakerTest, FoldersStayInsideTheGallery) {
  struct TCase {
    const char* Thumbs;
    const char* Images;
    bool KeepInPlace;
    const char* ThumbFolder;  // nullptr: refused
    const char* ImageFolder;
  };
  // Folders are joined onto /g with a trailing slash. Any that climb out through .., or start with
  // /, are refused. A name merely beginning with two dots stays inside.
  const TCase cases[] = {
      {"", "", false, "/g/", "/g/"},
      {"thumbs/", "images", false, "/g/thumbs/", "/g/images/"},
      {"a/b/", "", false, "/g/a/b/", "/g/"},
      {"../thumbs/", "", false, nullptr, nullptr},
      {"a/../../t/", "", false, nullptr, nullptr},
      {"/thumbs/", "", false, nullptr, nullptr},
      {"t/", "../images/", false, nullptr, nullptr},
      // Pictures kept where they are: no image folder to check or make.
      {"t/", "../images/", true, "/g/t/", ""},
      {"..a/", "", false, "/g/..a/", "/g/"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Thumbs) + " | " + c.Images);
    options.Thumb_URLPath = c.Thumbs;
    options.Image_URLPath = c.Images;
    options.KeepLocationOfImages = c.KeepInPlace;
    TFolderPlan plan(list, options, params);
    // Cleared per case so that each refusal is expected to send exactly one WriteError.
    host.Kinds.clear();
    const bool planned = maker.PlanFolders(plan);
    EXPECT_EQ(planned, c.ThumbFolder != nullptr);
    if (!planned) {
      EXPECT_EQ(host.Kinds, std::vector<TRunMessage>{TRunMessage::WriteError});
      continue;
    }
    EXPECT_EQ(plan.ThumbFolder, c.ThumbFolder);
    EXPECT_EQ(plan.ImageFolder, c.ImageFolder);
    // Pictures are copied exactly when their location is not kept.
    EXPECT_EQ(plan.CopyImages, !c.KeepInPlace);
  }
}

TEST_F(FolderMakerTest, NothingToShowEndsTheRunWithoutAFile) {
  list.AddListedFile("/pictures/gone.jpg");
  list.AddListedFile("/pictures/also-gone.jpg");
  TFolderPlan plan(list, options, params);
  // Both listed files are missing on the memory disk: two are counted, none exist, and the folder
  // ends Done with no file written, no index opened and no message sent.
  EXPECT_EQ(maker.BeginFolder(plan), TRunOutcome::Done);
  EXPECT_EQ(plan.Count, 2);
  EXPECT_EQ(plan.ExistingPictures, 0);
  EXPECT_TRUE(disk.Written.empty());
  EXPECT_FALSE(context.Writer.IsOpen());
  EXPECT_TRUE(host.Kinds.empty());
}

TEST_F(FolderMakerTest, AFolderThatLeadsOutStopsBeforeTheIndexIsOpened) {
  // This picture exists, so the run reaches the folder check, which refuses ../elsewhere/ before
  // the index writer is opened.
  disk.Put("/pictures/a.jpg", "\xFF\xD8\xFF\xE0 a picture");
  list.AddListedFile("/pictures/a.jpg");
  options.Thumb_URLPath = "../elsewhere/";
  TFolderPlan plan(list, options, params);
  EXPECT_EQ(maker.BeginFolder(plan), TRunOutcome::Stopped);
  EXPECT_EQ(plan.ExistingPictures, 1);
  EXPECT_FALSE(context.Writer.IsOpen());
  // Besides returning Stopped, the refusal sets the abort request on the shared guards.
  EXPECT_TRUE(context.Guards.AbortRequested());
  EXPECT_EQ(host.Kinds, std::vector<TRunMessage>{TRunMessage::WriteError});
}

}  // namespace
}  // namespace zelvora

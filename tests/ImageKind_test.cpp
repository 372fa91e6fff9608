/*
 * Tests how a file name's last extension, read in any case, decides its image kind and whether the
 * program can load it, shows it on the web, or lists it in the file mask. ImageKindOfFile knows a
 * few classic kinds and returns Other for the rest; CanLoadImage and IsImageFile accept a wider
 * set, including HEIC, AVIF, WebP and camera raw extensions, but never PCX. The mask test checks
 * that ImageFileMask offers the same extensions.
 */
#include "imaging/ImageKind.h"

#include <gtest/gtest.h>

#include <string>

namespace zelvora {
namespace {

TEST(ImageKindTest, KindComesFromTheExtensionWhateverItsCase) {
  EXPECT_EQ(ImageKindOfFile("a/photo.bmp"), ImageKind::BMP);
  EXPECT_EQ(ImageKindOfFile("icon.ICO"), ImageKind::ICO);
  EXPECT_EQ(ImageKindOfFile("anim.Gif"), ImageKind::GIF);
  EXPECT_EQ(ImageKindOfFile("x.jpg"), ImageKind::JPEG);
  EXPECT_EQ(ImageKindOfFile("x.jpeg"), ImageKind::JPEG);
  EXPECT_EQ(ImageKindOfFile("A.JPE"), ImageKind::JPEG);
  EXPECT_EQ(ImageKindOfFile("photo.PNG"), ImageKind::PNG);
  EXPECT_EQ(ImageKindOfFile("old.pcx"), ImageKind::PCX);
  EXPECT_EQ(ImageKindOfFile("scan.tif"), ImageKind::TIFF);
  EXPECT_EQ(ImageKindOfFile("scan.TIFF"), ImageKind::TIFF);
  EXPECT_EQ(ImageKindOfFile("notes.txt"), ImageKind::Other);
  // A bare "jpg" has no dot, so it has no extension and is Other; the empty name is Other as well.
  EXPECT_EQ(ImageKindOfFile("jpg"), ImageKind::Other);
  EXPECT_EQ(ImageKindOfFile(""), ImageKind::Other);
}

TEST(ImageKindTest, OnlyTheLastExtensionOfTheNameCounts) {
  EXPECT_EQ(ImageKindOfFile("photo.jpg.txt"), ImageKind::Other);
  EXPECT_EQ(ImageKindOfFile("archive.bmp.gif"), ImageKind::GIF);
  // A dot in a folder name is not the file's extension.
  EXPECT_EQ(ImageKindOfFile("/pictures.jpg/readme"), ImageKind::Other);
  // With a trailing slash the part after the last slash is empty, so there is no extension to
  // read.
  EXPECT_EQ(ImageKindOfFile("holiday.jpg/"), ImageKind::Other);
}

TEST(ImageKindTest, EveryKindButPcxLoadsAndIsAnImageFile) {
  for (const char* name : {"a.bmp", "a.JPG", "a.jpeg", "a.jpe", "a.gif", "a.ico", "a.PNG",
                           "scan.tif", "scan.TIFF", "a.HEIC", "a.heif", "a.hif", "a.avif",
                           "a.webp", "a.dng", "a.CR2", "a.cr3", "a.nef", "a.arw", "a.orf",
                           "a.rw2", "a.raf", "a.pef"}) {
    EXPECT_TRUE(CanLoadImage(name)) << name;
    EXPECT_TRUE(IsImageFile(name)) << name;
  }
  // The extension must match whole: "jpgx" is refused, and in "a.heic.txt" only ".txt" counts.
  for (const char* name : {"a.pcx", "a.txt", "a", "a.jpgx", "a.heic.txt"}) {
    EXPECT_FALSE(CanLoadImage(name)) << name;
    EXPECT_FALSE(IsImageFile(name)) << name;
  }
}

TEST(ImageKindTest, WebCompatibleKindsAreWhatEveryBrowserShows) {
  for (const char* name : {"a.gif", "a.jpg", "photo.PNG", "a.jpeg", "a.JPE", "a.WebP", "a.avif"}) {
    EXPECT_TRUE(IsWebCompatibleImage(name)) << name;
  }
  // TIFF, BMP, ICO, HEIC and the raw kinds can be loaded but are not web compatible; PCX and text
  // are neither.
  for (const char* name : {"a.bmp", "a.ico", "a.tif", "a.tiff", "a.heic", "a.HEIF", "a.dng",
                           "a.nef", "a.pcx", "a.txt"}) {
    EXPECT_FALSE(IsWebCompatibleImage(name)) << name;
  }
}

TEST(ImageKindTest, TheMaskTakesWhatIsImageFileTakes) {
  const std::string mask = ImageFileMask();
  // rfind with position 0 only matches at the start, so the mask must begin with exactly these
  // entries in this order.
  EXPECT_EQ(mask.rfind("*.bmp;*.jpg;*.jpe;*.jpeg;*.gif;*.ico;", 0), 0u) << mask;
  for (const char* ext : {"*.png;", "*.webp;", "*.avif;", "*.heic;", "*.tif;", "*.dng;"})
    EXPECT_NE(mask.find(ext), std::string::npos) << ext;
  // PCX is left out of the mask, as it is refused by IsImageFile.
  EXPECT_EQ(mask.find("pcx"), std::string::npos);
}

}  // namespace
}  // namespace zelvora

#pragma once
// The files of one folder of a run: its plan's folders, pictures (their
// thumbnails, copies, modern copies, videos' posters and copies), picture
// and thumbnail pages, start pages, the list and options, and whether it
// can be taken as the last run left it. The same for a flat gallery and
// for each album; what the folders of a run share is the run context.
//
// FolderMaker.cpp plans and begins a folder and names its files,
// FolderPictures.cpp makes its pictures, FolderPages.cpp its pages.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "generation/FolderPlan.h"
#include "generation/GalleryWriter.h"
#include "generation/RunContext.h"
#include "video/VideoCopy.h"

namespace zelvora {

struct TImageGalleryItem;
struct TModernCopy;
struct TPictureTask;
struct TPreparedPicture;

class TFolderMaker {
 public:
  explicit TFolderMaker(TRunContext& context) : ctx_(context) {}

  // How BeginFolder names the plan's pictures: always; or, when the folder
  // is taken as the last run left it, not at all (ReuseFolder); or later,
  // by the caller.
  enum class TNaming { Name, MayReuse, Later };
  // Makes the plan's folder, opens its index (OpenWriter) and names the
  // plan's pictures; the outcome when the run ends there (nothing to
  // show, no folder, or the index held by another run).
  std::optional<TRunOutcome> BeginFolder(TFolderPlan& plan, TNaming naming = TNaming::Name);
  // Notes which pictures of the plan's list are there to take.
  void CountPictures(TFolderPlan& plan);
  // Names them (after CountPictures).
  bool NamePictures(TFolderPlan& plan);
  bool PrepareNames(TFolderPlan& plan) {
    CountPictures(plan);
    return NamePictures(plan);
  }
  // A folder whose input is what the last run made it of, every file it
  // took still as it was, is taken as it is: its entries named and sized
  // as then, its files kept. False: it is made.
  bool ReuseFolder(TFolderPlan& plan);
  // Where the plan's files go, nothing made yet; false (told) when a path
  // of the options leads out of the gallery folder.
  bool PlanFolders(TFolderPlan& plan);
  // Makes the folders files go into: the thumbnail and image folders when
  // the plan's folder shows pictures of its own, the thumbnail folder for a
  // background too; a folder that holds albums alone gets neither.
  enum class TFolders { Made, Missing, Refused };
  TFolders MakeFolders(TFolderPlan& plan, bool ownPictures = true);
  // In a folder that holds no gallery yet, the user is asked once before
  // any of their files that the run would write (planned) is replaced;
  // false: they said no, and the index this run made is taken back.
  bool MayReplaceFilesHere(const TFolderPlan& plan,
                           const std::function<std::vector<std::string>()>& planned);
  bool CopyBackground(TFolderPlan& plan);

  // Makes the folder's files once its folders are made: the style files,
  // its pictures, and the picture and thumbnail pages of those that came
  // out (what the pages show); null when the run must stop.
  std::unique_ptr<TPagesPlan> MakeFolder(TFolderPlan& plan);
  // The page index and frameset; the list and the options.
  bool WriteIndexAndFrameset(TFolderPlan& plan);
  bool WriteListAndOptions(TFolderPlan& plan);
  // With a site address (modern pages): the folder's thumbnail and picture
  // pages for the sitemap, and its pictures for the feed, whether made or
  // taken as they were. An album's first page is its album page, noted
  // by the album run.
  void NoteSitePages(const TFolderPlan& plan);
  // sitemap.xml and feed.xml in the gallery's start folder, of what was noted.
  bool WriteSiteFiles(const TFolderPlan& top);

  // What the folder would write, named as the writers name it. Where a
  // name depends on the loaded picture (a copy that may become a JPEG, the
  // modern copies' sizes), every name it may take is listed.
  // The plan's pictures, their pages, the thumbnail pages and the style files:
  std::vector<std::string> FolderFiles(const TFolderPlan& plan) const;
  // The page index and frameset, the background, the list and the options:
  std::vector<std::string> StartFiles(const TFolderPlan& plan) const;
  // The background, the list and the options, the sitemap and the feed
  // alone (a gallery of albums):
  std::vector<std::string> GalleryFiles(const TFolderPlan& plan) const;

 private:
  // Opens the gallery index of the plan's folder; false (told) when another
  // run holds it.
  bool OpenWriter(const TFolderPlan& plan);
  std::string FolderDigest(const TFolderPlan& plan);
  std::string RunInputs(const TFolderPlan& plan);
  // Around the making of a folder's pictures and pages (from WritePictures
  // to the end of WriteTablePages): its old state goes, and the new one is
  // kept when the folder came out whole.
  void BeginFolderState(TFolderPlan& plan);
  void KeepFolderState(TFolderPlan& plan);
  std::string ImagePagePath(const TFolderPlan& plan, int index) const;
  std::string TablePagePath(const TFolderPlan& plan, int page) const;
  // A modern album's first thumbnail page is its album page, written apart.
  bool AlbumPageIsFirst(const TFolderPlan& plan, int page) const;
  // The page index: pageindex.html beside a frameset or modern pages, else
  // the start page itself.
  std::string PageIndexPath(const TFolderPlan& plan) const;
  bool Framed(const TFolderPlan& plan) const;
  // The background picture's name in the thumbnail folder; empty: none.
  std::string BackgroundName(const TFolderPlan& plan) const;
  static std::string PosterPath(const TFolderPlan& plan, const TImageGalleryItem& item);
  bool CopyPageStyleFiles(TFolderPlan& plan);

  // The pictures (FolderPictures.cpp).
  bool WritePictures(TFolderPlan& plan);
  bool WritePicture(TFolderPlan& plan, TImageGalleryItem& item, const TPictureTask& task,
                    TPreparedPicture picture, bool known);
  bool WriteCopy(TFolderPlan& plan, TImageGalleryItem& item, const TPictureTask& task,
                 const TPreparedPicture& picture);
  // The thumbnail, and the sizes the pages need in the entry.
  bool PutThumbnail(const TFolderPlan& plan, TImageGalleryItem& item, const TPictureTask& task,
                    const TPreparedPicture& picture);
  // A video: its poster's thumbnail, the poster, and its copy.
  bool WriteVideo(TFolderPlan& plan, TImageGalleryItem& item, const TPictureTask& task);
  TVideoProblem CopyVideo(const TFolderPlan& plan, const std::string& source,
                          const std::string& target, TVideoCopyKind kind);
  TGalleryFile PictureFile(const TFolderPlan& plan, const TPictureTask& task,
                           const TPreparedPicture& picture, TIndexKind kind, std::string path,
                           int width, int height) const;
  TGalleryFile ThumbnailFile(const TFolderPlan& plan, const TImageGalleryItem& item,
                             const TPictureTask& task, const TPreparedPicture& picture) const;
  TGalleryFile CopyFile(const TFolderPlan& plan, const TImageGalleryItem& item,
                        const TPictureTask& task, const TPreparedPicture& picture) const;
  TGalleryFile ModernCopyFile(const TFolderPlan& plan, int index, const TPictureTask& task,
                              const TPreparedPicture& picture, const TModernCopy& copy) const;
  // What the index knows of a picture whose files are all up to date, so
  // that it need not be loaded; nullopt when something must be made.
  // onDisk false: by the index's records alone, a first guess that the
  // files confirm before they are kept (Known).
  std::optional<TPreparedPicture> KnownPicture(const TFolderPlan& plan,
                                               const TImageGalleryItem& item,
                                               const TPictureTask& task, bool onDisk);
  bool KnownModernFiles(const TFolderPlan& plan, int index, const TPictureTask& task,
                        TPreparedPicture& picture, bool onDisk);
  // Whether the thumbnail and copy of a picture KnownPicture found by the
  // records alone are still on disk as recorded.
  bool KnownOnDisk(const TFolderPlan& plan, const TImageGalleryItem& item, const TPictureTask& task,
                   const TPreparedPicture& picture);
  // Modern pages: the row thumbnails and display copies of a picture.
  bool WriteModernPictureFiles(TFolderPlan& plan, int index, const TPictureTask& task,
                               const TPreparedPicture& picture);
  // Puts an encoded JPEG of the modern pages into its own subfolder.
  bool PutJpegInItsFolder(const TGalleryFile& file, const std::optional<std::string>& bytes,
                          int width, int height);

  // The pages (FolderPages.cpp).
  bool WriteImagePages(TFolderPlan& plan);
  bool WriteTablePages(TFolderPlan& plan);

  TRunContext& ctx_;
};

}  // namespace zelvora

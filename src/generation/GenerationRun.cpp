#include "generation/GenerationRun.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gallery/GallerySet.h"
#include "gallery/ImageGalleryList.h"
#include "generation/PicturePipeline.h"
#include "generation/PictureWork.h"
#include "generation/RunPlan.h"
#include "html/HtmlHelpers.h"
#include "html/ModernPages.h"
#include "imaging/Bitmap.h"
#include "imaging/ImageKind.h"
#include "imaging/ImageLoader.h"
#include "imaging/JpegWriter.h"
#include "texts/InterfaceTexts.h"
#include "util/FileUtils.h"
#include "util/PathUtils.h"
#include "util/TextUtils.h"
#include "video/VideoKind.h"

namespace zelvora {

namespace {

// A gallery subfolder from its URL path: "/" becomes the native separator,
// trailing delimiters go.
std::string FolderFromURLPath(const std::string& urlPath) {
  std::string folder = urlPath;
  for (char& c : folder)
    if (c == '/') c = PathSeparator();
  return ExcludeTrailingDelimiters(folder);
}

// URL paths and names come from option files and rename masks; a gallery
// must never write outside its own folder.
bool StaysInside(const std::string& relative) {
  if (relative.empty()) return true;
  if (IsPathDelimiter(relative.front())) return false;
  if (kNativePathStyle == PathStyle::Windows && relative.size() > 1 && relative[1] == ':')
    return false;
  std::size_t start = 0;
  while (start <= relative.size()) {
    std::size_t end = start;
    while (end < relative.size() && !IsPathDelimiter(relative[end])) ++end;
    if (relative.compare(start, end - start, "..") == 0 && end - start == 2) return false;
    start = end + 1;
  }
  return true;
}

// The files of the list's pictures, in list order.
std::vector<std::string> PicturePaths(const TImageGalleryList& list) {
  std::vector<std::string> pictures;
  pictures.reserve(static_cast<std::size_t>(list.Count()));
  for (int i = 0; i < list.Count(); ++i)
    if (list.IsImage(i)) pictures.push_back(list.Items(i)->FileName);
  return pictures;
}

}  // namespace

std::string IndexStateNote(TGalleryIndex::TOpened state) {
  switch (state) {
    case TGalleryIndex::TOpened::SetAside:
      return InterfaceText(TextId::IndexSetAside);
    case TGalleryIndex::TOpened::Unavailable:
      return InterfaceText(TextId::IndexUnavailable);
    default:
      return {};
  }
}

TGenerationParams ParamsForOptions(const TGallerySet& options) {
  TGenerationParams params;
  params.CopySourceImages = !options.KeepLocationOfImages;
  params.ConvertToJPEG = params.CopySourceImages && options.ConvertWebIncompatibleImagesToJPEG;
  return params;
}

TGenerationRun::TGenerationRun(IRunHost& host, IRunFileSystem& fileSystem)
    : host_(host), fs_(fileSystem), guards_(host, fileSystem) {}

void TGenerationRun::Advance(TProgressBar bar) {
  if (bar == TProgressBar::Thumbnails) {
    if (thumbPosition_ < thumbMaximum_) ++thumbPosition_;
    host_.SetProgress(bar, thumbPosition_, thumbMaximum_);
  } else {
    if (pagePosition_ < pageMaximum_) ++pagePosition_;
    host_.SetProgress(bar, pagePosition_, pageMaximum_);
  }
}

TRunOutcome TGenerationRun::Stop() {
  // The one way out of a stopped run, as the Abort button takes it.
  thumbPosition_ = 0;
  pagePosition_ = 0;
  host_.SetProgress(TProgressBar::Thumbnails, 0, thumbMaximum_);
  host_.SetProgress(TProgressBar::Pages, 0, pageMaximum_);
  guards_.Abort();
  host_.SetRunState(TRunState::Ready);
  host_.ProcessEvents(false);
  return TRunOutcome::Stopped;
}

TRunOutcome TGenerationRun::Finish() {
  host_.SetRunState(TRunState::Done);
  return TRunOutcome::Done;
}

TGalleryWriter::TAsk TGenerationRun::AskReplace() {
  return [this](const std::string& path, TReplaceReason reason) {
    return ConfirmOverwrite(path, reason);
  };
}

bool TGenerationRun::ConfirmOverwrite(const std::string& path, TReplaceReason reason) {
  if (overwriteAnswer_ == kOverwriteAlways) return true;
  if (!fs_.FileExists(path)) return true;
  if (overwriteAnswer_ == kOverwriteNever) return false;
  std::string text = reason == TReplaceReason::ChangedByHand
                         ? InterfaceText(TextId::ChangedByHand) + "\n" + path + "\n" +
                               InterfaceText(TextId::RewriteChangedCopy)
                         : "File already exists:\n" + path + "\nYou are sure to rewrite this file?";
  switch (host_.AskOverwrite(path, "Confirm", text)) {
    case TOverwriteReply::Yes:
      return true;
    case TOverwriteReply::NoToAll:
      overwriteAnswer_ = kOverwriteNever;
      return false;
    case TOverwriteReply::YesToAll:
      overwriteAnswer_ = kOverwriteAlways;
      return true;
    case TOverwriteReply::Cancel:
      overwriteAnswer_ = kOverwriteCancelled;
      return false;
    case TOverwriteReply::No:
    case TOverwriteReply::Closed:
      break;
  }
  return false;
}

TRunOutcome TGenerationRun::Execute(TImageGalleryList& list, TGallerySet& options,
                                    const TGenerationParams& params) {
  try {
    return Run(list, options, params);
  } catch (const std::exception& e) {
    Stop();
    host_.ShowMessage(TRunMessage::Unexpected, InterfaceText(TextId::ErrorTitle), e.what());
  } catch (...) {
    Stop();
    host_.ShowMessage(TRunMessage::Unexpected, InterfaceText(TextId::ErrorTitle),
                      InterfaceText(TextId::ErrorTitle));
  }
  return TRunOutcome::Stopped;
}


TRunOutcome TGenerationRun::Run(TImageGalleryList& list, TGallerySet& options,
                                const TGenerationParams& params) {
  // 1. A fresh run.
  overwriteAnswer_ = params.InitialOverwriteAnswer;
  guards_.Reset();
  host_.SetRunState(TRunState::Running);

  // 2. Descriptions are printed exactly when there is something to print.
  options.Thumb_Description.ShowDescription = options.Thumb_Description.ShowFlags != 0;

  indexState_ = TGalleryIndex::TOpened::Unavailable;
  looks_.Clear();
  runInputs_.clear();
  staleLeft_ = staleRemoved_ = 0;
  albumsMade_ = picturesMade_ = 0;
  albumNotes_.clear();
  publishedWithPlace_ = -1;
  placesCounted_ = 0;
  published_.clear();
  // The index is the run's until it ends, whichever way.
  TCloseWriter closeWriter{writer_};
  // Albums, and pictures in another order than the list's, are made from
  // copies of the list: the list the window shows keeps its order.
  const TRunOutcome outcome = options.Albums == TAlbums::Folders ? RunAlbums(list, options, params)
                              : options.SortBy != TSortBy::List  ? RunSorted(list, options, params)
                                                                 : RunFolder(list, options, params);
  if (outcome == TRunOutcome::Done && params.PublishedPictures && params.TellsPlace) {
    publishedWithPlace_ = placesCounted_;
    writer_.Index().ForgetOtherPlaces();
  }
  if (outcome == TRunOutcome::Done) writer_.Index().ForgetOtherFolderStates();
  published_.clear();
  return outcome;
}

TRunOutcome TGenerationRun::RunFolder(TImageGalleryList& list, TGallerySet& options,
                                      const TGenerationParams& params) {
  TRunPlan plan(list, options, params);
  plan.Modern = options.PageStyle == TPageStyle::Modern;
  if (std::optional<TRunOutcome> ended = BeginFolder(plan, TNaming::MayReuse)) return *ended;
  if (!MayReplaceFilesHere(plan, [&] {
        std::vector<std::string> files = FolderFiles(plan);
        for (std::string& path : StartFiles(plan)) files.push_back(std::move(path));
        return files;
      }))
    return Stop();
  if (MakeFolders(plan) != TFolders::Made) {
    writer_.Withdraw();
    return Finish();
  }
  if (!CopyBackground(plan) || !CopyPageStyleFiles(plan) || !WritePictures(plan)) return Stop();
  TPagesPlan shown(plan);
  picturesMade_ = shown.ShownPictures;
  // Not one picture could be read: there is nothing to show.
  if (shown.ShownPictures == 0) return Finish();
  TRunPlan& pages = shown.Plan();
  if (!WriteImagePages(pages) || !WriteTablePages(pages) || !WriteIndexAndFrameset(pages))
    return Stop();
  shown.CopyBack();
  if (!WriteListAndOptions(plan)) return Stop();
  SettleStaleFiles(plan);
  NotePublished(plan.List, plan.Options, plan.Params);
  return Finish();
}

std::optional<TRunOutcome> TGenerationRun::BeginFolder(TRunPlan& plan, TNaming naming) {
  CountPictures(plan);
  // Nothing to show: nothing is written.
  if (plan.List.ImageCount() == 0 || plan.ExistingPictures == 0) return Finish();
  picturesMade_ = plan.ExistingPictures;
  if (!PlanFolders(plan)) return Stop();
  // Only the output folder itself is made before the user is asked about
  // the files the run would replace there.
  const std::string output = ExcludeTrailingDelimiters(plan.OutputFolder);
  fs_.ForceFolders(output);
  if (!fs_.DirectoryExists(output)) return Finish();
  // Naming reads what the pictures hold, which the index may know.
  if (!OpenWriter(plan)) return Stop();
  if (naming == TNaming::Later || (naming == TNaming::MayReuse && ReuseFolder(plan)))
    return std::nullopt;
  if (!NamePictures(plan)) return Stop();
  return std::nullopt;
}

bool TGenerationRun::OpenWriter(const TRunPlan& plan) {
  indexState_ = writer_.Open(ExcludeTrailingDelimiters(plan.OutputFolder));
  if (indexState_ == TGalleryIndex::TOpened::InUse) {
    host_.ShowMessage(TRunMessage::WriteError, InterfaceText(TextId::WriteErrorTitle),
                      InterfaceText(TextId::IndexInUse) + "\n" + plan.OutputFolder);
    return false;
  }
  if (plan.Params.InitialOverwriteAnswer == kOverwriteAlways)
    for (TIndexKind kind : {TIndexKind::Copy, TIndexKind::Converted, TIndexKind::Reduced})
      writer_.RewriteAlways(kind);
  return true;
}

void TGenerationRun::CountPictures(TRunPlan& plan) {
  // Which pictures the naming takes is noted first. The page writers page
  // the list by the same rule; numbering by another would break pages for a
  // count below 1.
  plan.PerPage = ThumbsPerPage(plan.Options);
  plan.Count = plan.List.Count();
  plan.Prepared.assign(static_cast<std::size_t>(plan.Count), false);
  plan.ExistingPictures = 0;
  if (!countMissing_) looks_.LookAhead(PicturePaths(plan.List));
  for (int i = 0; i < plan.Count; ++i) {
    if (plan.List.IsImage(i) && (countMissing_ || looks_.Look(plan.List.Items(i)->FileName))) {
      plan.Prepared[static_cast<std::size_t>(i)] = true;
      ++plan.ExistingPictures;
    }
  }
}

bool TGenerationRun::NamePictures(TRunPlan& plan) {
  plan.TakeRenameMask();
  // Modern picture pages are named after their pictures, in every folder a
  // run makes (albums included).
  if (plan.Modern) plan.PageStems = ModernPageStems(plan.List);
  TNameTargets targets =
      NameTargetsFor(plan.Options, plan.Params.CopySourceImages, plan.Params.ConvertToJPEG);
  targets.CountMissing = countMissing_;
  targets.Facts = [this](const std::string& path) { return looks_.Facts(path); };
  targets.Contents = [this](const std::string& path) { return looks_.Contents(path); };
  // Naming asks what each picture holds: read them all first, several at a time.
  looks_.ReadAhead(PicturePaths(plan.List));
  return plan.List.PrepareNames(plan.Options.KeepLocationOfImages, plan.PerPage, targets);
}

bool TGenerationRun::PlanFolders(TRunPlan& plan) {
  TGallerySet& options = plan.Options;
  plan.OutputFolder = IncludeTrailingBackslash(options.OutputFolder);
  const std::string thumbSub = FolderFromURLPath(options.Thumb_URLPath);
  const std::string imageSub = FolderFromURLPath(options.Image_URLPath);
  if (!StaysInside(thumbSub) || (!options.KeepLocationOfImages && !StaysInside(imageSub))) {
    guards_.ShowWriteError();
    return false;
  }
  plan.ThumbFolder = thumbSub.empty() ? plan.OutputFolder
                                      : IncludeTrailingBackslash(plan.OutputFolder + thumbSub);
  if (!options.KeepLocationOfImages)
    plan.ImageFolder = imageSub.empty() ? plan.OutputFolder
                                        : IncludeTrailingBackslash(plan.OutputFolder + imageSub);
  options.ThumbFolder = plan.ThumbFolder;
  options.ImageFolder = plan.ImageFolder;
  plan.CopyImages = plan.Params.CopySourceImages && !plan.ImageFolder.empty();
  return true;
}

TGenerationRun::TFolders TGenerationRun::MakeFolders(TRunPlan& plan, bool ownPictures) {
  if (!PlanFolders(plan)) return TFolders::Refused;
  const bool thumbnails = ownPictures || !BackgroundName(plan).empty();
  const std::string needed =
      ExcludeTrailingDelimiters(thumbnails ? plan.ThumbFolder : plan.OutputFolder);
  fs_.ForceFolders(needed);
  if (ownPictures && !plan.ImageFolder.empty())
    fs_.ForceFolders(ExcludeTrailingDelimiters(plan.ImageFolder));
  if (!fs_.DirectoryExists(needed)) return TFolders::Missing;
  return TFolders::Made;
}

std::string TGenerationRun::BackgroundName(const TRunPlan& plan) const {
  const TGenerationParams& params = plan.Params;
  if (!params.UseBackgroundImage || params.BackgroundImagePath.empty()) return {};
  return FreeNameForCopy(plan.List, plan.ThumbFolder, FileNameOf(params.BackgroundImagePath),
                         params.BackgroundImagePath);
}

bool TGenerationRun::CopyBackground(TRunPlan& plan) {
  // Replaced without asking.
  const TGenerationParams& params = plan.Params;
  const std::string name = BackgroundName(plan);
  if (!name.empty() && fs_.FileExists(params.BackgroundImagePath)) {
    TGalleryFile file;
    file.Kind = TIndexKind::Background;
    file.Path = plan.ThumbFolder + name;
    file.Source = params.BackgroundImagePath;
    file.SourceStamp = fs_.SourceStamp(file.Source);
    file.Fingerprint = PictureFingerprint(file.Kind, plan.Options);
    if (!Accepted(writer_.PutFile(file, {}, [&] {
          return guards_.CopyFileGuarded(params.BackgroundImagePath, file.Path, true, true) &&
                 (!plan.Options.Image_RemoveLocation || guards_.RemoveLocationGuarded(file.Path));
        })))
      return false;
    plan.Options.HTMLPage_Background = plan.Options.Thumb_URLPath + name;
  } else {
    plan.Options.HTMLPage_Background.clear();
  }
  return true;
}

bool TGenerationRun::CopyPageStyleFiles(TRunPlan& plan) {
  if (!plan.Modern) return true;
  // Replaced without asking, as the background is: they belong to the pages.
  for (const char* name : kPageStyleFiles) {
    TGalleryFile file;
    file.Kind = TIndexKind::Support;
    file.Path = plan.OutputFolder + name;
    file.Source = plan.Params.PageStyleFolder.empty()
                      ? std::string()
                      : JoinPath(plan.Params.PageStyleFolder, name);
    file.SourceStamp = fs_.SourceStamp(file.Source);
    file.Fingerprint = PictureFingerprint(file.Kind, plan.Options);
    if (!Accepted(writer_.PutFile(file, {}, [&] {
          return guards_.CopyFileGuarded(file.Source, file.Path, true, true);
        })))
      return false;
  }
  return true;
}

bool TGenerationRun::WritePictures(TRunPlan& plan) {
  thumbMaximum_ = plan.Count;
  thumbPosition_ = plan.Reused ? plan.Count : 0;
  plan.Fingerprints.clear();
  host_.SetProgress(TProgressBar::Thumbnails, thumbPosition_, thumbMaximum_);
  if (plan.Reused) return !guards_.CheckPoint();
  BeginFolderState(plan);

  // Workers may load and scale the next pictures while this thread writes
  // the current one; files are written here only, in list order.
  // A picture whose files the index vouches for is not loaded at all.
  std::vector<TPictureTask> tasks;
  // Held apart: a prepared picture is large, and a first run knows none.
  std::vector<std::unique_ptr<TPreparedPicture>> known;
  // Sized once: grown step by step, a list of 100,000 pictures would hold
  // both the old and the new array at its last step.
  tasks.reserve(static_cast<std::size_t>(plan.Count));
  known.reserve(static_cast<std::size_t>(plan.Count));
  for (int i = 0; i < plan.Count; ++i) {
    if (!plan.List.IsImage(i)) continue;
    TPictureTask task;
    task.Index = i;
    task.FileName = plan.List.Items(i)->FileName;
    task.Load = plan.Prepared[static_cast<std::size_t>(i)];
    task.CopyImages = plan.CopyImages;
    task.ConvertToJPEG = plan.Params.ConvertToJPEG;
    task.WebCompatible = plan.CopyImages
                             ? task.Load && looks_.Contents(task.FileName).WebCompatible
                             : IsWebCompatibleImage(task.FileName);
    task.Background = ColorRGB(plan.Options.HTMLPage_BGColor);
    // Modern pages of pictures published as they are need no full decode.
    task.QuickDecode = plan.Modern && !MayReduce(plan.Options);
    task.ThumbBox = std::max(plan.Options.Thumb_MaxWidth, plan.Options.Thumb_MaxHeight);
    if (task.Load) task.SourceStamp = looks_.SourceStamp(task.FileName);
    // Videos are this thread's work, not the pipeline's (VideoRun.cpp).
    const bool video = IsVideoFile(task.FileName);
    std::optional<TPreparedPicture> found;
    if (task.Load && !video) found = KnownPicture(plan, *plan.List.Items(i), task, false);
    known.push_back(found ? std::make_unique<TPreparedPicture>(std::move(*found)) : nullptr);
    if (known.back() || video) task.Load = false;
    tasks.push_back(std::move(task));
  }
  const int jobs = plan.Params.Jobs > 0 ? plan.Params.Jobs : DefaultJobCount();
  TPicturePipeline pipeline(std::move(tasks), plan.Options, jobs,
                            [this] { return guards_.Paused() || guards_.AbortRequested(); });

  std::size_t next = 0;
  for (int i = 0; i < plan.Count; ++i) {
    if (TImageGalleryItem* item = plan.List.IsImage(i) ? plan.List.Items(i) : nullptr) {
      // These sizes stay when the picture cannot be read.
      item->ThumbWidth = plan.Options.Thumb_MaxWidth;
      item->ThumbHeight = plan.Options.Thumb_MaxHeight;
      item->ImageWidth = plan.Options.Image_MaxWidth;
      item->ImageHeight = plan.Options.Image_MaxHeight;
      item->Decoded = TDecodeResult::Whole;
      item->VideoSeconds = 0;
      const std::size_t k = next++;
      TPreparedPicture picture = pipeline.Take(k);
      if (known[k]) picture = std::move(*known[k]);
      const TPictureTask& task = pipeline.Task(k);
      if (IsVideoFile(task.FileName)
              ? !WriteVideo(plan, *item, task)
              : !WritePicture(plan, *item, task, std::move(picture), known[k] != nullptr))
        return false;
    }
    Advance(TProgressBar::Thumbnails);
    if (guards_.CheckPoint()) return false;
  }
  return true;
}

bool TGenerationRun::WritePicture(TRunPlan& plan, TImageGalleryItem& item,
                                  const TPictureTask& task, TPreparedPicture picture,
                                  bool known) {
  if (!picture.HasThumbnail) {  // unreadable: no thumbnail, no copy
    if (task.Load) item.Decoded = HasPicture(picture.Decoded) ? TDecodeResult::Damaged
                                                              : picture.Decoded;
    return true;
  }
  item.Decoded = known ? TDecodeResult::Whole : picture.Decoded;
  if (!IsPlainFileName(item.ThumbName) || !IsPlainFileName(item.ImageName)) {
    guards_.ShowWriteError();
    return false;
  }
  if (known && (plan.Modern ? KnownPicture(plan, item, task, true).has_value()
                            : KnownOnDisk(plan, item, task, picture))) {
    picture.Verified = true;
  } else if (known) {
    // A file changed, or was never as the index says: the picture is made
    // after all.
    TPictureTask load = task;
    load.Load = true;
    TPictureWorkspace workspace;
    picture = PreparePicture(load, plan.Options, workspace);
    item.Decoded = picture.Decoded;
    if (!picture.HasThumbnail) {
      if (HasPicture(item.Decoded)) item.Decoded = TDecodeResult::Damaged;
      return true;
    }
  }
  if (!PutThumbnail(plan, item, task, picture)) return false;
  if (plan.CopyImages && !WriteCopy(plan, item, task, picture)) return false;
  return !plan.Modern || WriteModernPictureFiles(plan, task.Index, task, picture);
}

std::int64_t TGenerationRun::PutFileSize(const std::string& path) {
  // The writer has just looked at what it wrote.
  if (const std::optional<TFileStamp>& stamp = writer_.PutStamp()) return stamp->Size;
  return fs_.FileSize(path);
}

bool TGenerationRun::PutThumbnail(const TRunPlan& plan, TImageGalleryItem& item,
                                  const TPictureTask& task, const TPreparedPicture& picture) {
  const TGalleryFile thumb = ThumbnailFile(plan, item, task, picture);
  if (!Accepted(writer_.PutFile(
          thumb, {},
          [&] {
            return guards_.WriteEncodedJPEGGuarded(thumb.Path, picture.ThumbJpeg,
                                                   picture.ThumbWidth, picture.ThumbHeight);
          },
          picture.Verified)))
    return false;
  item.ImageWidth = picture.ImageWidth;
  item.ImageHeight = picture.ImageHeight;
  item.ThumbFileSize = picture.Verified ? picture.ThumbStamp.Size : PutFileSize(thumb.Path);
  item.ThumbWidth = picture.ThumbWidth;
  item.ThumbHeight = picture.ThumbHeight;
  return true;
}

bool TGenerationRun::WriteCopy(TRunPlan& plan, TImageGalleryItem& item, const TPictureTask& task,
                               const TPreparedPicture& picture) {
  TGalleryFile copy = CopyFile(plan, item, task, picture);
  // Copied as it is, unless its location goes.
  copy.SourceBytes = copy.Kind == TIndexKind::Copy && !picture.WriteCopyAsJpeg &&
                     !picture.RepairCopy && !plan.Options.Image_RemoveLocation;
  if (picture.WriteCopyAsJpeg || picture.RepairCopy) {
    item.ImageName = FileNameOf(copy.Path);
    const TPut put = writer_.PutFile(
        copy, AskReplace(),
        [&] {
          if (!guards_.WriteEncodedJPEGGuarded(copy.Path, picture.CopyJpeg, picture.CopyWidth,
                                               picture.CopyHeight))
            return false;
          fs_.SetFileDate(copy.Path, item.FileDate);
          return true;
        },
        picture.Verified);
    if (!Accepted(put) || overwriteAnswer_ == kOverwriteCancelled) return false;
    item.FileSize = picture.Verified ? picture.CopyStamp.Size : PutFileSize(copy.Path);
    // A copy the user chose to keep still takes its picture's date.
    if (put == TPut::Refused) fs_.SetFileDate(copy.Path, item.FileDate);
  } else {
    const TPut put = writer_.PutFile(
        copy, AskReplace(),
        [&] {
          return guards_.CopyFileGuarded(item.FileName, copy.Path, true, true) &&
                 (!plan.Options.Image_RemoveLocation || guards_.RemoveLocationGuarded(copy.Path));
        },
        picture.Verified);
    if (!Accepted(put) || overwriteAnswer_ == kOverwriteCancelled) return false;
    // Without its location the copy is smaller than its picture.
    if (plan.Options.Image_RemoveLocation && put != TPut::Refused)
      item.FileSize = picture.Verified ? picture.CopyStamp.Size : PutFileSize(copy.Path);
  }
  return true;
}

TGalleryFile TGenerationRun::PictureFile(const TRunPlan& plan,
                                                         const TPictureTask& task,
                                                         const TPreparedPicture& picture,
                                                         TIndexKind kind, std::string path,
                                                         int width, int height) const {
  TGalleryFile file;
  file.Kind = kind;
  file.Path = std::move(path);
  file.Source = task.FileName;
  file.SourceStamp = task.SourceStamp;
  const auto slot = static_cast<std::size_t>(kind);
  if (plan.Fingerprints.size() <= slot) plan.Fingerprints.resize(slot + 1);
  if (plan.Fingerprints[slot].empty())
    plan.Fingerprints[slot] = PictureFingerprint(kind, plan.Options);
  file.Fingerprint = plan.Fingerprints[slot];
  file.Width = width;
  file.Height = height;
  file.SourceWidth = picture.LoadedWidth;
  file.SourceHeight = picture.LoadedHeight;
  return file;
}

TGalleryFile TGenerationRun::ThumbnailFile(const TRunPlan& plan,
                                                           const TImageGalleryItem& item,
                                                           const TPictureTask& task,
                                                           const TPreparedPicture& picture) const {
  return PictureFile(plan, task, picture, TIndexKind::Thumbnail, plan.ThumbFolder + item.ThumbName,
                     picture.ThumbWidth, picture.ThumbHeight);
}

TGalleryFile TGenerationRun::CopyFile(const TRunPlan& plan,
                                                      const TImageGalleryItem& item,
                                                      const TPictureTask& task,
                                                      const TPreparedPicture& picture) const {
  const TIndexKind kind = picture.Resized                                 ? TIndexKind::Reduced
                          : picture.WriteCopyAsJpeg || picture.RepairCopy ? TIndexKind::Converted
                                                                          : TIndexKind::Copy;
  return PictureFile(
      plan, task, picture, kind,
      plan.ImageFolder +
          (picture.WriteCopyAsJpeg ? BaseNameOf(item.ImageName) + ".jpg" : item.ImageName),
      picture.ImageWidth, picture.ImageHeight);
}

TGalleryFile TGenerationRun::ModernCopyFile(const TRunPlan& plan, int index,
                                            const TPictureTask& task,
                                            const TPreparedPicture& picture,
                                            const TModernCopy& copy) const {
  const TImageGalleryItem& item = *plan.List.Items(index);
  const std::string size = std::to_string(copy.Size);
  if (copy.Kind == TModernCopyKind::RowThumb)
    return PictureFile(plan, task, picture, TIndexKind::Thumbnail2x,
                       IncludeTrailingBackslash(plan.ThumbFolder + "h" + size) + item.ThumbName,
                       copy.Width, copy.Height);
  const std::string folder = IncludeTrailingBackslash(
      IncludeTrailingBackslash(
          (plan.ImageFolder.empty() ? plan.ThumbFolder : plan.ImageFolder) + kDisplayFolderName) +
      size);
  const std::string& stem = plan.PageStems[static_cast<std::size_t>(index)];
  return PictureFile(plan, task, picture, TIndexKind::DisplayCopy,
                     folder + (stem.empty() ? ImagePageStem(item.Number) : stem) + ".jpg",
                     copy.Width, copy.Height);
}

// The row thumbnails and copies are the pages' own, like the thumbnail:
// replaced without asking.
bool TGenerationRun::WriteModernPictureFiles(TRunPlan& plan, int index, const TPictureTask& task,
                                             const TPreparedPicture& picture) {
  if (index < 0) return true;
  if (plan.Extras.size() < static_cast<std::size_t>(plan.Count))
    plan.Extras.resize(static_cast<std::size_t>(plan.Count));
  TPictureExtras& extras = plan.Extras[static_cast<std::size_t>(index)];
  extras.PageStem = plan.PageStems[static_cast<std::size_t>(index)];
  extras.Taken = picture.Exif.Taken;
  extras.Camera = picture.Exif.Camera;
  extras.Title = picture.Words.Title;
  extras.Description = picture.Words.Description;
  extras.Lens = picture.Words.Lens;
  extras.Exposure = picture.Words.Exposure;
  for (const TModernCopy& copy : picture.ModernCopies) {
    // A copy the index vouches for is left alone (and has no bytes here).
    if (!PutJpegInItsFolder(ModernCopyFile(plan, index, task, picture, copy), copy.Jpeg,
                            copy.Width, copy.Height))
      return false;
    switch (copy.Kind) {
      case TModernCopyKind::RowThumb:
        extras.RowThumbHeights.push_back(copy.Size);
        break;
      case TModernCopyKind::Display:
        extras.Displays.push_back({copy.Width, copy.Height});
        break;
    }
  }
  return true;
}

bool TGenerationRun::PutJpegInItsFolder(const TGalleryFile& file,
                                        const std::optional<std::string>& bytes, int width,
                                        int height) {
  fs_.ForceFolders(ExcludeTrailingDelimiters(FilePathOf(file.Path)));
  return Accepted(writer_.PutFile(file, {}, [&] {
    return guards_.WriteEncodedJPEGGuarded(file.Path, bytes, width, height);
  }));
}

bool TGenerationRun::Accepted(TPut put) {
  // A failed write has told the user; a path out of the gallery has not.
  if (put == TPut::Outside) guards_.ShowWriteError();
  return put != TPut::Failed && put != TPut::Outside;
}

std::vector<TPictureTrouble> PicturesNotWhole(const TImageGalleryList& list) {
  std::vector<TPictureTrouble> troubles;
  for (const TImageGalleryLine& line : list.Lines())
    if (line.Item->IsImage() && line.Item->Decoded != TDecodeResult::Whole)
      troubles.push_back({line.Item->FileName, line.Item->Decoded});
  return troubles;
}

std::string DecodeResultText(TDecodeResult result) {
  switch (result) {
    case TDecodeResult::Whole:
      return {};
    case TDecodeResult::NotAPicture:
      return InterfaceText(TextId::NotAPictureReason);
    case TDecodeResult::TooLarge:
      return InterfaceText(TextId::TooLargeReason);
    case TDecodeResult::Unsupported:
      return InterfaceText(TextId::UnsupportedReason);
    case TDecodeResult::Partial:
    case TDecodeResult::Damaged:
      break;
  }
  return InterfaceText(TextId::DamagedReason);
}

}  // namespace zelvora

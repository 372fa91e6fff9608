#include "generation/FolderMaker.h"

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "gallery/GalleryFileNames.h"
#include "gallery/GallerySet.h"
#include "gallery/ImageGalleryList.h"
#include "generation/FolderState.h"
#include "generation/PictureWork.h"
#include "html/HtmlHelpers.h"
#include "html/ModernPages.h"
#include "html/SiteFiles.h"
#include "html/VideoMarkup.h"
#include "texts/InterfaceTexts.h"
#include "util/PathUtils.h"
#include "util/ProgramFiles.h"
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

std::optional<std::string> FileStamp(const char* path) {
  struct stat info {};
  if (::stat(path, &info) != 0) return std::nullopt;
  return std::to_string(info.st_size) + ":" + std::to_string(info.st_mtim.tv_sec) + "." +
         std::to_string(info.st_mtim.tv_nsec) + ":" + std::to_string(info.st_ino);
}

// This very program and its modules: another build may name or make
// anything otherwise.
std::optional<std::string> ProgramStamp() {
  std::optional<std::string> stamp = FileStamp("/proc/self/exe");
  if (!stamp) return std::nullopt;
  for (const char* name : kProgramModules) {
    const std::string module = FindProgramFile(name);
    if (module.empty()) continue;
    const std::optional<std::string> moduleStamp = FileStamp(module.c_str());
    if (!moduleStamp) return std::nullopt;
    *stamp += ";" + *moduleStamp;
  }
  return stamp;
}

void AddLook(TInputDigest& digest, const std::optional<TSourceLook>& look) {
  digest.Add(look.has_value());
  if (!look) return;
  digest.Add(look->Regular);
  digest.Add(look->Stamp.Size);
  digest.Add(look->Stamp.ModifiedNs);
  digest.Add(look->ChangedNs);
  digest.Add(static_cast<std::int64_t>(look->Inode));
}

}  // namespace

std::optional<TRunOutcome> TFolderMaker::BeginFolder(TFolderPlan& plan, TNaming naming) {
  CountPictures(plan);
  // Nothing to show: nothing is written.
  if (plan.List.ImageCount() == 0 || plan.ExistingPictures == 0) return ctx_.Finish();
  ctx_.Tally.PicturesMade = plan.ExistingPictures;
  if (!PlanFolders(plan)) return ctx_.Stop();
  // Only the output folder itself is made before the user is asked about
  // the files the run would replace there.
  const std::string output = ExcludeTrailingDelimiters(plan.OutputFolder);
  ctx_.Fs.ForceFolders(output);
  if (!ctx_.Fs.DirectoryExists(output)) return ctx_.Finish();
  // Naming reads what the pictures hold, which the index may know.
  if (!OpenWriter(plan)) return ctx_.Stop();
  if (naming == TNaming::Later || (naming == TNaming::MayReuse && ReuseFolder(plan)))
    return std::nullopt;
  if (!NamePictures(plan)) return ctx_.Stop();
  return std::nullopt;
}

bool TFolderMaker::OpenWriter(const TFolderPlan& plan) {
  ctx_.Tally.IndexState = ctx_.Writer.Open(ExcludeTrailingDelimiters(plan.OutputFolder));
  if (ctx_.Tally.IndexState == TGalleryIndex::TOpened::InUse) {
    ctx_.Host.ShowMessage(TRunMessage::WriteError, InterfaceText(TextId::WriteErrorTitle),
                          InterfaceText(TextId::IndexInUse) + "\n" + plan.OutputFolder);
    return false;
  }
  if (plan.Params.InitialOverwriteAnswer == kOverwriteAlways)
    for (TIndexKind kind :
         {TIndexKind::Copy, TIndexKind::Converted, TIndexKind::Reduced, TIndexKind::Page})
      ctx_.Writer.RewriteAlways(kind);
  return true;
}

void TFolderMaker::CountPictures(TFolderPlan& plan) {
  // Which pictures the naming takes is noted first. The page writers page
  // the list by the same rule; numbering by another would break pages for a
  // count below 1.
  plan.PerPage = ThumbsPerPage(plan.Options);
  plan.Count = plan.List.Count();
  plan.Prepared.assign(static_cast<std::size_t>(plan.Count), false);
  plan.ExistingPictures = 0;
  if (!ctx_.CountMissing) ctx_.Looks.LookAhead(PicturePaths(plan.List));
  for (int i = 0; i < plan.Count; ++i) {
    if (plan.List.IsImage(i) &&
        (ctx_.CountMissing || ctx_.Looks.Look(plan.List.Items(i)->FileName))) {
      plan.Prepared[static_cast<std::size_t>(i)] = true;
      ++plan.ExistingPictures;
    }
  }
}

bool TFolderMaker::NamePictures(TFolderPlan& plan) {
  plan.TakeRenameMask();
  // Modern picture pages are named after their pictures, in every folder a
  // run makes (albums included).
  if (plan.Modern) plan.PageStems = ModernPageStems(plan.List);
  TNameTargets targets =
      NameTargetsFor(plan.Options, plan.Params.CopySourceImages, plan.Params.ConvertToJPEG);
  targets.CountMissing = ctx_.CountMissing;
  targets.Facts = [this](const std::string& path) { return ctx_.Looks.Facts(path); };
  targets.Contents = [this](const std::string& path) { return ctx_.Looks.Contents(path); };
  // Naming asks what each picture holds: read them all first, several at a time.
  ctx_.Looks.ReadAhead(PicturePaths(plan.List));
  return plan.List.PrepareNames(plan.Options.KeepLocationOfImages, plan.PerPage, targets);
}

bool TFolderMaker::PlanFolders(TFolderPlan& plan) {
  TGallerySet& options = plan.Options;
  plan.OutputFolder = IncludeTrailingBackslash(options.OutputFolder);
  const std::string thumbSub = FolderFromURLPath(options.Thumb_URLPath);
  const std::string imageSub = FolderFromURLPath(options.Image_URLPath);
  if (!StaysInside(thumbSub) || (!options.KeepLocationOfImages && !StaysInside(imageSub))) {
    ctx_.Guards.ShowWriteError();
    return false;
  }
  plan.ThumbFolder =
      thumbSub.empty() ? plan.OutputFolder : IncludeTrailingBackslash(plan.OutputFolder + thumbSub);
  if (!options.KeepLocationOfImages)
    plan.ImageFolder = imageSub.empty() ? plan.OutputFolder
                                        : IncludeTrailingBackslash(plan.OutputFolder + imageSub);
  options.ThumbFolder = plan.ThumbFolder;
  options.ImageFolder = plan.ImageFolder;
  plan.CopyImages = plan.Params.CopySourceImages && !plan.ImageFolder.empty();
  return true;
}

TFolderMaker::TFolders TFolderMaker::MakeFolders(TFolderPlan& plan, bool ownPictures) {
  if (!PlanFolders(plan)) return TFolders::Refused;
  const bool thumbnails = ownPictures || !BackgroundName(plan).empty();
  const std::string needed =
      ExcludeTrailingDelimiters(thumbnails ? plan.ThumbFolder : plan.OutputFolder);
  ctx_.Fs.ForceFolders(needed);
  if (ownPictures && !plan.ImageFolder.empty())
    ctx_.Fs.ForceFolders(ExcludeTrailingDelimiters(plan.ImageFolder));
  if (!ctx_.Fs.DirectoryExists(needed)) return TFolders::Missing;
  return TFolders::Made;
}

std::string TFolderMaker::BackgroundName(const TFolderPlan& plan) const {
  const TGenerationParams& params = plan.Params;
  if (!params.UseBackgroundImage || params.BackgroundImagePath.empty()) return {};
  return FreeNameForCopy(plan.List, plan.ThumbFolder, FileNameOf(params.BackgroundImagePath),
                         params.BackgroundImagePath);
}

bool TFolderMaker::CopyBackground(TFolderPlan& plan) {
  // Replaced without asking.
  const TGenerationParams& params = plan.Params;
  const std::string name = BackgroundName(plan);
  if (!name.empty() && ctx_.Fs.FileExists(params.BackgroundImagePath)) {
    TGalleryFile file;
    file.Kind = TIndexKind::Background;
    file.Path = plan.ThumbFolder + name;
    file.Source = params.BackgroundImagePath;
    file.SourceStamp = ctx_.Fs.SourceStamp(file.Source);
    file.Fingerprint = PictureFingerprint(file.Kind, plan.Options);
    if (!ctx_.Accepted(ctx_.Writer.PutFile(file, {}, [&] {
          return ctx_.Guards.CopyFileGuarded(params.BackgroundImagePath, file.Path, true, true) &&
                 (!plan.Options.Image_RemoveLocation ||
                  ctx_.Guards.RemoveLocationGuarded(file.Path));
        })))
      return false;
    plan.Options.HTMLPage_Background = plan.Options.Thumb_URLPath + name;
  } else {
    plan.Options.HTMLPage_Background.clear();
  }
  return true;
}

bool TFolderMaker::CopyPageStyleFiles(TFolderPlan& plan) {
  if (!plan.Modern) return true;
  // Replaced without asking, as the background is: they belong to the pages.
  for (const char* name : kPageStyleFiles) {
    TGalleryFile file;
    file.Kind = TIndexKind::Support;
    file.Path = plan.OutputFolder + name;
    file.Source = plan.Params.PageStyleFolder.empty() ? std::string()
                                                      : JoinPath(plan.Params.PageStyleFolder, name);
    file.SourceStamp = ctx_.Fs.SourceStamp(file.Source);
    file.Fingerprint = PictureFingerprint(file.Kind, plan.Options);
    if (!ctx_.Accepted(ctx_.Writer.PutFile(file, {}, [&] {
          return ctx_.Guards.CopyFileGuarded(file.Source, file.Path, true, true);
        })))
      return false;
  }
  return true;
}

std::string TFolderMaker::RunInputs(const TFolderPlan& plan) {
  // The same for every folder of a run: worked out once.
  if (!ctx_.Tally.RunInputs.empty()) return ctx_.Tally.RunInputs;
  const std::optional<std::string> program = ProgramStamp();
  if (!program) return {};
  TInputDigest digest;
  digest.Add(*program);
  // Pages carry the words of the language the program speaks.
  for (int number : InterfaceTextNumbers()) {
    digest.Add(std::int64_t{number});
    digest.Add(InterfaceText(number));
  }
  digest.Add(DateDisplayFormat());
  digest.Add(TimeDisplayFormat());
  const TGenerationParams& params = plan.Params;
  digest.Add(params.CopySourceImages);
  digest.Add(params.ConvertToJPEG);
  digest.Add(params.UseBackgroundImage);
  digest.Add(params.BackgroundImagePath);
  if (params.UseBackgroundImage) AddLook(digest, ctx_.Looks.Look(params.BackgroundImagePath));
  digest.Add(params.PageStyleFolder);
  if (!params.PageStyleFolder.empty())
    for (const char* name : kPageStyleFiles)
      AddLook(digest, ctx_.Looks.Look(JoinPath(params.PageStyleFolder, name)));
  ctx_.Tally.RunInputs = digest.Result();
  return ctx_.Tally.RunInputs;
}

std::string TFolderMaker::FolderDigest(const TFolderPlan& plan) {
  const std::string run = RunInputs(plan);
  if (run.empty()) return {};
  TInputDigest digest;
  digest.Add(run);
  const TGallerySet& options = plan.Options;
  std::string stored;
  if (!options.SaveToText(stored)) return {};
  digest.Add(stored);
  // The picture folders follow from the output folder and the options.
  for (const std::string* text :
       {&options.SourceFolder, &options.OutputFolder, &options.AlbumCrumbs, &options.OptionsFolder})
    digest.Add(*text);
  digest.Add(options.IncludeSubfolders);
  digest.Add(options.AlbumFolder);
  digest.Add(plan.Modern);
  digest.Add(std::int64_t{plan.PerPage});
  digest.Add(plan.List.TakesVideos);
  digest.Add(std::int64_t{plan.Count});
  for (int i = 0; i < plan.Count; ++i) {
    const TImageGalleryItem& item = *plan.List.Items(i);
    digest.Add(std::int64_t{static_cast<int>(item.Kind)});
    digest.Add(item.FileName);
    digest.Add(item.Comment);
    if (item.IsImage()) AddLook(digest, ctx_.Looks.Look(item.FileName));
  }
  return digest.Result();
}

bool TFolderMaker::ReuseFolder(TFolderPlan& plan) {
  // What was looked at ahead serves this folder or none.
  struct TForgetLooksAhead {
    TGalleryWriter& writer;
    ~TForgetLooksAhead() { writer.ForgetLooksAhead(); }
  } forget{ctx_.Writer};
  plan.Reused = false;
  plan.Digest.clear();
  if (ctx_.CountMissing || !ctx_.Writer.IsOpen() ||
      plan.Params.InitialOverwriteAnswer == kOverwriteAlways)
    return false;
  // Only a folder whose every picture is there may be taken as it was.
  for (int i = 0; i < plan.Count; ++i)
    if (plan.List.IsImage(i) && !plan.Prepared[static_cast<std::size_t>(i)]) return false;
  plan.Digest = FolderDigest(plan);
  if (plan.Digest.empty()) return false;
  // An album's folders are planned after its pictures are named.
  const std::string folder = IncludeTrailingBackslash(plan.Options.OutputFolder);
  const std::optional<std::string> bytes = ctx_.Writer.FolderState(folder, plan.Digest);
  if (!bytes) return false;
  const std::optional<TFolderState> state = DecodeFolderState(*bytes);
  if (!state || state->Entries.size() != static_cast<std::size_t>(plan.List.ImageCount()) ||
      !ctx_.Writer.KeepUnchanged(folder, state->Files) || !PutEntries(state->Entries, plan.List))
    return false;
  plan.TakeRenameMask();
  // What the index knows of the pictures still holds for the next run.
  for (int i = 0; i < plan.Count; ++i)
    if (plan.List.IsImage(i)) ctx_.Writer.KeepSource(plan.List.Items(i)->FileName);
  plan.Extras = state->Extras;
  plan.PageStems = state->PageStems;
  plan.Reused = true;
  return true;
}

void TFolderMaker::BeginFolderState(TFolderPlan& plan) {
  // The folder's files are about to change: what the last run left of it
  // no longer holds, even should this run end halfway.
  ctx_.Writer.BeginFolder(plan.OutputFolder);
}

void TFolderMaker::KeepFolderState(TFolderPlan& plan) {
  std::string state;
  {
    const std::optional<TFolderFiles> journal = ctx_.Writer.TakeJournal();
    // Pages made from a copy of the list (some picture did not come out)
    // have no digest: such a folder is made again, and its pictures tried
    // again.
    if (!journal || plan.Digest.empty()) return;
    for (const TImageGalleryLine& line : plan.List.Lines())
      if (line.Item->IsImage() && line.Item->Decoded != TDecodeResult::Whole) return;
    state = EncodeFolderState(*journal, plan.List, plan.Extras, plan.PageStems);
  }  // the noted files go before the index takes its own copy of the state
  ctx_.Writer.KeepFolderState(plan.OutputFolder, plan.Digest, state);
}

std::string TFolderMaker::ImagePagePath(const TFolderPlan& plan, int index) const {
  const TImageGalleryItem& item = *plan.List.Items(index);
  return plan.OutputFolder +
         (plan.Modern
              ? ModernImagePageFileName(item, plan.PageStems[static_cast<std::size_t>(index)])
              : ImagePageFileName(item.Number));
}

bool TFolderMaker::AlbumPageIsFirst(const TFolderPlan& plan, int page) const {
  return page == 1 && plan.Modern && plan.Options.AlbumFolder;
}

std::string TFolderMaker::TablePagePath(const TFolderPlan& plan, int page) const {
  return plan.OutputFolder +
         (plan.Modern ? ModernThumbPageFileName(page, plan.Options) : PageFileName(page));
}

bool TFolderMaker::Framed(const TFolderPlan& plan) const {
  // Modern pages have no frameset: index.html is the first thumbnail page.
  return plan.Options.Framed_ThumbTablePage && !plan.Modern;
}

std::string TFolderMaker::PageIndexPath(const TFolderPlan& plan) const {
  return plan.OutputFolder +
         (Framed(plan) || plan.Modern ? kPageIndexFileName : kStartPageFileName);
}

std::vector<std::string> TFolderMaker::FolderFiles(const TFolderPlan& plan) const {
  std::vector<std::string> files;
  for (int i = 0; i < plan.Count; ++i) {
    if (!plan.Prepared[static_cast<std::size_t>(i)] || !plan.List.IsImage(i)) continue;
    const TImageGalleryItem& item = *plan.List.Items(i);
    TPictureTask task;
    task.Index = i;
    task.FileName = item.FileName;
    TPreparedPicture picture;
    files.push_back(ThumbnailFile(plan, item, task, picture).Path);
    if (IsVideoFile(item.FileName)) files.push_back(PosterPath(plan, item));
    if (plan.CopyImages) {
      // Under its own name, and as a JPEG should it be converted or reduced;
      // a copy that is its own picture replaces nothing.
      for (const bool asJpeg : {false, true}) {
        picture.WriteCopyAsJpeg = asJpeg;
        const std::string copy = CopyFile(plan, item, task, picture).Path;
        if (copy != item.FileName) files.push_back(copy);
      }
    }
    if (plan.Modern) {
      auto add = [&](TModernCopyKind kind, int size) {
        TModernCopy copy;
        copy.Kind = kind;
        copy.Size = size;
        files.push_back(ModernCopyFile(plan, i, task, picture, copy).Path);
      };
      for (const int height : kRowThumbHeights) add(TModernCopyKind::RowThumb, height);
      for (const int width : kDisplayWidths) add(TModernCopyKind::Display, width);
    }
    files.push_back(ImagePagePath(plan, i));
  }
  const int pages = plan.List.PageCount(plan.PerPage);  // a walk over the whole list
  for (int page = 1; page <= pages; ++page)
    if (!AlbumPageIsFirst(plan, page)) files.push_back(TablePagePath(plan, page));
  if (plan.Modern)
    for (const char* name : kPageStyleFiles) files.push_back(plan.OutputFolder + name);
  return files;
}

std::vector<std::string> TFolderMaker::StartFiles(const TFolderPlan& plan) const {
  std::vector<std::string> files = GalleryFiles(plan);
  files.push_back(PageIndexPath(plan));
  if (Framed(plan)) files.push_back(plan.OutputFolder + kStartPageFileName);
  return files;
}

std::vector<std::string> TFolderMaker::GalleryFiles(const TFolderPlan& plan) const {
  std::vector<std::string> files = {plan.OutputFolder + kListFileName,
                                    plan.OutputFolder + kOptionsFileName};
  const std::string background = BackgroundName(plan);
  if (!background.empty()) files.push_back(plan.ThumbFolder + background);
  if (plan.Modern && !plan.Options.SiteAddress.empty())
    for (const char* name : {kSitemapFileName, kFeedFileName}) files.push_back(plan.OutputFolder + name);
  return files;
}

bool TFolderMaker::MayReplaceFilesHere(const TFolderPlan& plan,
                                       const std::function<std::vector<std::string>()>& planned) {
  if (ctx_.Writer.HoldsGallery()) return true;
  const std::vector<std::string> existing = ctx_.Writer.ExistingFiles(planned());
  if (existing.empty()) return true;
  constexpr std::size_t kNamed = 20;  // a message box shows no more
  std::string text = InterfaceText(TextId::ForeignFilesInFolder) + "\n";
  for (std::size_t i = 0; i < existing.size() && i < kNamed; ++i)
    text += existing[i].substr(plan.OutputFolder.size()) + "\n";
  if (existing.size() > kNamed) text += "(+" + std::to_string(existing.size() - kNamed) + ")\n";
  text += InterfaceText(TextId::ReplaceForeignFiles);
  if (!ctx_.Host.ConfirmReplaceFiles(existing, "Confirm", text)) {
    ctx_.Writer.Withdraw();
    return false;
  }
  // Agreed to once for all of them: none is asked about again.
  ctx_.OverwriteAnswer = kOverwriteAlways;
  return true;
}

std::string TFolderMaker::PosterPath(const TFolderPlan& plan, const TImageGalleryItem& item) {
  return IncludeTrailingBackslash(plan.ThumbFolder + kPosterFolderName) + item.ThumbName;
}

}  // namespace zelvora

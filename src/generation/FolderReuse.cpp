// A folder made again of the very same input is taken as the last run left
// it: its pictures are neither named, loaded nor written again, nor its
// picture and thumbnail pages made again, as long as every file it took is
// still as it was then. Everything else (start pages, album pages, style
// files, the list and the options) is made as always.
#include <sys/stat.h>

#include <optional>
#include <string>

#include "gallery/GallerySet.h"
#include "gallery/ImageGalleryList.h"
#include "generation/FolderState.h"
#include "generation/RunPlan.h"
#include "texts/InterfaceTexts.h"
#include "util/PathUtils.h"
#include "util/ProgramFiles.h"

namespace zelvora {

namespace {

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

std::string TGenerationRun::RunInputs(const TRunPlan& plan) {
  // The same for every folder of a run: worked out once.
  if (!runInputs_.empty()) return runInputs_;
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
  if (params.UseBackgroundImage) AddLook(digest, looks_.Look(params.BackgroundImagePath));
  digest.Add(params.PageStyleFolder);
  if (!params.PageStyleFolder.empty())
    for (const char* name : kPageStyleFiles)
      AddLook(digest, looks_.Look(JoinPath(params.PageStyleFolder, name)));
  runInputs_ = digest.Result();
  return runInputs_;
}

std::string TGenerationRun::FolderDigest(const TRunPlan& plan) {
  const std::string run = RunInputs(plan);
  if (run.empty()) return {};
  TInputDigest digest;
  digest.Add(run);
  const TGallerySet& options = plan.Options;
  std::string stored;
  if (!options.SaveToText(stored)) return {};
  digest.Add(stored);
  // The picture folders follow from the output folder and the options.
  for (const std::string* text : {&options.SourceFolder, &options.OutputFolder,
                                  &options.AlbumCrumbs, &options.OptionsFolder})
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
    if (item.IsImage()) AddLook(digest, looks_.Look(item.FileName));
  }
  return digest.Result();
}

bool TGenerationRun::ReuseFolder(TRunPlan& plan) {
  // What was looked at ahead serves this folder or none.
  struct TForgetLooksAhead {
    TGalleryWriter& writer;
    ~TForgetLooksAhead() { writer.ForgetLooksAhead(); }
  } forget{writer_};
  plan.Reused = false;
  plan.Digest.clear();
  if (countMissing_ || !writer_.IsOpen() || plan.Params.InitialOverwriteAnswer == kOverwriteAlways)
    return false;
  // Only a folder whose every picture is there may be taken as it was.
  for (int i = 0; i < plan.Count; ++i)
    if (plan.List.IsImage(i) && !plan.Prepared[static_cast<std::size_t>(i)]) return false;
  plan.Digest = FolderDigest(plan);
  if (plan.Digest.empty()) return false;
  // An album's folders are planned after its pictures are named.
  const std::string folder = IncludeTrailingBackslash(plan.Options.OutputFolder);
  const std::optional<std::string> bytes = writer_.Index().FindFolderState(folder, plan.Digest);
  if (!bytes) return false;
  const std::optional<TFolderState> state = DecodeFolderState(*bytes);
  if (!state || state->Entries.size() != static_cast<std::size_t>(plan.List.ImageCount()) ||
      !writer_.KeepUnchanged(folder, state->Files) || !PutEntries(state->Entries, plan.List))
    return false;
  plan.TakeRenameMask();
  // What the index knows of the pictures still holds for the next run.
  for (int i = 0; i < plan.Count; ++i)
    if (plan.List.IsImage(i)) writer_.Index().KeepSource(plan.List.Items(i)->FileName);
  plan.Extras = state->Extras;
  plan.PageStems = state->PageStems;
  plan.Reused = true;
  return true;
}

void TGenerationRun::BeginFolderState(TRunPlan& plan) {
  // The folder's files are about to change: what the last run left of it
  // no longer holds, even should this run end halfway.
  writer_.Index().ForgetFolderState(plan.OutputFolder);
  writer_.StartJournal(plan.OutputFolder);
}

void TGenerationRun::KeepFolderState(TRunPlan& plan) {
  std::string state;
  {
    const std::optional<TFolderFiles> journal = writer_.TakeJournal();
    // Pages made from a copy of the list (some picture did not come out)
    // have no digest: such a folder is made again, and its pictures tried
    // again.
    if (!journal || plan.Digest.empty()) return;
    for (const TImageGalleryLine& line : plan.List.Lines())
      if (line.Item->IsImage() && line.Item->Decoded != TDecodeResult::Whole) return;
    state = EncodeFolderState(*journal, plan.List, plan.Extras, plan.PageStems);
  }  // the noted files go before the index takes its own copy of the state
  writer_.Index().RecordFolderState(plan.OutputFolder, plan.Digest, state);
}

}  // namespace zelvora

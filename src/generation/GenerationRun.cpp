/*
 * Runs one gallery generation. Execute wraps Run so that any exception stops the context and is
 * reported instead of escaping. Run sends the work to one of three branches: albums, a sorted copy
 * of the list, or the list itself. RunFolder takes one flat folder through the folder maker in a
 * fixed order: begin, overwrite check, folders, background, picture pages, index and site files,
 * list and options, then settling stale files. All steps share ctx_, whose writer is closed on
 * every exit from Run and whose tally the header's accessors read. PlannedFiles follows the same
 * three branches without writing anything, to name the files a run would make.
 */
#include "generation/GenerationRun.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "gallery/AlbumLists.h"
#include "gallery/AlbumTree.h"
#include "gallery/GallerySet.h"
#include "gallery/ImageGalleryList.h"
#include "generation/FolderMaker.h"
#include "html/AlbumPages.h"
#include "html/ModernPages.h"
#include "texts/InterfaceTexts.h"
#include "util/DateValue.h"
#include "util/PathUtils.h"

namespace zelvora {

// Any state other than SetAside or Unavailable gives an empty note, so callers can test the result
// for emptiness.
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

// Conversion to JPEG depends on copying: keeping images where they are turns both flags off,
// whatever the conversion option says.
TGenerationParams ParamsForOptions(const TGallerySet& options) {
  TGenerationParams params;
  params.CopySourceImages = !options.KeepLocationOfImages;
  params.ConvertToJPEG = params.CopySourceImages && options.ConvertWebIncompatibleImagesToJPEG;
  return params;
}

// A maker is built anew for each call, always over the same ctx_.
TFolderMaker TGenerationRun::Maker() { return TFolderMaker(ctx_); }

TRunOutcome TGenerationRun::Execute(TImageGalleryList& list, TGallerySet& options,
                                    const TGenerationParams& params) {
  try {
    return Run(list, options, params);
  } catch (const std::exception& e) {
    // Both handlers stop the context first and end with Stopped. A non-standard exception carries
    // no text, so the error title is shown as the message too.
    ctx_.Stop();
    ctx_.Host.ShowMessage(TRunMessage::Unexpected, InterfaceText(TextId::ErrorTitle), e.what());
  } catch (...) {
    ctx_.Stop();
    ctx_.Host.ShowMessage(TRunMessage::Unexpected, InterfaceText(TextId::ErrorTitle),
                          InterfaceText(TextId::ErrorTitle));
  }
  return TRunOutcome::Stopped;
}

TRunOutcome TGenerationRun::Run(TImageGalleryList& list, TGallerySet& options,
                                const TGenerationParams& params) {
  // The run starts from the overwrite answer the caller passes, not from the previous run's.
  ctx_.Begin(params.InitialOverwriteAnswer);
  // Descriptions are printed exactly when there is something to print.
  options.Thumb_Description.ShowDescription = options.Thumb_Description.ShowFlags != 0;
  // The index is the run's until it ends, whichever way.
  struct TCloseWriter {
    // Closing in a destructor covers normal returns and exceptions alike, the latter before
    // Execute's handlers run.
    TGalleryWriter& Writer;
    ~TCloseWriter() { Writer.Close(); }
  } closeWriter{ctx_.Writer};
  // Albums, and pictures in another order than the list's, are made from
  // copies of the list: the list the window shows keeps its order.
  const TRunOutcome outcome = options.Albums == TAlbums::Folders ? RunAlbums(list, options, params)
                              : options.SortBy != TSortBy::List  ? RunSorted(list, options, params)
                                                                 : RunFolder(list, options, params);
  // The place count is copied only for a finished run with both callbacks set; otherwise
  // PublishedWithPlace keeps whatever value it had.
  if (outcome == TRunOutcome::Done && params.PublishedPictures && params.TellsPlace)
    ctx_.Tally.PublishedWithPlace = ctx_.Tally.PlacesCounted;
  // The hashes only deduplicate files within one run, across its folders; clearing them lets the
  // next run count every file again.
  ctx_.Tally.Published.clear();
  return outcome;
}

TRunOutcome TGenerationRun::RunFolder(TImageGalleryList& list, TGallerySet& options,
                                      const TGenerationParams& params) {
  TFolderPlan plan(list, options, params);
  plan.Modern = options.PageStyle == TPageStyle::Modern;
  // An outcome here means the run ends at this point; an empty optional means the folder goes
  // ahead.
  if (std::optional<TRunOutcome> ended = Maker().BeginFolder(plan, TFolderMaker::TNaming::MayReuse))
    return *ended;
  // The lambda lists every file the folder will write, its own files followed by the start files;
  // it is built only if MayReplaceFilesHere asks for it.
  if (!Maker().MayReplaceFilesHere(plan, [&] {
        std::vector<std::string> files = Maker().FolderFiles(plan);
        for (std::string& path : Maker().StartFiles(plan)) files.push_back(std::move(path));
        return files;
      }))
    return ctx_.Stop();
  // When the folders are not made, the writer's claim on the folder is withdrawn and the run
  // finishes, rather than stopping.
  if (Maker().MakeFolders(plan) != TFolderMaker::TFolders::Made) {
    ctx_.Writer.Withdraw();
    return ctx_.Finish();
  }
  if (!Maker().CopyBackground(plan)) return ctx_.Stop();
  // The feed tells when each picture was taken.
  if (plan.Modern && !options.SiteAddress.empty())
    NoteTakenDates(ctx_.Writer.ListPicturesWithDates(list, Now()));
  // A null plan means the folder could not be made, and the run stops.
  const std::unique_ptr<TPagesPlan> shown = Maker().MakeFolder(plan);
  if (!shown) return ctx_.Stop();
  ctx_.Tally.PicturesMade = shown->ShownPictures;
  // Not one picture could be read: there is nothing to show.
  if (shown->ShownPictures == 0) {
    // Passing false marks that nothing was published, but stale files are still counted and, if
    // asked, removed.
    SettleRun(plan, false);
    return ctx_.Finish();
  }
  if (!Maker().WriteIndexAndFrameset(shown->Plan()) || !Maker().WriteSiteFiles(plan))
    return ctx_.Stop();
  // Copying back comes only after the index, frameset and site files have all been written.
  shown->CopyBack();
  if (!Maker().WriteListAndOptions(plan)) return ctx_.Stop();
  // NotePublished runs before SettleRun, while the index can still answer Seen.
  NotePublished(plan.List, plan.Options, plan.Params);
  SettleRun(plan);
  return ctx_.Finish();
}

void TGenerationRun::SettleRun(const TFolderPlan& plan, bool published) {
  TGalleryWriter::TRunEnd end;
  end.Stale = published;
  end.RemoveStale = plan.Params.RemoveStaleFiles;
  end.PlacesCounted = plan.Params.PublishedPictures && plan.Params.TellsPlace;
  // Never a picture of the list, whatever an index says. The pictures are
  // grouped by name at the first stale file: a library may hold a hundred
  // thousand, and a removed album a thousand stale files.
  std::optional<std::unordered_multimap<std::string, const std::string*>> picturesByName;
  // The first call builds a multimap from file name to list path, covering only image lines; each
  // later call only looks up candidates that share the name and asks the file system whether one
  // is the same file. For example, a/x.jpg and b/x.jpg both sit under x.jpg, so a stale c/x.jpg is
  // compared with both.
  end.IsProtected = [&](const std::string& path) {
    if (!picturesByName) {
      picturesByName.emplace();
      for (int i = 0; i < plan.Count; ++i)
        if (plan.List.IsImage(i))
          picturesByName->emplace(FileNameOf(plan.List.Items(i)->FileName),
                                  &plan.List.Items(i)->FileName);
    }
    const auto [first, last] = picturesByName->equal_range(FileNameOf(path));
    for (auto it = first; it != last; ++it)
      if (ctx_.Fs.SameFile(*it->second, path)) return true;
    return false;
  };
  // The writer's counts of stale files left and removed are copied into the tally.
  const TGalleryWriter::TStale stale = ctx_.Writer.SettleRun(end);
  ctx_.Tally.StaleLeft = stale.Left;
  ctx_.Tally.StaleRemoved = stale.Removed;
}

void TGenerationRun::NoteTakenDates(const TListPictures& pictures) {
  // Only pictures with a known date are kept; a later source with the same path replaces the
  // earlier key.
  for (const TAlbumPictureSource& source : pictures.Sources)
    if (source.Date.Known()) ctx_.Tally.TakenDates[source.Path] = source.Date.SortKey;
}

void TGenerationRun::NotePublished(const TImageGalleryList& list, const TGallerySet& options,
                                   const TGenerationParams& params) {
  if (!params.PublishedPictures || !params.TellsPlace) return;
  // Counted as each folder is finished, while the index is open; a file
  // published twice (a picture kept in place twice in the list) counts once.
  std::vector<std::string> paths = params.PublishedPictures(list, options);
  std::erase_if(paths, [&](const std::string& path) {
    // Hashes of paths already noted earlier in the run drop those paths here, so each file is
    // counted once.
    return !ctx_.Tally.Published.insert(std::hash<std::string>{}(path)).second;
  });
  const std::vector<bool> tells = ctx_.Looks.TellPlaces(
      paths, params.TellsPlace, [&](const std::string& path) { return ctx_.Writer.Seen(path); });
  // Both sizes bound the loop, so a result shorter or longer than paths cannot read past either
  // vector.
  for (std::size_t i = 0; i < tells.size() && i < paths.size(); ++i) {
    if (!tells[i]) continue;
    ++ctx_.Tally.PlacesCounted;
    ctx_.Tally.PlacesTold.push_back(paths[i]);
  }
}

std::vector<std::string> TGenerationRun::FolderPlanFiles(TImageGalleryList& list,
                                                         TGallerySet& options,
                                                         const TGenerationParams& params) {
  TFolderPlan plan(list, options, params);
  plan.Modern = options.PageStyle == TPageStyle::Modern;
  // If naming or planning fails, the result is empty.
  if (!Maker().PrepareNames(plan) || !Maker().PlanFolders(plan)) return {};
  std::vector<std::string> files = Maker().FolderFiles(plan);
  for (std::string& path : Maker().StartFiles(plan)) files.push_back(std::move(path));
  return files;
}

std::vector<std::string> TGenerationRun::PlannedFiles(TImageGalleryList& list, TGallerySet options,
                                                      const TGenerationParams& params,
                                                      bool countMissing) {
  // The flag holds only during this call: TReset sets it back to false on every return.
  ctx_.CountMissing = countMissing;
  struct TReset {
    bool& flag;
    ~TReset() { flag = false; }
  } reset{ctx_.CountMissing};
  // The same galleries as Run makes: albums, a sorted copy, or the list.
  if (options.Albums == TAlbums::Folders) {
    TFolderPlan top(list, options, params);
    top.Modern = options.PageStyle == TPageStyle::Modern;
    if (!Maker().PrepareNames(top) || !Maker().PlanFolders(top)) return {};
    const TListPictures pictures = ListPictures(list, true, Now());
    TAlbumTree tree = BuildAlbumTree(AlbumRootFolder(options.SourceFolder, pictures.Sources),
                                     pictures.Sources, options.SortBy, options.SortOrder);
    NameAlbumFolders(tree, options);
    return AlbumFiles(top, tree, pictures);
  }
  if (options.SortBy != TSortBy::List) {
    const TListPictures pictures = ListPictures(list, options.SortBy == TSortBy::Date, Now());
    // Sorting happens on a copy, so the caller's list keeps its order; countMissing is passed to
    // the copy as well.
    TListCopy copy = SortedCopy(list, options.SortBy, pictures, countMissing);
    return FolderPlanFiles(*copy.List, options, params);
  }
  return FolderPlanFiles(list, options, params);
}

std::vector<TPictureTrouble> PicturesNotWhole(const TImageGalleryList& list) {
  std::vector<TPictureTrouble> troubles;
  // Pictures are reported in the order of Lines(), and only lines that are images are checked.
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
    // Partial and Damaged share the damaged reason, as does any value not named in the switch.
    case TDecodeResult::Partial:
    case TDecodeResult::Damaged:
      break;
  }
  return InterfaceText(TextId::DamagedReason);
}

}  // namespace zelvora

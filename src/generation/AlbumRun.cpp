// The run of a gallery of albums, and of a flat gallery in another order
// than the list's: both make their galleries from copies of the list, so
// the list the user sees keeps its order.
#include <memory>
#include <vector>

#include "gallery/AlbumLists.h"
#include "gallery/AlbumTree.h"
#include "gallery/GallerySet.h"
#include "gallery/ImageGalleryList.h"
#include "generation/FolderMaker.h"
#include "generation/GenerationRun.h"
#include "html/AlbumPages.h"
#include "html/HtmlHelpers.h"
#include "html/ModernPages.h"
#include "html/PageIndex.h"
#include "util/DateValue.h"
#include "util/PathUtils.h"

namespace zelvora {

namespace {

// An album's folder inside the gallery folder (held with a trailing
// separator), from its web path.
std::string AlbumFolder(const std::string& galleryFolder, const std::string& webPath) {
  std::string folder = galleryFolder;
  for (char c : webPath) folder += c == '/' ? PathSeparator() : c;
  return folder;
}

// How album pages show a picture of the album at webPath as a cover: its
// row thumbnails on modern pages, else its thumbnail; none when it has
// neither.
TAlbumThumb CoverThumb(const TImageGalleryItem& item, const TPictureExtras* extras,
                       const std::string& webPath, const TGallerySet& albumOptions) {
  TAlbumThumb thumb;
  if (extras != nullptr && !extras->RowThumbHeights.empty() && item.ImageHeight > 0) {
    for (int height : extras->RowThumbHeights)
      thumb.Rows.emplace_back(webPath + RowThumbURL(item, albumOptions, height),
                              RowThumbWidth(item.ImageWidth, item.ImageHeight, height));
    thumb.URL = thumb.Rows.front().first;
    thumb.Width = thumb.Rows.front().second;
    thumb.Height = extras->RowThumbHeights.front();
  } else if (item.ThumbWidth > 0) {
    thumb = {webPath + albumOptions.Thumb_URLPath + item.ThumbName,
             item.ThumbWidth,
             item.ThumbHeight,
             {}};
  }
  return thumb;
}

}  // namespace

void TGenerationRun::NoteSiteAlbum(const TAlbumTree& tree, int a, const TAlbumThumbTable& thumbs,
                                   const TGallerySet& options) {
  if (options.SiteAddress.empty()) return;
  const TAlbum& album = tree.Albums[a];
  const std::string url = SitePageURL(options, album.WebPath, kStartPageFileName);
  if (url.empty()) return;
  ctx_.Tally.Site.Pages.push_back(url);
  if (a == 0) return;  // the gallery itself
  std::string image;
  if (album.Cover >= 0 && static_cast<std::size_t>(album.Cover) < thumbs.size()) {
    const TAlbumThumb& cover = thumbs[static_cast<std::size_t>(album.Cover)];
    const std::string& from = cover.Rows.empty() ? cover.URL : cover.Rows.back().first;
    image = SiteURL(options, "", URLEncode(from, URLPathChars()));
  }
  ctx_.Tally.Site.Entries.push_back(
      {url, album.Title, image, album.Last.Known() ? album.Last.SortKey : 0, true});
}

std::unique_ptr<TAlbumPart> TGenerationRun::PlanAlbum(const TFolderPlan& top,
                                                      const TAlbumTree& tree,
                                                      const TListPictures& pictures, int a) {
  const TAlbum& album = tree.Albums[a];
  auto part = std::make_unique<TAlbumPart>();
  part->Options = AlbumPageOptions(tree, a, top.Options);
  part->Options.OutputFolder = AlbumFolder(top.OutputFolder, album.WebPath);
  // An album's start page is its album page: no frameset.
  part->Options.Framed_ThumbTablePage = false;
  part->Options.AlbumFolder = true;
  part->Options.SiteFolder = album.WebPath;
  // The run has looked at every picture once already.
  part->Own =
      AlbumList(top.List, pictures, album, ctx_.CountMissing,
                [this](const std::string& path) { return ctx_.Looks.Look(path).has_value(); });
  part->Plan = std::make_unique<TFolderPlan>(*part->Own.List, part->Options, top.Params);
  part->Plan->Modern = top.Modern;
  return part;
}

bool TGenerationRun::NameLeftOut(TFolderPlan& top, const std::vector<bool>& taken) {
  top.TakeRenameMask();
  bool leftOut = false;
  for (int i = 0; i < top.Count && !leftOut; ++i)
    leftOut = top.List.IsImage(i) && !taken[static_cast<std::size_t>(i)];
  if (!leftOut) return true;
  // Named on a copy of the whole list, so that the albums' names stay.
  const TListCopy copy = SortedCopy(top.List, TSortBy::List, TListPictures(), true);
  TFolderPlan named(*copy.List, top.Options, top.Params);
  named.Modern = top.Modern;
  if (!Maker().PrepareNames(named)) return false;
  CopyBack(copy, top.List, [&](int line) {
    return top.List.IsImage(line) && !taken[static_cast<std::size_t>(line)];
  });
  return true;
}

std::vector<std::string> TGenerationRun::AlbumFiles(const TFolderPlan& top, const TAlbumTree& tree,
                                                    const TListPictures& pictures) {
  std::vector<std::string> files = Maker().GalleryFiles(top);
  for (int a = 0; a < static_cast<int>(tree.Albums.size()); ++a) {
    const std::unique_ptr<TAlbumPart> part = PlanAlbum(top, tree, pictures, a);
    if (!Maker().PrepareNames(*part->Plan) || !Maker().PlanFolders(*part->Plan)) continue;
    for (std::string& path : Maker().FolderFiles(*part->Plan)) files.push_back(std::move(path));
    files.push_back(part->Options.OutputFolder + kStartPageFileName);
  }
  return files;
}

TRunOutcome TGenerationRun::RunSorted(TImageGalleryList& list, TGallerySet& options,
                                      const TGenerationParams& params) {
  const TListPictures pictures = ListPictures(list, options.SortBy == TSortBy::Date, Now());
  TListCopy copy = SortedCopy(list, options.SortBy, pictures);
  const TRunOutcome outcome = RunFolder(*copy.List, options, params);
  CopyBack(copy, list);
  return outcome;
}

TRunOutcome TGenerationRun::RunAlbums(TImageGalleryList& list, TGallerySet& options,
                                      const TGenerationParams& params) {
  // The gallery folder and its one index, which every album writes through.
  TFolderPlan top(list, options, params);
  top.Modern = options.PageStyle == TPageStyle::Modern;
  if (std::optional<TRunOutcome> ended = Maker().BeginFolder(top, TFolderMaker::TNaming::Later))
    return *ended;
  // The whole list's names count where the background takes a name beside
  // them, and for the files a folder without a gallery would lose; else
  // the albums name their own pictures, and the rest are named at the end.
  const bool background = params.UseBackgroundImage && !params.BackgroundImagePath.empty();
  const bool namedNow = background || !ctx_.Writer.HoldsGallery();
  if (namedNow && !Maker().NamePictures(top)) return ctx_.Stop();

  // Dates are read for every order: the album cards show them.
  const TListPictures pictures = ctx_.Writer.ListPicturesWithDates(list, Now());
  if (top.Modern && !options.SiteAddress.empty()) NoteTakenDates(pictures);
  TAlbumTree tree = BuildAlbumTree(AlbumRootFolder(options.SourceFolder, pictures.Sources),
                                   pictures.Sources, options.SortBy, options.SortOrder);
  NameAlbumFolders(tree, options);
  ctx_.Tally.AlbumNotes = tree.Notes;

  // What every album would write, named only when the folder holds no
  // gallery yet and the user may have to be asked.
  auto planned = [&] { return AlbumFiles(top, tree, pictures); };
  // The top album makes the folders of its own pictures below.
  if (!Maker().MayReplaceFilesHere(top, planned) ||
      Maker().MakeFolders(top, false) != TFolderMaker::TFolders::Made || !Maker().CopyBackground(top))
    return ctx_.Stop();

  std::vector<int> sourceOfLine(static_cast<std::size_t>(list.Count()), -1);
  for (std::size_t p = 0; p < pictures.ListIndex.size(); ++p)
    sourceOfLine[pictures.ListIndex[p]] = static_cast<int>(p);
  TAlbumThumbTable thumbs(pictures.Sources.size());
  std::vector<bool> taken(static_cast<std::size_t>(list.Count()), false);
  // The bars run once over the whole tree: each album's share is its own
  // pictures and its page.
  const auto shareOf = [&](int a) { return static_cast<int>(tree.Albums[a].Pictures.size()) + 1; };
  int whole = 0, before = 0;
  for (int a = 0; a < static_cast<int>(tree.Albums.size()); ++a) whole += shareOf(a);
  // Deepest albums first: an album's page shows the covers of the albums
  // below it, and those are made by then.
  for (int a = static_cast<int>(tree.Albums.size()) - 1; a >= 0; --a) {
    const TAlbum& album = tree.Albums[a];
    ctx_.ShareBars(before, shareOf(a), whole);
    before += shareOf(a);
    const std::unique_ptr<TAlbumPart> part = PlanAlbum(top, tree, pictures, a);
    TGallerySet& albumOptions = part->Options;
    TListCopy& own = part->Own;
    TFolderPlan& plan = *part->Plan;
    Maker().CountPictures(plan);
    if (!(Maker().ReuseFolder(plan) || Maker().NamePictures(plan)) ||
        Maker().MakeFolders(plan, plan.ExistingPictures > 0) != TFolderMaker::TFolders::Made)
      return ctx_.Stop();
    const std::unique_ptr<TPagesPlan> made = Maker().MakeFolder(plan);
    if (!made) return ctx_.Stop();
    TPagesPlan& shown = *made;
    ctx_.Tally.PicturesMade += shown.ShownPictures - plan.ExistingPictures;
    shown.CopyBack();
    for (std::size_t k = 0; k < own.Origin.size(); ++k) {
      const TImageGalleryItem* item = own.List->Items(static_cast<int>(k));
      const int source = sourceOfLine[own.Origin[k]];
      if (item != nullptr && source >= 0 && plan.Shown(static_cast<int>(k)))
        thumbs[source] = CoverThumb(*item, k < plan.Extras.size() ? &plan.Extras[k] : nullptr,
                                    album.WebPath, albumOptions);
    }
    // The album page's own thumbnails are the published ones, with their extras.
    const TFolderPlan& pages = shown.Plan();
    const std::string page = WriteAlbumPage(tree, a, thumbs, pages.List, pages.Extras, options);
    if (!ctx_.WritePage(albumOptions.OutputFolder + kStartPageFileName, page)) return ctx_.Stop();
    if (top.Modern) NoteSiteAlbum(tree, a, thumbs, options);
    // Each album's pictures lie in its own folder; the background is the
    // gallery's one (noted at the end).
    TGallerySet pictureOptions = albumOptions;
    pictureOptions.HTMLPage_Background.clear();
    NotePublished(*own.List, pictureOptions, params);
    CopyBack(own, list);
    for (int origin : own.Origin) taken[static_cast<std::size_t>(origin)] = true;
    if (a > 0) ++ctx_.Tally.AlbumsMade;
  }
  // Every album is made: both bars stand full.
  ctx_.ShareBars(0, 0, 0);
  ctx_.SetBar(TProgressBar::Thumbnails, whole, whole);
  ctx_.SetBar(TProgressBar::Pages, whole, whole);
  ctx_.GalleryStartPage = top.OutputFolder + kStartPageFileName;
  if ((!namedNow && !NameLeftOut(top, taken)) || !Maker().WriteSiteFiles(top) ||
      !Maker().WriteListAndOptions(top))
    return ctx_.Stop();
  NotePublished(TImageGalleryList(), options, params);  // the background
  SettleRun(top);
  return ctx_.Finish();
}

}  // namespace zelvora

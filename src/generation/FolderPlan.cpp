// The pages' view of a run: only what the run published.
#include <cstddef>
#include <memory>

#include "generation/FolderPlan.h"

namespace zelvora {

TPagesPlan::TPagesPlan(TFolderPlan& plan) : whole(plan) {
  int prepared = 0;
  for (int i = 0; i < plan.Count; ++i) {
    if (plan.Shown(i)) ++ShownPictures;
    if (plan.List.IsImage(i) && plan.Prepared[static_cast<std::size_t>(i)]) ++prepared;
  }
  // The usual case: the list is the pages' as it stands.
  if (ShownPictures == prepared && ShownPictures == plan.List.ImageCount()) return;

  copy = ShownCopy(plan.List, plan.PerPage, [&](int line) { return plan.Shown(line); });
  own = std::make_unique<TFolderPlan>(*copy.List, plan.Options, plan.Params);
  TFolderPlan& pages = *own;
  pages.PerPage = plan.PerPage;
  pages.Count = copy.List->Count();
  pages.ExistingPictures = ShownPictures;
  pages.OutputFolder = plan.OutputFolder;
  pages.ThumbFolder = plan.ThumbFolder;
  pages.ImageFolder = plan.ImageFolder;
  pages.CopyImages = plan.CopyImages;
  pages.Modern = plan.Modern;
  pages.Prepared.assign(static_cast<std::size_t>(pages.Count), false);
  // The modern pages' extras and names follow their pictures.
  const bool withExtras = plan.Extras.size() >= static_cast<std::size_t>(plan.Count);
  const bool withStems = plan.PageStems.size() >= static_cast<std::size_t>(plan.Count);
  if (withExtras) pages.Extras.resize(static_cast<std::size_t>(pages.Count));
  if (withStems) pages.PageStems.resize(static_cast<std::size_t>(pages.Count));
  for (std::size_t k = 0; k < copy.Origin.size(); ++k) {
    const auto from = static_cast<std::size_t>(copy.Origin[k]);
    pages.Prepared[k] = copy.List->IsImage(static_cast<int>(k));
    if (withExtras) pages.Extras[k] = plan.Extras[from];
    if (withStems) pages.PageStems[k] = plan.PageStems[from];
  }
}

void TPagesPlan::CopyBack() {
  if (!own) return;
  // A picture the pages leave out has no number and no page.
  for (int i = 0; i < whole.Count; ++i)
    if (TImageGalleryItem* item = whole.List.Items(i); item->IsImage() && !whole.Shown(i))
      item->Number = item->PageNo = 0;
  for (std::size_t k = 0; k < copy.Origin.size(); ++k) {
    TImageGalleryItem* item = whole.List.Items(copy.Origin[k]);
    const TImageGalleryItem* shown = copy.List->Items(static_cast<int>(k));
    if (item != nullptr && shown != nullptr && item->IsImage() && shown->IsImage()) {
      item->Number = shown->Number;
      item->PageNo = shown->PageNo;
    }
  }
}

}  // namespace zelvora

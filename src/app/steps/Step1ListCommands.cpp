// Step 1's list menu commands and dropped files: the parts of the page
// that hand the list to the list-file, import and folder functions.
#include <QStringList>
#include <algorithm>
#include <optional>

#include "app/Dialogs.h"
#include "app/ListEdits.h"
#include "app/ListFileDialogs.h"
#include "app/TextConvert.h"
#include "app/WizardFrame.h"
#include "app/steps/Step1Page.h"
#include "gallery/AddFolderImages.h"
#include "gallery/ImageGalleryList.h"
#include "gallery/ImportGallery.h"
#include "ui_Step1Page.h"
#include "util/FileUtils.h"

namespace zelvora {

// ---- the list menu ----

void TStep1Page::AfterListCommand() {
  // Every list menu command ends here, so the count, the preview and the comment panel follow the
  // changed list.
  ShowCount();
  UpdatePreview();
  UpdateCommentPanel();
}

void TStep1Page::SortCommand(int key) {
  // A negative key asks for the display-name sort; other values are taken as a TSortKey.
  if (key < 0)
    context_.list.SortByDisplayName();
  else
    context_.list.SortByKey(static_cast<TSortKey>(key));
  AfterListCommand();
}

void TStep1Page::SaveListAs() { SaveListWithDialogs(context_.dialogs, window(), context_.list); }

void TStep1Page::LoadListFrom() {
  TListLoadHooks hooks;
  // The loader clears through RemoveAll, so the preview and comment panel are refreshed along with
  // the list.
  hooks.ClearList = [this] { RemoveAll(); };
  hooks.ShowCount = [this] { ShowCount(); };
  LoadListWithDialogs(context_.dialogs, window(), context_.list,
                      ui_->ClearListBeforeAddCheckBox->isChecked(), hooks);
  UpdateCommentPanel();
}

void TStep1Page::ImportGalleryFolder() {
  const std::optional<QString> chosen = context_.dialogs.ChooseFolder(window(), chooserFolder_);
  if (!chosen) return;
  chooserFolder_ = *chosen;
  // Importing can change the options as well as the list, so the frame shows the option set again
  // before the result is reported.
  const TImportResult result = ImportGallery(ToBytes(*chosen), context_.options, context_.list);
  context_.frame.ShowOptionSet(context_.options);
  ShowCount();
  UpdatePreview();
  UpdateCommentPanel();
  TellImportResult(context_.dialogs, window(), result);
}

// ---- drag and drop ----

void TStep1Page::AddDroppedPaths(const QStringList& paths, int row, bool subfolders) {
  // Refused while other long work runs, so a drop during a folder scan is ignored.
  if (!BeginWork()) return;
  TImageGalleryList& list = context_.list;
  const int before = list.Count();
  try {
    for (const QString& dropped : paths) {
      const std::string path = ToBytes(dropped);
      if (DirectoryExists(path)) {
        AddFolderImages(list, path, subfolders, WorkHooks(), &context_.options);
      } else {
        list.AddFile(path);
      }
      // A close request ends the drop after the current path.
      if (closeRequested_) break;
    }
    const int added = list.Count() - before;
    // New items are appended and then moved as one block to the drop row, clamped to the old
    // length; a drop at row 7 on a 5-line list lands at 5.
    const int at = std::clamp(row, 0, before);
    MoveTailTo(list, before, at);
    if (added > 0) SelectRows(at, at + added - 1, at);
  } catch (...) {
  }
  ShowCount();
  EndWork();
}

}  // namespace zelvora

#include "app/steps/ListRefill.h"

#include <map>
#include <string>

#include "app/ApplicationTitle.h"
#include "app/Dialogs.h"
#include "app/ListEdits.h"
#include "app/TextConvert.h"
#include "gallery/ImageGalleryList.h"
#include "texts/InterfaceTexts.h"
#include "texts/StepTexts.h"
#include "util/TextUtils.h"

namespace zelvora {

bool RefillKeepingComments(TImageGalleryList& list, IDialogs& dialogs, QWidget* parent,
                           const TFolderScan& scan, const std::function<void()>& clear) {
  std::map<std::string, std::string> comments;  // by PathIdentityKey
  for (int i = 0; i < list.Count(); ++i) {
    const TImageGalleryItem* item = list.Items(i);
    if (list.IsImage(i) && !IsBlank(item->Comment))
      comments.emplace(PathIdentityKey(item->FileName), item->Comment);
  }
  if (comments.empty()) {
    // Nothing to keep: the list fills in front of the user as the folder is read.
    clear();
    return scan(list);
  }
  // Read into a list of its own first: the user's list is not given up
  // before it is known what the new one keeps.
  TImageGalleryList found;
  found.TakesVideos = list.TakesVideos;
  if (!scan(found)) return false;
  int dropped = 0;
  {
    std::map<std::string, std::string> left = comments;
    for (int i = 0; i < found.Count(); ++i)
      if (found.IsImage(i)) left.erase(PathIdentityKey(found.Items(i)->FileName));
    dropped = static_cast<int>(left.size());
  }
  if (dropped > 0) {
    const std::string question = InterfaceText(TextId::CommentsDropped) + " " +
                                 std::to_string(dropped) + "\r\n\r\n" +
                                 InterfaceText(TextId::CommentsDropQuestion);
    if (!AskBeforeReplacing(dialogs, parent, ApplicationTitle(), ToQString(question))) return false;
  }
  clear();
  TUpdateBracket bracket(list);
  for (int i = 0; i < found.Count(); ++i) {
    if (!found.IsImage(i)) continue;
    const std::string& path = found.Items(i)->FileName;
    const int at = list.AddListedFile(path);
    if (at < 0) continue;
    if (auto comment = comments.find(PathIdentityKey(path)); comment != comments.end())
      list.Items(at)->Comment = comment->second;
  }
  return true;
}

}  // namespace zelvora

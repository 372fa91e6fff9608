#pragma once
// Step 1 replacing its list by a folder's pictures. The comments the user
// typed stay with their pictures (matched by path); when the new list would
// leave some of them out, the user is asked first.

#include <functional>

class QWidget;

namespace zelvora {

class IDialogs;
class TImageGalleryList;

// Fills the given (empty) list with the folder's pictures; false when the
// scan was stopped.
using TFolderScan = std::function<bool(TImageGalleryList& into)>;

// Replaces the list by what scan finds: clear empties the shown list, then
// the found pictures are appended and get their typed comments back. When
// comments would be lost and the user says No, or the scan was stopped,
// the list stays as it was and false is returned.
bool RefillKeepingComments(TImageGalleryList& list, IDialogs& dialogs, QWidget* parent,
                           const TFolderScan& scan, const std::function<void()>& clear);

}  // namespace zelvora

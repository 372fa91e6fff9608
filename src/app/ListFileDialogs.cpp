/*
 * Saves, loads and reports imports of list files, all through IDialogs so tests can script every
 * question. Saving asks for a name, fits it to the chosen filter and asks before replacing an
 * existing file. Loading reads and parses the chosen file, and asks before a damaged file replaces
 * a shown list. Only after that does it clear and append, through hooks supplied by the caller.
 */
#include "app/ListFileDialogs.h"

#include "app/ApplicationTitle.h"
#include "app/Dialogs.h"
#include "app/TextConvert.h"
#include "gallery/ImportGallery.h"
#include "gallery/ListFiles.h"
#include "texts/InterfaceTexts.h"
#include "util/FileUtils.h"
#include "util/PathUtils.h"

namespace zelvora {
namespace {

TFileRequest ListFileRequest() {
  TFileRequest request;
  request.filter = ToQString(kListFileFilter);
  return request;
}

void ShowFileError(IDialogs& dialogs, QWidget* parent, int textId, const std::string& path) {
  dialogs.Message(parent, QMessageBox::Critical, ToQString(InterfaceText(TextId::ErrorTitle)),
                  ToQString(InterfaceText(textId)) + QStringLiteral("\n") + ToQString(path),
                  QMessageBox::Ok);
}

}  // namespace

void SaveListWithDialogs(IDialogs& dialogs, QWidget* parent, const TImageGalleryList& list) {
  int filter = 0;
  const QString typed = dialogs.SaveFile(parent, ListFileRequest(), &filter);
  if (typed.isEmpty()) return;
  // The chooser's filter index counts from 0, while the list functions count filters from 1, so
  // the first filter becomes 1.
  const int filterIndex = filter + 1;
  const std::string path = ListFileNameFor(ToBytes(typed), filterIndex);
  // An empty name from ListFileNameFor ends the save without a message.
  if (path.empty()) return;
  if (FileExists(path)) {
    if (!AskBeforeReplacing(dialogs, parent, ToQString(InterfaceText(TextId::OverwriteConfirmation)),
                            ToQString(OverwriteQuestionText(path))))
      return;
  }
  // The file form follows the chosen filter, not the extension typed.
  if (!SaveListFile(list, path, ListFormOfFilter(filterIndex))) {
    ShowFileError(dialogs, parent, TextId::FileWriteError, path);
  }
}

bool LoadListWithDialogs(IDialogs& dialogs, QWidget* parent, TImageGalleryList& list,
                         bool clearFirst, const TListLoadHooks& hooks) {
  int filter = 0;
  const QString chosen = dialogs.OpenFile(parent, ListFileRequest(), &filter);
  if (chosen.isEmpty()) return false;
  const std::string path = ToBytes(chosen);
  // A chosen name that does not exist ends the load without a message.
  if (!FileExists(path)) return false;
  const std::optional<std::string> text = ReadTextFile(path);
  if (!text) {
    ShowFileError(dialogs, parent, TextId::ErrorTitle, path);
    return false;
  }
  // The same conversion of the filter index: 0 from the chooser becomes filter 1.
  const TListContents contents = ReadListText(*text, ListFormOfFilter(filter + 1));
  // A file of another kind, or one of which nothing could be read, is no list.
  if (!contents.Known || (contents.Entries.empty() && contents.UnreadableLines > 0)) {
    dialogs.Message(parent, QMessageBox::Information, ApplicationTitle(),
                    ToQString(InterfaceText(TextId::UnknownFileFormat) + "\r\n" + path),
                    QMessageBox::Ok);
    return false;
  }
  // A damaged file replaces the shown list only when the user says so.
  if (contents.UnreadableLines > 0 && clearFirst && list.Count() > 0) {
    const std::string question = path + "\r\n\r\n" + std::to_string(contents.UnreadableLines) +
                                 " " + InterfaceText(TextId::ListLinesUnreadable) + "\r\n" +
                                 InterfaceText(TextId::ListReplaceQuestion);
    if (!AskBeforeReplacing(dialogs, parent, ApplicationTitle(), ToQString(question))) return false;
  }
  // Cleared only now: the user's list is never given up for a file that
  // was not chosen or cannot be read in the chosen form.
  if (clearFirst && hooks.ClearList) hooks.ClearList();
  // Any message from the append is shown only after the count has been refreshed.
  const std::string message = AppendListEntries(list, contents);
  if (hooks.ShowCount) hooks.ShowCount();
  if (!message.empty()) {
    dialogs.Message(parent, QMessageBox::Information, ApplicationTitle(),
                    ToQString(message), QMessageBox::Ok);
  }
  return true;
}

void TellImportResult(IDialogs& dialogs, QWidget* parent, const TImportResult& result) {
  // Result kinds other than Information and Error show nothing.
  if (result.Kind == TImportMessageKind::Information) {
    dialogs.Message(parent, QMessageBox::Information, ApplicationTitle(),
                    ToQString(result.Message), QMessageBox::Ok);
  } else if (result.Kind == TImportMessageKind::Error) {
    dialogs.Message(parent, QMessageBox::Critical, ToQString(InterfaceText(TextId::ErrorTitle)),
                    ToQString(result.Message), QMessageBox::Ok);
  }
}

}  // namespace zelvora

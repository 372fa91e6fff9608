/*
 * Implements the real modal boxes behind IDialogs on Qt's message box, input dialog, file dialog
 * and colour dialog, plus the program's own folder dialog. File choosers first translate the
 * program's pipe filters with QtFilterFromPipes. They report the chosen filter's index so callers
 * can pick a file form from it. AskBeforeReplacing builds on Message, so every replace question
 * defaults to No for both Enter and Escape.
 */
#include "app/Dialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QPushButton>

#include "app/TextConvert.h"
#include "controls/NavaFolderDialog.h"

namespace zelvora {

QString QtFilterFromPipes(const QString& filter) {
  const QStringList parts = filter.split('|');
  QStringList entries;
  // Parts are taken in name and pattern pairs, and a trailing unpaired part is dropped. For
  // example, "Lists (*.lst)|*.lst|All Files (*.*)|*.*" gives "Lists (*.lst);;All Files (*)".
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString name = parts[i];
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    // Patterns are separated by spaces in Qt's form, and *.* is written as the plain * used for
    // all files.
    patterns.replace("*.*", "*");
    // The name already shows the patterns; Qt reads the ones in brackets.
    const int open = name.lastIndexOf('(');
    // The name's own bracketed list is cut off and replaced by the translated patterns. A name
    // without brackets keeps all its text.
    if (open >= 0) name = name.left(open).trimmed();
    entries << QStringLiteral("%1 (%2)").arg(name, patterns);
  }
  return entries.join(QStringLiteral(";;"));
}

bool AskBeforeReplacing(IDialogs& dialogs, QWidget* parent, const QString& caption,
                        const QString& text) {
  return dialogs.Message(parent, QMessageBox::Question, caption, text,
                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

QMessageBox::StandardButton TQtDialogs::Message(QWidget* parent, QMessageBox::Icon icon,
                                                const QString& caption, const QString& text,
                                                QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton) {
  QMessageBox box(icon, caption, text, buttons, parent);
  // A default button that is not among the buttons shown is ignored, leaving Qt's own choice.
  if (defaultButton != QMessageBox::NoButton && (buttons & defaultButton)) {
    box.setDefaultButton(defaultButton);
    // Only a default No also becomes the Escape answer; any other default leaves Escape to Qt.
    if (defaultButton == QMessageBox::No) box.setEscapeButton(QMessageBox::No);
  }
  // exec returns the pressed standard button's value, which the cast reads back as the enum.
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

TOverwriteReply TQtDialogs::AskOverwrite(QWidget* parent, const QString& caption,
                                         const QString& text) {
  QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, parent);
  QPushButton* yes = box.addButton(QMessageBox::Yes);
  QPushButton* no = box.addButton(QMessageBox::No);
  // The two custom buttons have roles, not standard values. The reply is therefore found below by
  // comparing the clicked button's pointer.
  QPushButton* noToAll = box.addButton(QStringLiteral("N&o to All"), QMessageBox::NoRole);
  QPushButton* yesToAll = box.addButton(QStringLiteral("Y&es to All"), QMessageBox::YesRole);
  QPushButton* cancel = box.addButton(QMessageBox::Cancel);
  box.setDefaultButton(no);
  box.setEscapeButton(no);
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  if (clicked == yes) return TOverwriteReply::Yes;
  if (clicked == no) return TOverwriteReply::No;
  if (clicked == noToAll) return TOverwriteReply::NoToAll;
  if (clicked == yesToAll) return TOverwriteReply::YesToAll;
  if (clicked == cancel) return TOverwriteReply::Cancel;
  // If no button was clicked because the box was closed another way, the reply is Closed, kept
  // apart from Cancel.
  return TOverwriteReply::Closed;
}

std::optional<QString> TQtDialogs::InputBox(QWidget* parent, const QString& caption,
                                            const QString& prompt, const QString& text) {
  bool ok = false;
  QString answer = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, text, &ok);
  // A cancelled box yields nullopt, while an accepted empty text is still returned as an answer.
  if (!ok) return std::nullopt;
  return answer;
}

QString TQtDialogs::OpenFile(QWidget* parent, const TFileRequest& request, int* selectedFilter) {
  QFileDialog dialog(parent, request.caption, request.folder, QtFilterFromPipes(request.filter));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  // indexOf gives -1 when the selected filter string is not found among the name filters.
  if (selectedFilter) {
    *selectedFilter = static_cast<int>(dialog.nameFilters().indexOf(dialog.selectedNameFilter()));
  }
  return dialog.selectedFiles().constFirst();
}

QString TQtDialogs::SaveFile(QWidget* parent, const TFileRequest& request, int* selectedFilter) {
  QFileDialog dialog(parent, request.caption, request.folder, QtFilterFromPipes(request.filter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // The caller asks its own overwrite question with the program's texts.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  if (selectedFilter) {
    *selectedFilter = static_cast<int>(dialog.nameFilters().indexOf(dialog.selectedNameFilter()));
  }
  return dialog.selectedFiles().constFirst();
}

std::optional<QString> TQtDialogs::ChooseFolder(QWidget* parent, const QString& startFolder) {
  TNavaFolderDialog dialog(parent);
  dialog.SetFolder(startFolder);
  // When Execute returns false the user cancelled, and the start folder is not handed back.
  if (!dialog.Execute()) return std::nullopt;
  return dialog.Folder();
}

std::optional<QColor> TQtDialogs::ChooseColor(QWidget* parent, const QColor& initial) {
  // QColorDialog keeps its custom colours for the program's lifetime, so
  // every chooser of the window shares one set.
  QColor chosen = QColorDialog::getColor(initial, parent);
  // getColor returns an invalid colour on cancel, which becomes nullopt here.
  if (!chosen.isValid()) return std::nullopt;
  return chosen;
}

}  // namespace zelvora

/*
 * Implements the scripted test double: each IDialogs call first appends what was asked to asked_,
 * then answers from the front of the one shared queue. Next is the common path, where a missing or
 * wrongly typed answer reports a Qt test failure and gives back the method's cancelled value.
 * Message, AskOverwrite and ExecDialog check for their own fallbacks first, so a plain OK box or
 * an unscripted window is answered without failing the test.
 */
#include "support/ScriptedDialogs.h"

#include <QTest>

namespace zelvora::test {

template <typename T>
std::optional<T> TScriptedDialogs::Next(const char* kind) {
  // An answer of the wrong type is not popped, so it stays at the front for the next question.
  if (answers_.empty() || !std::holds_alternative<T>(answers_.front())) {
    // qFail records the failure, but this function still returns, and the caller maps nullopt to
    // its cancelled value.
    QTest::qFail(qPrintable(QStringLiteral("unexpected %1 dialog").arg(QLatin1String(kind))),
                 __FILE__, __LINE__);
    return std::nullopt;
  }
  T answer = std::get<T>(answers_.front());
  answers_.pop_front();
  return answer;
}

QMessageBox::StandardButton TScriptedDialogs::Message(QWidget*, QMessageBox::Icon,
                                                      const QString& caption, const QString& text,
                                                      QMessageBox::StandardButtons buttons,
                                                      QMessageBox::StandardButton defaultButton) {
  asked_.push_back({QStringLiteral("message"), caption, text, {}, defaultButton});
  // A box with only OK needs no script.
  if (buttons == QMessageBox::Ok &&
      (answers_.empty() || !std::holds_alternative<QMessageBox::StandardButton>(answers_.front()))) {
    // A queued TPressEnter is left in the queue here.
    return QMessageBox::Ok;
  }
  if (!answers_.empty() && std::holds_alternative<TPressEnter>(answers_.front())) {
    answers_.pop_front();
    // With no default, Yes|No returns Yes, Ok|Cancel returns Ok, and a Cancel-only box returns
    // NoButton.
    if (defaultButton != QMessageBox::NoButton) return defaultButton;
    for (QMessageBox::StandardButton first : {QMessageBox::Ok, QMessageBox::Yes})
      if (buttons & first) return first;
    return QMessageBox::NoButton;
  }
  return Next<QMessageBox::StandardButton>("message").value_or(QMessageBox::NoButton);
}

TOverwriteReply TScriptedDialogs::AskOverwrite(QWidget*, const QString& caption,
                                               const QString& text) {
  asked_.push_back({QStringLiteral("overwrite"), caption, text, {}});
  if (!answers_.empty() && std::holds_alternative<TPressEnter>(answers_.front())) {
    answers_.pop_front();
    // Enter on the overwrite question counts as No.
    return TOverwriteReply::No;
  }
  return Next<TOverwriteReply>("overwrite").value_or(TOverwriteReply::Closed);
}

std::optional<QString> TScriptedDialogs::InputBox(QWidget*, const QString& caption,
                                                  const QString& prompt, const QString& text) {
  asked_.push_back({QStringLiteral("input"), caption, prompt, text});
  auto answer = Next<QString>("input");
  // Only a null string cancels, so a queued empty but non-null string is returned as typed text.
  if (!answer || answer->isNull()) return std::nullopt;
  return answer;
}

QString TScriptedDialogs::OpenFile(QWidget*, const TFileRequest& request, int* selectedFilter) {
  // The detail joins folder and file name with '|', for example "docs|a.txt".
  asked_.push_back({QStringLiteral("open"), request.caption, request.filter,
                    request.folder + QLatin1Char('|') + request.fileName});
  // The filter is reported even when the chooser is cancelled.
  if (selectedFilter) *selectedFilter = SelectedFilter;
  return Next<QString>("open").value_or(QString());
}

QString TScriptedDialogs::SaveFile(QWidget*, const TFileRequest& request, int* selectedFilter) {
  asked_.push_back({QStringLiteral("save"), request.caption, request.filter,
                    request.folder + QLatin1Char('|') + request.fileName});
  if (selectedFilter) *selectedFilter = SelectedFilter;
  return Next<QString>("save").value_or(QString());
}

std::optional<QString> TScriptedDialogs::ChooseFolder(QWidget*, const QString& startFolder) {
  asked_.push_back({QStringLiteral("folder"), {}, {}, startFolder});
  auto answer = Next<QString>("folder");
  if (!answer || answer->isEmpty()) return std::nullopt;
  return answer;
}

std::optional<QColor> TScriptedDialogs::ChooseColor(QWidget*, const QColor& initial) {
  asked_.push_back({QStringLiteral("color"), {}, initial.name(), {}});
  auto answer = Next<QColor>("color");
  if (!answer || !answer->isValid()) return std::nullopt;
  return answer;
}

int TScriptedDialogs::ExecDialog(QDialog& dialog) {
  asked_.push_back({QStringLiteral("dialog"), dialog.windowTitle(), dialog.objectName(), {}});
  if (answers_.empty() || !std::holds_alternative<TDialogScript>(answers_.front())) {
    // An unscripted window is rejected without being shown or failing the test.
    return QDialog::Rejected;
  }
  TDialogScript script = std::get<TDialogScript>(answers_.front());
  answers_.pop_front();
  // The window is shown so the script acts on a visible window, and it is hidden again afterwards.
  dialog.show();
  const int result = script(dialog);
  dialog.hide();
  return result;
}

}  // namespace zelvora::test

/*
 * Starts the program: it names the application, builds the settings store, the dialogs object and
 * the wizard window, then runs Qt's event loop. The window gets its data folder from DataFolder,
 * which looks beside the executable first and then in an installed share layout.
 */
#include "app/Application.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QStyle>

#include "app/ApplicationTitle.h"
#include "app/Desktop.h"
#include "app/Dialogs.h"
#include "app/MainForm.h"
#include "app/TextConvert.h"
#include "settings/UsefulRegistry.h"
#include "util/PathUtils.h"

namespace zelvora {

std::string ProgramFolderOfExecutable() {
  return IncludeTrailingBackslash(ToBytes(QCoreApplication::applicationDirPath()));
}

std::string DataFolder(const std::string& programFolder) {
  const QDir beside(ToQString(programFolder));
  // A Languages folder beside the executable wins; otherwise the installed ../share/zelvora is
  // used if it exists, else the program folder is still returned.
  if (beside.exists(QStringLiteral("Languages"))) return programFolder;
  const QString installed = beside.absoluteFilePath(QStringLiteral("../share/zelvora"));
  if (QDir(installed).exists()) return IncludeTrailingBackslash(ToBytes(QDir::cleanPath(installed)));
  return programFolder;
}

int RunWizard(QApplication& application, const std::vector<std::string>& startPaths) {
  application.setApplicationName(QStringLiteral("zelvora"));
  // Ties the window to its menu entry (its icon and name on the task bar).
  application.setDesktopFileName(QStringLiteral("org.zelvora.Zelvora"));
  EnsureIconTheme();
  SetApplicationTitle(QStringLiteral(" Zelvora!"));
  TUsefulRegistry store;
  TQtDialogs dialogs;
  TMainForm window(store, dialogs, DataFolder(ProgramFolderOfExecutable()));
  // Without start paths the window keeps its own starting choice.
  if (!startPaths.empty()) window.StartWith(startPaths);
  // The window is never smaller than the layout size, nor than its minimum size hint.
  window.resize(window.minimumSizeHint().expandedTo(
      QSize(TMainForm::kLayoutWidth, TMainForm::kLayoutHeight)));
  if (QScreen* screen = application.primaryScreen()) {
    // Centres the window on the primary screen's free area; without a screen it keeps Qt's
    // placement.
    window.move(screen->availableGeometry().center() - window.rect().center());
  }
  window.show();
  return application.exec();
}

}  // namespace zelvora

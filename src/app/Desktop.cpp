/*
 * Picks the folder offered on first start and makes sure Qt has a full icon theme to draw file
 * icons from. When the desktop names no theme or only hicolor, the icon search paths are widened
 * with the XDG data icon folders before a few common themes are tried.
 */
#include "app/Desktop.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QStandardPaths>

#include "app/TextConvert.h"

namespace zelvora {

std::string FirstStartPictureFolder() {
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  // An empty or missing Pictures location falls back to the home folder, and cleanPath tidies the
  // separators before the path becomes bytes.
  const QString folder = !pictures.isEmpty() && QDir(pictures).exists() ? pictures : QDir::homePath();
  return ToBytes(QDir::cleanPath(folder));
}

QString EnsureIconTheme() {
  const QString current = QIcon::themeName();
  // A real desktop theme is kept as it is; only an empty name or the bare hicolor goes on to the
  // search.
  if (!current.isEmpty() && current != QLatin1String("hicolor")) return current;
  // Without a desktop theme plugin Qt may not even search the XDG data
  // folders.
  QStringList searchPaths = QIcon::themeSearchPaths();
  for (const QString& folder : QStandardPaths::locateAll(
           QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory)) {
    if (!searchPaths.contains(folder)) searchPaths.append(folder);
  }
  QIcon::setThemeSearchPaths(searchPaths);
  // Themes are tried in this order, each against every search folder, so Adwaita wins wherever it
  // is installed even when breeze sits in an earlier folder.
  for (const QString& theme : {QStringLiteral("Adwaita"), QStringLiteral("breeze"), QStringLiteral("Tango")}) {
    for (const QString& folder : searchPaths) {
      if (QFileInfo::exists(folder + QLatin1Char('/') + theme + QStringLiteral("/index.theme"))) {
        QIcon::setThemeName(theme);
        return theme;
      }
    }
  }
  // When no theme is found, the name is left unset and the empty or hicolor name is returned.
  return current;
}

}  // namespace zelvora

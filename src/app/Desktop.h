#pragma once
// What the wizard takes from the desktop it runs on: the user's Pictures
// folder and an icon theme.

#include <QString>
#include <string>

namespace zelvora {

// The folder step 1 offers when no source folder is remembered: the user's
// Pictures folder (XDG user dirs), else the home folder.
std::string FirstStartPictureFolder();

// Makes file icons come from a full icon theme. Where the desktop names none
// or only the bare "hicolor" (a window manager alone, a remote or offscreen
// session), the first installed of a few common themes is used. Returns the
// theme in use afterwards (empty when none is installed).
QString EnsureIconTheme();

}  // namespace zelvora

#pragma once
// The application title (" Zelvora!" until a language file names another);
// plain message boxes carry it as their caption. Kept apart from Qt's
// display name, which X11 would append to every window caption.

#include <QString>

namespace zelvora {

QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

}  // namespace zelvora

/*
 * Keeps the title in one function-local static, created on first use, which the setter overwrites.
 */
#include "app/ApplicationTitle.h"

namespace zelvora {

namespace {
QString& TitleStorage() {
  static QString title = QStringLiteral(" Zelvora!");
  return title;
}
}  // namespace

QString ApplicationTitle() { return TitleStorage(); }
void SetApplicationTitle(const QString& title) { TitleStorage() = title; }

}  // namespace zelvora

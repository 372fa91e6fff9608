/*
 * Converts comments between the editor's LF-separated text and the stored form, which has CR LF
 * after every line, and wraps long paths for the status line.
 */
#include "app/steps/CommentText.h"

#include <QStringList>

#include "app/TextConvert.h"

namespace zelvora {

std::string CommentFromEditor(const QString& text) {
  if (text.isEmpty()) return {};
  std::string comment;
  // "a\nb" becomes "a\r\nb\r\n". A trailing newline in the editor adds one empty line.
  for (const QString& line : text.split(QLatin1Char('\n'))) comment += ToBytes(line) + "\r\n";
  return comment;
}

QString EditorFromComment(const std::string& comment) {
  QString text = ToQString(comment);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  // Only one final newline is dropped, so "a\r\nb\r\n" returns to "a\nb".
  if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
  return text;
}

QString StatusTextOfPath(const std::string& path) {
  const QString text = ToQString(path);
  QString wrapped;
  // A 250-character path becomes lines of 100, 100 and 50 characters.
  for (qsizetype i = 0; i < text.size(); i += 100) {
    if (i > 0) wrapped += QLatin1Char('\n');
    wrapped += text.mid(i, 100);
  }
  return wrapped;
}

}  // namespace zelvora

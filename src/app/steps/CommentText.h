#pragma once
// Step 1's texts between the list's items and the widgets that show them.

#include <QString>
#include <string>

namespace zelvora {

// Editor text to a comment: every line followed by CR LF; empty stays empty.
std::string CommentFromEditor(const QString& text);
// A stored comment (CR LF, CR or LF line ends) to editor text.
QString EditorFromComment(const std::string& comment);
// A path for the status line: a line break after every 100 characters.
QString StatusTextOfPath(const std::string& path);

}  // namespace zelvora

#pragma once
// What `zelvora` answers on its command line before any window is made:
// --help and --version print and end the program without a display.

#include <QStringList>
#include <optional>
#include <string>
#include <vector>

namespace zelvora {

// The exit code when the command line asked for the help or the version
// (already printed to standard output); nothing when the wizard should start.
// Options it does not know are left to Qt (-platform, -style, -session, ...).
std::optional<int> AnswerInformationOptions(int argc, char* argv[]);

// The folder or pictures the wizard was started with ("Open with" from a
// file manager passes them), from the arguments Qt has left: every one that
// is no option, made absolute.
std::vector<std::string> StartPaths(const QStringList& arguments);

}  // namespace zelvora

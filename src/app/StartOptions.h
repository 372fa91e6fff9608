#pragma once
// What `zelvora` answers on its command line before any window is made:
// --help and --version print and end the program without a display.

#include <optional>

namespace zelvora {

// The exit code when the command line asked for the help or the version
// (already printed to standard output); nothing when the wizard should start.
// Options it does not know are left to Qt (-platform, -style, -session, ...).
std::optional<int> AnswerInformationOptions(int argc, char* argv[]);

}  // namespace zelvora

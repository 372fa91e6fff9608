#pragma once
// zelvora-make --publish: a finished gallery sent to a web host, with the
// questions on the terminal, or fixed answers when there is none.

#include <string>

#include "cli/CommandLine.h"

namespace zelvora::cli {

// Publishes the gallery in folder as line says; the program's exit status.
int PublishFolder(const TCommandLine& line, const std::string& folder);

}  // namespace zelvora::cli

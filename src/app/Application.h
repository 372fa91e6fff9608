#pragma once
// Program start: the program folder, the settings store, the wizard window
// and the event loop.

#include <string>
#include <vector>

class QApplication;

namespace zelvora {

// The folder of the running executable, with a trailing separator.
std::string ProgramFolderOfExecutable();
// The folder that holds Languages/, Templates/ and help/: the program folder,
// or ../share/zelvora/ of it in an installed layout.
std::string DataFolder(const std::string& programFolder);

// Runs the window; startPaths: a folder or pictures step 1 starts with
// instead of the remembered folder.
int RunWizard(QApplication& application, const std::vector<std::string>& startPaths = {});

}  // namespace zelvora

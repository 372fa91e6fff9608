// zelvora: the wizard window.

#include <QApplication>

#include "app/Application.h"
#include "app/StartOptions.h"

int main(int argc, char* argv[]) {
  if (const auto exitCode = zelvora::AnswerInformationOptions(argc, argv)) return *exitCode;
  QApplication application(argc, argv);
  // Qt has taken its own options out of the arguments by now.
  return zelvora::RunWizard(application, zelvora::StartPaths(QCoreApplication::arguments()));
}

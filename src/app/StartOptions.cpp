#include "app/StartOptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "util/ProgramVersion.h"

namespace zelvora {

std::optional<int> AnswerInformationOptions(int argc, char* argv[]) {
  if (argc < 2) return std::nullopt;
  // The help names the program as a shell or the menu calls it, not by the
  // path it was started from (help2man makes the man page from it).
  std::string programName = "zelvora";
  std::vector<char*> arguments(argv, argv + argc);
  arguments[0] = programName.data();
  int count = argc;
  // A core application only: it needs neither a display nor a platform plugin.
  QCoreApplication core(count, arguments.data());
  QCoreApplication::setApplicationName(QString::fromStdString(programName));
  QCoreApplication::setApplicationVersion(
      QString::fromUtf8(kProgramVersion.data(), static_cast<qsizetype>(kProgramVersion.size())));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "The Zelvora wizard: a window that makes a static web gallery from pictures\n"
      "in five steps. Qt's own options (-platform, -style, ...) are passed on to Qt."));
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Displays this help and exits."));
  parser.addOption(help);
  const QCommandLineOption version = parser.addVersionOption();
  // Options unknown here are Qt's own; the window's application reads them.
  parser.parse(QCoreApplication::arguments());
  if (parser.isSet(help)) {
    std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
    return 0;
  }
  if (parser.isSet(version)) {
    std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()),
                qPrintable(QCoreApplication::applicationVersion()));
    return 0;
  }
  return std::nullopt;
}

}  // namespace zelvora

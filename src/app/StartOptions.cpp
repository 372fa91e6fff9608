#include "app/StartOptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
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
  parser.addPositionalArgument(QStringLiteral("paths"),
                               QStringLiteral("A folder, or pictures, to start step 1 with."),
                               QStringLiteral("[FOLDER | FILES...]"));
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

std::vector<std::string> StartPaths(const QStringList& arguments) {
  std::vector<std::string> paths;
  bool optionsEnded = false;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (!optionsEnded && argument == QStringLiteral("--")) {
      optionsEnded = true;
      continue;
    }
    if (!optionsEnded && argument.startsWith(QLatin1Char('-'))) continue;
    paths.push_back(QFileInfo(argument).absoluteFilePath().toStdString());
  }
  return paths;
}

}  // namespace zelvora

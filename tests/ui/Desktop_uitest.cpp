// What the wizard takes from the desktop and the installed layout: the
// first-start folder under a scratch HOME, the data folder of an installed
// program, and file icons from an icon theme.

#include <QComboBox>
#include <QIcon>
#include <QtTest>
#include <filesystem>

#include "app/Application.h"
#include "app/Desktop.h"
#include "controls/UsefulFileBox.h"
#include "support/WizardFixture.h"

using namespace zelvora;

namespace {

// Sets an environment variable for a scope and puts the old value back.
class TScopedEnv {
 public:
  TScopedEnv(const char* name, const std::string& value)
      : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
    qputenv(name, QByteArray::fromStdString(value));
  }
  ~TScopedEnv() { had_ ? qputenv(name_, old_) : qunsetenv(name_); }

 private:
  const char* name_;
  bool had_;
  QByteArray old_;
};

}  // namespace

class DesktopTest : public QObject {
  Q_OBJECT
 private slots:
  void AFirstStartOffersThePicturesFolder() {
    struct TCase {
      const char* what;
      const char* made;      // folder made under HOME, or nullptr
      const char* userDirs;  // user-dirs.dirs line, or nullptr
      const char* offered;   // under HOME; "" is HOME itself
    };
    const TCase cases[] = {
        {"the default Pictures folder", "Pictures", nullptr, "Pictures"},
        {"a Pictures folder named by the user dirs", "Bilder", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
         "Bilder"},
        {"no Pictures folder: the home folder", nullptr, nullptr, ""},
    };
    for (const TCase& c : cases) {
      test::TempDir home;
      const TScopedEnv homeEnv("HOME", home.Path().string());
      const TScopedEnv configEnv("XDG_CONFIG_HOME", home.File(".config"));
      if (c.made) std::filesystem::create_directories(home.Path() / c.made);
      if (c.userDirs) home.Write(".config/user-dirs.dirs", c.userDirs);
      test::TWizardFixture fixture;  // a settings file with nothing remembered
      auto* folder = fixture.Window().findChild<QComboBox*>(QStringLiteral("SourceFolderNameEdit"));
      QVERIFY2(folder, c.what);
      const std::string expected = *c.offered ? home.File(c.offered) : home.Path().string();
      QVERIFY2(folder->currentText().toStdString() == expected,
               qPrintable(QStringLiteral("%1: %2").arg(c.what, folder->currentText())));
    }
  }

  void TheDataFolderIsBesideTheProgramOrInItsShareFolder() {
    test::TempDir root;
    root.Write("build/Languages/language.en.txt", "");
    root.Write("usr/share/zelvora/Languages/language.en.txt", "");
    std::filesystem::create_directories(root.Path() / "usr/bin");
    QCOMPARE(DataFolder(root.File("build") + "/"), root.File("build") + "/");
    QCOMPARE(DataFolder(root.File("usr/bin") + "/"), root.File("usr/share/zelvora") + "/");
  }

  void FilesShowTheIconOfTheirTypeFromTheIconTheme() {
    QVERIFY2(!EnsureIconTheme().isEmpty(), "no icon theme is installed");
    test::TempDir temp;
    for (const char* name : {"a.jpg", "b.txt"}) temp.Write(name, "x");
    TUsefulFileBox box;
    box.SetMask("*.jpg;*.txt");
    box.SetDirectory(temp.Path().string());
    QCOMPARE(box.Count(), 2);
    const auto icon = [&](int row) {
      return box.model()->data(box.model()->index(row, 0), Qt::DecorationRole).value<QIcon>();
    };
    QVERIFY(!icon(0).isNull() && !icon(1).isNull());
    QVERIFY2(!icon(0).name().isEmpty(), "the picture's icon is not the theme's");
    QVERIFY(icon(0).name() != icon(1).name());
  }
};

QTEST_MAIN(DesktopTest)
#include "Desktop_uitest.moc"

// Step 5's Publish: the target dialog filled as a user would, publishes to
// a folder of this computer, to OpenSSH's sshd and to rclone's WebDAV
// server on 127.0.0.1, the progress and the link at the end, Freeze and
// Abort, the target remembered, and the password kept in a real
// gnome-keyring on a D-Bus session of the test's own.

#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>
#include <filesystem>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include "app/PasswordKeyring.h"
#include "app/PublishDialog.h"
#include "app/PublishTarget.h"
#include "app/steps/PublishPanel.h"
#include "app/steps/Step5Page.h"
#include "settings/SettingsTable.h"
#include "settings/UsefulRegistry.h"
#include "support/PictureWriters.h"
#include "support/TestServers.h"
#include "support/TestSupport.h"
#include "support/WizardFixture.h"
#include "texts/InterfaceTexts.h"
#include "texts/PublishTexts.h"

using namespace zelvora;

// Declaring these enums as metatypes lets QSignalSpy store them in QVariants, which value<>()
// reads back below.
Q_DECLARE_METATYPE(zelvora::TRunOutcome)
Q_DECLARE_METATYPE(zelvora::TPublishOutcome)

namespace {

namespace fs = std::filesystem;
using test::RunCommand;
using test::ShellQuote;

// What a publish sends: the gallery without its working files.
std::map<std::string, std::string> PublishedFiles(const std::string& folder) {
  // Maps each file's path to its content. The index file is removed as a working file that is not
  // sent.
  std::map<std::string, std::string> files = test::GalleryFilesBelow(folder);
  std::erase_if(files, [](const auto& file) {
    return fs::path(file.first).filename() == "ImageIndex.igl";
  });
  return files;
}

// Fills the target dialog as a user would and presses Publish; Cancel
// when a field named is not there.
test::TDialogScript FillTarget(const TPublishTarget& target) {
  // Captures the target by value, so a queued script keeps the fields it was given even when the
  // caller changes the target afterwards.
  return [target](QDialog& dialog) {
    const auto edit = [&](const char* name, const std::string& text) {
      dialog.findChild<QLineEdit*>(name)->setText(QString::fromStdString(text));
    };
    // The combo's rows are taken to follow TPublishKind order, because the enum value is used as
    // the row index.
    dialog.findChild<QComboBox*>("PublishKindCombo")->setCurrentIndex(static_cast<int>(target.Kind));
    edit("PublishHostEdit", target.Host);
    dialog.findChild<QSpinBox*>("PublishPortSpin")->setValue(target.Port);
    edit("PublishUserEdit", target.User);
    edit("PublishFolderEdit", target.Folder);
    edit("PublishSiteEdit", target.SiteAddress);
    edit("PublishKeyFileEdit", target.KeyFile);
    // Only the key-file radio is ever set. For other logins the dialog's own default stays.
    if (target.Login == TSshLogin::KeyFile)
      dialog.findChild<QRadioButton*>("PublishKeyFileRadio")->setChecked(true);
    dialog.findChild<QCheckBox*>("PublishVerifyBox")->setChecked(target.Verify);
    // Whether the click closes the dialog with Accepted is up to the dialog. The returned result
    // tells the caller.
    QTest::mouseClick(dialog.findChild<QPushButton*>("PublishStartButton"), Qt::LeftButton);
    return dialog.result();
  };
}

// A window on step 5 with a gallery just made in its output folder.
class TPublishWindow {
 public:
  // fixture is declared before window, so it is built first. Quiet then writes its settings before
  // Window() creates the window.
  TPublishWindow() : window(Quiet(fixture).Window()) {
    page = static_cast<TStep5Page*>(window.Page(5));
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
      window.List().AddFile(fixture.Temp().Write(
          std::string("src/") + name, test::MakeJpeg(test::MakePhotoLikePicture(64, 48))));
    gallery = fixture.Temp().File("out") + "/";
    fs::create_directories(gallery);
    window.Options().OutputFolder = gallery;
    window.show();
    window.GoToStep(5, false);
  }
  static test::TWizardFixture& Quiet(test::TWizardFixture& fixture) {
    // Stores the current version and turns auto-fill off before the window starts, so the list
    // holds only the three files added below.
    fixture.Store().WriteString(kBaseKeyPath, "CurrVersion", std::string(kCurrVersionText));
    fixture.Store().WriteBool(kOptionsKeyPath, "AutoFillImageList", false);
    return fixture;
  }

  // Makes the gallery; Publish is offered once its check is through.
  bool Create() {
    // The spies are attached before the click so they catch signals emitted during it.
    QSignalSpy finished(page, &TStep5Page::RunFinished);
    QSignalSpy checked(page, &TStep5Page::GalleryChecked);
    QTest::mouseClick(window.NextButton(), Qt::LeftButton);
    // Waits up to 20 seconds for the run. Any outcome other than Done makes Create fail.
    if (!finished.wait(20000) || finished.first().at(0).value<TRunOutcome>() != TRunOutcome::Done)
      return false;
    // If the check has not yet reported, Publish must still be hidden, and the check gets 20
    // seconds to report. Publish showing before GalleryChecked counts as a failure.
    if (checked.isEmpty() && (PublishButton()->isVisible() || !checked.wait(20000))) return false;
    return PublishButton()->isVisible();
  }
  QPushButton* PublishButton() { return window.findChild<QPushButton*>("PublishButton"); }
  // Presses Publish with the answers queued and waits for the end.
  TPublishOutcome Publish() {
    QSignalSpy ended(&page->Publishing(), &TPublishPanel::Ended);
    QTest::mouseClick(PublishButton(), Qt::LeftButton);
    // When the click starts no publish, because the dialog was cancelled or the target refused,
    // Refused is returned without waiting.
    if (!page->PublishActive()) return TPublishOutcome::Refused;
    // A timeout is reported as Stopped, which fails any test expecting Done.
    if (!ended.wait(30000)) return TPublishOutcome::Stopped;
    return ended.first().at(0).value<TPublishOutcome>();
  }
  QString Result() { return window.findChild<QLabel*>("PublishResultLabel")->text(); }
  // Counts the recorded dialogs of one kind, such as "dialog" or "message".
  int Asked(const QString& kind) {
    int count = 0;
    for (const test::TAskedDialog& asked : fixture.Dialogs().Asked()) count += asked.kind == kind;
    return count;
  }

  test::TWizardFixture fixture;
  TMainForm& window;
  TStep5Page* page = nullptr;
  std::string gallery;
};

// OpenSSH's sshd on a free port with a host key of its own, taking the
// client key; as the user who runs the tests.
class TSshServer {
 public:
  bool Start() {
    // Returns false when sshd is not installed, so the test can skip.
    if (!fs::exists("/usr/sbin/sshd")) return false;
    for (const char* key : {"host", "client"})
      RunCommand("ssh-keygen -q -t ed25519 -N '' -f " + ShellQuote(dir.File(key)));
    // The client's public key is the only authorized one.
    fs::copy_file(dir.File("client.pub"), dir.File("authorized_keys"));
    port = test::FreePort();
    // Listens on loopback only, on the free port. internal-sftp serves SFTP from within sshd, and
    // PermitRootLogin yes lets the test run as root too.
    dir.Write("sshd_config", "Port " + std::to_string(port) + "\nListenAddress 127.0.0.1\nHostKey " +
                                 dir.File("host") + "\nAuthorizedKeysFile " +
                                 dir.File("authorized_keys") +
                                 "\nStrictModes no\nUsePAM no\nPermitRootLogin yes\n"
                                 "Subsystem sftp internal-sftp\n");
    // When running as root, sshd needs its privilege-separation folder /run/sshd to exist.
    if (::geteuid() == 0) fs::create_directories("/run/sshd");
    // -D keeps sshd in the foreground and -e sends its log to stderr, captured in sshd.log.
    return process.Start({"/usr/sbin/sshd", "-D", "-e", "-f", dir.File("sshd_config")}, port,
                         dir.File("sshd.log"));
  }
  std::string Fingerprint() {
    // Takes the SHA256 fingerprint, the second field of ssh-keygen -l output, for matching against
    // the text the publish dialogs show.
    std::string out = RunCommand("ssh-keygen -lf " + ShellQuote(dir.File("host.pub")) +
                                 " -E sha256 | cut -d' ' -f2")
                          .out;
    while (!out.empty() && std::isspace(static_cast<unsigned char>(out.back()))) out.pop_back();
    return out;
  }

  test::TempDir dir;
  test::TServerProcess process;
  int port = 0;
};

// A D-Bus session of the test's own with gnome-keyring's secret service,
// its login keyring unlocked with a password fed on stdin.
class TKeyring {
 public:
  bool Start() {
    // Both daemons must be on PATH, or the test skips.
    if (RunCommand("command -v dbus-daemon gnome-keyring-daemon >/dev/null").status != 0)
      return false;
    fs::create_directories(dir.File("run"));
    // Owner-only permissions, as a runtime folder under XDG_RUNTIME_DIR is expected to have.
    fs::permissions(dir.File("run"), fs::perms::owner_all);
    const std::string bus = "unix:path=" + dir.File("run/bus");
    const test::TCommandResult daemon =
        RunCommand("dbus-daemon --session --fork --print-pid=1 --address=" + ShellQuote(bus));
    if (daemon.status != 0) return false;
    busPid_ = std::atoi(daemon.out.c_str());
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", dir.File("run").c_str(), 1);
    // Its keyrings live in the test's folder, not the user's.
    return RunCommand("printf 'test' | env HOME=" + ShellQuote(dir.Path().string()) + " XDG_DATA_HOME=" +
                      ShellQuote(dir.File("data")) +
                      " gnome-keyring-daemon --unlock --components=secrets >/dev/null")
               .status == 0;
  }
  ~TKeyring() {
    // The daemon leaves with its bus.
    if (busPid_ > 0) ::kill(busPid_, SIGTERM);
  }

  test::TempDir dir;

 private:
  int busPid_ = 0;
};

// rclone's WebDAV server over HTTP, with a user and a password.
class TDavServer {
 public:
  bool Start() {
    if (RunCommand("command -v rclone >/dev/null").status != 0) return false;
    // A port is picked only once, so a restart with a new password keeps the address the keyring
    // entry is keyed on.
    if (port == 0) port = test::FreePort();
    // A 1 ms directory cache lets files removed on disk show at once, and --config /dev/null keeps
    // any user rclone config out.
    return process.Start({"rclone", "serve", "webdav", root.Path().string(), "--addr",
                          "127.0.0.1:" + std::to_string(port), "--user", "anna", "--pass",
                          password, "--dir-cache-time", "1ms", "--config", "/dev/null", "-q"},
                         port, logs.File("dav.log"));
  }
  TPublishTarget Target() const {
    TPublishTarget target;
    target.Kind = TPublishKind::Dav;
    target.Host = "127.0.0.1";
    target.Port = port;
    target.User = "anna";
    target.Folder = "/gallery";
    // Files removed by hand are sent again only after a look at the server.
    target.Verify = true;
    return target;
  }

  test::TempDir root, logs;
  test::TServerProcess process;
  int port = 0;
  std::string password = "s3cret word";
};

// Types the password into the next dialog and accepts it. The cast assumes that dialog is a
// QInputDialog.
test::TDialogScript TypePassword(const QString& password) {
  return [password](QDialog& dialog) {
    static_cast<QInputDialog&>(dialog).setTextValue(password);
    dialog.accept();
    return dialog.result();
  };
}

}  // namespace

class PublishTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    // Registered once before any test, so every spy below can hold these types.
    qRegisterMetaType<TRunOutcome>();
    qRegisterMetaType<TPublishOutcome>();
    ::unsetenv("SSH_AUTH_SOCK");  // only the keys a test names
  }

  void TheDialogsFieldsMakeTheAddressAndComeBackFromTheSettings_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("url");
    const auto row = [](const char* name, TPublishKind kind, const char* host, int port,
                        const char* user, const char* folder, const char* url) {
      QTest::newRow(name) << static_cast<int>(kind) << host << port << user
                          << QString::fromUtf8(folder) << url;
    };
    // A relative folder is placed under "~/" at the login folder, and the space becomes %20.
    row("below the login folder", TPublishKind::Sftp, "example.org", 2222, "anna", "www/a b",
        "sftp://anna@example.org:2222/~/www/a%20b");
    // Port 0 leaves the port out. "@" in the user and "#", " " and "%" in the path are
    // percent-escaped.
    row("absolute", TPublishKind::Ftps, "example.org", 0, "an@na", "/srv/#1 100%",
        "ftps://an%40na@example.org/srv/%231%20100%25");
    // An explicit 21 stays in the URL, and an empty folder adds no trailing slash.
    row("login folder", TPublishKind::Ftp, "example.org", 21, "", "", "ftp://example.org:21");
    // The IPv6 host is bracketed, and the UTF-8 "ü" is escaped as %C3%BC.
    row("WebDAV from the root", TPublishKind::Davs, "::1", 0, "", "dav/f\xc3\xbcr",
        "davs://[::1]/dav/f%C3%BCr");
    row("S3 bucket and folder", TPublishKind::S3, "s3.example.org", 0, "AKID", "photos/trip 2026",
        "s3://AKID@s3.example.org/photos/trip%202026");
    row("S3 over HTTP", TPublishKind::S3Http, "127.0.0.1", 4568, "AKID", "/b",
        "s3+http://AKID@127.0.0.1:4568/b");
    // An empty URL marks a target that is not valid: S3 with no bucket, no host, or a relative
    // local folder. Such a target is also not saved.
    row("S3 without a bucket", TPublishKind::S3, "s3.example.org", 0, "AKID", "", "");
    row("a folder here", TPublishKind::Folder, "", 0, "", "/mnt/web site", "file:///mnt/web%20site");
    row("no host", TPublishKind::Dav, "", 0, "", "/x", "");
    row("a folder without its path", TPublishKind::Folder, "", 0, "", "web", "");
  }
  void TheDialogsFieldsMakeTheAddressAndComeBackFromTheSettings() {
    QFETCH(int, kind);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, user);
    QFETCH(QString, folder);
    QFETCH(QString, url);
    TPublishTarget target;
    target.Kind = static_cast<TPublishKind>(kind);
    target.Host = host.toStdString();
    target.Port = port;
    target.User = user.toStdString();
    target.Folder = folder.toStdString();
    target.SiteAddress = "https://example.org/a?b=1&c=%20";
    target.Login = TSshLogin::KeyFile;
    target.KeyFile = "/home/anna/.ssh/id_ed25519";
    target.Verify = true;
    target.Region = "eu-central-1";
    QCOMPARE(QString::fromStdString(TargetUrl(target)), url);
    test::TempDir dir;
    TUsefulRegistry store(dir.File("settings.json"));
    // Saving succeeds exactly when the target yields a URL.
    QCOMPARE(SavePublishTarget(store, "/home/anna/gallery", target), !url.isEmpty());
    if (url.isEmpty()) return;
    // Looked up with a doubled slash and a trailing slash, so the gallery path must be normalized
    // to find the saved target.
    const std::optional<TPublishTarget> back = LoadPublishTarget(store, "/home/anna//gallery/");
    QVERIFY(back.has_value());
    QCOMPARE(QString::fromStdString(TargetUrl(*back)), url);
    QCOMPARE(back->SiteAddress, target.SiteAddress);
    QCOMPARE(back->KeyFile, target.KeyFile);
    QCOMPARE(back->Region, target.Region);
    QVERIFY(back->Login == TSshLogin::KeyFile && back->Verify);
    // A different gallery folder finds nothing.
    QVERIFY(!LoadPublishTarget(store, "/home/anna/other"));
  }

  void AFolderTargetIsPublishedWithProgressAndRemembered() {
    TPublishWindow w;
    // Publish stays hidden until a gallery has been made and checked.
    QVERIFY(!w.PublishButton()->isVisible());
    QVERIFY(w.Create());
    QVERIFY(w.PublishButton()->isVisible());
    TPublishTarget target;
    target.Kind = TPublishKind::Folder;
    // Never into the gallery itself, however the path leads there.
    target.Folder = w.gallery + "../out/www";
    w.fixture.Dialogs().Queue(FillTarget(target));
    // The Ok answers the refusal message.
    w.fixture.Dialogs().Queue(QMessageBox::Ok);
    QCOMPARE(w.Publish(), TPublishOutcome::Refused);
    QVERIFY(!fs::exists(w.gallery + "www"));
    // Spaces and "#" in the target folder name.
    target.Folder = w.fixture.Temp().File("web root/photos #1");
    target.SiteAddress = "https://example.com/photos/";
    w.fixture.Dialogs().Queue(FillTarget(target));
    auto* bar = w.window.findChild<QProgressBar*>("PublishProgressBar");
    QSignalSpy moved(bar, &QProgressBar::valueChanged);
    QCOMPARE(w.Publish(), TPublishOutcome::Done);
    QVERIFY(!moved.isEmpty());
    // The bar ends at its maximum.
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(w.window.findChild<QLabel*>("PublishStatusLabel")->text().contains("files"));
    QCOMPARE(PublishedFiles(target.Folder), PublishedFiles(w.gallery));
    QVERIFY(w.Result().contains("<a href=\"https://example.com/photos/\">"));
    QList<QUrl> opened;
    // Swaps the link opener so activating the link records the URL instead of opening a browser.
    w.page->Publishing().SetLinkOpener([&](const QUrl& url) {
      opened << url;
      return true;
    });
    emit w.window.findChild<QLabel*>("PublishResultLabel")->linkActivated("https://example.com/photos/");
    QCOMPARE(opened, QList<QUrl>{QUrl("https://example.com/photos/")});
    // After a finished publish, Next is in ShowMe mode and Prev is enabled again.
    QCOMPARE(w.window.NextMode(), TNextMode::ShowMe);
    QVERIFY(w.window.PrevButton()->isEnabled());
    w.fixture.SaveScreenshot(QStringLiteral("publish-done"));

    // The dialog shows the target again, and a publish with nothing changed sends nothing.
    TPublishTarget shown;
    // Captures the target the dialog is prefilled with and accepts it unchanged.
    w.fixture.Dialogs().Queue(test::TDialogScript([&](QDialog& dialog) {
      shown = static_cast<TPublishDialog&>(dialog).Target();
      dialog.accept();
      return dialog.result();
    }));
    QCOMPARE(w.Publish(), TPublishOutcome::Done);
    QCOMPARE(shown.Folder, target.Folder);
    QCOMPARE(shown.SiteAddress, target.SiteAddress);
    // The second publish sends nothing and says so, starting with the NothingChanged text.
    QVERIFY(w.Result().startsWith(QString::fromStdString(InterfaceText(TextId::NothingChanged))));
  }

  void FreezeHoldsThePublishAndAbortStopsItSoTheNextOneEnds() {
    TPublishWindow w;
    QVERIFY(w.Create());
    TPublishTarget target;
    target.Kind = TPublishKind::Folder;
    target.Folder = w.fixture.Temp().File("frozen");
    w.fixture.Dialogs().Queue(FillTarget(target));
    QSignalSpy ended(&w.page->Publishing(), &TPublishPanel::Ended);
    QSignalSpy waiting(&w.page->Publishing(), &TPublishPanel::WaitingForUser);
    QTest::mouseClick(w.PublishButton(), Qt::LeftButton);
    // While publishing, Next turns into Freeze and Prev is disabled.
    QCOMPARE(w.window.NextMode(), TNextMode::Freeze);
    QVERIFY(!w.window.PrevButton()->isEnabled());
    QTest::mouseClick(w.window.NextButton(), Qt::LeftButton);  // Freeze
    // WaitingForUser signals that the publish is now held.
    QVERIFY(waiting.wait(20000));
    QTRY_COMPARE(w.window.NextMode(), TNextMode::Continue);
    QVERIFY(w.window.AbortButton()->isVisible());
    // A frozen publish does not end on its own.
    QVERIFY(ended.isEmpty());
    QTest::mouseClick(w.window.AbortButton(), Qt::LeftButton);
    QVERIFY(ended.wait(20000));
    // Abort ends it with Stopped.
    QCOMPARE(ended.first().at(0).value<TPublishOutcome>(), TPublishOutcome::Stopped);

    w.fixture.Dialogs().Queue(FillTarget(target));
    QCOMPARE(w.Publish(), TPublishOutcome::Done);
    // A second publish into the same folder completes and makes it match the gallery.
    QCOMPARE(PublishedFiles(target.Folder), PublishedFiles(w.gallery));
  }

  void TheChecksProblemsAreShownAndTheUserMayGoOn() {
    TPublishWindow w;
    QVERIFY(w.Create());
    // Adds a dangling link after the gallery was made, which the check before the publish reports
    // by name.
    w.fixture.Temp().Write("out/broken.html", "<html><a href=\"gone.html\">x</a></html>");
    TPublishTarget target;
    target.Kind = TPublishKind::Folder;
    target.Folder = w.fixture.Temp().File("checked");
    w.fixture.Dialogs().Queue(FillTarget(target));
    // No to going on gives CheckFailed, and nothing is sent.
    w.fixture.Dialogs().Queue(QMessageBox::No);
    QCOMPARE(w.Publish(), TPublishOutcome::CheckFailed);
    QVERIFY(w.fixture.Dialogs().Asked().back().text.contains("gone.html"));
    QVERIFY(!fs::exists(target.Folder + "/index.html"));
    w.fixture.Dialogs().Queue(FillTarget(target));
    // Yes goes on despite the problem. broken.html is sent too, since the comparison covers every
    // file.
    w.fixture.Dialogs().Queue(QMessageBox::Yes);
    QCOMPARE(w.Publish(), TPublishOutcome::Done);
    QCOMPARE(PublishedFiles(target.Folder), PublishedFiles(w.gallery));
  }

  void ClosingTheWindowStopsAFrozenPublishAndTheNextOneEnds() {
    TPublishTarget target;
    target.Kind = TPublishKind::Folder;
    std::string gallery;
    {
      TPublishWindow w;
      QVERIFY(w.Create());
      gallery = w.gallery;
      target.Folder = w.fixture.Temp().File("closed");
      w.fixture.Dialogs().Queue(FillTarget(target));
      QSignalSpy waiting(&w.page->Publishing(), &TPublishPanel::WaitingForUser);
      QTest::mouseClick(w.PublishButton(), Qt::LeftButton);
      QTest::mouseClick(w.window.NextButton(), Qt::LeftButton);  // Freeze
      QVERIFY(waiting.wait(20000));
      // A No keeps the window and the publish.
      w.fixture.Dialogs().Queue(QMessageBox::No);
      // close() returns false while the No keeps the window open.
      QVERIFY(!w.window.close());
      QVERIFY(w.page->PublishActive());
      w.fixture.Dialogs().Queue(QMessageBox::Yes);
      QVERIFY(w.window.close());
      QVERIFY(!w.page->PublishActive());
      // The next window publishes the rest into the same folder.
      TPublishWindow again;
      // Points the new window at the first window's gallery and offers Publish without running
      // Create.
      again.window.Options().OutputFolder = gallery;
      again.page->Publishing().Offer(true);
      again.fixture.Dialogs().Queue(FillTarget(target));
      QCOMPARE(again.Publish(), TPublishOutcome::Done);
      // The folder already holds part of the aborted publish. The finished one must leave it equal
      // to the gallery.
      QCOMPARE(PublishedFiles(target.Folder), PublishedFiles(gallery));
    }
  }

  void SftpTakesANewHostKeyOnceAfterAskingAndPublishes() {
    TSshServer server;
    if (!server.Start()) QSKIP("no OpenSSH server (/usr/sbin/sshd) to publish to");
    TPublishWindow w;
    QVERIFY(w.Create());
    // A known_hosts file in the temp folder, so the user's own is neither read nor changed.
    w.page->Publishing().SetKnownHostsFile(w.fixture.Temp().File("known_hosts"));
    TPublishTarget target;
    target.Host = "127.0.0.1";
    target.Port = server.port;
    // Logs in as the user running the tests, the account the keys were set up for.
    target.User = ::getpwuid(::geteuid())->pw_name;
    target.Folder = w.fixture.Temp().File("server www");
    target.Login = TSshLogin::KeyFile;
    target.KeyFile = server.dir.File("client");
    w.fixture.Dialogs().Queue(FillTarget(target));
    w.fixture.Dialogs().Queue(QMessageBox::Yes);  // the new host key
    QCOMPARE(w.Publish(), TPublishOutcome::Done);
    QCOMPARE(PublishedFiles(target.Folder), PublishedFiles(w.gallery));
    const std::vector<test::TAskedDialog>& asked = w.fixture.Dialogs().Asked();
    // The question about the new key shows the server's fingerprint.
    QVERIFY(asked.back().text.contains(QString::fromStdString(server.Fingerprint())));

    // Known now: the next publish asks nothing but for the target.
    w.fixture.Dialogs().ClearAsked();
    w.fixture.Dialogs().Queue(FillTarget(target));
    QCOMPARE(w.Publish(), TPublishOutcome::Done);
    // A known host raises no message at all.
    QCOMPARE(w.Asked("message"), 0);

    // Another key under the server's name is refused, with both fingerprints
    // (the comparison makes the publish connect).
    target.Verify = true;
    RunCommand("ssh-keygen -q -t ed25519 -N '' -f " + ShellQuote(server.dir.File("other")));
    const std::string other = test::ReadFileBytes(server.dir.File("other.pub"));
    // Replaces known_hosts with another key under "[host]:port", the form OpenSSH uses for a
    // non-default port.
    w.fixture.Temp().Write("known_hosts",
                           "[127.0.0.1]:" + std::to_string(server.port) + " " + other);
    w.fixture.Dialogs().Queue(FillTarget(target));
    // The Ok answers the refusal message, which has to show both fingerprints.
    w.fixture.Dialogs().Queue(QMessageBox::Ok);
    QCOMPARE(w.Publish(), TPublishOutcome::Failed);
    const QString refusal = w.fixture.Dialogs().Asked().back().text;
    QVERIFY2(refusal.contains(QString::fromStdString(server.Fingerprint())), qPrintable(refusal));
    QVERIFY(refusal.contains(QString::fromStdString(
        RunCommand("ssh-keygen -lf " + ShellQuote(server.dir.File("other.pub")) +
                   " -E sha256 | cut -d' ' -f2").out).trimmed()));
  }

  // Must come before the keyring is started: no session bus is reachable yet.
  void WithoutAKeyringThePasswordIsAskedEachTimeAndThatSaidOnce() {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    TDavServer server;
    if (!server.Start()) QSKIP("rclone is not at hand");
    TPublishWindow w;
    QVERIFY(w.Create());
    const TPublishTarget target = server.Target();
    // Two rounds in one window. The clear-text warning comes each round, the no-keyring notice
    // only in the first.
    for (const int round : {1, 2}) {
      w.fixture.Dialogs().ClearAsked();
      w.fixture.Dialogs().Queue(FillTarget(target));
      w.fixture.Dialogs().Queue(QMessageBox::Yes);  // clear text
      if (round == 1) w.fixture.Dialogs().Queue(QMessageBox::Ok);  // no keyring
      w.fixture.Dialogs().Queue(TypePassword("s3cret word"));
      QCOMPARE(w.Publish(), TPublishOutcome::Done);
      // Each round asks two dialogs: the target and the password.
      QCOMPARE(w.Asked("dialog"), 2);
      QCOMPARE(w.Asked("message"), round == 1 ? 2 : 1);
      // Every queued answer has been used, so nothing unexpected was skipped.
      QCOMPARE(w.fixture.Dialogs().Pending(), 0);
      // Removing a sent file gives the next round something to publish.
      fs::remove(server.root.File("gallery/index.html"));
    }
  }

  void APasswordIsKeptInTheKeyringAndNeverInTheSettings() {
    TKeyring keyring;
    if (!keyring.Start()) QSKIP("no dbus-daemon and gnome-keyring-daemon for a keyring");
    TDavServer server;
    if (!server.Start()) QSKIP("rclone is not at hand");
    test::TempDir& root = server.root;
    const int port = server.port;
    TPublishWindow w;
    QVERIFY(w.Create());
    TPublishTarget target = server.Target();
    // Clear text only after the warning; the password typed once.
    w.fixture.Dialogs().Queue(FillTarget(target));
    // Yes to the warning about sending the password in clear text over HTTP.
    w.fixture.Dialogs().Queue(QMessageBox::Yes);
    w.fixture.Dialogs().Queue(TypePassword("s3cret word"));
    QCOMPARE(w.Publish(), TPublishOutcome::Done);
    QCOMPARE(PublishedFiles(root.File("gallery")), PublishedFiles(w.gallery));
    // Only the target and password dialogs appeared.
    QCOMPARE(w.Asked("dialog"), 2);

    QString kept;
    // The entry is keyed by the dav URL with user, host and port.
    QCOMPARE(TPasswordKeyring().Read(QStringLiteral("dav://anna@127.0.0.1:%1").arg(port), kept),
             TPasswordKeyring::TState::Found);
    QCOMPARE(kept, QStringLiteral("s3cret word"));
    // The keyring file sits in the test's data folder, not the user's.
    QVERIFY(fs::exists(keyring.dir.File("data/keyrings/login.keyring")));

    // The next publish takes it from the keyring.
    w.fixture.Dialogs().ClearAsked();
    fs::remove(root.File("gallery/index.html"));
    w.fixture.Dialogs().Queue(FillTarget(target));
    w.fixture.Dialogs().Queue(QMessageBox::Yes);
    QCOMPARE(w.Publish(), TPublishOutcome::Done);
    // With the password taken from the keyring, only the target dialog appears.
    QCOMPARE(w.Asked("dialog"), 1);
    QCOMPARE(PublishedFiles(root.File("gallery")), PublishedFiles(w.gallery));

    // A kept password the server no longer takes is forgotten.
    server.password = "new word";
    // Restarts on the same port, since port is already set, so the keyring key still matches.
    QVERIFY(server.Start());
    w.fixture.Dialogs().Queue(FillTarget(target));
    w.fixture.Dialogs().Queue(QMessageBox::Yes);
    // The Ok answers the message about the refused login.
    w.fixture.Dialogs().Queue(QMessageBox::Ok);  // the login refused
    QCOMPARE(w.Publish(), TPublishOutcome::Failed);
    // After the refusal the kept password is removed from the keyring.
    QCOMPARE(TPasswordKeyring().Read(QStringLiteral("dav://anna@127.0.0.1:%1").arg(port), kept),
             TPasswordKeyring::TState::Missing);

    w.fixture.CloseWindow();
    // Reads the raw settings file after the window closes. The user name must be stored there, and
    // the password must not.
    const std::string settings = test::ReadFileBytes(w.fixture.Store().FilePath());
    QVERIFY(settings.find("anna") != std::string::npos);
    QVERIFY(settings.find("s3cret") == std::string::npos);
  }
};

QTEST_MAIN(PublishTest)
#include "Publish_uitest.moc"

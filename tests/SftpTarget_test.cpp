// Publishing over SFTP to OpenSSH's own server, started on 127.0.0.1 for
// this suite with a host key of its own: what arrives, the host key checks
// and a refused login.

#include "upload/SftpTarget.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <thread>

#include "support/PictureWriters.h"
#include "support/TestSupport.h"
#include "upload/LocalTarget.h"
#include "upload/Publisher.h"

namespace zelvora {
namespace {

namespace fs = std::filesystem;
using test::RunCommand;
using test::ShellQuote;
using test::TempDir;

// Binding to port 0 on loopback makes the kernel pick a free port, and getsockname reads back
// which one. The socket is closed before sshd is given the number.
int FreePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(s);
  return ntohs(address.sin_port);
}

bool Accepts(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(s);
  return ok;
}

// Takes the key's SHA256 fingerprint from ssh-keygen, keeps the second field and trims the
// trailing newline and spaces. This is the form HostKey takes and that host key errors quote.
std::string Fingerprint(const std::string& publicKey) {
  std::string out =
      RunCommand("ssh-keygen -lf " + ShellQuote(publicKey) + " -E sha256 | cut -d' ' -f2").out;
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// A gallery of some 60 files made by zelvora-make in dir/gallery.
std::string MakeGallery(TempDir& dir) {
  for (unsigned i = 0; i < 18; ++i)
    dir.Write("src/photo " + std::to_string(i) + ".jpg",
              test::MakeJpeg(test::MakePhotoLikePicture(320, 240, i + 1)));
  const std::string gallery = dir.File("gallery");
  const test::TCommandResult made =
      RunCommand(ShellQuote(test::ZelvoraMakePath()) + " --quiet --folder " +
                 ShellQuote(dir.File("src")) + " " + ShellQuote(gallery) + " 2>&1");
  EXPECT_EQ(made.status, 0) << made.out;
  return gallery;
}

// Which file of the server is which: a file sent again is a new one.
std::map<std::string, std::pair<ino_t, std::int64_t>> Identities(const std::string& folder) {
  std::map<std::string, std::pair<ino_t, std::int64_t>> files;
  if (!fs::exists(folder)) return files;
  // For each regular file, records the path relative to the folder with its inode and its change
  // time in nanoseconds. A file written again gets a new pair, and that is how a resend is caught.
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    struct stat info {};
    if (entry.is_regular_file() && ::stat(entry.path().c_str(), &info) == 0)
      files[entry.path().lexically_relative(folder).generic_string()] = {
          info.st_ino, info.st_ctim.tv_sec * 1'000'000'000LL + info.st_ctim.tv_nsec};
  }
  return files;
}

// Runs the shell command, killed with SIGKILL after delay unless it ends first.
void RunKilledAfter(const std::string& command, std::chrono::milliseconds delay) {
  const pid_t pid = ::fork();
  // The child replaces itself with sh, and the exec inside the command makes the command take over
  // the shell's pid. This way SIGKILL reaches the command itself. _exit(127) runs only if execl
  // fails.
  if (pid == 0) {
    ::execl("/bin/sh", "sh", "-c", ("exec " + command + " >/dev/null 2>&1").c_str(), nullptr);
    ::_exit(127);
  }
  const auto end = std::chrono::steady_clock::now() + delay;
  int status = 0;
  // Polls every 2 ms without blocking. A command that ends before the delay is reaped and never
  // killed.
  while (std::chrono::steady_clock::now() < end) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
}

// Publishes gallery with zelvora-make (publish: its arguments before the
// folder) into server, killed at ten seeded moments spread over a publish
// and resumed each time: the server ends equal to the gallery, and no run
// replaces a file that was already whole in its place.
void PublishKilledAndResumed(const std::string& gallery, const std::string& publish,
                             const std::string& server, const std::string& timedServer) {
  const std::string make = ShellQuote(test::ZelvoraMakePath()) + " ";
  std::map<std::string, std::string> expected = test::GalleryFilesBelow(gallery);
  // ImageIndex.igl is never published, so it is dropped from what the server should hold.
  expected.erase("ImageIndex.igl");

  const auto start = std::chrono::steady_clock::now();
  // A first publish that is never killed goes to timedServer. Its duration bounds the kill
  // moments, which are drawn from its first two thirds.
  ASSERT_EQ(RunCommand(make + publish + timedServer + " " + ShellQuote(gallery) + " >/dev/null")
                .status,
            0);
  const auto whole = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);

  // The fixed seed gives the same ten kill moments on every run.
  std::mt19937 random(41);
  std::uniform_int_distribution<long> moment(0, whole.count() * 2 / 3);
  // Eleven runs: kills 0 to 9 are cut short, and run 10 goes to the end and must succeed.
  for (int kill = 0; kill <= 10; ++kill) {
    std::map<std::string, std::pair<ino_t, std::int64_t>> arrived;
    // Before each run, records every file that is already whole and correct on the server. After
    // the run, each of them must keep its identity. If one has vanished, now.at throws, and the
    // test fails.
    for (const auto& [path, identity] : Identities(server))
      if (expected.contains(path) && test::ReadFileBytes(server + "/" + path) == expected.at(path))
        arrived[path] = identity;
    const std::string command = make + publish + server + " " + ShellQuote(gallery);
    if (kill < 10) {
      RunKilledAfter(command, std::chrono::milliseconds(moment(random)));
    } else {
      const test::TCommandResult last = RunCommand(command + " 2>&1");
      EXPECT_EQ(last.status, 0) << last.out;
    }
    const auto now = Identities(server);
    for (const auto& [path, identity] : arrived)
      EXPECT_EQ(now.at(path), identity) << path << " was sent again after kill " << kill;
  }
  // After the last run the server holds exactly the gallery, without the index file.
  EXPECT_EQ(test::GalleryFilesBelow(server), expected);
}

class TQuietHost : public IPublishHost {
 public:
  // Answers true to both questions, so neither check results nor existing files hold the publish
  // back.
  bool PublishDespite(const TGalleryCheckResult&) override { return true; }
  bool ReplaceExisting(const std::vector<std::string>&) override { return true; }
};

// A server folder that is a link to another, holding a link for one of the
// gallery's folders: the gallery goes through both, the links stay links,
// and a comparison with the server finds every file there.
void PublishesThroughLinks(TempDir& dir, const std::string& server, ITarget& target) {
  const std::string gallery = dir.File("gallery");
  dir.Write("gallery/index.html", "<html>start</html>");
  dir.Write("gallery/images/a.jpg", "picture");
  fs::create_directories(dir.File("web root"));
  fs::create_directories(dir.File("pictures elsewhere"));
  // The server folder is itself a link to web root, and web root/images links to pictures
  // elsewhere. The gallery's images must therefore land in pictures elsewhere.
  fs::create_directory_symlink(dir.File("web root"), server);
  fs::create_directory_symlink(dir.File("pictures elsewhere"), dir.File("web root/images"));
  TPublishOptions options;
  options.Check = false;
  TQuietHost host;
  const TPublishResult first = PublishGallery(gallery, target, "links", host, options);
  ASSERT_EQ(first.Outcome, TPublishOutcome::Done) << first.Error.Message;
  EXPECT_EQ(test::ReadFileBytes(dir.File("pictures elsewhere/a.jpg")), "picture");
  EXPECT_EQ(test::ReadFileBytes(dir.File("web root/index.html")), "<html>start</html>");
  EXPECT_TRUE(fs::is_symlink(server) && fs::is_symlink(dir.File("web root/images")));
  // The second publish runs with Verify set. Zero files sent means every file was found through
  // the links.
  options.Verify = true;
  const TPublishResult again = PublishGallery(gallery, target, "links", host, options);
  ASSERT_EQ(again.Outcome, TPublishOutcome::Done) << again.Error.Message;
  EXPECT_EQ(again.FilesSent, 0);
}

class SftpTargetTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // With sshd or ssh-keygen missing, setup returns early. pid_ stays 0, and SetUp then skips
    // every test.
    if (!fs::exists("/usr/sbin/sshd") || RunCommand("command -v ssh-keygen >/dev/null").status)
      return;
    ::unsetenv("SSH_AUTH_SOCK");  // only the keys a test names
    dir_ = new TempDir;
    // Four ed25519 keys with no passphrase. host is the server's key and client is the authorized
    // login. stranger is not authorized, and otherhost plays a changed host key.
    for (const char* key : {"host", "client", "stranger", "otherhost"})
      RunCommand("ssh-keygen -q -t ed25519 -N '' -f " + ShellQuote(dir_->File(key)));
    fs::copy_file(dir_->File("client.pub"), dir_->File("authorized_keys"));
    port_ = FreePort();
    // The server listens only on loopback at the chosen port and reads keys and authorized keys
    // from dir_. StrictModes is off, so sshd skips its ownership and mode checks on those files.
    // internal-sftp serves SFTP inside sshd. Password login is allowed for the refused-login test.
    dir_->Write("sshd_config", "Port " + std::to_string(port_) +
                                   "\nListenAddress 127.0.0.1\nHostKey " + dir_->File("host") +
                                   "\nPidFile " + dir_->File("sshd.pid") +
                                   "\nAuthorizedKeysFile " + dir_->File("authorized_keys") +
                                   "\nStrictModes no\nUsePAM no\nPasswordAuthentication yes\n"
                                   "KbdInteractiveAuthentication no\nPermitRootLogin yes\n"
                                   "Subsystem sftp internal-sftp\n");
    // sshd needs /run/sshd when it runs as root.
    if (::geteuid() == 0) fs::create_directories("/run/sshd");
    // The server runs as the system has it, without what a sanitizer preloads here.
    if (RunCommand("env -u LD_PRELOAD /usr/sbin/sshd -f " + ShellQuote(dir_->File("sshd_config")) + " -E " +
                   ShellQuote(dir_->File("sshd.log")))
            .status != 0)
      return;
    // The server listens a moment before it writes its pid file.
    const auto pid = [] { return std::atoi(test::ReadFileBytes(dir_->File("sshd.pid")).c_str()); };
    // Waits up to 100 × 50 ms, five seconds, for the port to accept and the pid file to hold a
    // positive pid.
    for (int i = 0; i < 100 && (!Accepts(port_) || pid() <= 0); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pid_ = pid();
    if (pid_ <= 0) std::cerr << "sshd did not start:\n" << test::ReadFileBytes(dir_->File("sshd.log"));
  }
  static void TearDownTestSuite() {
    // Stops the server by the pid it wrote, then removes the keys and configuration with dir_.
    if (pid_ > 0) ::kill(pid_, SIGTERM);
    pid_ = 0;
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    if (pid_ <= 0) GTEST_SKIP() << "no OpenSSH server (/usr/sbin/sshd) to publish to";
    server = dir.File("server dir");
    settings.Identity = dir_->File("client");
    // Each test has its own known_hosts, so every test starts knowing no host. HostKey is set to
    // the server's real fingerprint in advance.
    settings.KnownHosts = dir.File("known_hosts");
    settings.HostKey = Fingerprint(dir_->File("host.pub"));
  }
  TTargetAddress Address() const {
    TTargetAddress address;
    address.Scheme = "sftp";
    // Logs in as the user running the tests, whose client key is in the authorized keys file.
    address.User = ::getpwuid(::geteuid())->pw_name;
    address.Host = "127.0.0.1";
    address.Port = port_;
    address.Path = server;
    return address;
  }

  // Shared by every test of the suite and set once in SetUpTestSuite. dir, server and settings are
  // remade for each test.
  static TempDir* dir_;
  static int port_;
  static int pid_;
  TempDir dir;
  std::string server;
  TSshSettings settings;
};

TempDir* SftpTargetTest::dir_ = nullptr;
int SftpTargetTest::port_ = 0;
int SftpTargetTest::pid_ = 0;

TEST_F(SftpTargetTest, PublishedFolderEqualsTheGalleryAndChangesReplaceFiles) {
  const std::string gallery = dir.File("gallery");
  dir.Write("gallery/index.html", "<html>start</html>");
  // Names with a space, #, % and non-ASCII bytes must arrive under the same names.
  dir.Write("gallery/images/a b#c%d.jpg", std::string(300000, 'p'));
  dir.Write("gallery/images/\xC3\xBC" "ber.jpg", "picture two");
  // This file must not reach the server, and expected drops it below.
  dir.Write("gallery/ImageIndex.igl", "/home/someone/a.jpg");
  // More than the writes in flight at once, and nothing at all.
  std::string video(5 * 1024 * 1024 + 17, '\0');
  // Each byte depends on its offset, so a write placed at the wrong offset changes the content.
  for (std::size_t i = 0; i < video.size(); ++i) video[i] = static_cast<char>(i * 7 / 3);
  dir.Write("gallery/videos/clip.mp4", video);
  dir.Write("gallery/empty.txt", "");
  TPublishOptions options;
  options.Check = false;
  TQuietHost host;
  TSftpTarget target(Address(), settings);
  const TPublishResult first = PublishGallery(gallery, target, "sftp-test", host, options);
  ASSERT_EQ(first.Outcome, TPublishOutcome::Done) << first.Error.Message;
  std::map<std::string, std::string> expected = test::GalleryFilesBelow(gallery);
  expected.erase("ImageIndex.igl");
  EXPECT_EQ(test::GalleryFilesBelow(server), expected);

  dir.Write("gallery/index.html", "<html>start, again</html>");
  const TPublishResult second = PublishGallery(gallery, target, "sftp-test", host, options);
  ASSERT_EQ(second.Outcome, TPublishOutcome::Done) << second.Error.Message;
  // Only index.html changed, so the second publish sends exactly one file.
  EXPECT_EQ(second.FilesSent, 1);
  expected["index.html"] = "<html>start, again</html>";
  EXPECT_EQ(test::GalleryFilesBelow(server), expected);
}

TEST_F(SftpTargetTest, FullDiskStopsThePublishAndIsTold) {
  fs::create_directories(server);
  // A 1 MiB tmpfs mounted over the server folder cannot hold the 3 MiB picture. Only root may
  // mount one.
  if (::geteuid() != 0 ||
      RunCommand("mount -t tmpfs -o size=1m tmpfs " + ShellQuote(server) + " 2>/dev/null").status)
    GTEST_SKIP() << "a full disk needs a small tmpfs, which only root may mount";
  const std::string gallery = dir.File("gallery");
  dir.Write("gallery/index.html", "<html>start</html>");
  dir.Write("gallery/images/big.jpg", std::string(3 * 1024 * 1024, 'p'));
  TPublishOptions options;
  options.Check = false;
  TQuietHost host;
  TSftpTarget target(Address(), settings);
  const TPublishResult result = PublishGallery(gallery, target, "sftp-full", host, options);
  // Unmounted right after the publish, before any check runs.
  RunCommand("umount " + ShellQuote(server));
  EXPECT_EQ(result.Outcome, TPublishOutcome::Failed);
  EXPECT_EQ(result.Error.Kind, TTargetFailure::DiskFull) << result.Error.Message;
  EXPECT_EQ(result.FilesSent, 0);
}

TEST_F(SftpTargetTest, ConnectionsCutInTheMiddleAreMadeAgain) {
  const std::string gallery = dir.File("gallery");
  for (int i = 0; i < 200; ++i)
    dir.Write("gallery/images/p" + std::to_string(i) + ".jpg", std::string(40000 + i, 'p'));
  dir.Write("gallery/index.html", "<html>start</html>");
  // Ends the server's processes for the connections made so far.
  const auto cut = [] {
    std::istringstream children(
        test::ReadFileBytes("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) + "/children"));
    for (pid_t child; children >> child;) ::kill(child, SIGKILL);
  };
  struct TCuttingHost : TQuietHost {
    std::function<void()> cut;
    int cuts = 0, retries = 0;
    void Progress(const TPublishProgress& progress) override {
      // Cuts at most twice: when cuts is 0, after 2,000,000 bytes done, and when cuts is 1, after
      // 4,000,000.
      if (cuts < 2 && progress.BytesDone > (cuts + 1) * 2'000'000) {
        ++cuts;
        cut();
      }
    }
    void Retrying(const TTargetError& error, int) override {
      // Every retry after a cut must be reported as a transient failure.
      EXPECT_EQ(error.Kind, TTargetFailure::Transient) << error.Message;
      ++retries;
    }
  } host;
  host.cut = cut;
  TPublishOptions options;
  options.Check = false;
  // A 1 ms first retry delay keeps reconnecting quick.
  options.FirstRetryDelayMs = 1;
  options.Connections = 3;
  // Each extra connection is a new target with the same address and settings. One cut ends all of
  // the open ones together.
  options.MoreConnections = [&] { return std::make_unique<TSftpTarget>(Address(), settings); };
  TSftpTarget target(Address(), settings);
  const TPublishResult result = PublishGallery(gallery, target, "sftp-cut", host, options);
  ASSERT_EQ(result.Outcome, TPublishOutcome::Done) << result.Error.Message;
  EXPECT_EQ(host.cuts, 2);
  EXPECT_GT(host.retries, 0);
  // This gallery has no ImageIndex.igl, so the server must equal it in full.
  EXPECT_EQ(test::GalleryFilesBelow(server), test::GalleryFilesBelow(gallery));
}

TEST_F(SftpTargetTest, HostKeyIsCheckedAgainstKnownHosts) {
  const std::string shown = settings.HostKey;
  TTargetError error;
  {
    // With no HostKey and an empty known_hosts, Connect refuses the host, and its message contains
    // the server's fingerprint.
    settings.HostKey.clear();
    TSftpTarget unknown(Address(), settings);
    EXPECT_FALSE(unknown.Connect(error));
    EXPECT_EQ(error.Kind, TTargetFailure::HostKey);
    EXPECT_NE(error.Message.find(shown), std::string::npos) << error.Message;
  }
  {
    settings.HostKey = shown;  // named beforehand: taken and remembered
    TSftpTarget named(Address(), settings);
    EXPECT_TRUE(named.Connect(error)) << error.Message;
    settings.HostKey.clear();
    // The first Connect remembered the key in known_hosts, so a target without HostKey now
    // connects.
    TSftpTarget known(Address(), settings);
    EXPECT_TRUE(known.Connect(error)) << error.Message;
  }
  {
    const std::string other = test::ReadFileBytes(dir_->File("otherhost.pub"));
    dir.Write("known_hosts",
              "[127.0.0.1]:" + std::to_string(port_) + " " + other.substr(0, other.rfind(' ')) + "\n");
    TSftpTarget changed(Address(), settings);
    EXPECT_FALSE(changed.Connect(error));
    EXPECT_EQ(error.Kind, TTargetFailure::HostKey);
    EXPECT_NE(error.Message.find(shown), std::string::npos) << error.Message;
    EXPECT_NE(error.Message.find(Fingerprint(dir_->File("otherhost.pub"))), std::string::npos)
        << error.Message;
  }
}

TEST_F(SftpTargetTest, RefusedLoginIsNoTransientFailure) {
  settings.Identity = dir_->File("stranger");
  int asked = 0;
  // The stranger key is not authorized, so login falls to the password. The callback counts how
  // often it is asked and answers wrongly.
  settings.Password = [&]() -> std::optional<std::string> {
    ++asked;
    return std::string("wrong");
  };
  TSftpTarget target(Address(), settings);
  TTargetError error;
  EXPECT_FALSE(target.Connect(error));
  EXPECT_EQ(error.Kind, TTargetFailure::Login);
  EXPECT_NE(error.Message.find("wrong password"), std::string::npos) << error.Message;
  // A second Connect on the same target fails again without asking for the password again.
  EXPECT_FALSE(target.Connect(error));
  EXPECT_EQ(asked, 1) << "the password is asked once";
}

TEST_F(SftpTargetTest, KilledPublishResumesWithoutSendingAgainWhatArrived) {
  const std::string gallery = MakeGallery(dir);
  const std::string url = "sftp://" + Address().User + "@127.0.0.1:" + std::to_string(port_);
  // The arguments give the identity, the known_hosts file and the expected fingerprint, then the
  // sftp address. The server folder is appended after it.
  PublishKilledAndResumed(gallery,
                          "--identity " + ShellQuote(settings.Identity) + " --known-hosts " +
                              ShellQuote(settings.KnownHosts) + " --host-key " +
                              settings.HostKey + " --publish " + url,
                          dir.File("killed"), dir.File("timed"));
}

TEST_F(SftpTargetTest, RemoteFoldersThatAreLinksArePublishedThrough) {
  TSftpTarget target(Address(), settings);
  PublishesThroughLinks(dir, server, target);
}

// The same link test, run against a local folder target.
TEST(LocalPublish, FoldersThatAreLinksArePublishedThrough) {
  TempDir dir;
  TLocalTarget target(dir.File("server dir"));
  PublishesThroughLinks(dir, dir.File("server dir"), target);
}

TEST(LocalPublish, KilledPublishResumesWithoutSendingAgainWhatArrived) {
  TempDir dir;
  PublishKilledAndResumed(MakeGallery(dir), "--publish file://", dir.File("killed"),
                          dir.File("timed"));
}

}  // namespace
}  // namespace zelvora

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
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "support/TestSupport.h"
#include "upload/Publisher.h"

namespace zelvora {
namespace {

namespace fs = std::filesystem;
using test::RunCommand;
using test::ShellQuote;
using test::TempDir;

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

std::string Fingerprint(const std::string& publicKey) {
  std::string out =
      RunCommand("ssh-keygen -lf " + ShellQuote(publicKey) + " -E sha256 | cut -d' ' -f2").out;
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

class TQuietHost : public IPublishHost {
 public:
  bool PublishDespite(const TGalleryCheckResult&) override { return true; }
  bool ReplaceExisting(const std::vector<std::string>&) override { return true; }
};

class SftpTargetTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!fs::exists("/usr/sbin/sshd") || RunCommand("command -v ssh-keygen >/dev/null").status)
      return;
    ::unsetenv("SSH_AUTH_SOCK");  // only the keys a test names
    dir_ = new TempDir;
    for (const char* key : {"host", "client", "stranger", "otherhost"})
      RunCommand("ssh-keygen -q -t ed25519 -N '' -f " + ShellQuote(dir_->File(key)));
    fs::copy_file(dir_->File("client.pub"), dir_->File("authorized_keys"));
    port_ = FreePort();
    dir_->Write("sshd_config", "Port " + std::to_string(port_) +
                                   "\nListenAddress 127.0.0.1\nHostKey " + dir_->File("host") +
                                   "\nPidFile " + dir_->File("sshd.pid") +
                                   "\nAuthorizedKeysFile " + dir_->File("authorized_keys") +
                                   "\nStrictModes no\nUsePAM no\nPasswordAuthentication yes\n"
                                   "KbdInteractiveAuthentication no\nPermitRootLogin yes\n"
                                   "Subsystem sftp internal-sftp\n");
    if (::geteuid() == 0) fs::create_directories("/run/sshd");
    // The server runs as the system has it, without what a sanitizer preloads here.
    if (RunCommand("env -u LD_PRELOAD /usr/sbin/sshd -f " + ShellQuote(dir_->File("sshd_config")) + " -E " +
                   ShellQuote(dir_->File("sshd.log")))
            .status != 0)
      return;
    for (int i = 0; i < 100 && !Accepts(port_); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pid_ = std::stoi(test::ReadFileBytes(dir_->File("sshd.pid")));
  }
  static void TearDownTestSuite() {
    if (pid_ > 0) ::kill(pid_, SIGTERM);
    pid_ = 0;
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    if (pid_ <= 0) GTEST_SKIP() << "no OpenSSH server (/usr/sbin/sshd) to publish to";
    server = dir.File("server dir");
    settings.Identity = dir_->File("client");
    settings.KnownHosts = dir.File("known_hosts");
    settings.HostKey = Fingerprint(dir_->File("host.pub"));
  }
  TTargetAddress Address() const {
    TTargetAddress address;
    address.Scheme = "sftp";
    address.User = ::getpwuid(::geteuid())->pw_name;
    address.Host = "127.0.0.1";
    address.Port = port_;
    address.Path = server;
    return address;
  }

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
  dir.Write("gallery/images/a b#c%d.jpg", std::string(300000, 'p'));
  dir.Write("gallery/images/\xC3\xBC" "ber.jpg", "picture two");
  dir.Write("gallery/ImageIndex.igl", "/home/someone/a.jpg");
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
  EXPECT_EQ(second.FilesSent, 1);
  expected["index.html"] = "<html>start, again</html>";
  EXPECT_EQ(test::GalleryFilesBelow(server), expected);
}

TEST_F(SftpTargetTest, HostKeyIsCheckedAgainstKnownHosts) {
  const std::string shown = settings.HostKey;
  TTargetError error;
  {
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
  settings.Password = [&]() -> std::optional<std::string> {
    ++asked;
    return std::string("wrong");
  };
  TSftpTarget target(Address(), settings);
  TTargetError error;
  EXPECT_FALSE(target.Connect(error));
  EXPECT_EQ(error.Kind, TTargetFailure::Login);
  EXPECT_NE(error.Message.find("wrong password"), std::string::npos) << error.Message;
  EXPECT_FALSE(target.Connect(error));
  EXPECT_EQ(asked, 1) << "the password is asked once";
}

}  // namespace
}  // namespace zelvora

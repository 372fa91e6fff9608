// Publishing over FTP (explicit TLS and clear text), WebDAV and S3 (HTTPS
// and HTTP) to real servers on 127.0.0.1, started for this suite with
// certificates of a test authority: pure-ftpd, rclone's WebDAV server and
// s3rver (from npm, in tests/s3). After every publish the server's folder
// holds the gallery, byte for byte.

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "support/TestServers.h"
#include "support/TestSupport.h"
#include "upload/DavTarget.h"
#include "upload/FtpTarget.h"
#include "upload/Publisher.h"
#include "upload/S3Target.h"

namespace zelvora {
namespace {

namespace fs = std::filesystem;
using test::RunCommand;
using test::ShellQuote;
using test::TempDir;

constexpr const char* kUser = "anna";
constexpr const char* kPassword = "s3cret pass#%";
constexpr const char* kQuotaUser = "full";
// s3rver knows one access key, and checks no signature of version 4: the
// secret key is not put to the test.
constexpr const char* kS3Key = "S3RVER";
constexpr const char* kBucket = "gallery";
// s3rver keeps an object as a file of its key's name with this ending.
constexpr std::string_view kS3ObjectEnding = "._S3rver_object";

// The suite's servers: one FTP server taking TLS and clear text, and a
// WebDAV server with and one without TLS, all serving Root().
class TServers {
 public:
  TServers() {
    if (!test::MakeTestCertificates(dir_.Path().string())) {
      why_ = "no openssl to make test certificates";
      return;
    }
    fs::create_directories(Root());
    StartFtp();
    StartDav(davs_, davsPort_, true);
    StartDav(dav_, davPort_, false);
    StartS3(s3_, s3Port_, true);
    StartS3(s3http_, s3httpPort_, false);
  }
  std::string Root() const { return dir_.File("root"); }
  std::string CaFile() const { return dir_.File("ca.pem"); }
  const std::string& FtpMissing() const { return ftpWhy_; }
  const std::string& DavMissing() const { return why_; }
  const std::string& S3Missing() const { return s3Why_; }
  // Where the S3 server of a scheme keeps the bucket's objects.
  std::string S3Store(const std::string& scheme) const {
    return dir_.File(scheme == "s3" ? "s3" : "s3http") + "/" + kBucket;
  }
  int Port(const std::string& scheme) const {
    if (scheme.starts_with("s3")) return scheme == "s3" ? s3Port_ : s3httpPort_;
    return scheme.starts_with("ftp") ? ftpPort_ : scheme == "davs" ? davsPort_ : davPort_;
  }
  // Kills the server a scheme talks to, and starts it again.
  void Kill(const std::string& scheme) { Process(scheme).Kill(); }
  bool Restart(const std::string& scheme) {
    if (scheme.starts_with("s3"))
      return scheme == "s3" ? StartS3(s3_, s3Port_, true) : StartS3(s3http_, s3httpPort_, false);
    if (scheme.starts_with("ftp")) return StartFtp();
    return scheme == "davs" ? StartDav(davs_, davsPort_, true) : StartDav(dav_, davPort_, false);
  }

 private:
  test::TServerProcess& Process(const std::string& scheme) {
    if (scheme.starts_with("s3")) return scheme == "s3" ? s3_ : s3http_;
    return scheme.starts_with("ftp") ? ftp_ : scheme == "davs" ? davs_ : dav_;
  }
  bool StartFtp() {
    // pure-ftpd logs its users in as system users: it runs as root.
    if (::geteuid() != 0 || RunCommand("command -v pure-ftpd pure-pw >/dev/null").status != 0) {
      ftpWhy_ = "pure-ftpd (run as root) is not at hand";
      return false;
    }
    if (ftpPort_ == 0) {
      ftpPort_ = test::FreePort();
      RunCommand("chown nobody " + ShellQuote(Root()));
      RunCommand("cat " + ShellQuote(dir_.File("server.pem")) + " " +
                 ShellQuote(dir_.File("server.key")) + " > " + ShellQuote(dir_.File("ftpd.pem")));
      const std::string pw = std::string(kPassword) + "\n" + kPassword + "\n";
      dir_.Write("password", pw);
      // kQuotaUser may keep 1 MB: the server's disk is full for it.
      for (const std::string& user : {std::string(kUser), std::string(kQuotaUser) + " -N 1"})
        RunCommand("pure-pw useradd " + user + " -u nobody -g nogroup -d " + ShellQuote(Root()) +
                   " -f " + ShellQuote(dir_.File("pureftpd.passwd")) + " -m -F " +
                   ShellQuote(dir_.File("pureftpd.pdb")) + " < " + ShellQuote(dir_.File("password")) +
                   " >/dev/null 2>&1");
      // pure-pw hashes with argon2 at a cost that makes each login take
      // seconds on a busy machine; a test login needs no such guard.
      const std::string passwd = ShellQuote(dir_.File("pureftpd.passwd"));
      RunCommand("h=$(openssl passwd -6 -salt zelvora " + ShellQuote(kPassword) +
                 ") && awk -F: -v OFS=: -v h=\"$h\" '{ $2 = h; print }' " + passwd + " > " + passwd +
                 ".new && mv " + passwd + ".new " + passwd + " && pure-pw mkdb " +
                 ShellQuote(dir_.File("pureftpd.pdb")) + " -f " + passwd + " >/dev/null 2>&1");
    }
    if (!ftp_.Start({"pure-ftpd", "-S", "127.0.0.1," + std::to_string(ftpPort_), "-l",
                     "puredb:" + dir_.File("pureftpd.pdb"), "-E", "-A", "-u", "1", "-Y", "1", "-2",
                     dir_.File("ftpd.pem")},
                    ftpPort_, dir_.File("ftpd.log"))) {
      ftpWhy_ = "pure-ftpd did not start: " + test::ReadFileBytes(dir_.File("ftpd.log"));
      return false;
    }
    return true;
  }
  bool StartDav(test::TServerProcess& process, int& port, bool tls) {
    if (RunCommand("command -v rclone >/dev/null").status != 0) {
      why_ = "rclone is not at hand";
      return false;
    }
    if (port == 0) port = test::FreePort();
    std::vector<std::string> argv{"rclone", "serve", "webdav", Root(), "--addr",
                                  "127.0.0.1:" + std::to_string(port), "--user", kUser, "--pass",
                                  kPassword, "--dir-cache-time", "1ms", "--config", "/dev/null", "-q"};
    if (tls) argv.insert(argv.end(), {"--cert", dir_.File("server.pem"), "--key", dir_.File("server.key")});
    if (!process.Start(argv, port, dir_.File(tls ? "davs.log" : "dav.log"))) {
      why_ = "rclone serve webdav did not start";
      return false;
    }
    return true;
  }

  bool StartS3(test::TServerProcess& process, int& port, bool tls) {
    const std::string program = std::string(ZELVORA_S3_SERVER_DIR) + "/node_modules/.bin/s3rver";
    if (::access(program.c_str(), X_OK) != 0) {
      s3Why_ = "s3rver is not installed (npm ci in tests/s3)";
      return false;
    }
    if (port == 0) port = test::FreePort();
    const std::string store = dir_.File(tls ? "s3" : "s3http");
    // s3rver makes its continuation tokens with DES, which Node.js keeps
    // among OpenSSL's legacy ciphers.
    std::vector<std::string> argv{"env", "NODE_OPTIONS=--openssl-legacy-provider", program, "-d", store, "-a", "127.0.0.1", "-p", std::to_string(port),
                                  "--configure-bucket", kBucket, "--silent"};
    if (tls) argv.insert(argv.end(), {"--cert", dir_.File("server.pem"), "--key", dir_.File("server.key")});
    if (!process.Start(argv, port, dir_.File(tls ? "s3.log" : "s3http.log"))) {
      s3Why_ = "s3rver did not start: " + test::ReadFileBytes(dir_.File(tls ? "s3.log" : "s3http.log"));
      return false;
    }
    return true;
  }

  TempDir dir_;
  std::string why_, ftpWhy_, s3Why_;
  test::TServerProcess ftp_, davs_, dav_, s3_, s3http_;
  int ftpPort_ = 0, davsPort_ = 0, davPort_ = 0, s3Port_ = 0, s3httpPort_ = 0;
};

class THost : public IPublishHost {
 public:
  bool PublishDespite(const TGalleryCheckResult&) override { return true; }
  bool ReplaceExisting(const std::vector<std::string>& paths) override {
    existing = paths;
    return true;
  }
  void Progress(const TPublishProgress& progress) override {
    if (onProgress) onProgress(progress);
  }
  std::vector<std::string> existing;
  std::function<void(const TPublishProgress&)> onProgress;
};

class WebTargetsTest : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() { servers_ = new TServers; }
  static void TearDownTestSuite() {
    delete servers_;
    servers_ = nullptr;
  }
  void SetUp() override {
    scheme = GetParam();
    const std::string& missing = scheme.starts_with("ftp") ? servers_->FtpMissing()
                                 : scheme.starts_with("s3") ? servers_->S3Missing()
                                                            : servers_->DavMissing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // s3rver leaves a "+" escaped in the source of a copy: not in the names.
    folder = std::string(info->name()).substr(0, std::string(info->name()).find('/')) + "-" +
             std::string(info->name()).substr(std::string(info->name()).rfind('/') + 1);
    s3 = scheme.starts_with("s3");
    server = (s3 ? servers_->S3Store(scheme) : servers_->Root()) + "/" + folder;
    user = s3 ? kS3Key : kUser;
    settings.CaFile = servers_->CaFile();
    settings.Password = [this] { return std::optional<std::string>(s3 ? kS3Key : kPassword); };
    settings.TimeoutSeconds = 30;
    options.Check = false;
    // Several connections at once, as the program makes them.
    options.Connections = 3;
    options.MoreConnections = [this] { return Target(); };
    options.Attempts = 2;
    options.FirstRetryDelayMs = 10;
  }
  TTargetAddress Address() const {
    TTargetAddress address;
    address.Scheme = scheme;
    address.User = user;
    address.Host = "127.0.0.1";
    address.Port = servers_->Port(scheme);
    address.Path = (s3 ? "/" + bucket : std::string()) + "/" + folder + "/my photos";
    return address;
  }
  std::unique_ptr<ITarget> Target() const {
    if (scheme.starts_with("ftp")) return std::make_unique<TFtpTarget>(Address(), settings);
    if (s3) {
      auto target = std::make_unique<TS3Target>(Address(), settings);
      target->LimitListPages(5);  // every listing of a few files takes pages
      return target;
    }
    return std::make_unique<TDavTarget>(Address(), settings);
  }
  std::string Published() const { return server + "/my photos"; }
  // A file of the server's folder, as written there by hand.
  std::string ServerFile(const std::string& path) const {
    return Published() + "/" + path + (s3 ? std::string(kS3ObjectEnding) : std::string());
  }
  // The server's folder: for S3, the objects the store keeps, by key.
  std::map<std::string, std::string> ServerFiles() const {
    std::map<std::string, std::string> files = test::GalleryFilesBelow(Published());
    if (!s3) return files;
    std::map<std::string, std::string> objects;
    for (auto& [path, bytes] : files)
      if (path.ends_with(kS3ObjectEnding))
        objects[path.substr(0, path.size() - kS3ObjectEnding.size())] = std::move(bytes);
    return objects;
  }
  // The gallery with names a URL must escape, and a working file never sent.
  std::string MakeGallery() {
    const std::string gallery = dir.File("gallery");
    dir.Write("gallery/index.html", "<html>start</html>");
    dir.Write("gallery/a b#c%d.jpg", std::string(300000, 'p'));
    dir.Write("gallery/\xC3\xBC" "ber \xC3\x9F/\xC3\xA9t\xC3\xA9 ?&=+;.jpg", "picture two");
    dir.Write("gallery/100% sure/it's [1].html", "<html>page</html>");
    dir.Write("gallery/thumbnails/empty.jpg", "");
    dir.Write("gallery/.zelvora-index.sqlite", "index");
    return gallery;
  }
  std::map<std::string, std::string> Expected(const std::string& gallery) const {
    std::map<std::string, std::string> files = test::GalleryFilesBelow(gallery);
    files.erase(".zelvora-index.sqlite");
    return files;
  }

  static TServers* servers_;
  std::string scheme, folder, server, user, bucket = kBucket;
  bool s3 = false;
  TempDir dir;
  TWebSettings settings;
  TPublishOptions options;
  THost host;
};

TServers* WebTargetsTest::servers_ = nullptr;

TEST_P(WebTargetsTest, ServerFolderEqualsTheGalleryAfterEveryPublish) {
  const std::string gallery = MakeGallery();
  // A file of the gallery's name already there, not sent by us: asked about.
  fs::create_directories(Published());
  std::ofstream(ServerFile("index.html")) << "theirs";
  RunCommand("chown -R nobody " + ShellQuote(server));
  std::unique_ptr<ITarget> target = Target();
  TPublishResult result = PublishGallery(gallery, *target, "web", host, options);
  ASSERT_EQ(result.Outcome, TPublishOutcome::Done) << result.Error.Message;
  EXPECT_EQ(host.existing, std::vector<std::string>{"index.html"});
  EXPECT_EQ(ServerFiles(), Expected(gallery));

  // A page changed, a picture gone: one file sent, one removed.
  dir.Write("gallery/index.html", "<html>start, again</html>");
  fs::remove(dir.File("gallery/a b#c%d.jpg"));
  result = PublishGallery(gallery, *target, "web", host, options);
  ASSERT_EQ(result.Outcome, TPublishOutcome::Done) << result.Error.Message;
  EXPECT_EQ(result.FilesSent, 1);
  EXPECT_EQ(result.FilesRemoved, 1);
  EXPECT_EQ(ServerFiles(), Expected(gallery));

  result = PublishGallery(gallery, *target, "web", host, options);
  EXPECT_EQ(result.FilesSent + result.FilesRemoved, 0);

  // Removed on the server by hand: --verify lists the server and sends it again.
  fs::remove(ServerFile("100% sure/it's [1].html"));
  options.Verify = true;
  result = PublishGallery(gallery, *target, "web", host, options);
  ASSERT_EQ(result.Outcome, TPublishOutcome::Done) << result.Error.Message;
  EXPECT_EQ(result.ToSend, std::vector<std::string>{"100% sure/it's [1].html"});
  EXPECT_EQ(ServerFiles(), Expected(gallery));
}

TEST_P(WebTargetsTest, ServerKilledInTheMiddleThenPublishResumes) {
  const std::string gallery = MakeGallery();
  for (int i = 0; i < 12; ++i) dir.Write("gallery/pictures/p" + std::to_string(i) + ".jpg", std::string(20000 + i, 'x'));
  std::unique_ptr<ITarget> target = Target();
  bool killed = false;
  host.onProgress = [&](const TPublishProgress& progress) {
    if (!killed && progress.FilesDone == 5) {
      killed = true;
      servers_->Kill(scheme);
    }
  };
  const TPublishResult broken = PublishGallery(gallery, *target, "web", host, options);
  ASSERT_TRUE(killed);
  EXPECT_EQ(broken.Outcome, TPublishOutcome::Failed);
  EXPECT_EQ(broken.Error.Kind, TTargetFailure::Transient) << broken.Error.Message;
  ASSERT_TRUE(servers_->Restart(scheme));

  host.onProgress = nullptr;
  const TPublishResult resumed = PublishGallery(gallery, *target, "web", host, options);
  ASSERT_EQ(resumed.Outcome, TPublishOutcome::Done) << resumed.Error.Message;
  // A file the server put in place as it was killed, its answer lost, is
  // taken from the server's listing: never sent twice, perhaps not at all.
  EXPECT_LE(resumed.FilesSent, 17 - broken.FilesSent) << "what had arrived is not sent again";
  EXPECT_EQ(ServerFiles(), Expected(gallery));
}

TEST_P(WebTargetsTest, LoginAndCertificateFailuresAreTold) {
  struct TCase {
    const char* what;
    std::function<void(TWebSettings&)> change;
    TTargetFailure kind;
    const char* words;
    const char* kinds;  // the schemes the case is for
  };
  const std::string published = Published();
  const TCase cases[] = {
      {"wrong password", [](TWebSettings& s) { s.Password = [] { return std::optional<std::string>("nope"); }; },
       TTargetFailure::Login, "refused the login of anna: wrong password", "ftps ftp davs dav"},
      {"an unknown access key", [&](TWebSettings&) { user = "NOBODY"; }, TTargetFailure::Login,
       "refused the login of NOBODY: the access key is not known there", "s3 s3+http"},
      {"no such bucket", [&](TWebSettings&) { bucket = "elsewhere"; }, TTargetFailure::Other,
       "there is no bucket elsewhere on 127.0.0.1", "s3 s3+http"},
      {"the system's authorities only", [](TWebSettings& s) { s.CaFile.clear(); },
       TTargetFailure::HostKey, "certificate of 127.0.0.1 is not trusted", "ftps davs s3"},
      {"the target folder is a file",
       [&](TWebSettings&) {
         fs::create_directories(server);
         std::ofstream(published) << "a file";
       },
       TTargetFailure::NotAFolder, "is a file", "ftps ftp davs dav"},
      // The FTP server logs its users in as nobody; the WebDAV server runs as root.
      {"a folder the server may not write",
       [&](TWebSettings&) {
         fs::remove_all(server);
         fs::create_directories(server);
         fs::permissions(server, fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
       },
       TTargetFailure::Permission, "my photos", "ftps ftp"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    if ((" " + std::string(c.kinds) + " ").find(" " + scheme + " ") == std::string::npos) continue;
    const TWebSettings saved = settings;
    const std::string savedUser = user, savedBucket = bucket;
    c.change(settings);
    TTargetError error;
    EXPECT_FALSE(Target()->Connect(error));
    EXPECT_EQ(error.Kind, c.kind) << error.Message;
    EXPECT_NE(error.Message.find(c.words), std::string::npos) << error.Message;
    settings = saved;
    user = savedUser;
    bucket = savedBucket;
  }
}

TEST_P(WebTargetsTest, FullDiskStopsThePublishAndIsTold) {
  if (!scheme.starts_with("ftp")) GTEST_SKIP() << "only the FTP test server has a quota";
  dir.Write("gallery/big.jpg", std::string(1500000, 'b'));
  TTargetAddress address = Address();
  address.User = kQuotaUser;
  TFtpTarget target(address, settings);
  const TPublishResult result = PublishGallery(dir.File("gallery"), target, "web", host, options);
  EXPECT_EQ(result.Outcome, TPublishOutcome::Failed);
  EXPECT_EQ(result.FilesSent, 0);
  // The server's reset of the data connection can overtake its 552 answer
  // (a broken pipe or a reset, with or without TLS): then the publish fails
  // as a lost connection, still with nothing taken for sent.
  if (result.Error.Kind != TTargetFailure::DiskFull) {
    EXPECT_NE(result.Error.Message.find("Send failure"), std::string::npos) << result.Error.Message;
    return;
  }
  EXPECT_EQ(result.Error.Kind, TTargetFailure::DiskFull) << result.Error.Message;
  EXPECT_NE(result.Error.Message.find("is full"), std::string::npos) << result.Error.Message;
}

// An object written under its own name, not the sender's temporary one,
// is moved on the server, and keeps the type a browser is told.
TEST_P(WebTargetsTest, S3ObjectIsMovedOnTheServer) {
  if (!s3) GTEST_SKIP() << "for S3 only";
  dir.Write("one.html", "<p>one</p>");
  std::unique_ptr<ITarget> target = Target();
  TTargetError error;
  ASSERT_TRUE(target->Connect(error)) << error.Message;
  ASSERT_TRUE(target->Upload(dir.File("one.html"), "a/one.html", [](std::int64_t) { return true; },
                             error))
      << error.Message;
  ASSERT_TRUE(target->Rename("a/one.html", "b/two.html", error)) << error.Message;
  EXPECT_EQ(ServerFiles(), (std::map<std::string, std::string>{{"b/two.html", "<p>one</p>"}}));
  EXPECT_NE(test::ReadFileBytes(Published() + "/b/two.html._S3rver_metadata.json").find("text/html"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Kinds, WebTargetsTest,
                         ::testing::Values("ftps", "ftp", "davs", "dav", "s3", "s3+http"),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '+', '_');
                           return name;
                         });

}  // namespace
}  // namespace zelvora

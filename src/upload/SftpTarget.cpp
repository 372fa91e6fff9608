/*
 * Publishes to a folder on an SSH server over SFTP with libssh. Connect opens the session, checks
 * the host key against known_hosts or the key given, logs in, starts SFTP and makes the base
 * folder. Each later call works on paths that Full resolves below that folder. Single calls use
 * libssh's blocking SFTP calls. UploadAll and RenameAll pass batches to a TSftpPipeline on a
 * second channel of the same session when one can be started, and otherwise fall back to ITarget's
 * defaults. Failed and PipelineFailed turn SFTP errors into TTargetFailure kinds. Everything tied
 * to a connection lives in TSession, which Disconnect drops.
 */
#include "upload/SftpTarget.h"

#include <fcntl.h>
#include <libssh/libssh.h>
#include <libssh/sftp.h>
#include <pwd.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <vector>

#include "upload/SftpPipeline.h"

namespace zelvora {

struct TSftpTarget::TSession {
  ssh_session Ssh = nullptr;
  sftp_session Sftp = nullptr;
  // SFTP promises 32 KiB a write; OpenSSH's server takes more, and a
  // write there is a round trip.
  std::size_t Chunk = 32 * 1024;
  std::unique_ptr<TSftpPipeline> Pipeline;
  // Set once a pipeline fails to start, so batches in this session go one file at a time without
  // trying again. A new TSession from Connect clears it.
  bool NoPipeline = false;
  // The pipeline goes first, because its channel belongs to Ssh. Then the SFTP session goes, then
  // the SSH connection.
  ~TSession() {
    Pipeline.reset();
    if (Sftp) sftp_free(Sftp);
    if (Ssh) {
      ssh_disconnect(Ssh);
      ssh_free(Ssh);
    }
  }
};

namespace {

// The SHA-256 fingerprint in libssh's text form, or empty when the key cannot be hashed.
std::string FingerprintOf(ssh_key key) {
  unsigned char* hash = nullptr;
  std::size_t length = 0;
  if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) != 0) return {};
  char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
  std::string fingerprint = text ? text : "";
  ssh_string_free_char(text);
  ssh_clean_pubkey_hash(&hash);
  return fingerprint;
}

// Uses HOME when it is set and not empty, else the home folder in the user's passwd entry, else
// empty.
std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = ::getpwuid(::getuid())) return entry->pw_dir;
  return {};
}

// The fingerprints known_hosts keeps for host with keys of key's type.
std::string KnownFingerprints(const std::string& file, const std::string& host, ssh_key key) {
  // The file is read line by line, and blank and # lines are skipped. An unreadable file, or one
  // with no match of key's type, yields the text "another key" for the error message.
  std::ifstream in(file);
  std::string line, fingerprints;
  while (std::getline(in, line)) {
    if (line.empty() || line.front() == '#') continue;
    ssh_knownhosts_entry* entry = nullptr;
    if (ssh_known_hosts_parse_line(host.c_str(), line.c_str(), &entry) == SSH_OK && entry &&
        entry->publickey && ssh_key_type(entry->publickey) == ssh_key_type(key)) {
      fingerprints += (fingerprints.empty() ? "" : ", ") + FingerprintOf(entry->publickey);
    }
    ssh_knownhosts_entry_free(entry);
  }
  return fingerprints.empty() ? std::string("another key") : fingerprints;
}

}  // namespace

TSftpTarget::TSftpTarget(TTargetAddress address, TSshSettings settings)
    : address_(std::move(address)), settings_(std::move(settings)) {
  while (address_.Path.size() > 1 && address_.Path.back() == '/') address_.Path.pop_back();
}

TSftpTarget::~TSftpTarget() = default;

void TSftpTarget::Disconnect() { session_.reset(); }

// Joins path below the base folder. With base "" and path "a/b" the result is "a/b", and with both
// empty it is ".". With base "/" and "a" it is "/a", and with "/srv/www" and "a" it is
// "/srv/www/a".
std::string TSftpTarget::Full(const std::string& path) const {
  if (address_.Path.empty()) return path.empty() ? std::string(".") : path;
  if (path.empty()) return address_.Path;
  return address_.Path == "/" ? "/" + path : address_.Path + "/" + path;
}

bool TSftpTarget::Connect(TTargetError& error) {
  Disconnect();
  session_ = std::make_unique<TSession>();
  ssh_session ssh = session_->Ssh = ssh_new();
  if (!ssh) {
    error = {TTargetFailure::Other, "cannot start an SSH session"};
    return false;
  }
  ssh_options_set(ssh, SSH_OPTIONS_HOST, address_.Host.c_str());
  // Port 0 leaves libssh's default port.
  if (address_.Port != 0) {
    const unsigned int port = static_cast<unsigned int>(address_.Port);
    ssh_options_set(ssh, SSH_OPTIONS_PORT, &port);
  }
  if (!address_.User.empty()) ssh_options_set(ssh, SSH_OPTIONS_USER, address_.User.c_str());
  const long timeout = settings_.TimeoutSeconds;
  ssh_options_set(ssh, SSH_OPTIONS_TIMEOUT, &timeout);
  // Each request waits for its answer: Nagle's algorithm would hold the tail
  // of a write back until the server's delayed acknowledgement, 40 ms a file.
  const int noDelay = 1;
  ssh_options_set(ssh, SSH_OPTIONS_NODELAY, &noDelay);
  // Without this, libssh uses its own default known_hosts file.
  if (!settings_.KnownHosts.empty())
    ssh_options_set(ssh, SSH_OPTIONS_KNOWNHOSTS, settings_.KnownHosts.c_str());
  if (ssh_connect(ssh) != SSH_OK) {
    error = {TTargetFailure::Transient, "cannot reach " + address_.Host + ": " + ssh_get_error(ssh)};
    Disconnect();
    return false;
  }
  // The host key is checked before any login, so no password or key is offered to a host that
  // fails the check.
  if (!CheckHostKey(error) || !LogIn(error)) {
    Disconnect();
    return false;
  }
  session_->Sftp = sftp_new(ssh);
  if (!session_->Sftp || sftp_init(session_->Sftp) != SSH_OK) {
    error = {TTargetFailure::Other, address_.Host + " offers no SFTP: " + ssh_get_error(ssh)};
    Disconnect();
    return false;
  }
  // The posix-rename extension is taken as the sign of an OpenSSH server, so writes grow to 128
  // KiB.
  if (sftp_extension_supported(session_->Sftp, "posix-rename@openssh.com", "1"))
    session_->Chunk = 128 * 1024;
  // Connect succeeds only once the base folder exists or has been made.
  return MakePath(address_.Path, error);
}

bool TSftpTarget::CheckHostKey(TTargetError& error) {
  ssh_session ssh = session_->Ssh;
  ssh_key key = nullptr;
  if (ssh_get_server_publickey(ssh, &key) != SSH_OK) {
    error = {TTargetFailure::Transient, "no host key from " + address_.Host};
    return false;
  }
  const std::string fingerprint = FingerprintOf(key);
  // The name as known_hosts keeps it: a port other than 22 is written as "[host]:2222", and the
  // hint to ssh-keygen uses the same form.
  const std::string host = address_.Port == 0 || address_.Port == 22
                               ? address_.Host
                               : "[" + address_.Host + "]:" + std::to_string(address_.Port);
  const ssh_known_hosts_e state = ssh_session_is_known_server(ssh);
  bool ok = false;
  if (state == SSH_KNOWN_HOSTS_OK) {
    ok = true;
  } else if (state == SSH_KNOWN_HOSTS_CHANGED || state == SSH_KNOWN_HOSTS_OTHER) {
    const std::string file = settings_.KnownHosts.empty() ? HomeFolder() + "/.ssh/known_hosts"
                                                          : settings_.KnownHosts;
    error = {TTargetFailure::HostKey,
             "the host key of " + host + " has changed: known_hosts has " +
                 KnownFingerprints(file, host, key) + ", the server shows " + fingerprint +
                 ". Someone may stand between you and the server. If its key was changed on "
                 "purpose, remove the old one with: ssh-keygen -R '" + host + "'"};
  } else if (state == SSH_KNOWN_HOSTS_UNKNOWN || state == SSH_KNOWN_HOSTS_NOT_FOUND) {
    // An unknown host whose fingerprint differs from a configured HostKey is refused without
    // asking.
    if (!settings_.HostKey.empty() && settings_.HostKey != fingerprint) {
      error = {TTargetFailure::HostKey, "the host key of " + host + " is " + fingerprint +
                                            ", not the one given (" + settings_.HostKey + ")"};
    } else if (settings_.HostKey == fingerprint ||
               (settings_.AcceptNewKey && settings_.AcceptNewKey(host, fingerprint))) {
      ok = true;
      // Remembered, as ssh does; a publish that cannot write the file still goes.
      ssh_session_update_known_hosts(ssh);
    } else {
      error = {TTargetFailure::HostKey,
               "the host " + host + " is not known yet; its host key is " + fingerprint};
    }
  } else {
    // Any other answer from libssh, such as an error reading known_hosts, fails the check.
    error = {TTargetFailure::HostKey,
             "cannot check the host key of " + host + ": " + ssh_get_error(ssh)};
  }
  // The key is freed on every path, because each branch only sets ok or error.
  ssh_key_free(key);
  return ok;
}

// Tries, in order, no authentication, then a key, then a password. Each step returns as soon as
// the server accepts. An SSH_AUTH_ERROR at any step is reported as a transient broken login, and
// nothing further is tried.
bool TSftpTarget::LogIn(TTargetError& error) {
  ssh_session ssh = session_->Ssh;
  const auto broken = [&](int rc) {
    if (rc != SSH_AUTH_ERROR) return false;
    error = {TTargetFailure::Transient, "the login to " + address_.Host + " broke off: " +
                                            ssh_get_error(ssh)};
    return true;
  };
  int rc = ssh_userauth_none(ssh, nullptr);
  if (rc == SSH_AUTH_SUCCESS) return true;
  if (broken(rc)) return false;
  // An Identity key file is used instead of the agent and ~/.ssh. A key file that will not import
  // fails the login at once.
  if (!settings_.Identity.empty()) {
    ssh_key key = nullptr;
    if (ssh_pki_import_privkey_file(settings_.Identity.c_str(), nullptr, nullptr, nullptr, &key) !=
        SSH_OK) {
      error = {TTargetFailure::Login, "cannot read the key " + settings_.Identity +
                                          " (a key with a passphrase goes through the ssh agent)"};
      return false;
    }
    rc = ssh_userauth_publickey(ssh, nullptr, key);
    ssh_key_free(key);
  } else {
    // The agent first, then the keys in ~/.ssh.
    rc = ssh_userauth_publickey_auto(ssh, nullptr, nullptr);
  }
  if (rc == SSH_AUTH_SUCCESS) return true;
  if (broken(rc)) return false;
  // The password callback runs at most once per target. Its answer is kept in password_ for
  // reconnects, including an empty optional when the user gave none.
  if (!passwordAsked_ && settings_.Password) {
    passwordAsked_ = true;
    password_ = settings_.Password();
  }
  if (password_) {
    rc = ssh_userauth_password(ssh, nullptr, password_->c_str());
    if (rc == SSH_AUTH_SUCCESS) return true;
    if (broken(rc)) return false;
  }
  // The message names the user only when one was set in the address.
  const std::string who = address_.User.empty() ? std::string() : " of " + address_.User;
  error = {TTargetFailure::Login,
           address_.Host + " refused the login" + who +
               (password_ ? std::string(": wrong password") : std::string(": no key was taken"))};
  return false;
}

// Always returns false, so callers can return it directly. A lost connection is checked first and
// reported as transient, whatever SFTP error is left from before.
bool TSftpTarget::Failed(TTargetError& error, const std::string& what) {
  if (!session_ || !session_->Ssh || !ssh_is_connected(session_->Ssh)) {
    error = {TTargetFailure::Transient, "the connection to " + address_.Host + " broke"};
    return false;
  }
  switch (sftp_get_error(session_->Sftp)) {
    case SSH_FX_PERMISSION_DENIED:
    case SSH_FX_WRITE_PROTECT:
      error = {TTargetFailure::Permission, what + ": permission denied"};
      break;
    case SSH_FX_NO_SUCH_FILE:
    case SSH_FX_NO_SUCH_PATH:
      error = {TTargetFailure::Other, what + ": no such file or folder"};
      break;
    case SSH_FX_NO_CONNECTION:
    case SSH_FX_CONNECTION_LOST:
      error = {TTargetFailure::Transient, "the connection to " + address_.Host + " broke"};
      break;
    default:
      error = {TTargetFailure::Other, what + ": " + ssh_get_error(session_->Ssh)};
  }
  return false;
}

// Makes each missing folder of path in turn, with mode 0755. Empty pieces from doubled slashes are
// skipped. Relative "a/b" tries "a" and then "a/b"; an absolute "/srv/x" tries "/srv" and then
// "/srv/x". A file anywhere on the way fails as NotAFolder.
bool TSftpTarget::MakePath(const std::string& path, TTargetError& error) {
  std::string made;
  for (std::size_t start = 0; start < path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) {
      const std::string part = path.substr(start, end - start);
      made = made.empty() && !address_.Absolute ? part : made + "/" + part;
      sftp_attributes attributes = sftp_stat(session_->Sftp, made.c_str());
      if (attributes) {
        const bool folder = attributes->type == SSH_FILEXFER_TYPE_DIRECTORY;
        sftp_attributes_free(attributes);
        if (!folder) {
          error = {TTargetFailure::NotAFolder, made + " is a file on " + address_.Host};
          return false;
        }
      } else if (sftp_mkdir(session_->Sftp, made.c_str(), 0755) != 0) {
        return Failed(error, made);
      }
    }
    start = end + 1;
  }
  return true;
}

bool TSftpTarget::MakeFolder(const std::string& path, TTargetError& error) {
  if (!session_ || !session_->Sftp) return Failed(error, path);
  const std::string full = Full(path);
  // mkdir is tried first. When it fails, stat tells whether a folder is already there.
  if (sftp_mkdir(session_->Sftp, full.c_str(), 0755) == 0) return true;
  TTargetError mkdirError;
  Failed(mkdirError, full);
  // A lost connection cannot be helped by a stat, so it is reported as it is.
  if (mkdirError.Kind == TTargetFailure::Transient) {
    error = mkdirError;
    return false;
  }
  sftp_attributes attributes = sftp_stat(session_->Sftp, full.c_str());
  // Nothing stands at that path, so the mkdir's own error is the one to report.
  if (!attributes) {
    error = mkdirError;
    return false;
  }
  const bool folder = attributes->type == SSH_FILEXFER_TYPE_DIRECTORY;
  sftp_attributes_free(attributes);
  if (folder) return true;
  error = {TTargetFailure::NotAFolder, full + " is a file on " + address_.Host +
                                           ", where the gallery has a folder"};
  return false;
}

bool TSftpTarget::Upload(const std::string& localFile, const std::string& path,
                         const TSentBytes& sent, TTargetError& error) {
  if (!session_ || !session_->Sftp) return Failed(error, path);
  // The local file opens before the remote one, so an unreadable source does not empty the remote
  // file.
  const int in = ::open(localFile.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    error = {TTargetFailure::Other, "cannot read " + localFile};
    return false;
  }
  const std::string full = Full(path);
  sftp_file file = sftp_open(session_->Sftp, full.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!file) {
    ::close(in);
    return Failed(error, full);
  }
  std::vector<char> buffer(session_->Chunk);
  bool ok = true;
  for (;;) {
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = {TTargetFailure::Other, "cannot read " + localFile};
      ok = false;
      break;
    }
    if (got == 0) break;
    // sftp_write may take less than asked, so the chunk is written in pieces until all of it is
    // taken.
    ssize_t done = 0;
    while (ok && done < got) {
      const ssize_t put = sftp_write(file, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (put <= 0) {
        ok = Failed(error, full);
        // SFTP gives no separate error for a full disk, so a plain failure is checked against the
        // free space.
        if (error.Kind == TTargetFailure::Other && DiskFull(full))
          error = {TTargetFailure::DiskFull, "the disk of " + address_.Host + " is full"};
      } else {
        done += put;
      }
    }
    if (!ok) break;
    // sent hears of each chunk only once all of it is written. A false answer stops the upload as
    // Stopped.
    if (sent && !sent(got)) {
      error = {TTargetFailure::Stopped, "stopped"};
      ok = false;
      break;
    }
  }
  ::close(in);
  // The remote file is closed on every path. A failing close is reported only when nothing failed
  // before it, so the first error is kept.
  if (sftp_close(file) != SSH_NO_ERROR && ok) ok = Failed(error, full);
  return ok;
}

// Needs the statvfs extension. Without it, or when the query fails, the disk never counts as full.
bool TSftpTarget::DiskFull(const std::string& path) {
  // SFTP tells a full disk only as a failure: the free space tells it.
  if (!sftp_extension_supported(session_->Sftp, "statvfs@openssh.com", "2")) return false;
  sftp_statvfs_t space = sftp_statvfs(session_->Sftp, path.c_str());
  if (!space) return false;
  // Full means less room than one write plus 4096 bytes. With 128 KiB writes, that is below
  // 135,168 bytes available.
  const bool full = space->f_bavail * space->f_frsize < session_->Chunk + 4096;
  sftp_statvfs_free(space);
  return full;
}

// Created and started on first use, then reused for the rest of the session. A start that fails
// leaves no pipeline and sets NoPipeline.
TSftpPipeline* TSftpTarget::Pipeline() {
  if (session_->NoPipeline) return nullptr;
  if (!session_->Pipeline) {
    session_->Pipeline = std::make_unique<TSftpPipeline>(
        session_->Ssh, static_cast<int>(settings_.TimeoutSeconds * 1000), session_->Chunk);
    TPipelineFailure failure;
    if (!session_->Pipeline->Start(failure)) {
      session_->Pipeline.reset();
      session_->NoPipeline = true;
      return nullptr;
    }
  }
  return session_->Pipeline.get();
}

// Always returns false, so callers can chain it after a failed pipeline call with ||.
bool TSftpTarget::PipelineFailed(const TPipelineFailure& failure, TTargetError& error) {
  // A pipeline that failed has answers on their way: the next call starts anew.
  session_->Pipeline.reset();
  using TKind = TPipelineFailure::TKind;
  const std::string broke = "the connection to " + address_.Host + " broke";
  switch (failure.Kind) {
    case TKind::None:
    case TKind::Broken:
      error = {TTargetFailure::Transient,
               broke + (failure.Message.empty() ? std::string() : ": " + failure.Message)};
      break;
    case TKind::Stopped:
      error = {TTargetFailure::Stopped, "stopped"};
      break;
    case TKind::Unreadable:
      error = {TTargetFailure::Other, "cannot read " + failure.Path};
      break;
    case TKind::Refused:
      switch (failure.Status) {
        case sftp_detail::kPermissionDenied:
          error = {TTargetFailure::Permission, failure.Path + ": permission denied"};
          break;
        case sftp_detail::kNoSuchFile:
          error = {TTargetFailure::Other, failure.Path + ": no such file or folder"};
          break;
        case sftp_detail::kNoConnection:
        case sftp_detail::kConnectionLost:
          error = {TTargetFailure::Transient, broke};
          break;
        default:
          // When the server only said failure, the connection is checked first, and then the free
          // space, but only for a write or a close.
          if (!ssh_is_connected(session_->Ssh)) {
            error = {TTargetFailure::Transient, broke};
          } else if (failure.Writing && DiskFull(failure.Path)) {
            error = {TTargetFailure::DiskFull, "the disk of " + address_.Host + " is full"};
          } else {
            error = {TTargetFailure::Other,
                     failure.Path + ": " +
                         (failure.Message.empty() ? std::string("refused by the server")
                                                  : failure.Message)};
          }
      }
  }
  return false;
}

bool TSftpTarget::UploadAll(const std::vector<TUploadJob>& jobs, const TSentBytes& sent,
                            std::vector<bool>& done, TTargetError& error) {
  if (!session_ || !session_->Sftp) return Failed(error, jobs.empty() ? "" : jobs[0].Path);
  TSftpPipeline* pipeline = Pipeline();
  // Without a pipeline, each file goes one at a time through ITarget's default.
  if (!pipeline) return ITarget::UploadAll(jobs, sent, done, error);
  std::vector<TSftpPipeline::TUpload> files;
  // The pipeline gets full remote paths, because it does not know the base folder.
  for (const TUploadJob& job : jobs) files.push_back({job.LocalFile, Full(job.Path)});
  TPipelineFailure failure;
  // done is filled file by file, so after a failure it shows which files already arrived.
  return pipeline->Upload(files, sent, done, failure) || PipelineFailed(failure, error);
}

bool TSftpTarget::RenameAll(const std::vector<std::pair<std::string, std::string>>& moves,
                            std::vector<bool>& done, TTargetError& error) {
  if (!session_ || !session_->Sftp) return Failed(error, moves.empty() ? "" : moves[0].second);
  // Without OpenSSH's rename, SFTP 3 renames only to a free name: one at a time.
  TSftpPipeline* pipeline =
      sftp_extension_supported(session_->Sftp, "posix-rename@openssh.com", "1") ? Pipeline()
                                                                                : nullptr;
  if (!pipeline) return ITarget::RenameAll(moves, done, error);
  std::vector<std::pair<std::string, std::string>> full;
  // Both names of each pair are resolved below the base folder.
  for (const auto& [from, to] : moves) full.emplace_back(Full(from), Full(to));
  TPipelineFailure failure;
  return pipeline->Rename(full, done, failure) || PipelineFailed(failure, error);
}

bool TSftpTarget::Rename(const std::string& from, const std::string& to, TTargetError& error) {
  if (!session_ || !session_->Sftp) return Failed(error, to);
  const std::string source = Full(from), target = Full(to);
  if (sftp_rename(session_->Sftp, source.c_str(), target.c_str()) == 0) return true;
  // A lost connection is reported as it is, without trying the step-aside rename.
  if (!ssh_is_connected(session_->Ssh)) return Failed(error, target);
  // An SFTP 3 rename takes only a free name: the file there steps aside
  // for one round trip, and comes back if the new one cannot take its place.
  const std::string aside = target + ".zelvora-old.tmp";
  // A leftover file from an earlier attempt is removed first, because a plain rename cannot
  // replace it. The result is ignored, since usually there is nothing there.
  sftp_unlink(session_->Sftp, aside.c_str());
  if (sftp_rename(session_->Sftp, target.c_str(), aside.c_str()) != 0) return Failed(error, target);
  if (sftp_rename(session_->Sftp, source.c_str(), target.c_str()) != 0) {
    Failed(error, target);
    // The old file is put back when the new one cannot take its place. The error from the failed
    // rename is kept.
    sftp_rename(session_->Sftp, aside.c_str(), target.c_str());
    return false;
  }
  // The old file goes only once the new one is in place. A failed unlink still counts as success.
  sftp_unlink(session_->Sftp, aside.c_str());
  return true;
}

bool TSftpTarget::Remove(const std::string& path, TTargetError& error) {
  if (!session_ || !session_->Sftp) return Failed(error, path);
  const std::string full = Full(path);
  if (sftp_unlink(session_->Sftp, full.c_str()) == 0) return true;
  // A file that is already gone counts as removed, but only while the connection holds.
  if (ssh_is_connected(session_->Ssh) && sftp_get_error(session_->Sftp) == SSH_FX_NO_SUCH_FILE)
    return true;
  return Failed(error, full);
}

bool TSftpTarget::List(std::map<std::string, std::int64_t>& files, TTargetError& error) {
  files.clear();
  if (!session_ || !session_->Sftp) return Failed(error, Full({}));
  // A stack of folders to visit, relative to the base folder, starting with the base itself. The
  // result maps each regular file's relative path to its size.
  std::vector<std::string> folders{std::string()};
  // A folder the server's owner made a link to another is published
  // through, so it is listed through; each real folder once, whatever
  // links lead to it.
  std::set<std::string> seen;
  while (!folders.empty()) {
    const std::string folder = folders.back();
    folders.pop_back();
    const std::string full = Full(folder);
    // The real path identifies a folder reached through several links, so it is listed only once.
    // When the path cannot be resolved, the folder is listed without that check.
    if (char* real = sftp_canonicalize_path(session_->Sftp, full.c_str())) {
      const bool first = seen.insert(real).second;
      ssh_string_free_char(real);
      if (!first) continue;
    }
    sftp_dir dir = sftp_opendir(session_->Sftp, full.c_str());
    if (!dir) return Failed(error, full);
    while (sftp_attributes entry = sftp_readdir(session_->Sftp, dir)) {
      const std::string name = entry->name ? entry->name : "";
      if (name != "." && name != ".." && !name.empty()) {
        const std::string relative = folder.empty() ? name : folder + "/" + name;
        if (entry->type == SSH_FILEXFER_TYPE_DIRECTORY) {
          folders.push_back(relative);
        } else if (entry->type == SSH_FILEXFER_TYPE_REGULAR) {
          files[relative] = static_cast<std::int64_t>(entry->size);
        } else if (entry->type == SSH_FILEXFER_TYPE_SYMLINK) {
          const std::string linked = Full(relative);
          if (sftp_attributes target = sftp_stat(session_->Sftp, linked.c_str())) {
            if (target->type == SSH_FILEXFER_TYPE_DIRECTORY) folders.push_back(relative);
            sftp_attributes_free(target);
          }
        }
      }
      sftp_attributes_free(entry);
    }
    // sftp_readdir also returns null on an error. Only a real end of the folder counts as a full
    // listing, and anything else fails the whole List.
    const bool whole = sftp_dir_eof(dir);
    sftp_closedir(dir);
    if (!whole) return Failed(error, full);
  }
  return true;
}

}  // namespace zelvora

/*
 * Publishes a finished gallery folder from the terminal. PublishFolder parses the target address
 * and refuses a missing folder or a file target inside the gallery. It warns about schemes that
 * send in clear text, then builds SSH and web settings whose callbacks ask the terminal for a new
 * host key or a password. TTerminalPublishHost answers PublishGallery's questions and draws one
 * progress line on standard error, which ClearLine wipes before any other output. The outcome
 * becomes one of three exit codes.
 */
#include "cli/PublishCommand.h"

#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <system_error>

#include "cli/ProgramMessages.h"
#include "cli/TerminalHost.h"
#include "upload/Publisher.h"
#include "upload/Targets.h"
#include "util/TextUtils.h"

namespace zelvora::cli {

namespace {

namespace fs = std::filesystem;

// 0 when done, 1 when stopped, refused or failed, 2 when the input cannot be used.
constexpr int kExitDone = 0;
constexpr int kExitStopped = 1;
constexpr int kExitBadInput = 2;

// Integer division truncates. 10239 gives "10239 bytes", 10240 gives "10 KiB", and 10485760 gives
// "10 MiB".
std::string Bytes(std::int64_t bytes) {
  if (bytes < 10 * 1024) return std::to_string(bytes) + " bytes";
  if (bytes < 10 * 1024 * 1024) return std::to_string(bytes / 1024) + " KiB";
  return std::to_string(bytes / (1024 * 1024)) + " MiB";
}

// True for "y" or "yes"; false for anything else and at the end of input.
bool AskYes(const std::string& question) {
  std::cerr << question << " [y/N] " << std::flush;
  std::string answer;
  // An interrupt that comes during the question also counts as no.
  if (!std::getline(std::cin, answer) || TTerminalHost::Interrupted()) return false;
  answer = LowerCase(answer);
  return answer == "y" || answer == "yes";
}

// The password from ZELVORA_PASSWORD, or typed on the terminal unseen.
std::optional<std::string> ReadPassword(bool interactive, const std::string& prompt) {
  // The environment variable is used even on a terminal. Without it and without a terminal, there
  // is no password.
  if (const char* password = std::getenv("ZELVORA_PASSWORD")) return std::string(password);
  if (!interactive) return std::nullopt;
  std::cerr << prompt << std::flush;
  termios saved {};
  // Echo is turned off only when the terminal's settings can be read, and they are restored after
  // the line. The newline is written because the typed Enter was not echoed.
  const bool hidden = ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (hidden) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  std::string password;
  const bool read = static_cast<bool>(std::getline(std::cin, password));
  if (hidden) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  std::cerr << "\n";
  if (!read) return std::nullopt;
  return password;
}

class TTerminalPublishHost : public IPublishHost {
 public:
  TTerminalPublishHost(bool interactive, bool showProgress, bool ignoreProblems)
      : interactive_(interactive), showProgress_(showProgress), ignoreProblems_(ignoreProblems) {}

  // The problems are printed first. --ignore-problems publishes without asking; off a terminal the
  // answer is no.
  bool PublishDespite(const TGalleryCheckResult& check) override {
    ClearLine();
    for (const TGalleryProblem& problem : check.Problems)
      std::cerr << DescribeProblem(problem) << "\n";
    const std::string found = "the check found " + Count(check.Problems.size(), "problem", "problems");
    if (ignoreProblems_) {
      Say(found + "; publishing all the same (--ignore-problems)");
      return true;
    }
    if (!interactive_) {
      Say(found + "; nothing was sent (--ignore-problems publishes all the same)");
      return false;
    }
    return AskYes(found + ". Publish all the same?");
  }

  bool ReplaceExisting(const std::vector<std::string>& paths) override {
    ClearLine();
    Say("the server's folder already holds " + Count(paths.size(), "file", "files") +
        " of the gallery's names, not sent there by this program:");
    // At most 20 paths are listed. With 23, the first 20 are shown, then "and 3 more".
    for (std::size_t i = 0; i < paths.size() && i < 20; ++i) std::cerr << "  " << paths[i] << "\n";
    if (paths.size() > 20) std::cerr << "  and " << paths.size() - 20 << " more\n";
    if (!interactive_) {
      Say("nothing was sent: on a terminal you are asked whether to replace them");
      return false;
    }
    return AskYes("Replace them?");
  }

  void Progress(const TPublishProgress& progress) override {
    if (!showProgress_) return;
    const auto now = std::chrono::steady_clock::now();
    // Redraws at most every 200 ms, except when all files are done, so the final count is drawn.
    if (progress.FilesDone != progress.FilesTotal && now - lastDrawn_ < std::chrono::milliseconds(200))
      return;
    // The clock for the time estimate starts at the first drawn update.
    if (!started_) start_ = now, started_ = true;
    lastDrawn_ = now;
    std::string line = "publishing: " + std::to_string(progress.FilesDone) + "/" +
                       std::to_string(progress.FilesTotal) + " files, " +
                       Bytes(progress.BytesDone) + " of " + Bytes(progress.BytesTotal);
    const double seconds = std::chrono::duration<double>(now - start_).count();
    // The remaining time extrapolates the byte rate so far. After 30 s with 10 of 40 MiB sent,
    // 30*30/10 gives 90, shown as "about 91 s left".
    if (progress.BytesDone > 0 && seconds > 1) {
      const double left = seconds * static_cast<double>(progress.BytesTotal - progress.BytesDone) /
                          static_cast<double>(progress.BytesDone);
      line += ", about " + std::to_string(static_cast<long long>(left) + 1) + " s left";
    }
    // Returns to the start of the line and erases it, so each draw replaces the previous one.
    std::cerr << "\r\033[K" << line << std::flush;
    drawn_ = true;
  }

  void Retrying(const TTargetError& error, int delayMs) override {
    ClearLine();
    // The delay is rounded up to whole seconds: 1500 ms shows as "2 s".
    Say(error.Message + "; trying again in " + std::to_string((delayMs + 999) / 1000) + " s");
  }

  bool StopRequested() override { return TTerminalHost::Interrupted(); }

  void ClearLine() {
    // Nothing is written unless a progress line is on screen.
    if (!drawn_) return;
    std::cerr << "\r\033[K" << std::flush;
    drawn_ = false;
  }

 private:
  bool interactive_, showProgress_, ignoreProblems_;
  bool drawn_ = false, started_ = false;
  std::chrono::steady_clock::time_point start_, lastDrawn_;
};

// Compares whole path elements, so /a/b is inside /a/b and /a/b/c but not /a/bc.
bool Inside(const fs::path& path, const fs::path& folder) {
  const auto [end, at] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return end == folder.end();
}

}  // namespace

int PublishFolder(const TCommandLine& line, const std::string& folder) {
  std::string error;
  const std::optional<TTargetAddress> address = ParseTargetAddress(line.PublishUrl, error);
  if (!address) {
    Say(error);
    return kExitBadInput;
  }
  std::error_code ec;
  if (!fs::is_directory(fs::path(folder), ec)) {
    Say("there is no gallery folder " + folder);
    return kExitBadInput;
  }
  if (address->Scheme == "file") {
    // Resolving both paths keeps links and ".." from hiding a target inside the gallery.
    // weakly_canonical also accepts a target that does not exist yet.
    const fs::path gallery = fs::canonical(fs::path(folder), ec);
    const fs::path target = fs::weakly_canonical(fs::path(address->Path), ec);
    if (Inside(target, gallery)) {
      Say("cannot publish into " + address->Path + ": it is the gallery folder or lies inside it");
      return kExitBadInput;
    }
  }
  // Questions go to standard error and answers come from standard input, so both must be
  // terminals.
  const bool interactive = isatty(STDIN_FILENO) && isatty(STDERR_FILENO);
  if (address->InClearText() && !line.ClearText) {
    // An S3 request is signed: its secret key never travels, its files do.
    const bool s3 = address->Scheme == "s3+http";
    const std::string warning = "over " + address->Scheme + "://" +
                                (s3 ? " every file travels" : " the password and every file travel") +
                                " unencrypted: anyone on the way can read " +
                                (s3 ? "it" : "them") + " (" +
                                (address->Scheme == "ftp" ? "ftps://" : s3 ? "s3://" : "davs://") +
                                " encrypts " + (s3 ? "it" : "them") + ")";
    if (!interactive) {
      Say(warning + "; nothing was sent (--clear-text sends all the same)");
      return kExitBadInput;
    }
    Say(warning);
    // Declining ends with exit 1, not 2.
    if (!AskYes("Publish unencrypted all the same?")) return kExitStopped;
  }
  TSshSettings ssh;
  ssh.Identity = line.Identity;
  ssh.KnownHosts = line.KnownHosts;
  ssh.HostKey = line.HostKey;
  // Progress is drawn only when not quiet and standard error is a terminal.
  TTerminalPublishHost host(interactive, !line.Quiet && isatty(STDERR_FILENO), line.IgnoreProblems);
  // The first connection asks; more connections to the same server take
  // its answers.
  std::string acceptedKey;
  if (interactive) {
    // Set only on a terminal. Otherwise an unknown host key fails, and the message below points to
    // --host-key.
    ssh.AcceptNewKey = [&](const std::string& name, const std::string& fingerprint) {
      host.ClearLine();
      std::cerr << "The host " << name << " is not known yet. Its key's fingerprint is\n  "
                << fingerprint << "\nCompare it with the one its administrator gave you.\n";
      const bool yes = AskYes("Publish there, and remember the key?");
      // Remembered so that later connections take this fingerprint without asking.
      if (yes) acceptedKey = fingerprint;
      return yes;
    };
  }
  const std::string who = (address->User.empty() ? std::string() : address->User + "@") + address->Host;
  std::mutex passwordMutex;
  // An empty outer value means not asked yet, and an inner nullopt means asked but no password.
  // The mutex keeps two callers from both prompting, so later callers reuse the first answer.
  std::optional<std::optional<std::string>> password;
  ssh.Password = [&, who] {
    const std::lock_guard lock(passwordMutex);
    if (!password) {
      host.ClearLine();
      password = ReadPassword(interactive, (address->Scheme.starts_with("s3") ? "Secret key for "
                                                                               : "Password for ") +
                                               who + ": ");
    }
    return *password;
  };
  TWebSettings web;
  web.CaFile = line.CaFile;
  web.Region = line.Region;
  // The web target shares the same callback, so one answer serves every connection.
  web.Password = ssh.Password;
  std::unique_ptr<ITarget> target = MakeTarget(*address, ssh, web);

  TPublishOptions options;
  options.CheckJobs = line.Jobs;
  options.Verify = line.Verify;
  options.DryRun = line.DryRun;
  options.BytesPerSecond = line.BandwidthKib * 1024;
  // SFTP waits for a round trip at each step of each file, and an SSH
  // server takes many connections, as S3 storage takes many requests;
  // FTP hosts often allow a few per address.
  options.Connections = line.Connections > 0       ? line.Connections
                        : address->Scheme == "file" ? 1
                        : address->Scheme == "sftp" || address->Scheme.starts_with("s3") ? 8
                                                                                       : 4;
  // Each extra connection copies the SSH settings without the question. It pins the key accepted
  // on the first connection, if one was accepted.
  options.MoreConnections = [&]() -> std::unique_ptr<ITarget> {
    TSshSettings more = ssh;
    more.AcceptNewKey = nullptr;
    if (!acceptedKey.empty()) more.HostKey = acceptedKey;
    return MakeTarget(*address, more, web);
  };
  TTerminalHost::InstallInterruptHandler();
  const TPublishResult result =
      PublishGallery(folder, *target, address->RecordKey(), host, options);
  host.ClearLine();

  if (!result.LeftOut.empty()) {
    std::string names;
    for (const std::string& path : result.LeftOut) names += (names.empty() ? "" : ", ") + path;
    Say("left out " + Count(result.LeftOut.size(), "symbolic link", "symbolic links") +
        " leading out of the gallery: " + names);
  }
  if (!result.Recorded) Say("no record of this publish can be kept in " + folder + ": every file was sent");
  const std::string where = address->RecordKey();
  switch (result.Outcome) {
    case TPublishOutcome::Done:
      // A dry run lists each "send" and "remove" path on standard output, with the summary on
      // standard error.
      if (line.DryRun) {
        for (const std::string& path : result.ToSend) std::cout << "send " << path << "\n";
        for (const std::string& path : result.ToRemove) std::cout << "remove " << path << "\n";
        Say("would send " + Count(result.ToSend.size(), "file", "files") + " (" +
            Bytes(result.BytesToSend) + ") to " + where + " and remove " +
            Count(result.ToRemove.size(), "file", "files"));
      } else if (result.FilesSent + result.FilesRemoved == 0) {
        Say("nothing changed since the last publish to " + where);
      } else {
        Say("published to " + where + ": sent " + Count(result.FilesSent, "file", "files") + " (" +
            Bytes(result.BytesSent) + "), removed " + Count(result.FilesRemoved, "file", "files"));
      }
      return kExitDone;
    // No further message is printed here; the exit code is 1.
    case TPublishOutcome::CheckFailed:
    case TPublishOutcome::Refused:
      return kExitStopped;
    case TPublishOutcome::NoGallery:
      Say(result.Error.Message);
      return kExitBadInput;
    case TPublishOutcome::Stopped:
      Say("the publish stopped after " + Count(result.FilesSent, "file", "files") +
          "; the next publish to " + where + " goes on from there");
      return kExitStopped;
    default: {
      std::string message = "publishing to " + where + " failed: " + result.Error.Message;
      // The hint is added only for a host key not known yet when no --host-key was given.
      if (result.Error.Kind == TTargetFailure::HostKey && line.HostKey.empty() &&
          result.Error.Message.find("not known yet") != std::string::npos)
        message += "\n(on a terminal you are asked; elsewhere --host-key names the key to take)";
      if (result.FilesSent > 0)
        message += "\nthe " + Count(result.FilesSent, "file", "files") +
                   " sent so far are recorded; the next publish goes on from there";
      Say(message);
      return kExitStopped;
    }
  }
}

}  // namespace zelvora::cli

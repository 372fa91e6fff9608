#pragma once
// zelvora-make's arguments.

#include <optional>
#include <string>
#include <vector>

namespace zelvora::cli {

enum class TOverwriteMode { Default, Ask, Never, Always };

struct TCommandLine {
  std::string OptionsFile;
  std::vector<std::string> SetLines;  // KEY=VALUE, in the order given
  std::string ListFile;
  std::string Folder;
  bool Subfolders = false;
  std::string BackgroundFile;
  TOverwriteMode Overwrite = TOverwriteMode::Default;
  bool Clean = false;
  bool Quiet = false;
  int Jobs = 0;  // 0: one per core
  // Requests that print something and end the program before any input is
  // read.
  bool Help = false;
  bool Version = false;
  bool ListKeys = false;
  std::string OutputFolder;
  // --check: the folder argument is a gallery to check, not to make.
  bool Check = false;
  // --publish: where the finished gallery goes, and how.
  std::string PublishUrl;
  std::string Identity, KnownHosts, HostKey;
  std::string CaFile;      // certificates to trust for ftps://, davs:// and s3://
  std::string Region;      // the region an s3:// bucket is in
  bool ClearText = false;  // ftp://, dav:// and s3+http:// accepted without asking
  bool Verify = false;
  bool DryRun = false;
  bool IgnoreProblems = false;
  long long BandwidthKib = 0;  // 0: no cap
  int Connections = 0;         // 0: as suits the kind of target
  // --publish without --list or --folder: the folder argument is a
  // finished gallery to publish, not one to make.
  bool PublishOnly() const { return !PublishUrl.empty() && ListFile.empty() && Folder.empty(); }
};

// The parsed arguments, or nullopt with the reason in error. --help,
// --version and --list-keys end the parsing where they stand.
std::optional<TCommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                             std::string& error);

// --help's text, made from the option table.
std::string UsageText();
// "zelvora-make " and the program's version.
std::string VersionText();

}  // namespace zelvora::cli

/*
 * Turns zelvora-make's argument list into a TCommandLine and builds the --help text, both driven
 * by the single kOptions table. ParseCommandLine walks the arguments and looks each option up with
 * FindOption. It takes the option's value from after "=" or from the next argument, then hands it
 * to that option's Apply function, which stores it or rejects it with a message. Once every
 * argument is read, it checks which options may go together and fills OutputFolder from the one
 * positional argument. UsageText walks the same table in the same order, so the help lists options
 * in table order.
 */
#include "cli/CommandLine.h"

#include <string_view>

#include "util/ProgramVersion.h"

namespace zelvora::cli {

namespace {

using TApply = bool (*)(TCommandLine& line, const std::string& value, std::string& error);

// One option: its names, its value (none for a switch), its help and what it
// does. --help is made from this table, and so is the man page.
struct TOptionSpec {
  const char* Name;
  const char* Short;      // nullptr when there is none
  const char* ValueName;  // nullptr for a switch
  const char* Help;       // lines after the first start with "\n"
  // Returns false with error set when the value is rejected; the plain string and switch lambdas
  // below always return true.
  TApply Apply;
};

// Matching is exact and case-sensitive, so "Ask" is an error; on error line.Overwrite keeps its
// earlier value.
bool SetOverwrite(TCommandLine& line, const std::string& value, std::string& error) {
  if (value == "ask") {
    line.Overwrite = TOverwriteMode::Ask;
  } else if (value == "never") {
    line.Overwrite = TOverwriteMode::Never;
  } else if (value == "always") {
    line.Overwrite = TOverwriteMode::Always;
  } else {
    error = "--overwrite takes ask, never or always, not \"" + value + "\"";
    return false;
  }
  return true;
}

bool AddSetLine(TCommandLine& line, const std::string& value, std::string& error) {
  // The find test runs first, and a string holding '=' is never empty, so front() is safe. "=x" is
  // rejected, but "a=" is accepted with an empty value.
  if (value.find('=') == std::string::npos || value.front() == '=') {
    error = "--set needs KEY=VALUE, not \"" + value + "\"";
    return false;
  }
  // Repeated keys are all kept, in order; nothing here picks the last one.
  line.SetLines.push_back(value);
  return true;
}

bool SetJobs(TCommandLine& line, const std::string& value, std::string& error) {
  // At most four digits keeps std::stoi far from overflow. A sign, a space or a fifth digit gives
  // 0, which fails the range test: "-3" and "99999" are errors, while "0256" is read as 256.
  const bool digits = !value.empty() && value.size() <= 4 &&
                      value.find_first_not_of("0123456789") == std::string::npos;
  // Jobs holds the rejected 0 on failure, but the caller gets nullopt and never sees this line.
  line.Jobs = digits ? std::stoi(value) : 0;
  if (line.Jobs < 1 || line.Jobs > 256) {
    error = "--jobs takes a number from 1 to 256, not \"" + value + "\"";
    return false;
  }
  return true;
}

bool SetBandwidth(TCommandLine& line, const std::string& value, std::string& error) {
  // Nine digits cap the value at 999999999, which fits long long. There is no upper limit beyond
  // that, and a tenth digit makes the value 0 and so an error.
  const bool digits = !value.empty() && value.size() <= 9 &&
                      value.find_first_not_of("0123456789") == std::string::npos;
  line.BandwidthKib = digits ? std::stoll(value) : 0;
  // Only "0" or a non-number can fail here. Because accepted values are at least 1, BandwidthKib >
  // 0 later means the option was given.
  if (line.BandwidthKib < 1) {
    error = "--bandwidth takes a number of KiB per second, not \"" + value + "\"";
    return false;
  }
  return true;
}

bool SetConnections(TCommandLine& line, const std::string& value, std::string& error) {
  // Two digits at most, then 1 to 16: "017" is rejected for its length even though it means 17.
  const bool digits = !value.empty() && value.size() <= 2 &&
                      value.find_first_not_of("0123456789") == std::string::npos;
  // As with --bandwidth, a stored value of at least 1 lets the combination check below tell that
  // --connections was given.
  line.Connections = digits ? std::stoi(value) : 0;
  if (line.Connections < 1 || line.Connections > 16) {
    error = "--connections takes a number from 1 to 16, not \"" + value + "\"";
    return false;
  }
  return true;
}

// Table order is help order. Help strings put "\n" before each continuation line, which UsageText
// indents to the help column.
const TOptionSpec kOptions[] = {
    {"--options", nullptr, "FILE.gof",
     "gallery options file to start from (after the start-up\nfiles of Templates/)",
     [](TCommandLine& l, const std::string& v, std::string&) { return l.OptionsFile = v, true; }},
    {"--set", nullptr, "KEY=VALUE",
     "one more line of the options file; KEY is any key of\nGalleryOptions.gof (see "
     "--list-keys), the last --set of\na key wins",
     AddSetLine},
    {"--list", nullptr, "FILE",
     "image list: .igl, or any other file as a list of paths",
     [](TCommandLine& l, const std::string& v, std::string&) { return l.ListFile = v, true; }},
    {"--folder", nullptr, "DIR", "every picture of DIR",
     [](TCommandLine& l, const std::string& v, std::string&) { return l.Folder = v, true; }},
    {"--subfolders", nullptr, nullptr,
     "with --folder: the pictures of its whole tree, leaving\nout the output folder and "
     "galleries written earlier",
     [](TCommandLine& l, const std::string&, std::string&) { return l.Subfolders = true, true; }},
    {"--background", nullptr, "FILE", "page background picture",
     [](TCommandLine& l, const std::string& v, std::string&) {
       return l.BackgroundFile = v, true;
     }},
    {"--overwrite", nullptr, "MODE",
     "picture copies already in the output folder: ask (the\ndefault on a terminal), never "
     "(the default elsewhere:\na copy is replaced only when its picture's time or\nsize "
     "differs) or always; the run's own copies that\nare up to date are never asked about",
     SetOverwrite},
    {"--clean", nullptr, nullptr,
     "after a successful run, remove the files that earlier\nruns wrote there (as the "
     "gallery index names them)\nand this run did not write",
     [](TCommandLine& l, const std::string&, std::string&) { return l.Clean = true, true; }},
    {"--jobs", nullptr, "N",
     "pictures loaded and scaled at once (default: one per\ncore); the gallery is the same "
     "for any N",
     SetJobs},
    {"--quiet", nullptr, nullptr, "no progress bars",
     [](TCommandLine& l, const std::string&, std::string&) { return l.Quiet = true, true; }},
    {"--check", nullptr, nullptr,
     "check the finished gallery in the folder argument\nbefore it is uploaded (links, pages, "
     "pictures,\nleft-over files, places taken) instead of making one:\none line per problem "
     "and a summary (--quiet: the\nproblems only)",
     [](TCommandLine& l, const std::string&, std::string&) { return l.Check = true, true; }},
    {"--publish", nullptr, "URL",
     "publish the finished gallery in the folder argument\n(made first when --list or --folder "
     "is given) to\nsftp://user@host[:port]/path, ftps://..., davs://...,\n"
     "s3://ACCESSKEY@host[:port]/bucket/path (S3-compatible\nstorage; the secret key is the "
     "password), ftp://...,\ndav://..., s3+http://... or file:///path; only what\nchanged since "
     "the last publish there is sent",
     [](TCommandLine& l, const std::string& v, std::string&) { return l.PublishUrl = v, true; }},
    {"--identity", nullptr, "FILE",
     "with --publish: the SSH key to log in with (default:\nthe ssh agent and ~/.ssh's keys; a "
     "password comes\nfrom ZELVORA_PASSWORD or is asked on the terminal)",
     [](TCommandLine& l, const std::string& v, std::string&) { return l.Identity = v, true; }},
    {"--known-hosts", nullptr, "FILE",
     "with --publish: the known hosts file (default:\n~/.ssh/known_hosts)",
     [](TCommandLine& l, const std::string& v, std::string&) { return l.KnownHosts = v, true; }},
    {"--host-key", nullptr, "SHA256:...",
     "with --publish: the fingerprint of a server's host key\nthat known_hosts does not have yet: "
     "it is taken and\nremembered (a terminal asks instead)",
     [](TCommandLine& l, const std::string& v, std::string&) { return l.HostKey = v, true; }},
    {"--ca-file", nullptr, "FILE",
     "with --publish to ftps://, davs:// or s3://: trust\nthe certificates (PEM) in FILE instead of the "
     "system's",
     [](TCommandLine& l, const std::string& v, std::string&) { return l.CaFile = v, true; }},
    {"--region", nullptr, "NAME",
     "with --publish to s3://: the region the bucket is in\n(default: the one the host's name "
     "tells, as in\ns3.eu-central-1.amazonaws.com, else us-east-1)",
     [](TCommandLine& l, const std::string& v, std::string&) { return l.Region = v, true; }},
    {"--clear-text", nullptr, nullptr,
     "with --publish to ftp://, dav:// or s3+http://: send\nthe password and the files "
     "unencrypted without asking\n(a terminal asks; elsewhere they are refused without\nit)",
     [](TCommandLine& l, const std::string&, std::string&) { return l.ClearText = true, true; }},
    {"--verify", nullptr, nullptr,
     "with --publish: list the server's folder and send\nagain what is missing there or has "
     "another size",
     [](TCommandLine& l, const std::string&, std::string&) { return l.Verify = true, true; }},
    {"--dry-run", nullptr, nullptr,
     "with --publish: list what would be sent and removed,\nand send nothing",
     [](TCommandLine& l, const std::string&, std::string&) { return l.DryRun = true, true; }},
    {"--ignore-problems", nullptr, nullptr,
     "with --publish: publish even when the check before it\nfinds problems (a terminal asks)",
     [](TCommandLine& l, const std::string&, std::string&) {
       return l.IgnoreProblems = true, true;
     }},
    {"--bandwidth", nullptr, "KIB", "with --publish: send at most KIB KiB per second",
     SetBandwidth},
    {"--connections", nullptr, "N",
     "with --publish: send over at most N connections at\nonce (default: 8 over SFTP and S3, 4 "
     "over FTP\nand WebDAV, 1 to a folder)",
     SetConnections},
    {"--list-keys", nullptr, nullptr,
     "print every key of the options file with its type,\ndefault and meaning, and exit",
     [](TCommandLine& l, const std::string&, std::string&) { return l.ListKeys = true, true; }},
    {"--help", "-h", nullptr, "print this help and exit",
     [](TCommandLine& l, const std::string&, std::string&) { return l.Help = true, true; }},
    {"--version", nullptr, nullptr, "print the version and exit",
     [](TCommandLine& l, const std::string&, std::string&) { return l.Version = true, true; }},
};

// A linear search on exact names, so prefixes such as "--he" are unknown options. Only --help has
// a short form.
const TOptionSpec* FindOption(std::string_view name) {
  for (const TOptionSpec& option : kOptions)
    if (name == option.Name || (option.Short && name == option.Short)) return &option;
  return nullptr;
}

}  // namespace

std::string VersionText() { return "zelvora-make " + std::string(kProgramVersion); }

std::string UsageText() {
  std::string text =
      "Usage: zelvora-make [OPTION]... (--list FILE | --folder DIR) OUTPUT_FOLDER\n"
      "  or:  zelvora-make --check [--quiet] GALLERY_FOLDER\n"
      "  or:  zelvora-make --publish URL [OPTION]... GALLERY_FOLDER\n"
      "Makes a static web gallery of the pictures in a list file or a folder: thumbnail\n"
      "pages, a page per picture, thumbnails and copies of the pictures. Prints the\n"
      "path of the gallery's start page.\n"
      "\n"
      "Options:\n";
  // Names that end at column 25 or beyond push the help onto the next line. For example "
  // --host-key SHA256:..." is 27 characters wide and wraps. The +1 means padding is never less
  // than two spaces: 24 characters get two spaces, and 25 wrap.
  constexpr std::size_t kHelpColumn = 26;
  for (const TOptionSpec& option : kOptions) {
    std::string names = "  ";
    // Four spaces stand in for a missing "-h, " so every long name starts in the same column.
    names += option.Short ? std::string(option.Short) + ", " : std::string("    ");
    names += option.Name;
    if (option.ValueName) names += std::string(" ") + option.ValueName;
    if (names.size() + 1 >= kHelpColumn) {
      text += names + "\n" + std::string(kHelpColumn, ' ');
    } else {
      text += names + std::string(kHelpColumn - names.size(), ' ');
    }
    // Every "\n" in Help is followed by kHelpColumn spaces, so continuation lines line up under
    // the first.
    for (const char* c = option.Help; *c; ++c) {
      text += *c;
      if (*c == '\n') text += std::string(kHelpColumn, ' ');
    }
    text += "\n";
  }
  text +=
      "\n"
      "Options are read in the wizard's order: the built-in defaults, the start-up\n"
      "files of Templates/ (beside the program or in ../share/zelvora/), what the\n"
      "wizard's controls show on a first run (home link, JPEG quality, picture\n"
      "limits), the file of --options, then every --set. Without options the gallery\n"
      "is the one the wizard makes on its first run. The keys of --set are those of\n"
      "the gallery options file (GalleryOptions.gof); --list-keys prints them. A --set\n"
      "value must suit its key; an options file is read as the wizard reads it, and\n"
      "the lines it could not take as written are named on standard error.\n"
      "\n"
      "An argument after \"--\" is the output folder even when it starts with \"-\".\n"
      "\n"
      "Exit status:\n"
      "  0  the gallery was written (--check: it has no problem; --publish: it\n"
      "     was published)\n"
      "  1  the run stopped, or there was nothing to write (--check: problems\n"
      "     were found; --publish: the publish stopped or failed)\n"
      "  2  wrong arguments, an input that cannot be read or an output folder that\n"
      "     cannot be made\n";
  return text;
}

std::optional<TCommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                             std::string& error) {
  TCommandLine line;
  std::vector<std::string> positional;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Empty arguments count as positional here and are judged later. A lone "-" is not positional:
    // it reaches FindOption and fails as an unknown option.
    if (optionsEnded || arg.empty() || arg.front() != '-') {
      positional.push_back(arg);
      continue;
    }
    // After "--" every argument is positional, even "--help", which is what lets an output folder
    // start with "-".
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = arg, value;
    bool hasValue = false;
    // Only long forms split, and only at the first '=': "--set=a=b" gives name "--set" and value
    // "a=b". A short form such as "-h=x" is looked up whole and is unknown.
    if (arg.starts_with("--")) {
      if (std::size_t eq = arg.find('='); eq != std::string::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
        hasValue = true;
      }
    }
    const TOptionSpec* option = FindOption(name);
    if (!option) {
      error = "unknown option " + name;
      return std::nullopt;
    }
    // The next argument is taken as-is even when it starts with '-': "--list --quiet" sets
    // ListFile to "--quiet".
    if (option->ValueName && !hasValue) {
      if (i + 1 >= args.size()) {
        error = name + " needs a value";
        return std::nullopt;
      }
      value = args[++i];
    } else if (!option->ValueName && hasValue) {
      error = name + " takes no value";
      return std::nullopt;
    }
    // Apply has already written error, so it is passed straight up.
    if (!option->Apply(line, value, error)) return std::nullopt;
    // The parse stops here, so later arguments, even unknown ones, and every combination check
    // below are skipped. "--help --bogus" succeeds, but "--bogus --help" fails on --bogus first.
    if (line.Help || line.Version || line.ListKeys) return line;
  }
  // Every publish-only option is detected by its value differing from the default; --jobs and the
  // other making options are not part of this test.
  const bool publishDetails = !line.Identity.empty() || !line.KnownHosts.empty() ||
                              !line.HostKey.empty() || !line.CaFile.empty() || line.ClearText ||
                              !line.Region.empty() ||
                              line.Verify || line.DryRun || line.IgnoreProblems ||
                              line.BandwidthKib > 0 || line.Connections > 0;
  if (publishDetails && line.PublishUrl.empty()) {
    error = "--identity, --known-hosts, --host-key, --ca-file, --region, --clear-text, --verify, "
            "--dry-run, "
            "--ignore-problems, --bandwidth and --connections go with --publish";
    return std::nullopt;
  }
  // Tested before PublishOnly, so --check with --publish fails whether or not --list or --folder
  // is also given.
  if (!line.PublishUrl.empty() && line.Check) {
    error = "--publish runs the check itself: give --check or --publish";
    return std::nullopt;
  }
  // With no --list or --folder, the folder names a finished gallery, so there must be exactly one
  // non-empty positional argument. Making options such as --set are accepted here without
  // complaint.
  if (line.PublishOnly()) {
    if (positional.size() != 1 || positional.front().empty()) {
      error = "--publish takes one gallery folder";
      return std::nullopt;
    }
    line.OutputFolder = positional.front();
    return line;
  }
  // Only --list, --folder and the folder count are tested: other making options such as --set or
  // --clean pass silently, despite what the message lists.
  if (line.Check) {
    if (!line.ListFile.empty() || !line.Folder.empty() || positional.size() != 1 ||
        positional.front().empty()) {
      error = "--check takes one gallery folder (and --quiet, --jobs)";
      return std::nullopt;
    }
    line.OutputFolder = positional.front();
    return line;
  }
  // Both empty and both given are errors alike: exactly one source must be named.
  if (line.ListFile.empty() == line.Folder.empty()) {
    error = "give either --list FILE or --folder DIR";
    return std::nullopt;
  }
  if (line.Subfolders && line.Folder.empty()) {
    error = "--subfolders goes with --folder";
    return std::nullopt;
  }
  // One empty argument, for example from "", counts as missing. Two arguments where one is empty
  // fall through to the count error below instead.
  if (positional.empty() || (positional.size() == 1 && positional.front().empty())) {
    error = "the output folder is missing";
    return std::nullopt;
  }
  if (positional.size() > 1) {
    error = "give one output folder, not " + std::to_string(positional.size()) + ":";
    // Each positional argument is quoted in the message, so an empty one shows up as "".
    for (const std::string& folder : positional) error += " \"" + folder + "\"";
    return std::nullopt;
  }
  line.OutputFolder = positional.front();
  return line;
}

}  // namespace zelvora::cli

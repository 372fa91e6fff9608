// Runs the built zelvora-make as a user would, without a terminal.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <fstream>
#include <set>

#include "gallery/FirstRunOptions.h"
#include "gallery/GallerySet.h"
#include "gallery/ImageGalleryList.h"
#include "generation/GalleryIndex.h"
#include "generation/GenerationRun.h"
#include "support/PictureWriters.h"
#include "support/QuietRunHost.h"
#include "support/TestSupport.h"
#include "util/PathUtils.h"
#include "util/TextUtils.h"

namespace zelvora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;
using test::ReadFileBytes;
using test::TempDir;

// Result of one run: status is the exit code, or -1 when the program did not exit normally (killed
// by a signal, or never started in MakeOnTerminal); out and err hold the captured bytes unchanged.
struct TResult {
  int status = -1;
  std::string out, err;
};

// Wraps text in single quotes for the shell and turns each embedded quote into '\'' (close,
// escaped quote, reopen), so any path or argument reaches the program as exactly one word; for
// example it's becomes 'it'\''s', and an empty string becomes '' and stays one empty argument,
// which the --jobs "" case needs.
std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Falls back to "." when ZELVORA_BUILD_DIR is unset, so the program is then looked for relative to
// the working directory of the command that runs it.
std::string Program() {
  const char* buildDir = std::getenv("ZELVORA_BUILD_DIR");
  return std::string(buildDir ? buildDir : ".") + "/zelvora-make";
}

// Collects the regular files under folder as paths relative to it, in a sorted set so two
// galleries compare with a plain ==; folders themselves are not listed, and files that
// test::IsGalleryIndexName accepts are skipped so that comparisons ignore the gallery index. The
// iterator throws if folder does not exist.
std::set<std::string> FilesBelow(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && !test::IsGalleryIndexName(entry.path().filename().string()))
      names.insert(fs::relative(entry.path(), folder).string());
  return names;
}

// Each test gets a fresh TempDir; Make writes its capture files into that same folder, so each
// call replaces the previous call's stdout.txt and stderr.txt.
class ZelvoraMakeTest : public ::testing::Test {
 protected:
  // Runs the program without a terminal, in the folder cwd when given.
  TResult Make(const std::vector<std::string>& args, const std::string& cwd = {}) {
    // With && a cd that fails keeps the program from running at all, and the status is then the
    // shell's.
    std::string command = cwd.empty() ? std::string() : "cd " + Quote(cwd) + " && ";
    command += Quote(Program());
    for (const std::string& arg : args) command += " " + Quote(arg);
    const std::string outFile = dir.File("stdout.txt"), errFile = dir.File("stderr.txt");
    // stdin from /dev/null and both outputs in files: none of the three streams is a terminal,
    // which is what the tests mean by a run without a terminal (no progress bars, no questions).
    command += " </dev/null >" + Quote(outFile) + " 2>" + Quote(errFile);
    TResult result;
    // std::system returns a wait status, not the exit code; the macros below take the code out of
    // it.
    int raw = std::system(command.c_str());
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    // The capture files are read only after std::system has returned, so they are complete.
    result.out = ReadFileBytes(outFile);
    result.err = ReadFileBytes(errFile);
    return result;
  }

  // Runs the program on a terminal of its own and types one answer each
  // time it asks; out gets all it showed (answers echoed), err stays empty.
  TResult MakeOnTerminal(const std::vector<std::string>& args,
                         const std::vector<std::string>& answers) {
    // The program path becomes argv[0]; the pointers below point into these strings, so argv must
    // stay alive until execv, which it does in this frame.
    std::vector<std::string> argv = {Program()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& arg : argv) pointers.push_back(arg.data());
    // execv needs the pointer array to end with a null pointer.
    pointers.push_back(nullptr);
    int terminal = -1;
    // forkpty gives the child a new pseudo-terminal as its stdin, stdout and stderr and hands the
    // parent the other side in terminal; the program therefore sees a terminal, and its error
    // output arrives in the same stream as its normal output.
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
      // execv does not search PATH, so Program() must name the file by path.
      execv(pointers[0], pointers.data());
      // If exec fails the child leaves with 127 through _exit, which skips the exit handlers of
      // the copied test process.
      _exit(127);
    }
    TResult result;
    // A failed fork leaves status at -1 and out empty.
    if (child < 0) return result;
    std::size_t answered = 0;
    // One deadline for the whole conversation, not for each read.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd ready{terminal, POLLIN, 0};
      // The one-second poll timeout lets the loop check the deadline at least once a second while
      // the program is silent; a timeout or a poll error both just loop again.
      if (poll(&ready, 1, 1000) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(terminal, buffer, sizeof buffer);
      // On Linux, reading this side after the program has closed its terminal usually fails with
      // an error instead of returning 0, so both are taken as the end.
      if (n <= 0) break;  // the program has ended
      result.out.append(buffer, static_cast<std::size_t>(n));
      // Counts every "[c]ancel" in all output so far, since each question ends with that choice
      // list; counting over the whole text again after each read also finds a question that
      // arrived split across two reads.
      std::size_t asked = 0;
      for (std::size_t at = result.out.find("[c]ancel"); at != std::string::npos;
           at = result.out.find("[c]ancel", at + 1))
        ++asked;
      // At most one answer per question shown: with two questions seen and one answer given,
      // exactly one more is typed. Spare answers are never typed; with too few answers the program
      // waits until the deadline.
      while (answered < answers.size() && answered < asked) {
        // The newline ends the line as Enter would; the terminal echoes it back, which is why
        // answers show up in out.
        const std::string line = answers[answered++] + "\n";
        if (write(terminal, line.data(), line.size()) < 0) break;
      }
    }
    kill(child, SIGKILL);  // only when it outlived the deadline
    int raw = 0;
    // Reaps the child whether it ended by itself or was killed just above; a killed child makes
    // the status -1 below, so a run that hung fails the status check.
    waitpid(child, &raw, 0);
    close(terminal);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
  }

  // Writes a generated photo-like JPEG of the given size into src/name and returns its full path,
  // which several tests pass on as a list entry or source path.
  std::string Jpeg(const std::string& name, int width = 160, int height = 120,
                   unsigned seed = 1) {
    return dir.Write("src/" + name,
                     test::MakeJpeg(test::MakePhotoLikePicture(width, height, seed)));
  }

  // The per-test scratch folder; every input, output folder and capture file lives below it.
  TempDir dir;
};

// Each argument mistake must end with exit code 2 and a message on stderr naming it, while --help
// exits 0 with the usage on stdout.
TEST_F(ZelvoraMakeTest, WrongArgumentsExitWithTwoAndSayWhy) {
  TResult r = Make({});
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr("give either --list FILE or --folder DIR"));

  // A folder to scan but no output folder after it.
  r = Make({"--folder", dir.File("")});
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr("the output folder is missing"));

  // An unknown option is reported even though the rest of the line would be valid.
  r = Make({"--frobnicate", "--folder", ".", "out"});
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr("unknown option --frobnicate"));

  // An --overwrite mode outside the known ones: only the exit code is checked.
  r = Make({"--overwrite", "sometimes", "--folder", ".", "out"});
  EXPECT_EQ(r.status, 2);

  r = Make({"--folder", ".", "a", "b"});
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr("give one output folder, not 2: \"a\" \"b\""));

  // An unknown --set key is refused before anything is written.
  r = Make({"--folder", dir.File(""), "--set", "NoSuchKey=1", dir.File("out")});
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr("unknown option key \"NoSuchKey\""));

  // 0 and 257 lie just outside 1..256, "x" is no number and "" is an empty argument; all four must
  // give the same message.
  for (const char* jobs : {"0", "x", "257", ""}) {
    r = Make({"--jobs", jobs, "--folder", ".", "out"});
    EXPECT_EQ(r.status, 2) << jobs;
    EXPECT_THAT(r.err, HasSubstr("--jobs takes a number from 1 to 256")) << jobs;
  }

  r = Make({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.out, HasSubstr("Usage: zelvora-make"));
}

TEST_F(ZelvoraMakeTest, UnreadableInputsExitWithTwo) {
  // A list file that does not exist.
  TResult r = Make({"--list", dir.File("missing.txt"), dir.File("out")});
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr("cannot read the list file"));

  // A list file whose header names some other kind of content is refused as an unknown format.
  r = Make({"--list", dir.Write("wrong.igl", "Version=3\r\nContent=Something else\r\n\r\n"),
            dir.File("out")});
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr("Unknown file format"));

  r = Make({"--folder", dir.File("no-such-folder"), dir.File("out")});
  EXPECT_EQ(r.status, 2);

  r = Make({"--options", dir.File("none.gof"), "--folder", dir.File(""), dir.File("out")});
  EXPECT_EQ(r.status, 2);

  // The last check shows that a missing background picture is found before the output folder is
  // made.
  r = Make({"--background", dir.File("none.jpg"), "--folder", dir.File(""), dir.File("out")});
  EXPECT_EQ(r.status, 2);
  EXPECT_FALSE(std::filesystem::exists(dir.File("out")));
}

// The list holds a blank line, a file that does not exist and the same picture twice; the run
// still succeeds, counts the missing file on stderr, gives the duplicate its own copy name and
// prints exactly the start page path, plus a newline, on stdout.
TEST_F(ZelvoraMakeTest, WritesTheGalleryAndPrintsItsStartPage) {
  const std::string a = Jpeg("a.jpg");
  const std::string list =
      dir.Write("list.txt", a + "\r\n\r\n" + dir.File("src/missing.jpg") + "\r\n" + a + "\r\n");
  TResult r = Make({"--list", list, "--set", "Framed_ThumbTablePage=yes", "--set",
                    "ThumbTableRowCount=1", "--set", "ThumbTableRowCount=3", dir.File("out")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, dir.File("out") + "/index.html\n");
  EXPECT_THAT(r.err, HasSubstr("1 files was not found."));
  EXPECT_THAT(r.err, ::testing::Not(HasSubstr("Thumbnails [")));  // no bars without a terminal
  const std::string gof = ReadFileBytes(dir.File("out/GalleryOptions.gof"));
  EXPECT_THAT(gof, HasSubstr("Framed_ThumbTablePage=yes\r\n"));
  EXPECT_THAT(gof, HasSubstr("ThumbTableRowCount=3\r\n"));  // the last --set wins
  EXPECT_THAT(gof, HasSubstr("RenameImageMask=\r\n"));      // no renaming, no mask
  EXPECT_TRUE(std::filesystem::exists(dir.File("out/pageindex.html")));
  // The second entry of the same picture gets a distinct copy name, a_1.jpg, rather than replacing
  // a.jpg.
  EXPECT_TRUE(std::filesystem::exists(dir.File("out/images/a_1.jpg")));
}

// A list of blank lines only gives exit code 1, no stdout and no output folder.
TEST_F(ZelvoraMakeTest, ListWithoutPicturesWritesNothingAndExitsWithOne) {
  TResult r = Make({"--list", dir.Write("empty.txt", "\r\n\r\n"), dir.File("out")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(r.err, HasSubstr("nothing was written"));
  EXPECT_FALSE(std::filesystem::exists(dir.File("out")));

  // Pictures that are there but none of which reads: no word of a folder.
  dir.Write("damaged/a.jpg", std::string("\xFF\xD8\xFF\xE0", 4));
  // A folder whose only picture cannot be read also gives exit code 1; the message names the file
  // and must not speak of a thumbnail folder.
  r = Make({"--folder", dir.File("damaged"), dir.File("out2")});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("nothing was written: no picture could be read"));
  EXPECT_THAT(r.err, HasSubstr("a.jpg"));
  EXPECT_THAT(r.err, Not(HasSubstr("thumbnail folder")));
}

// The command-line tool and the engine, set up the way the wizard sets it up, must write the same
// files with the same bytes from the same three pictures and the same separator.
TEST_F(ZelvoraMakeTest, GivesTheSameFilesAsTheEngineDrivenLikeTheWizard) {
  Jpeg("a.jpg");
  Jpeg("b.jpg");
  dir.Write("src/c.bmp", test::MakeBmp(test::MakeTestPattern(50, 40)));
  const std::string list = dir.Write(
      "list.txt", dir.File("src/a.jpg") + "\r\n\r\n" + dir.File("src/c.bmp") + "\r\n" +
                      dir.File("src/b.jpg") + "\r\n");
  ASSERT_EQ(Make({"--list", list, "--set", "Thumb_Description_Show_ImageName=yes",
                  dir.File("cli")})
                .status,
            0);

  // Engine side: first-run options plus the same single option change that the command line passes
  // with --set.
  TGallerySet options;
  ApplyFirstRunControls(options);  // where the wizard starts
  options.Thumb_Description.Set(Show_ImageName, true);
  options.RenameImageMask.clear();  // the wizard's step 4 without renaming
  // The output folder is given with a trailing slash here.
  options.OutputFolder = dir.File("engine") + "/";
  TImageGalleryList images;
  images.AddFile(dir.File("src/a.jpg"));
  // A separator at position 1, after the first picture, matches the blank line after a.jpg in the
  // list file.
  images.InsertSeparator(1);
  images.AddFile(dir.File("src/c.bmp"));
  images.AddFile(dir.File("src/b.jpg"));
  test::TQuietRunHost host;
  TRealFileSystem fs;
  TGenerationRun run(host, fs);
  // The run parameters are derived from the same options object.
  ASSERT_EQ(run.Execute(images, options, ParamsForOptions(options)), TRunOutcome::Done);

  // File sets are compared first, then each file byte for byte; gallery index files are left out
  // by FilesBelow.
  const auto files = FilesBelow(dir.File("engine"));
  EXPECT_EQ(files, FilesBelow(dir.File("cli")));
  // The BMP picture's copy is written as c.jpg.
  EXPECT_TRUE(files.count("images/c.jpg"));
  for (const std::string& name : files)
    EXPECT_EQ(ReadFileBytes(dir.File("engine/" + name)), ReadFileBytes(dir.File("cli/" + name)))
        << name;
}

// One job and three jobs must produce identical galleries from four JPEGs and a BMP, with renaming
// on.
TEST_F(ZelvoraMakeTest, JobsChangeNothingInTheGallery) {
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) Jpeg(name);
  dir.Write("src/e.bmp", test::MakeBmp(test::MakeTestPattern(50, 40)));
  for (const char* jobs : {"1", "3"}) {
    ASSERT_EQ(Make({"--jobs", jobs, "--folder", dir.File("src"), "--set", "RenameImages=yes",
                    dir.File(std::string("jobs") + jobs)})
                  .status,
              0);
  }
  const auto files = FilesBelow(dir.File("jobs1"));
  EXPECT_EQ(files, FilesBelow(dir.File("jobs3")));
  // Five pictures give 19 files in all.
  EXPECT_EQ(files.size(), 2u * 5 + 5 + 4);  // thumbnails, copies, pages, index and list
  for (const std::string& name : files) {
    if (name == "GalleryOptions.gof") continue;  // names its own output folder
    EXPECT_EQ(ReadFileBytes(dir.File("jobs1/" + name)), ReadFileBytes(dir.File("jobs3/" + name)))
        << name;
  }
}

// --- Arguments and help -----------------------------------------------------

TEST_F(ZelvoraMakeTest, VersionHelpAndDashArgumentsBehaveAsUsual) {
  // --version prints the name and a three-part dotted number on one line and exits 0.
  TResult r = Make({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.out, MatchesRegex("zelvora-make [0-9]+\\.[0-9]+\\.[0-9]+\n"));

  // -h is --help wherever it stands: no gallery in a folder named "-h".
  Jpeg("a.jpg");
  // Run from dir, so an output folder named -h would be created as dir/-h, which is what the last
  // check looks for.
  r = Make({"--folder", dir.File("src"), "-h"}, dir.File(""));
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.out, HasSubstr("Usage: zelvora-make"));
  EXPECT_FALSE(fs::exists(dir.File("-h")));

  // "-" and "-hx" are also unknown options: "-hx" is not read as -h followed by x, and none of the
  // three is taken as the output folder.
  for (const char* unknown : {"-x", "-", "-hx"}) {
    r = Make({"--folder", dir.File("src"), unknown}, dir.File(""));
    EXPECT_EQ(r.status, 2) << unknown;
    EXPECT_THAT(r.err, HasSubstr(std::string("unknown option ") + unknown));
    EXPECT_FALSE(fs::exists(dir.File(unknown)));
  }

  // After "--" an argument that starts with "-" is the output folder.
  r = Make({"--folder", dir.File("src"), "--", "-out"}, dir.File(""));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, dir.File("-out/index.html") + "\n");
}

// --help must name the options file, --list-keys and each listed option.
TEST_F(ZelvoraMakeTest, HelpSaysWhereTheSetKeysComeFrom) {
  TResult r = Make({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.out, HasSubstr("GalleryOptions.gof"));
  EXPECT_THAT(r.out, HasSubstr("--list-keys"));
  for (const char* option : {"--options", "--set", "--list", "--folder", "--subfolders",
                             "--background", "--overwrite", "--clean", "--quiet", "--version"})
    EXPECT_THAT(r.out, HasSubstr(option));
}

// --list-keys prints two heading lines, the first mentioning the first run, then one line per
// entry of OptionKeyTable in table order, each starting with the key and a space and containing
// its meaning.
TEST_F(ZelvoraMakeTest, ListKeysPrintsEveryKeyInFileOrderWithTypeDefaultAndMeaning) {
  TResult r = Make({"--list-keys"});
  EXPECT_EQ(r.status, 0);
  TStringList lines = SplitLines(r.out);
  EXPECT_THAT(lines[0], HasSubstr("first run"));
  // Drops the two heading lines so that lines[i] lines up with table[i].
  lines.erase(lines.begin(), lines.begin() + 2);
  const auto table = OptionKeyTable();
  // ASSERT so that the loop below never indexes past the end of lines.
  ASSERT_EQ(lines.size(), table.size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_TRUE(lines[i].starts_with(std::string(table[i].Key) + " ")) << lines[i];
    EXPECT_THAT(lines[i], HasSubstr(std::string(table[i].Meaning)));
  }
  // Spot checks of the column layout: key, type, range where there is one, first-run default, then
  // the meaning.
  EXPECT_THAT(lines[29], MatchesRegex("Thumb_JPEGQuality +number 1\\.\\.100 +90 +JPEG quality.*"));
  EXPECT_THAT(lines[3], MatchesRegex("Framed_ThumbTablePage +yes/no +no +.*"));
  EXPECT_THAT(lines[12], MatchesRegex("HTMLPage_BGColor +colour +#FFFFFF +.*"));
  // The wizard's first run, not a reset set.
  EXPECT_THAT(lines[0], MatchesRegex("Navig_HomeURL +text +index\\.html +.*"));
  EXPECT_THAT(lines[41], MatchesRegex("Image_MaxWidth +number 0\\.\\.10000 +640 +.*"));
}

// Each bad --set value must give exit code 2, a message that starts with "--set", the line as
// given and a colon, and no output folder.
TEST_F(ZelvoraMakeTest, SetValuesMustSuitTheirKeys) {
  Jpeg("a.jpg");
  struct {
    const char* line;
    const char* expected;
  } cases[] = {
      {"Thumb_MaxWidth=abc", "Thumb_MaxWidth takes a whole number from 0 to 10000, not \"abc\""},
      {"Framed_ThumbTablePage=on", "Framed_ThumbTablePage takes yes or no"},
      {"Thumb_JPEGQuality=0", "Thumb_JPEGQuality takes a whole number from 1 to 100, not \"0\""},
      {"thumbtablerowcount=100001", "ThumbTableRowCount takes a whole number from 1 to 100000"},
      {"HTMLPage_BGColor=red", "HTMLPage_BGColor takes a colour #RRGGBB, not \"red\""},
      {"CustomPageTitle=100%", "CustomPageTitle takes text in which every \"%\""},
      {"PageStyle=fancy", "PageStyle takes one of classic|modern, not \"fancy\""},
      {"SiteAddress=http://example.org/", "SiteAddress takes an https:// address (plain http://"},
      {"SiteAddress=example.org", "SiteAddress takes an absolute https:// address"},
  };
  // The same source folder and output path serve every case, which works only because no case may
  // create the output folder.
  for (const auto& c : cases) {
    TResult r = Make({"--folder", dir.File("src"), "--set", c.line, dir.File("out")});
    EXPECT_EQ(r.status, 2) << c.line;
    EXPECT_THAT(r.err, HasSubstr(std::string("--set ") + c.line + ": " + c.expected));
    EXPECT_FALSE(fs::exists(dir.File("out")));
  }
  // What the options file accepts is accepted.
  TResult r = Make({"--folder", dir.File("src"), "--set", "Framed_ThumbTablePage=TRUE", "--set",
                    "HTMLPage_BGColor=ff8000", "--set", "Thumb_MaxWidth= 120 ", "--set",
                    "Navig_HomeURL=", "--set", "SiteAddress=HTTPS://Example.org/photos",
                    dir.File("out")});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string gof = ReadFileBytes(dir.File("out/GalleryOptions.gof"));
  EXPECT_THAT(gof, HasSubstr("Framed_ThumbTablePage=yes\r\n"));
  EXPECT_THAT(gof, HasSubstr("HTMLPage_BGColor=#FF8000\r\n"));
  EXPECT_THAT(gof, HasSubstr("Thumb_MaxWidth=120\r\n"));
  EXPECT_THAT(gof, HasSubstr("SiteAddress=https://example.org/photos/\r\n"));
}

// A damaged options file still gives exit code 0: each odd line is named on stderr with its line
// number, and a bad value falls back to the value the message names.
TEST_F(ZelvoraMakeTest, AnOptionsFileIsReadAsTheWizardReadsItAndItsOddLinesAreNamed) {
  Jpeg("a.jpg");
  const std::string options = dir.Write("my.gof",
                                        "Thumb_MaxWidth=abc\r\n"
                                        "Framed_ThumbTablePage=on\r\n"
                                        "Thumb_MaxWdith=3\r\n"
                                        "Thumb_JPEGQuality=80\r\n"
                                        "Navig_PageTop=\r\n"
                                        "Thumb_JPEGQuality=70\r\n");
  TResult r = Make({"--options", options, "--folder", dir.File("src"), dir.File("out")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr(options + " line 1: Thumb_MaxWidth takes a whole number from 0 "
                               "to 10000, not \"abc\"; read as Thumb_MaxWidth=100"));
  EXPECT_THAT(r.err, HasSubstr(options + " line 2: Framed_ThumbTablePage takes yes or no (or "
                               "true/false, 1/0), not \"on\"; read as Framed_ThumbTablePage=no"));
  // A misspelt key is ignored, not guessed at.
  EXPECT_THAT(r.err, HasSubstr(options + " line 3: unknown key \"Thumb_MaxWdith\", ignored"));
  EXPECT_THAT(r.err, HasSubstr(options + " line 5: Navig_PageTop takes yes or no"));
  EXPECT_THAT(r.err, HasSubstr("read as Navig_PageTop=yes"));
  EXPECT_THAT(r.err, HasSubstr(options + " line 6: a second Thumb_JPEGQuality line, ignored "
                               "(line 4 counts)"));
  EXPECT_THAT(r.err, Not(HasSubstr("line 4:")));
  const std::string gof = ReadFileBytes(dir.File("out/GalleryOptions.gof"));
  EXPECT_THAT(gof, HasSubstr("Thumb_MaxWidth=100\r\n"));
  EXPECT_THAT(gof, HasSubstr("Framed_ThumbTablePage=no\r\n"));
  EXPECT_THAT(gof, HasSubstr("Thumb_JPEGQuality=80\r\n"));
}

// Installs the build into a fresh prefix with cmake --install and checks the program, the gzipped
// man page and the start-up templates; ZELVORA_BUILD_DIR must be set for this test.
TEST_F(ZelvoraMakeTest, InstallPutsTheProgramAndItsManPageInPlace) {
  const char* buildDir = std::getenv("ZELVORA_BUILD_DIR");
  ASSERT_NE(buildDir, nullptr);
  const std::string prefix = dir.File("prefix");
  const std::string command = "cmake --install " + Quote(buildDir) + " --prefix " +
                              Quote(prefix) + " >" + Quote(dir.File("install.txt")) + " 2>&1";
  // The install output goes to install.txt so that a failure can show it.
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadFileBytes(dir.File("install.txt"));
  EXPECT_TRUE(fs::exists(prefix + "/bin/zelvora-make"));
  // Installed gzipped, as man pages are on Debian.
  const std::string unpack = "gzip -dc " + Quote(prefix + "/share/man/man1/zelvora-make.1.gz") +
                             " >" + Quote(dir.File("page.txt"));
  ASSERT_EQ(std::system(unpack.c_str()), 0);
  const std::string page = ReadFileBytes(dir.File("page.txt"));
  EXPECT_THAT(page, HasSubstr(".TH ZELVORA-MAKE \"1\""));
  // In the roff source of a man page a hyphen is written \-, so "\\-\\-clean" in C++ matches the
  // text --clean.
  for (const char* option : {"list\\-keys", "\\-\\-clean", "\\-\\-overwrite", "Exit status"})
    EXPECT_THAT(page, HasSubstr(option));
  // The installed program finds its start-up folder in ../share/zelvora/.
  EXPECT_TRUE(fs::is_directory(prefix + "/share/zelvora/Templates"));
}

// --- Honest messages ---------------------------------------------------------

TEST_F(ZelvoraMakeTest, AnOutputFolderThatCannotBeMadeIsToldWithTheSystemsReason) {
  // The output folder cannot be made below /proc; the message must carry the system's reason after
  // the colon and must not fall back to a message about pictures.
  Jpeg("a.jpg");
  TResult r = Make({"--folder", dir.File("src"), "/proc/nope"});
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr("cannot make the output folder /proc/nope: "));
  EXPECT_THAT(r.err, Not(HasSubstr("no picture that exists")));

  const std::string file = dir.Write("a-file", "x");
  // A regular file as the parent gives the system's "Not a directory" reason.
  r = Make({"--folder", dir.File("src"), file + "/gallery"});
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr("cannot make the output folder " + file +
                               "/gallery: Not a directory"));
}

// A JPEG cut after 40 bytes and a text file named .jpg are both left out, reported together at the
// end in one line with a reason each, and the run still succeeds with the one good picture.
TEST_F(ZelvoraMakeTest, PicturesThatCannotBeReadAreListedAtTheEnd) {
  Jpeg("a.jpg");
  const std::string whole = test::MakeJpeg(test::MakePhotoLikePicture(160, 120));
  const std::string cut = dir.Write("src/cut.jpg", whole.substr(0, 40));
  const std::string text = dir.Write("src/notes.jpg", "this is no picture\n");
  TResult r = Make({"--folder", dir.File("src"), dir.File("out")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("2 pictures could not be read and were left out: " + cut +
                               " (damaged), " + text + " (not a picture)\n"));
  // No page, thumbnail or copy for them.
  EXPECT_TRUE(fs::exists(dir.File("out/image1.html")));
  EXPECT_FALSE(fs::exists(dir.File("out/image2.html")));
  EXPECT_TRUE(fs::exists(dir.File("out/thumbnails/a_thumb.jpg")));
  EXPECT_FALSE(fs::exists(dir.File("out/thumbnails/cut_thumb.jpg")));
  EXPECT_FALSE(fs::exists(dir.File("out/images/notes.jpg")));
}

// A first run with renaming writes img-0001.jpg and img-0002.jpg; both are then replaced by text,
// so a second run finds copies that no longer match their pictures and must ask about them.
TEST_F(ZelvoraMakeTest, TheTerminalAsksAboutAnExistingCopyAsAPersonWould) {
  Jpeg("a.jpg");
  Jpeg("b.jpg", 160, 120, 2);
  ASSERT_EQ(Make({"--folder", dir.File("src"), "--set", "RenameImages=yes", dir.File("out")})
                .status,
            0);
  dir.Write("out/images/img-0001.jpg", "old copy");
  dir.Write("out/images/img-0002.jpg", "old copy");

  // "n" keeps the first, "e" (yes to all) replaces the second without asking.
  TResult r = MakeOnTerminal(
      {"--quiet", "--folder", dir.File("src"), "--set", "RenameImages=yes", dir.File("out")},
      {"x", "n", "e"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_THAT(r.out, HasSubstr("images/img-0001.jpg exists. Overwrite it? [y]es, [n]o, "
                               "n[o] to all, y[e]s to all, [c]ancel"));
  EXPECT_THAT(r.out, Not(HasSubstr("You are sure")));
  EXPECT_EQ(ReadFileBytes(dir.File("out/images/img-0001.jpg")), "old copy");
  EXPECT_EQ(ReadFileBytes(dir.File("out/images/img-0002.jpg")),
            ReadFileBytes(dir.File("src/b.jpg")));
  EXPECT_THAT(r.out, HasSubstr("picture copies already in the output folder: 1 replaced, 1 kept"));

  // [c]ancel stops the run.
  r = MakeOnTerminal({"--quiet", "--folder", dir.File("src"), "--set", "RenameImages=yes",
                      dir.File("out")},
                     {"c"});
  // The first copy still differs after the run above, so the question comes again, and "c" stops
  // the run with exit code 1.
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_THAT(r.out, HasSubstr("the run stopped"));
}

// --- No gallery inside its own source ----------------------------------------

TEST_F(ZelvoraMakeTest, AFolderScanLeavesOutTheOutputAndEarlierGalleries) {
  // Five pictures, one in a subfolder, and the output folder inside the scanned tree; two runs
  // must both copy exactly those five, so the gallery's own copies and thumbnails never count as
  // new pictures.
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "sub/e.jpg"}) Jpeg(name);
  const std::string src = dir.File("src");
  for (int run = 1; run <= 2; ++run) {
    TResult r = Make({"--folder", src, "--subfolders", src + "/gallery"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(FilesBelow(src + "/gallery/images"),
              (std::set<std::string>{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}))
        << "run " << run;
    EXPECT_FALSE(fs::exists(src + "/gallery/image6.html"));
    if (run == 2) {
      // On the second run the output folder already holds a gallery, and the message names it.
      EXPECT_THAT(r.err, HasSubstr("the folder scan leaves out 1 folder, as it holds a gallery "
                                   "or is the output folder: " + src + "/gallery\n"));
    }
  }

  // A gallery written elsewhere into the tree is left out too, once told.
  TResult r = Make({"--folder", src, "--subfolders", dir.File("out")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(FilesBelow(dir.File("out/images")).size(), 5u);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;

  // A gallery written into the picture folder itself: its pictures count,
  // its thumbnails and copies do not.
  ASSERT_EQ(Make({"--folder", src, "--subfolders", src}).status, 0);
  r = Make({"--folder", src, "--subfolders", src});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(src + "/image6.html"));
  EXPECT_TRUE(fs::exists(src + "/image5.html"));
}

// --- A first run into a folder of the user's own --------------------------------

TEST_F(ZelvoraMakeTest, AFirstRunReplacesNoFileOfTheUsersOwnSiteUnlessToldTo) {
  // Five pictures with different seeds and one more in the subfolder trip.
  for (unsigned n = 1; n <= 5; ++n) Jpeg("p0" + std::to_string(n) + ".jpg", 160, 120, n);
  Jpeg("trip/p06.jpg", 160, 120, 6);
  // Files of the user's own site; notes.txt matches no gallery name in any style.
  const std::map<std::string, std::string> theirs = {
      {"index.html", "<p>my home</p>"}, {"page1.html", "my page"},
      {"image2.html", "my picture page"}, {"p02.html", "my other picture page"},
      {"images/p05.jpg", "my own p05"}, {"trip/index.html", "my trip"},
      {"notes.txt", "not the gallery's"}};
  struct TCase {
    const char* style;
    std::vector<std::string> set;
    std::set<std::string> replaced;  // of theirs, what the gallery would write
  };
  // Per style, the files of theirs that the gallery would write: classic pages are pageN and
  // imageN, modern pages are named after the picture, and albums also writes an index into trip.
  const std::vector<TCase> cases = {
      {"classic", {}, {"index.html", "page1.html", "image2.html", "images/p05.jpg"}},
      {"modern", {"--set", "PageStyle=modern"}, {"index.html", "p02.html", "images/p05.jpg"}},
      {"albums",
       {"--set", "Albums=folders"},
       {"index.html", "page1.html", "image2.html", "images/p05.jpg", "trip/index.html"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.style);
    const std::string site = dir.File(std::string("site-") + c.style);
    for (const auto& [name, bytes] : theirs) dir.Write(std::string("site-") + c.style + "/" + name, bytes);
    // True only if every entry under site, file or folder, is exactly as written from theirs; the
    // images and trip folders were made by writing theirs, and any extra file or folder, such as
    // an index, makes it false.
    auto folderAsItWas = [&] {
      std::map<std::string, std::string> now;
      for (const auto& entry : fs::recursive_directory_iterator(site))
        now[fs::relative(entry.path(), site).string()] =
            entry.is_regular_file() ? ReadFileBytes(entry.path().string()) : "<folder>";
      std::map<std::string, std::string> before = theirs;
      before["images"] = before["trip"] = "<folder>";
      return now == before;
    };
    // nullptr leaves out --overwrite entirely.
    auto make = [&](const char* mode) {
      std::vector<std::string> args = {"--folder", dir.File("src"), "--subfolders"};
      args.insert(args.end(), c.set.begin(), c.set.end());
      if (mode != nullptr) args.insert(args.end(), {"--overwrite", mode});
      args.push_back(site);
      return Make(args);
    };

    // Without a terminal both ask and never refuse a first run that would replace the user's
    // files, with exit code 2.
    for (const char* mode : {"ask", "never"}) {
      SCOPED_TRACE(mode);
      TResult r = make(mode);
      EXPECT_EQ(r.status, 2);
      for (const auto& [name, bytes] : theirs)
        EXPECT_EQ(r.err.find("\n  " + site + "/" + name + "\n") != std::string::npos,
                  c.replaced.count(name) == 1)
            << name << "\n" << r.err;
      EXPECT_THAT(r.err, HasSubstr("--overwrite always replaces them"));
      EXPECT_TRUE(r.out.empty());
      // Not a byte, not a folder, not an index.
      EXPECT_TRUE(folderAsItWas());
    }

    // always replaces those files but still leaves alone files the gallery does not write.
    TResult r = make("always");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFileBytes(site + "/images/p05.jpg"), ReadFileBytes(dir.File("src/p05.jpg")));
    EXPECT_EQ(ReadFileBytes(site + "/notes.txt"), "not the gallery's");
    // From now on the folder holds a gallery: its own files are its own.
    r = make(nullptr);
    EXPECT_EQ(r.status, 0) << r.err;
  }
}

// Both cases put the user's index.html beside a gallery index that this run cannot trust; two runs
// in a row show that the first refusal changes nothing for the second.
TEST_F(ZelvoraMakeTest, ARefusedRunLeavesAnUntrustedIndexAsItFoundIt) {
  // An index copied in from another gallery, or a damaged one, in a folder
  // of the user's own: every run refuses, and none sets the file aside.
  Jpeg("p01.jpg");
  // Makes a genuine index in another folder so that it can be copied in.
  ASSERT_EQ(Make({"--folder", dir.File("src"), dir.File("other")}).status, 0);
  const std::string index = std::string(TGalleryIndex::kFileName);
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"copied", ReadFileBytes(dir.File("other/" + index))}, {"damaged", "not an index"}};
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    const std::string site = dir.File(std::string("site-") + name);
    dir.Write(std::string("site-") + name + "/index.html", "<p>my home</p>");
    dir.Write(std::string("site-") + name + "/" + index, bytes);
    for (int run = 1; run <= 2; ++run) {
      const TResult r = Make({"--folder", dir.File("src"), site});
      EXPECT_EQ(r.status, 2) << r.err;
      EXPECT_EQ(ReadFileBytes(site + "/index.html"), "<p>my home</p>");
      EXPECT_EQ(ReadFileBytes(site + "/" + index), bytes);
      // Exactly two entries remain directly in site: index.html and the index; nothing was set
      // aside, added or removed.
      EXPECT_EQ(std::distance(fs::directory_iterator(site), fs::directory_iterator()), 2);
    }
  }
}

// --- A second run into the same folder ---------------------------------------

TEST_F(ZelvoraMakeTest, WithoutATerminalACopyIsReplacedExactlyWhenItsPictureChanged) {
  // Three changes between two runs without a terminal: a's copy is altered while its picture stays
  // the same, b gets a new picture of another size but an older time, and c gets new content and a
  // newer time.
  const std::string a = Jpeg("a.jpg");
  const std::string b = Jpeg("b.jpg", 360, 480, 2);
  const std::string c = dir.Write("src/c.bmp", test::MakeBmp(test::MakeTestPattern(50, 40)));
  ASSERT_EQ(Make({"--folder", dir.File("src"), dir.File("out")}).status, 0);
  const std::string copyA = dir.File("out/images/a.jpg"), copyB = dir.File("out/images/b.jpg"),
                    copyC = dir.File("out/images/c.jpg");

  // a: unchanged. A byte of its copy is altered behind the program's back
  // (same size, same time), so that keeping it can be seen.
  std::string bytesA = ReadFileBytes(copyA);
  // Flipping the lowest bit of one byte keeps the size; the write time is restored right after.
  bytesA[bytesA.size() / 2] ^= 1;
  const auto timeA = fs::last_write_time(copyA);
  dir.Write("out/images/a.jpg", bytesA);
  fs::last_write_time(copyA, timeA);
  // b: replaced by a bigger picture that carries an older time.
  const auto timeB = fs::last_write_time(b);
  Jpeg("b.jpg", 2560, 1600, 3);
  // One hour older than b's first version, so only the size shows that b changed.
  fs::last_write_time(b, timeB - 1h);
  // c: a converted copy; the picture became newer.
  const std::string bytesC = ReadFileBytes(copyC);
  dir.Write("src/c.bmp", test::MakeBmp(test::MakeTestPattern(60, 40)));
  // One hour newer than c's copy.
  fs::last_write_time(c, fs::last_write_time(copyC) + 1h);

  TResult r = Make({"--folder", dir.File("src"), dir.File("out")});
  EXPECT_EQ(r.status, 0) << r.err;
  // a's picture did not change, so its altered copy is kept without a question.
  EXPECT_EQ(ReadFileBytes(copyA), bytesA);
  EXPECT_EQ(ReadFileBytes(copyB), ReadFileBytes(b));
  EXPECT_NE(ReadFileBytes(copyC), bytesC);
  // a is still what the gallery index recorded: not asked about, kept.
  EXPECT_THAT(r.err, HasSubstr("picture copies already in the output folder: 2 replaced (their "
                               "pictures changed in time or size), 0 kept"));
  // b's page shows the new width.
  EXPECT_THAT(ReadFileBytes(dir.File("out/image2.html")), HasSubstr("2560"));

  // Nothing changed: nothing asked. In a gallery of an older version (no
  // index) nothing changed keeps all, and --overwrite always replaces all.
  r = Make({"--folder", dir.File("src"), dir.File("out")});
  EXPECT_THAT(r.err, Not(HasSubstr("picture copies already")));
  test::RemoveGalleryIndex(dir.File("out"));
  r = Make({"--folder", dir.File("src"), dir.File("out")});
  EXPECT_THAT(r.err, HasSubstr(": 0 replaced (their pictures changed in time or size), 3 kept"));
  test::RemoveGalleryIndex(dir.File("out"));
  r = Make({"--folder", dir.File("src"), "--overwrite", "always", dir.File("out")});
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.err, HasSubstr("picture copies already in the output folder: 3 replaced, 0 kept"));
  EXPECT_EQ(ReadFileBytes(copyA), ReadFileBytes(a));

  // A copy retouched in the gallery is the user's work: --overwrite never
  // keeps it and says why.
  std::ofstream(copyA, std::ios::binary) << "retouched";
  r = Make({"--folder", dir.File("src"), "--overwrite", "never", dir.File("out")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ReadFileBytes(copyA), "retouched");
  EXPECT_THAT(r.err, HasSubstr("0 replaced (their pictures changed in time or size), 1 kept (1 "
                               "changed by hand since the gallery wrote them)"));
}

// Copies must follow the content of their pictures: a and b have the same size and time, then swap
// names, so only their content tells them apart.
TEST_F(ZelvoraMakeTest, CopiesFollowTheirPicturesContentAndAFileTheGalleryNeverWroteStays) {
  // Two pictures of one size and time, swapped by name: only their content
  // tells them apart.
  const std::string a = dir.Write("src/a.bmp", test::MakeBmp(test::MakeTestPattern(50, 40)));
  const std::string b =
      dir.Write("src/b.bmp", test::MakeBmp(test::MakePhotoLikePicture(50, 40, 7)));
  const auto time = fs::last_write_time(a);
  // Gives b the same write time as a.
  fs::last_write_time(b, time);
  ASSERT_EQ(Make({"--folder", dir.File("src"), dir.File("out")}).status, 0);
  const std::string copyA = ReadFileBytes(dir.File("out/images/a.jpg"));
  const std::string copyB = ReadFileBytes(dir.File("out/images/b.jpg"));
  ASSERT_NE(copyA, copyB);
  // Three renames swap the files of a and b.
  fs::rename(a, dir.File("swap"));
  fs::rename(b, a);
  fs::rename(dir.File("swap"), b);
  // A picture new to the gallery, whose copy the user put in place first.
  Jpeg("c.jpg");
  dir.Write("out/images/c.jpg", "mine");
  // never and ask without a terminal: both move each copy to its picture's new name and keep
  // "mine", a copy that the index does not record as written.
  for (const char* mode : {"never", "ask"}) {
    SCOPED_TRACE(mode);
    const TResult r = Make({"--folder", dir.File("src"), "--overwrite", mode, dir.File("out")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFileBytes(dir.File("out/images/a.jpg")), copyB);
    EXPECT_EQ(ReadFileBytes(dir.File("out/images/b.jpg")), copyA);
    EXPECT_EQ(ReadFileBytes(dir.File("out/images/c.jpg")), "mine");
    EXPECT_THAT(r.err, HasSubstr("1 that the gallery index does not know as written"));
  }
}

// With renaming and one thumbnail per page, each picture has its own picture page, list page,
// thumbnail and copy.
TEST_F(ZelvoraMakeTest, CleanRemovesExactlyTheFilesThePreviousGalleryLeftOver) {
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) Jpeg(name);
  dir.Write("src/d.bmp", test::MakeBmp(test::MakeTestPattern(50, 40)));
  const std::vector<std::string> options = {"--set", "RenameImages=yes", "--set",
                                            "ThumbTableRowCount=1", "--set",
                                            "ThumbTableColumnCount=1"};
  // Runs the same options into out, adding --clean when asked.
  auto run = [&](const std::string& out, bool clean) {
    std::vector<std::string> args = {"--folder", dir.File("src")};
    args.insert(args.end(), options.begin(), options.end());
    if (clean) args.push_back("--clean");
    args.push_back(out);
    return Make(args);
  };
  ASSERT_EQ(run(dir.File("out"), false).status, 0);
  // The user's own files in the gallery folder are never the gallery's.
  dir.Write("out/notes.txt", "mine");
  dir.Write("out/images/mine.jpg", "mine");
  dir.Write("out/thumbnails/other_thumb.jpg", "mine");
  dir.Write("out/page9.html", "mine");

  // b and its picture are gone, so numbers and names move up.
  fs::remove(dir.File("src/b.jpg"));
  // With b gone the last picture number is no longer written; without --clean its four files stay
  // and are counted.
  TResult r = run(dir.File("out"), false);
  ASSERT_EQ(r.status, 0) << r.err;
  // img-0004.bmp's .jpg copy, image4.html, page4.html, img-0004_thumb.jpg
  EXPECT_THAT(r.err, HasSubstr("left 4 files of the previous gallery that this run did not "
                               "write; a run with --clean removes such files"));
  EXPECT_TRUE(fs::exists(dir.File("out/page4.html")));

  // Once more from four pictures, then with --clean from three.
  Jpeg("b.jpg");
  ASSERT_EQ(run(dir.File("out"), false).status, 0);
  fs::remove(dir.File("src/b.jpg"));
  r = run(dir.File("out"), true);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("removed 4 files of the previous gallery that this run did not "
                               "write"));
  // A fresh gallery from the same three pictures plus the user's four files is exactly what out
  // must hold after --clean.
  ASSERT_EQ(run(dir.File("fresh"), false).status, 0);
  std::set<std::string> expected = FilesBelow(dir.File("fresh"));
  expected.insert({"notes.txt", "images/mine.jpg", "thumbnails/other_thumb.jpg", "page9.html"});
  EXPECT_EQ(FilesBelow(dir.File("out")), expected);

  // Nothing stale: nothing said, nothing removed.
  r = run(dir.File("out"), true);
  EXPECT_THAT(r.err, Not(HasSubstr("previous gallery")));
  EXPECT_EQ(FilesBelow(dir.File("out")), expected);
}

// Without a gallery index, --clean removes a stale copy only while it still holds what the gallery
// made; a changed copy or a changed page stays.
TEST_F(ZelvoraMakeTest, CleanWithoutAnIndexRemovesOnlyCopiesStillAsTheGalleryMadeThem) {
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) Jpeg(name);
  const std::string all = dir.Write("all.txt", dir.File("src/a.jpg") + "\n" +
                                                   dir.File("src/b.jpg") + "\n" +
                                                   dir.File("src/c.jpg") + "\n");
  const std::string two =
      dir.Write("two.txt", dir.File("src/a.jpg") + "\n" + dir.File("src/b.jpg") + "\n");
  struct TCase {
    const char* name;
    const char* copyNow;  // what images/c.jpg holds before --clean; null: the copy
    bool copyRemoved;
  };
  for (const TCase& c : {TCase{"copy as made", nullptr, true},
                         TCase{"the user's photo in its place", "mine", false}}) {
    SCOPED_TRACE(c.name);
    const std::string out = dir.File(std::string("out-") + c.name);
    ASSERT_EQ(Make({"--list", all, out}).status, 0);
    // Removing the index leaves the run only the files themselves to judge by.
    test::RemoveGalleryIndex(out);
    if (c.copyNow) dir.Write(std::string("out-") + c.name + "/images/c.jpg", c.copyNow);
    // The third picture page is edited by the user; it must stay and be listed on stderr.
    dir.Write(std::string("out-") + c.name + "/image3.html", "my page now");
    const TResult r = Make({"--list", two, "--clean", out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fs::exists(out + "/images/c.jpg"), !c.copyRemoved);
    EXPECT_EQ(ReadFileBytes(out + "/image3.html"), "my page now");
    // The third thumbnail is expected to stay as well.
    EXPECT_TRUE(fs::exists(out + "/thumbnails/c_thumb.jpg"));
    EXPECT_THAT(r.err, HasSubstr("\n  " + out + "/image3.html"));
  }
}

// With Image_URLPath empty the copies sit beside their pictures in src, which is also the gallery
// folder; a --clean run from a list holding only a must not remove b.jpg, yet removes b's stale
// page.
TEST_F(ZelvoraMakeTest, CleanNeverRemovesAPictureOfTheList) {
  // Copies beside their pictures: the gallery folder is the picture folder
  // and there is no image folder.
  Jpeg("a.jpg");
  Jpeg("b.jpg");
  const std::string src = dir.File("src");
  ASSERT_EQ(Make({"--folder", src, "--set", "Image_URLPath=", src}).status, 0);
  TResult r = Make({"--list", dir.Write("list.txt", src + "/a.jpg\n"), "--set", "Image_URLPath=",
                    "--clean", src});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(src + "/b.jpg"));
  EXPECT_TRUE(fs::exists(src + "/a.jpg"));
  EXPECT_FALSE(fs::exists(src + "/image2.html"));
}

}  // namespace
}  // namespace zelvora

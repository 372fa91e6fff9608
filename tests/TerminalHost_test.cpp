// What zelvora-make says on the terminal when the run needs the user.
#include "cli/TerminalHost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zelvora::cli {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A full disk is told in terminal words: what to type, or that the run
// stops; never the window's buttons.
TEST(TerminalHost, AFullDiskIsToldInTerminalWords) {
  const std::string text =
      "There is no free space on the disk \"/media/card\"\nPlease, free the space for files and "
      "press the Continue button\nto continue making the gallery or the Abort button to abort.";
  for (bool interactive : {true, false}) {
    SCOPED_TRACE(interactive);
    TTerminalHost host(interactive, false);
    testing::internal::CaptureStderr();
    host.ShowMessage(TRunMessage::DiskFull, " Write Error", text);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_THAT(said, HasSubstr("no free space on the disk \"/media/card\""));
    EXPECT_THAT(said, Not(HasSubstr("button")));
    EXPECT_THAT(said, HasSubstr(interactive ? "type continue" : "the run stops"));
  }
}

}  // namespace
}  // namespace zelvora::cli

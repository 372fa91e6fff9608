// zelvora-decode: the helper that reads pictures whose libraries a damaged
// file can crash (camera raw files), so that the crash ends this helper and
// not the gallery run. The programs start it themselves; it answers their
// requests on its standard input and output until they close them.

#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "imaging/IsolatedDecoding.h"
#include "util/HelperProcess.h"

namespace {

// LibRaw's own limit is 1 GiB; the file's bytes and the preview come on top.
constexpr std::size_t kMemoryLimit = std::size_t{2} << 30;

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 || isatty(STDIN_FILENO)) {
    std::fputs("zelvora-decode is started by zelvora and zelvora-make; it is not run by hand.\n",
               stderr);
    return 2;
  }
  zelvora::LimitHelperMemory(kMemoryLimit);
  // What a library prints goes to the caller's terminal, never into an answer.
  const int answers = dup(STDOUT_FILENO);
  dup2(STDERR_FILENO, STDOUT_FILENO);
  return zelvora::ServeHelperRequests(STDIN_FILENO, answers,
                                      zelvora::imaging_detail::AnswerDecodeRequest);
}

/*
 * Runs requests in helper processes and serves them on the helper's side, with both sides using
 * one frame format: an eight-byte little-endian length followed by that many bytes.
 * THelperPool::Ask takes an idle helper or starts one with posix_spawn over a socket pair,
 * converses with it under a deadline, and puts it back only when it answered. Any other outcome
 * destroys the helper, which kills and reaps its process. The mutex guards the idle list and the
 * count of helpers lent out, and the condition variable wakes a waiting request when a slot comes
 * back.
 */
#include "util/HelperProcess.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

extern char** environ;

namespace zelvora {
namespace {

using TClock = std::chrono::steady_clock;

// An answer larger than this is nonsense from a confused helper.
constexpr std::uint64_t kMaxMessageBytes = std::uint64_t{1} << 31;

// Done means the whole request was sent and the whole answer read. Closed means the socket ended
// or failed, or the announced length was too large. Late means the deadline passed.
enum class TIo { Done, Closed, Late };

int MillisecondsLeft(TClock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now());
  return left.count() <= 0 ? 0 : static_cast<int>(std::min<long long>(left.count(), 1 << 30));
}

void PutLength(char* to, std::uint64_t length) {
  // Byte i holds bits 8i to 8i+7, so a length of 300 is written as 44, 1, 0, 0, 0, 0, 0, 0.
  for (int i = 0; i < 8; ++i) to[i] = static_cast<char>(length >> (8 * i));
}

std::uint64_t GetLength(const char* from) {
  std::uint64_t length = 0;
  for (int i = 0; i < 8; ++i) length |= std::uint64_t{static_cast<unsigned char>(from[i])} << (8 * i);
  return length;
}

// Sends out while it receives: the answer's length, then as many bytes as
// that names. Both directions at once, so a helper that answers before it
// has read the whole request cannot stall with its caller.
TIo Converse(int fd, std::string_view head, std::string_view body, std::string& answer,
             TClock::time_point deadline) {
  std::string_view out = head;
  char header[8];
  std::size_t headerGot = 0;
  std::size_t answerGot = 0;
  bool sized = false;
  for (;;) {
    const bool answered = sized && answerGot == answer.size();
    if (out.empty() && answered) return TIo::Done;
    // Asks for POLLIN only until the answer is complete and for POLLOUT only while bytes remain to
    // send; once both are done the check above returns.
    pollfd entry{fd, static_cast<short>((answered ? 0 : POLLIN) | (out.empty() ? 0 : POLLOUT)), 0};
    const int ready = poll(&entry, 1, MillisecondsLeft(deadline));
    if (ready == 0) return TIo::Late;
    if (ready < 0) {
      if (errno == EINTR) continue;
      return TIo::Closed;
    }
    if (!out.empty() && (entry.revents & POLLOUT)) {
      // MSG_NOSIGNAL: a helper that died must not take its caller along by SIGPIPE.
      const ssize_t sent = send(fd, out.data(), out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (sent < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return TIo::Closed;
      if (sent > 0) out.remove_prefix(static_cast<std::size_t>(sent));
      // When the head is sent, out switches to body. When body is sent in turn, it swaps with the
      // empty head view and sending ends. An empty request leaves out empty right after the head.
      if (out.empty()) std::swap(out, body);
    }
    if (!answered && (entry.revents & (POLLIN | POLLHUP | POLLERR))) {
      // The first eight bytes fill header. Only once the length is known is answer resized and
      // filled in place, and either part may take several reads.
      char* to = sized ? answer.data() + answerGot : header + headerGot;
      const std::size_t want = sized ? answer.size() - answerGot : sizeof header - headerGot;
      const ssize_t got = recv(fd, to, want, MSG_DONTWAIT);
      if (got == 0) return TIo::Closed;
      if (got < 0) {
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
        return TIo::Closed;
      }
      if (sized) {
        answerGot += static_cast<std::size_t>(got);
      } else if ((headerGot += static_cast<std::size_t>(got)) == sizeof header) {
        const std::uint64_t size = GetLength(header);
        if (size > kMaxMessageBytes) return TIo::Closed;
        answer.resize(static_cast<std::size_t>(size));
        sized = true;
      }
    }
  }
}

// Blocking reads and writes for the helper's side.
bool ReadExactly(int fd, char* data, std::size_t size, bool* atEnd) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = read(fd, data + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // atEnd is set only when the stream ended before any byte of this read, which the serving
      // loop takes as a clean close between requests.
      if (atEnd) *atEnd = got == 0 && done == 0;
      return false;
    }
    done += static_cast<std::size_t>(got);
  }
  return true;
}

bool WriteExactly(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t put = write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace

struct THelperPool::THelper {
  pid_t pid = -1;
  int fd = -1;

  // Closes the socket, then kills the process and blocks in waitpid, so the helper is ended and
  // reaped before its THelper is gone.
  ~THelper() {
    if (fd >= 0) close(fd);
    if (pid > 0) {
      kill(pid, SIGKILL);
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
  }

  static std::unique_ptr<THelper> Start(const std::string& program,
                                        const std::vector<std::string>& arguments) {
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) return nullptr;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The helper's end becomes its standard input and output; dup2 drops
    // close-on-exec.
    posix_spawn_file_actions_adddup2(&actions, sockets[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], STDOUT_FILENO);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes the helper's end at once, so when the helper exits, recv sees the end of
    // the stream instead of waiting for the deadline.
    close(sockets[1]);
    if (failed != 0) {
      close(sockets[0]);
      return nullptr;
    }
    auto helper = std::make_unique<THelper>();
    helper->pid = pid;
    helper->fd = sockets[0];
    return helper;
  }

  THelperOutcome Exchange(std::string_view request, std::string& answer, TClock::time_point deadline) {
    char length[8];
    PutLength(length, request.size());
    const TIo io = Converse(fd, std::string_view(length, sizeof length), request, answer, deadline);
    if (io == TIo::Done) return THelperOutcome::Answered;
    return io == TIo::Late ? THelperOutcome::TimedOut : THelperOutcome::Died;
  }
};

THelperPool::THelperPool(std::string program, std::vector<std::string> arguments, int size,
                         std::chrono::milliseconds timeLimit)
    : program_(std::move(program)),
      arguments_(std::move(arguments)),
      size_(std::max(1, size)),
      timeLimit_(timeLimit) {}

THelperPool::~THelperPool() = default;

std::unique_ptr<THelperPool::THelper> THelperPool::Take() {
  std::unique_lock lock(mutex_);
  // out_ counts a slot as taken even when the start below fails, which is why Ask gives back
  // nullptr in that case to free the slot again.
  returned_.wait(lock, [this] { return !idle_.empty() || out_ < size_; });
  ++out_;
  if (!idle_.empty()) {
    std::unique_ptr<THelper> helper = std::move(idle_.back());
    idle_.pop_back();
    return helper;
  }
  // The lock is released before spawning, so starting a process does not hold up other threads
  // taking or returning helpers.
  lock.unlock();
  return THelper::Start(program_, arguments_);
}

void THelperPool::Give(std::unique_ptr<THelper> helper) {
  {
    std::lock_guard lock(mutex_);
    --out_;
    if (helper) idle_.push_back(std::move(helper));
  }
  returned_.notify_one();
}

THelperOutcome THelperPool::Ask(std::string_view request, std::string& answer) {
  answer.clear();
  std::unique_ptr<THelper> helper = Take();
  if (!helper) {
    Give(nullptr);
    return THelperOutcome::NotStarted;
  }
  // One deadline covers sending the request and reading the whole answer, not each read.
  const THelperOutcome outcome = helper->Exchange(request, answer, TClock::now() + timeLimit_);
  // A helper that failed is ended here; the next request starts a fresh one.
  if (outcome != THelperOutcome::Answered) {
    answer.clear();
    helper.reset();
  }
  Give(std::move(helper));
  return outcome;
}

int ServeHelperRequests(int in, int out,
                        const std::function<std::string(std::string_view)>& handler) {
  std::string request;
  for (;;) {
    char length[8];
    bool atEnd = false;
    // A clean close before a new length gives exit code 0. A partial or failed read, an oversized
    // length or a failed write gives 1.
    if (!ReadExactly(in, length, sizeof length, &atEnd)) return atEnd ? 0 : 1;
    const std::uint64_t size = GetLength(length);
    if (size > kMaxMessageBytes) return 1;
    request.resize(static_cast<std::size_t>(size));
    if (!ReadExactly(in, request.data(), request.size(), nullptr)) return 1;
    const std::string answer = handler(request);
    PutLength(length, answer.size());
    if (!WriteExactly(out, length, sizeof length) || !WriteExactly(out, answer.data(), answer.size()))
      return 1;
  }
}

void LimitHelperMemory(std::size_t bytes) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  (void)bytes;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  (void)bytes;
#else
  // Sets the soft and hard limits alike, so an unprivileged process cannot raise its address space
  // again.
  const rlimit limit{bytes, bytes};
  setrlimit(RLIMIT_AS, &limit);
#endif
#else
  const rlimit limit{bytes, bytes};
  setrlimit(RLIMIT_AS, &limit);
#endif
}

}  // namespace zelvora

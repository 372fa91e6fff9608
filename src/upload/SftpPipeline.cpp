/*
 * Uploads files and renames them over an SFTP channel of its own, with many requests out at once.
 * Send stores a packet in outgoing_ under a fresh id and records its request in inFlight_. Flush
 * writes outgoing_ to the channel. Answer flushes, reads one answer and removes its request from
 * inFlight_ by id. Upload interleaves opens, writes and closes for several files within caps on
 * requests, open files and bytes in flight. Start must succeed before Upload or Rename is used.
 * Any failure closes the channel, which empties outgoing_ and inFlight_.
 */
#include "upload/SftpPipeline.h"

#include <fcntl.h>
#include <libssh/libssh.h>
#include <unistd.h>

#include <cerrno>
#include <deque>

namespace zelvora {

namespace {

using namespace sftp_detail;

// Enough in flight to hide the round trips of a slow link; few enough
// that the answers waiting for us stay far below the channel's window.
constexpr std::size_t kMaxRequests = 128;
// With 128 KiB writes, the byte cap lets 16 writes be out at once. With 32 KiB writes it lets 64.
// Both stay below the request cap of 128.
constexpr std::size_t kMaxOpenFiles = 32;
constexpr std::size_t kMaxBytesInFlight = 2 * 1024 * 1024;
// Small requests go out together, one SSH packet for many.
constexpr std::size_t kFlushAt = 64 * 1024;

// The VERSION answer's type, checked once in Start.
constexpr std::uint8_t kVersionType = 2;

// One file of an Upload call. Jobs stay in the deque until the call ends, so a request's Job index
// keeps naming the same file. Descriptor drops to -1 once the file has arrived, and the queueing
// loop skips such jobs.
struct TFileJob {
  std::size_t File = 0;
  int Descriptor = -1;
  std::string Handle;  // empty while the open is on its way
  std::uint64_t Offset = 0;
  bool AtEnd = false;
  bool Closing = false;
  bool Closed = false;  // the server answered the close
  int WritesInFlight = 0;
  ~TFileJob() {
    if (Descriptor >= 0) ::close(Descriptor);
  }
};

TPipelineFailure Failure(TPipelineFailure::TKind kind, std::string message = {},
                         std::string path = {}) {
  TPipelineFailure failure;
  failure.Kind = kind;
  failure.Message = std::move(message);
  failure.Path = std::move(path);
  return failure;
}

// Keeps the server's status and message. The writing flag marks a failed write or close, which the
// caller checks against a full disk.
TPipelineFailure Refused(const TAnswer& answer, const std::string& path, bool writing = false) {
  TPipelineFailure failure;
  failure.Kind = TPipelineFailure::TKind::Refused;
  failure.Status = answer.Status;
  failure.Path = path;
  failure.Message = answer.Message;
  failure.Writing = writing;
  return failure;
}

}  // namespace

TSftpPipeline::TSftpPipeline(ssh_session_struct* ssh, int timeoutMs, std::size_t chunk)
    : ssh_(ssh), timeoutMs_(timeoutMs), chunk_(chunk) {}

TSftpPipeline::~TSftpPipeline() { Close(); }

// Clearing inFlight_ here means no answer still on its way over the old channel can be matched to
// a request later.
void TSftpPipeline::Close() {
  if (channel_) {
    ssh_channel_close(channel_);
    ssh_channel_free(channel_);
  }
  channel_ = nullptr;
  outgoing_.clear();
  inFlight_.clear();
}

bool TSftpPipeline::Start(TPipelineFailure& failure) {
  // Closes any earlier channel first, so calling Start again begins on a new channel.
  Close();
  // Preset to Broken, so each early return reports a broken channel with whatever message was set.
  failure = Failure(TPipelineFailure::TKind::Broken);
  channel_ = ssh_channel_new(ssh_);
  if (!channel_ || ssh_channel_open_session(channel_) != SSH_OK ||
      ssh_channel_request_subsystem(channel_, "sftp") != SSH_OK) {
    failure.Message = ssh_get_error(ssh_);
    Close();
    return false;
  }
  // INIT goes out without Send: it carries a version where other packets carry an id, so nothing
  // is recorded in inFlight_.
  outgoing_ = InitRequest();
  char length[4];
  if (!Flush(failure) || !ReadExactly(length, 4, failure)) return Close(), false;
  const std::optional<std::uint32_t> size = AnswerLength({length, 4});
  std::string body(size.value_or(0), '\0');
  if (!size || !ReadExactly(body.data(), body.size(), failure)) return Close(), false;
  const std::optional<TAnswer> version = ParseAnswer(body);
  // ParseAnswer puts the server's version in Id. A server below version 3, or any answer other
  // than VERSION, is refused.
  if (!version || version->Type != kVersionType || version->Id < 3) {
    failure.Message = "the server does not speak SFTP version 3";
    return Close(), false;
  }
  failure = {};
  return true;
}

std::uint32_t TSftpPipeline::Send(std::string packet, const TRequest& request) {
  // Ids start at 1 and grow for the whole life of the pipeline. The builders left 0 in the id
  // field, which is overwritten here at bytes 5 to 8, right after the 4-byte length and the type
  // byte.
  const std::uint32_t id = nextId_++;
  // The id follows the length and the type.
  for (int i = 0; i < 4; ++i) packet[5 + i] = static_cast<char>(id >> (24 - 8 * i));
  // Nothing goes out yet: packets wait in outgoing_ until Flush.
  outgoing_ += packet;
  inFlight_[id] = request;
  return id;
}

// Loops over partial writes until every queued byte is taken. A result of 0 or less fails as
// Broken and leaves outgoing_ as it was.
bool TSftpPipeline::Flush(TPipelineFailure& failure) {
  std::size_t done = 0;
  while (done < outgoing_.size()) {
    const int put = ssh_channel_write(channel_, outgoing_.data() + done,
                                      static_cast<std::uint32_t>(outgoing_.size() - done));
    if (put <= 0) {
      failure = Failure(TPipelineFailure::TKind::Broken, ssh_get_error(ssh_));
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  outgoing_.clear();
  return true;
}

// Loops over partial reads until size bytes have come. A result of 0 is reported as no answer
// within timeoutMs_, and a negative result with libssh's error.
bool TSftpPipeline::ReadExactly(char* data, std::size_t size, TPipelineFailure& failure) {
  while (size > 0) {
    const int got =
        ssh_channel_read_timeout(channel_, data, static_cast<std::uint32_t>(size), 0, timeoutMs_);
    if (got <= 0) {
      failure = Failure(TPipelineFailure::TKind::Broken, got == 0 ? "no answer in time" : ssh_get_error(ssh_));
      return false;
    }
    data += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

bool TSftpPipeline::Answer(TAnswer& answer, TRequest& request, TPipelineFailure& failure) {
  // The flush must come first: the request being waited for may still sit in outgoing_, and its
  // answer would then never come.
  if (!Flush(failure)) return false;
  char length[4];
  if (!ReadExactly(length, 4, failure)) return false;
  const std::optional<std::uint32_t> size = AnswerLength({length, 4});
  if (!size) {
    failure = Failure(TPipelineFailure::TKind::Broken, "a malformed answer");
    return false;
  }
  std::string body(*size, '\0');
  if (!ReadExactly(body.data(), body.size(), failure)) return false;
  std::optional<TAnswer> parsed = ParseAnswer(body);
  // An answer that does not parse, or whose id is not in flight, breaks the channel.
  const auto asked = parsed ? inFlight_.find(parsed->Id) : inFlight_.end();
  if (asked == inFlight_.end()) {
    failure = Failure(TPipelineFailure::TKind::Broken, "an answer to nothing asked");
    return false;
  }
  answer = std::move(*parsed);
  request = asked->second;
  inFlight_.erase(asked);
  return true;
}

bool TSftpPipeline::Upload(const std::vector<TUpload>& files, const TSentBytes& sent,
                           std::vector<bool>& arrived, TPipelineFailure& failure) {
  failure = {};
  if (!channel_) {
    failure = Failure(TPipelineFailure::TKind::Broken, "not started");
    return false;
  }
  std::deque<TFileJob> jobs;  // open ones, oldest first; a deque keeps them in place
  std::size_t nextFile = 0, open = 0, bytesInFlight = 0;
  // One buffer serves every read, because WriteRequest copies the bytes into its packet.
  std::vector<char> buffer(chunk_);
  // Every failure closes the channel, so Start must run again before the next call.
  const auto fail = [&](TPipelineFailure f) {
    failure = std::move(f);
    Close();
    return false;
  };
  for (;;) {
    // As many requests as the limits let out: the oldest files' writes
    // first, so that files end one by one; a new file when none can write.
    while (inFlight_.size() < kMaxRequests) {
      bool queued = false;
      for (std::size_t j = 0; j < jobs.size() && !queued; ++j) {
        TFileJob& job = jobs[j];
        // Skips jobs whose file has arrived, jobs whose open has not been answered yet, and jobs
        // already closing.
        if (job.Descriptor < 0 || job.Handle.empty() || job.Closing) continue;
        // The check uses chunk_ rather than the bytes actually read. With a 2 MiB cap and 128 KiB
        // chunks, it stops at 16 writes even when some reads were short.
        if (!job.AtEnd && bytesInFlight + chunk_ <= kMaxBytesInFlight) {
          // pread at the job's own offset, so the file's position is never shared or moved.
          ssize_t got;
          do got = ::pread(job.Descriptor, buffer.data(), buffer.size(), static_cast<off_t>(job.Offset));
          while (got < 0 && errno == EINTR);
          if (got < 0)
            return fail(Failure(TPipelineFailure::TKind::Unreadable, {}, files[job.File].Local));
          // A read of 0 bytes marks the end. queued stays false, so the close goes out in the same
          // pass; an empty file thus gets its open and then, right away, its close.
          if (got == 0) {
            job.AtEnd = true;
          } else {
            Send(WriteRequest(0, job.Handle, job.Offset, {buffer.data(), static_cast<std::size_t>(got)}),
                 {j, TRequest::TKind::Write, static_cast<std::size_t>(got)});
            job.Offset += static_cast<std::uint64_t>(got);
            bytesInFlight += static_cast<std::size_t>(got);
            ++job.WritesInFlight;
            queued = true;
            // Told as the bytes go, so that a cap on the rate holds from the start.
            if (sent && !sent(static_cast<std::int64_t>(got)))
              return fail(Failure(TPipelineFailure::TKind::Stopped));
          }
        }
        // The close follows the writes at once: the server takes the
        // requests on one handle in order, and the file counts as arrived
        // only once every write and the close said so.
        if (!queued && job.AtEnd) {
          // The close goes out while the file's writes may still be in flight. Completion waits
          // for every one of their answers.
          Send(CloseRequest(0, job.Handle), {j, TRequest::TKind::Close});
          job.Closing = true;
          queued = true;
        }
      }
      // A new file opens only when no open job could queue anything and fewer than kMaxOpenFiles
      // are open.
      if (!queued && open < kMaxOpenFiles) {
        while (nextFile < files.size() && arrived[nextFile]) ++nextFile;
        if (nextFile < files.size()) {
          TFileJob& job = jobs.emplace_back();
          job.File = nextFile++;
          job.Descriptor = ::open(files[job.File].Local.c_str(), O_RDONLY | O_CLOEXEC);
          if (job.Descriptor < 0)
            return fail(Failure(TPipelineFailure::TKind::Unreadable, {}, files[job.File].Local));
          // The request's Job is the new job's index in the deque.
          Send(OpenRequest(0, files[job.File].Remote, 0644), {jobs.size() - 1, TRequest::TKind::Open});
          ++open;
          queued = true;
        }
      }
      // Nothing could be queued: the caps are reached, or every job waits for an answer.
      if (!queued) break;
      // Small packets collect until 64 KiB is waiting, then go out together.
      if (outgoing_.size() >= kFlushAt && !Flush(failure)) return fail(failure);
    }
    // Nothing could be queued and nothing is awaited, so every file has arrived, including when
    // there were none.
    if (inFlight_.empty()) return true;

    TAnswer answer;
    TRequest request;
    if (!Answer(answer, request, failure)) return fail(failure);
    // A rename has no job in an upload, so its answer is treated as a broken channel.
    if (request.Kind == TRequest::TKind::Rename)
      return fail(Failure(TPipelineFailure::TKind::Broken, "an answer to nothing asked"));
    TFileJob& job = jobs[request.Job];
    const std::string& remote = files[job.File].Remote;
    switch (request.Kind) {
      case TRequest::TKind::Open:
        // Any answer other than HANDLE, such as a refusing STATUS, stops the whole batch.
        if (answer.Type != kHandle) return fail(Refused(answer, remote));
        job.Handle = answer.Handle;
        break;
      case TRequest::TKind::Write:
        if (answer.Type != kStatus || answer.Status != kOk)
          return fail(Refused(answer, remote, true));
        --job.WritesInFlight;
        // Freeing these bytes lets the next pass queue further writes.
        bytesInFlight -= request.Bytes;
        break;
      case TRequest::TKind::Close:
        // A close can fail where the server writes late (a full disk).
        if (answer.Type != kStatus || answer.Status != kOk)
          return fail(Refused(answer, remote, true));
        job.Closed = true;
        break;
      case TRequest::TKind::Rename:
        break;
    }
    // A file counts as arrived only once its close and every write have been answered. The
    // descriptor check lets this run once per job, and closing the descriptor here keeps local
    // files open only while they are in progress.
    if (job.Closed && job.WritesInFlight == 0 && job.Descriptor >= 0) {
      arrived[job.File] = true;
      ::close(job.Descriptor);
      job.Descriptor = -1;
      --open;
    }
  }
}

bool TSftpPipeline::Rename(const std::vector<std::pair<std::string, std::string>>& moves,
                           std::vector<bool>& moved, TPipelineFailure& failure) {
  failure = {};
  if (!channel_) {
    failure = Failure(TPipelineFailure::TKind::Broken, "not started");
    return false;
  }
  std::size_t next = 0;
  for (;;) {
    // Renames do not depend on one another, so every pending pair goes out, up to kMaxRequests at
    // a time.
    while (inFlight_.size() < kMaxRequests && next < moves.size()) {
      // Pairs already moved are skipped, so a retry after a failure sends only the rest.
      if (!moved[next])
        Send(PosixRenameRequest(0, moves[next].first, moves[next].second),
             {next, TRequest::TKind::Rename});
      ++next;
    }
    if (inFlight_.empty()) return true;
    TAnswer answer;
    TRequest request;
    if (!Answer(answer, request, failure)) return Close(), false;
    if (request.Kind != TRequest::TKind::Rename || answer.Type != kStatus ||
        answer.Status != kOk) {
      // Any refusal stops the batch, with the pair's destination as the failure's path.
      failure = Refused(answer, moves[request.Job].second);
      return Close(), false;
    }
    moved[request.Job] = true;
  }
}

}  // namespace zelvora

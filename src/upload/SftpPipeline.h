#pragma once
// Uploads and renames over SFTP with many requests in flight: a channel of
// its own beside libssh's SFTP session, whose calls each wait for their
// answer. Answers are matched to requests by id. Used by one thread at a
// time, the thread that uses its SSH session.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "upload/SftpPackets.h"
#include "upload/Target.h"

struct ssh_session_struct;
struct ssh_channel_struct;

namespace zelvora {

struct TPipelineFailure {
  enum class TKind {
    None,
    Broken,      // the channel failed, timed out or answered nonsense
    Refused,     // the server answered Status for Path
    Unreadable,  // the local file Path cannot be read
    Stopped,     // the sent-bytes callback said stop
  };
  TKind Kind = TKind::None;
  std::uint32_t Status = 0;
  std::string Path, Message;
  bool Writing = false;  // Refused: a write, not the open or the close
};

class TSftpPipeline {
 public:
  struct TUpload {
    std::string Local, Remote;
  };

  // ssh: a session logged in; chunk: the bytes of one write request.
  TSftpPipeline(ssh_session_struct* ssh, int timeoutMs, std::size_t chunk);
  ~TSftpPipeline();
  TSftpPipeline(const TSftpPipeline&) = delete;
  TSftpPipeline& operator=(const TSftpPipeline&) = delete;

  // Opens the channel and starts SFTP on it.
  bool Start(TPipelineFailure& failure);
  // Sends each file not arrived yet to its remote name, made or emptied
  // (mode 0644); arrived[i] is set once file i is written whole and closed.
  // sent hears of each write as it goes out, before its answer.
  // After a failure the pipeline must be started again.
  bool Upload(const std::vector<TUpload>& files, const TSentBytes& sent,
              std::vector<bool>& arrived, TPipelineFailure& failure);
  // Renames each pair not moved yet over the file there, in one step each
  // (OpenSSH's posix-rename); moved[i] set as each is done.
  bool Rename(const std::vector<std::pair<std::string, std::string>>& moves,
              std::vector<bool>& moved, TPipelineFailure& failure);

 private:
  struct TRequest {
    std::size_t Job = 0;
    enum class TKind { Open, Write, Close, Rename } Kind = TKind::Open;
    std::size_t Bytes = 0;
  };
  std::uint32_t Send(std::string packet, const TRequest& request);
  bool Flush(TPipelineFailure& failure);
  // Flushes what waits to go, then reads one answer and takes its request.
  bool Answer(sftp_detail::TAnswer& answer, TRequest& request, TPipelineFailure& failure);
  bool ReadExactly(char* data, std::size_t size, TPipelineFailure& failure);
  void Close();

  ssh_session_struct* ssh_;
  ssh_channel_struct* channel_ = nullptr;
  int timeoutMs_;
  std::size_t chunk_;
  std::uint32_t nextId_ = 1;
  std::string outgoing_;
  std::map<std::uint32_t, TRequest> inFlight_;
};

}  // namespace zelvora

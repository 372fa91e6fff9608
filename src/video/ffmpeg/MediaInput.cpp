/*
 * Opens a media file from a path or from memory under fixed limits and reads what it holds into a
 * TVideoInfo. Both open paths create a format context, attach the interrupt so FFmpeg's blocking
 * reads give up at a deadline or on stop, cap the stream count, allow only the listed demuxers,
 * ask for XMP, and then read stream information in Finish. OpenBytes feeds FFmpeg through its own
 * read and seek callbacks over the held bytes, tracking position_. DescribeInput gathers the
 * container, codecs, size, rate, length, turn, place and dates, then records the first problem
 * found among the limits, checked in a fixed order.
 */
#include "video/ffmpeg/MediaInput.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

extern "C" {
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
}

#include "metadata/XmpPlaces.h"
#include "util/TextUtils.h"

namespace zelvora::video_detail {

namespace {

// Only the containers a camera or a phone writes. Everything else FFmpeg
// reads (playlists, concat lists, image sequences) could make it open
// other files or addresses named inside the file.
constexpr const char* kDemuxers = "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi,ogg";
// The demuxer refuses a file that declares more streams than this.
constexpr int kMaxStreams = 64;
constexpr int kIoBufferSize = 64 * 1024;

// FFmpeg's own messages would go to the terminal; the caller reports.
void QuietLog() {
  // A function-local static runs its initializer once per process, so the log level is set on the
  // first open only.
  static const bool quiet = [] {
    av_log_set_level(AV_LOG_QUIET);
    return true;
  }();
  (void)quiet;
}

// FFmpeg calls this during blocking work; a nonzero result makes the pending operation fail.
int InterruptCallback(void* opaque) {
  return static_cast<const TInterrupt*>(opaque)->Due() ? 1 : 0;
}

}  // namespace

void TInterrupt::SetDeadline(std::chrono::steady_clock::duration fromNow) {
  deadline_ = std::chrono::steady_clock::now() + fromNow;
}

bool TInterrupt::Due() const {
  // deadline_ starts at time_point::max, so without SetDeadline only the stop question can make
  // this true.
  if (std::chrono::steady_clock::now() >= deadline_) return true;
  return stop_ && stop_();
}

TMediaInput::~TMediaInput() {
  avformat_close_input(&format_);
  // With custom I/O, avformat_close_input leaves pb alone, so the context is freed here. Its
  // buffer is freed through the context because FFmpeg may have replaced the one that was handed
  // in.
  if (memoryIo_) {
    av_freep(&memoryIo_->buffer);
    avio_context_free(&memoryIo_);
  }
}

bool TMediaInput::OpenFile(std::string_view path, TInterrupt* interrupt) {
  QuietLog();
  format_ = avformat_alloc_context();
  if (!format_) return false;
  // The context keeps the raw pointer, so the interrupt must outlive every read through this
  // input.
  if (interrupt) format_->interrupt_callback = {&InterruptCallback, interrupt};
  format_->max_streams = kMaxStreams;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "format_whitelist", kDemuxers, 0);
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  // Lets the probe see GPS written in a QuickTime file's XMP.
  av_dict_set(&options, "export_xmp", "1", 0);
  const std::string name(path);
  // "file:" keeps a name with a ":" from being taken for a protocol.
  const int opened = avformat_open_input(&format_, ("file:" + name).c_str(), nullptr, &options);
  av_dict_free(&options);
  if (opened < 0) return false;  // format_ is freed and null
  return Finish(interrupt);
}

bool TMediaInput::OpenBytes(std::string_view bytes, TInterrupt* interrupt) {
  QuietLog();
  // The bytes are viewed, not copied; reading starts at their beginning.
  bytes_ = bytes;
  position_ = 0;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
  if (!buffer) return false;
  // Copies at most size bytes from position_ and moves it on. With 100000 bytes, position 65536
  // and size 65536, it copies 34464; the next call returns AVERROR_EOF.
  const auto read = [](void* opaque, std::uint8_t* target, int size) -> int {
    auto* self = static_cast<TMediaInput*>(opaque);
    const std::int64_t left = static_cast<std::int64_t>(self->bytes_.size()) - self->position_;
    if (left <= 0) return AVERROR_EOF;
    const int count = static_cast<int>(std::min<std::int64_t>(left, size));
    std::memcpy(target, self->bytes_.data() + self->position_, static_cast<std::size_t>(count));
    self->position_ += count;
    return count;
  };
  const auto seek = [](void* opaque, std::int64_t offset, int whence) -> std::int64_t {
    auto* self = static_cast<TMediaInput*>(opaque);
    const auto size = static_cast<std::int64_t>(self->bytes_.size());
    // AVSEEK_FORCE is only a hint; it is cleared so that the bare whence is compared. AVSEEK_SIZE
    // asks for the size without moving.
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) return size;
    std::int64_t target = offset;
    if (whence == SEEK_CUR) target = self->position_ + offset;
    else if (whence == SEEK_END) target = size + offset;
    else if (whence != SEEK_SET) return -1;
    // Positions outside 0..size fail. Seeking exactly to the end is allowed, and the next read
    // then reports end of file.
    if (target < 0 || target > size) return -1;
    self->position_ = target;
    return target;
  };
  // Flag 0 and no write callback make the context read-only; from here on it owns the buffer.
  memoryIo_ = avio_alloc_context(buffer, kIoBufferSize, 0, this, read, nullptr, seek);
  if (!memoryIo_) {
    av_free(buffer);
    return false;
  }
  format_ = avformat_alloc_context();
  // If this allocation fails, the destructor still frees memoryIo_.
  if (!format_) return false;
  format_->pb = memoryIo_;
  // Tells FFmpeg that pb belongs to the caller and must not be closed with the input.
  format_->flags |= AVFMT_FLAG_CUSTOM_IO;
  if (interrupt) format_->interrupt_callback = {&InterruptCallback, interrupt};
  format_->max_streams = kMaxStreams;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "format_whitelist", kDemuxers, 0);
  av_dict_set(&options, "export_xmp", "1", 0);
  // The name is empty because the data comes through pb; no protocol is opened, so no protocol
  // whitelist is needed.
  const int opened = avformat_open_input(&format_, "", nullptr, &options);
  av_dict_free(&options);
  if (opened < 0) return false;
  return Finish(interrupt);
}

bool TMediaInput::Finish(TInterrupt* interrupt) {
  // An interrupt may cut the stream search short without making it fail, so the interrupt is
  // checked again afterwards; a file read only in part is refused.
  return avformat_find_stream_info(format_, nullptr) >= 0 && !(interrupt && interrupt->Due());
}

int TMediaInput::VideoStream() const {
  if (!format_) return -1;
  for (unsigned i = 0; i < format_->nb_streams; ++i) {
    const AVStream* stream = format_->streams[i];
    // A cover picture in a file appears as a video stream marked as an attached picture and is
    // passed over.
    if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
        !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
      return static_cast<int>(i);
  }
  return -1;
}

int TMediaInput::AudioStream() const {
  if (!format_) return -1;
  // Passing the video stream as the related stream makes FFmpeg prefer sound that belongs with
  // that video.
  const int best = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, VideoStream(), nullptr, 0);
  return best >= 0 ? best : -1;
}

void TMediaInput::ReadOnly(int stream, int otherStream) {
  // Must follow a successful open, since format_ is used without a check.
  for (unsigned i = 0; i < format_->nb_streams; ++i)
    if (static_cast<int>(i) != stream && static_cast<int>(i) != otherStream)
      format_->streams[i]->discard = AVDISCARD_ALL;
}

int StreamRotation(const AVStream* stream) {
  const auto* matrix = reinterpret_cast<const std::int32_t*>(
      av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
  if (!matrix) return 0;
  // Worked examples: a matrix angle of -90 gives clockwise 90, one quarter, so 90. An angle of 90
  // gives -90 and -1 quarters, and ((-1 % 4) + 4) % 4 = 3, so 270. An angle of 45 is 45 degrees
  // from any quarter, so it gives -1.
  const double angle = av_display_rotation_get(matrix);  // anticlockwise
  if (std::isnan(angle)) return -1;
  const double clockwise = -angle;
  const double quarters = std::round(clockwise / 90.0);
  // One degree of slack absorbs rounding in the fixed-point matrix.
  if (std::fabs(clockwise - quarters * 90.0) > 1.0) return -1;
  return static_cast<int>(((static_cast<long>(quarters) % 4) + 4) % 4) * 90;
}

bool IsPlaceKey(std::string_view key) {
  const std::string lower = LowerCase(key);
  for (const char* word : {"location", "gps", "iso6709", "coordinates"})
    if (lower.find(word) != std::string::npos) return true;
  // The XMP packet counts as a key here; TellsLocation then looks inside it for a place.
  return lower == "xmp" || lower == "country";
}

TCodecPtr OpenDecoder(const AVStream* stream, int threads) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) return nullptr;
  TCodecPtr context(avcodec_alloc_context3(codec));
  if (!context || avcodec_parameters_to_context(context.get(), stream->codecpar) < 0)
    return nullptr;
  context->pkt_timebase = stream->time_base;
  // Poster decoding passes 0 and the check passes 1; FFmpeg reads 0 as choosing the thread count
  // itself.
  context->thread_count = threads;
  if (avcodec_open2(context.get(), codec, nullptr) < 0) return nullptr;
  return context;
}

namespace {

bool TellsLocation(const AVDictionary* metadata) {
  const AVDictionaryEntry* entry = nullptr;
  // An empty key with AV_DICT_IGNORE_SUFFIX walks every entry in order.
  while ((entry = av_dict_get(metadata, "", entry, AV_DICT_IGNORE_SUFFIX))) {
    if (!IsPlaceKey(entry->key) || !*entry->value) continue;
    // A place key with a non-empty value counts, except "xmp", which counts only when
    // FindXmpPlaces finds a place in the packet.
    if (!SameText(entry->key, "xmp") || !FindXmpPlaces(entry->value).empty()) return true;
  }
  return false;
}

// A tag of the container, else of its first stream that has it.
std::string TagText(const AVFormatContext* format, const char* key) {
  if (const AVDictionaryEntry* entry = av_dict_get(format->metadata, key, nullptr, 0))
    return entry->value;
  for (unsigned i = 0; i < format->nb_streams; ++i)
    if (const AVDictionaryEntry* entry = av_dict_get(format->streams[i]->metadata, key, nullptr, 0))
      return entry->value;
  return {};
}

double DurationSeconds(const AVFormatContext* format, const AVStream* stream) {
  // The container's duration is in AV_TIME_BASE units: 42500000 gives 42.5 s. A stream duration of
  // 3825000 at 1/90000 gives the same.
  if (format->duration > 0) return static_cast<double>(format->duration) / AV_TIME_BASE;
  if (stream->duration > 0) return static_cast<double>(stream->duration) * av_q2d(stream->time_base);
  return 0;
}

bool IsBrowserPixelFormat(int format) {
  // YUVJ420P is the full-range form of the same 4:2:0 layout.
  return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
}

}  // namespace

void DescribeInput(const TMediaInput& input, TVideoInfo& info) {
  const AVFormatContext* format = input.Format();
  info.Container = format->iformat->name;
  for (unsigned i = 0; i < format->nb_streams; ++i)
    if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) ++info.AudioStreams;
  // The search stops at the first dictionary, container first, that tells a place.
  info.HasLocation = TellsLocation(format->metadata);
  for (unsigned i = 0; i < format->nb_streams && !info.HasLocation; ++i)
    info.HasLocation = TellsLocation(format->streams[i]->metadata);
  info.BitRate = format->bit_rate > 0 ? format->bit_rate : 0;
  info.CreationTime = TagText(format, "creation_time");
  info.AppleCreationDate = TagText(format, "com.apple.quicktime.creationdate");
  info.DateRecorded = TagText(format, "DATE_RECORDED");

  const int videoIndex = input.VideoStream();
  // A video stream that no decoder can read counts as no video stream.
  if (videoIndex < 0 || !avcodec_find_decoder(format->streams[videoIndex]->codecpar->codec_id)) {
    info.Problem = TVideoProblem::NoVideoStream;
    return;
  }
  const AVStream* video = format->streams[videoIndex];
  const AVCodecParameters* parameters = video->codecpar;
  info.VideoCodec = avcodec_get_name(parameters->codec_id);
  info.Width = parameters->width;
  info.Height = parameters->height;
  info.BrowserPixels = IsBrowserPixelFormat(parameters->format);
  if (const int audio = input.AudioStream(); audio >= 0)
    info.AudioCodec = avcodec_get_name(format->streams[audio]->codecpar->codec_id);
  const AVRational rate = video->avg_frame_rate;
  // A rate FFmpeg cannot tell is 0, which passes the frame-rate limit below.
  info.FrameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
  info.Seconds = DurationSeconds(format, video);
  const int rotation = StreamRotation(video);
  // An odd turn is stored as 0 but still reported as BadRotation below.
  info.Rotation = rotation < 0 ? 0 : rotation;

  // The first failing check wins: an 10000x100 clip of four hours reports TooLarge, not TooLong.
  // !(Seconds > 0) also catches NaN.
  if (info.Width <= 0 || info.Height <= 0 || info.Width > kMaxVideoSide ||
      info.Height > kMaxVideoSide)
    info.Problem = TVideoProblem::TooLarge;
  else if (rotation < 0)
    info.Problem = TVideoProblem::BadRotation;
  else if (!(info.Seconds > 0))
    info.Problem = TVideoProblem::NoDuration;
  else if (info.Seconds > kMaxVideoSeconds)
    info.Problem = TVideoProblem::TooLong;
  else if (info.FrameRate > kMaxFrameRate)
    info.Problem = TVideoProblem::BadFrameRate;
  else
    info.Problem = TVideoProblem::None;
}

}  // namespace zelvora::video_detail

#include "video/ffmpeg/MediaOutput.h"

#include <unistd.h>

#include <cstring>

#include "util/FileUtils.h"
#include "util/PathUtils.h"
#include "util/TextUtils.h"

namespace zelvora::video_detail {

namespace {

int InterruptCallback(void* opaque) {
  return static_cast<const TInterrupt*>(opaque)->Due() ? 1 : 0;
}

void CopyDictionary(AVDictionary** target, const AVDictionary* source, bool removeLocation) {
  const AVDictionaryEntry* entry = nullptr;
  while ((entry = av_dict_get(source, "", entry, AV_DICT_IGNORE_SUFFIX)))
    if (!removeLocation || !IsPlaceKey(entry->key)) av_dict_set(target, entry->key, entry->value, 0);
}

bool IsQuickTimeMuxer(std::string_view muxer) { return muxer == "mp4" || muxer == "mov"; }

// Words a QuickTime file's tags should not repeat: the source container's
// own bookkeeping (its brands; the muxer names itself), an XMP packet (as a
// key it would be a string no reader takes for XMP), and a camera's make
// or model read from the user data when Apple's key says it already.
bool IsLeftOutOfQuickTimeTags(std::string_view key, const AVDictionary* source) {
  if (key == "major_brand" || key == "minor_version" || key == "compatible_brands" ||
      key == "encoder" || key == "xmp")
    return true;
  if (key != "make" && key != "model") return false;
  const std::string apple = "com.apple.quicktime." + std::string(key);
  return av_dict_get(source, apple.c_str(), nullptr, 0) != nullptr;
}

}  // namespace

TMediaOutput::~TMediaOutput() {
  if (format_) {
    if (format_->pb && !(format_->oformat->flags & AVFMT_NOFILE)) avio_closep(&format_->pb);
    avformat_free_context(format_);
  }
  if (!finished_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

bool TMediaOutput::Create(std::string_view target, TInterrupt* interrupt) {
  const std::string extension = LowerCase(ExtensionOf(target));
  // The gallery's own kinds, and those a file copied as it is keeps when
  // it is remuxed to leave its place behind.
  const char* muxer = extension == ".webm"                       ? "webm"
                      : extension == ".mp4" || extension == ".m4v" ? "mp4"
                      : extension == ".mov"                        ? "mov"
                      : extension == ".3gp"                        ? "3gp"
                      : extension == ".mkv"                        ? "matroska"
                      : extension == ".avi"                        ? "avi"
                      : extension == ".ogv"                        ? "ogg"
                                                                   : nullptr;
  if (!muxer) return false;
  target_ = std::string(target);
  temporary_ = CreateTemporaryFileBeside(target);
  if (temporary_.empty()) return false;
  const std::string url = "file:" + temporary_;
  if (avformat_alloc_output_context2(&format_, nullptr, muxer, url.c_str()) < 0) return false;
  AVIOInterruptCB callback{};
  if (interrupt) {
    callback = {&InterruptCallback, interrupt};
    format_->interrupt_callback = callback;
  }
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  const int opened = avio_open2(&format_->pb, url.c_str(), AVIO_FLAG_WRITE,
                                interrupt ? &callback : nullptr, &options);
  av_dict_free(&options);
  return opened >= 0;
}

AVStream* TMediaOutput::AddStream(const AVStream& like, bool removeLocation) {
  AVStream* stream = avformat_new_stream(format_, nullptr);
  if (!stream) return nullptr;
  stream->time_base = like.time_base;
  stream->disposition = like.disposition & AV_DISPOSITION_DEFAULT;
  CopyDictionary(&stream->metadata, like.metadata, removeLocation);
  std::size_t size = 0;
  if (const std::uint8_t* matrix =
          av_stream_get_side_data(&like, AV_PKT_DATA_DISPLAYMATRIX, &size)) {
    if (std::uint8_t* copy = av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, size))
      std::memcpy(copy, matrix, size);
  }
  return stream;
}

void TMediaOutput::CopyMetadata(const AVFormatContext& input, bool removeLocation) {
  if (!IsQuickTimeMuxer(format_->oformat->name)) {
    CopyDictionary(&format_->metadata, input.metadata, removeLocation);
    return;
  }
  // Written as QuickTime keys (see Start), every tag is kept, so the
  // container's own words are left out here.
  const AVDictionaryEntry* entry = nullptr;
  while ((entry = av_dict_get(input.metadata, "", entry, AV_DICT_IGNORE_SUFFIX))) {
    if (removeLocation && IsPlaceKey(entry->key)) continue;
    if (IsLeftOutOfQuickTimeTags(entry->key, input.metadata)) continue;
    av_dict_set(&format_->metadata, entry->key, entry->value, 0);
  }
}

bool TMediaOutput::Start() {
  AVDictionary* options = nullptr;
  // The index goes before the media, so a browser starts playing before the
  // download ends.
  const std::string_view muxer = format_->oformat->name;
  // The tags go as QuickTime keys, as phones write them: iTunes' list has
  // no place for the camera's make and model.
  if (IsQuickTimeMuxer(muxer)) av_dict_set(&options, "movflags", "+faststart+use_metadata_tags", 0);
  else if (muxer == "3gp") av_dict_set(&options, "movflags", "+faststart", 0);
  const int written = avformat_write_header(format_, &options);
  av_dict_free(&options);
  return written >= 0;
}

bool TMediaOutput::Write(AVPacket& packet) {
  return av_interleaved_write_frame(format_, &packet) >= 0;
}

bool TMediaOutput::Finish() {
  if (av_write_trailer(format_) < 0) return false;
  if (avio_closep(&format_->pb) < 0) return false;
  if (!CommitTemporaryFile(temporary_, target_)) return false;
  finished_ = true;
  return true;
}

}  // namespace zelvora::video_detail

/*
 * Decodes the input's video stream, and its sound stream when there is one, and encodes them into
 * the output as H.264 through libx264 and as AAC. TConverter::Run sets up video first and then
 * audio, with each encoder's output stream, and starts the output. It then reads packets and
 * passes each one to Decode, which hands every frame to EncodeVideo or EncodeAudio. Pictures are
 * scaled by swscale into one reused YUV 4:2:0 frame. Sound is resampled into a sample FIFO, which
 * SendAudioFrames cuts into frames of the encoder's size. Every encoder send ends in Send, and at
 * end of input decoders, resampler and encoders are drained before the output is finished.
 */
#include "video/ffmpeg/VideoConvert.h"

#include <algorithm>

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace zelvora::video_detail {

namespace {

// These deleters let unique_ptr release each library object through that library's own free
// function, so an early return from any step frees what was already made.
struct TScaleCloser {
  void operator()(SwsContext* context) const { sws_freeContext(context); }
};
struct TResampleCloser {
  void operator()(SwrContext* context) const { swr_free(&context); }
};
struct TFifoCloser {
  void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};

// PQ and HLG are the two transfer curves treated as HDR here; any other value, unspecified
// included, counts as SDR and keeps its colour tags.
bool IsHdrTransfer(int transfer) {
  return transfer == AVCOL_TRC_SMPTE2084 || transfer == AVCOL_TRC_ARIB_STD_B67;
}

// One instance serves one conversion. Its fields carry state from set-up into the per-frame
// methods, so Run must call SetUpVideo and SetUpAudio before any packet is decoded.
class TConverter {
 public:
  TConverter(TMediaInput& input, TMediaOutput& output, const TVideoCopyOptions& options,
             double seconds)
      : input_(input), output_(output), options_(options), seconds_(seconds) {}

  TVideoProblem Run();

 private:
  bool SetUpVideo();
  bool SetUpAudio();
  TVideoProblem Decode(AVCodecContext* decoder, const AVPacket* packet, bool video);
  TVideoProblem EncodeVideo(AVFrame& frame);
  TVideoProblem EncodeAudio(AVFrame* frame);
  TVideoProblem SendAudioFrames(bool flush);
  TVideoProblem Send(AVCodecContext* encoder, const AVFrame* frame, int outIndex);
  // True only when a Stop callback is set and it returns true. It is polled between packets, after
  // each decoded frame and after a failed read.
  bool Stopped() const { return options_.Stop && options_.Stop(); }

  TMediaInput& input_;
  TMediaOutput& output_;
  const TVideoCopyOptions& options_;
  double seconds_;

  // These hold the input stream indexes and the matching output stream indexes, -1 until set up.
  // audioIndex_ stays negative when the input offers no sound.
  int videoIndex_ = -1, audioIndex_ = -1;
  int videoOut_ = -1, audioOut_ = -1;
  // The audio decoder and encoder stay empty when there is no sound; Run checks them to skip audio
  // draining.
  TCodecPtr videoDecoder_, videoEncoder_, audioDecoder_, audioEncoder_;
  std::unique_ptr<SwsContext, TScaleCloser> scale_;
  // decoded_ is reused for every frame of both decoders and is unreferenced after each one.
  // scaled_ is the single encoder-sized picture, overwritten for each frame. audioFrame_ is
  // refilled for each encoder frame.
  TFramePtr decoded_, scaled_, audioFrame_;
  // This is the last pts handed to the video encoder, used to drop frames that do not advance
  // time.
  std::int64_t lastVideoPts_ = AV_NOPTS_VALUE;
  // This counts the pictures sent to the encoder, so Run can tell a clip with no decodable
  // picture.
  std::int64_t videoFrames_ = 0;

  std::unique_ptr<SwrContext, TResampleCloser> resample_;
  std::unique_ptr<AVAudioFifo, TFifoCloser> fifo_;
  // This is the pts of the next sample leaving the FIFO, counted in the audio encoder's
  // 1/sample_rate time base. It is set from the first decoded sound frame.
  std::int64_t nextAudioPts_ = AV_NOPTS_VALUE;
};

// Any failure returns false, and Run turns that into CannotConvert. The order matters: the encoder
// is opened before its output stream is added, so the stream parameters copied from it include the
// codec headers.
bool TConverter::SetUpVideo() {
  AVFormatContext* in = input_.Format();
  videoIndex_ = input_.VideoStream();
  const AVStream* source = in->streams[videoIndex_];
  videoDecoder_ = OpenDecoder(source, 0);
  const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
  if (!videoDecoder_ || !codec) return false;
  videoEncoder_.reset(avcodec_alloc_context3(codec));
  AVCodecContext* encoder = videoEncoder_.get();
  if (!encoder) return false;
  const TPixelSize size =
      ConvertedFrameSize(source->codecpar->width, source->codecpar->height, options_.MaxSize);
  encoder->width = size.Width;
  encoder->height = size.Height;
  encoder->pix_fmt = AV_PIX_FMT_YUV420P;
  // FFmpeg's default is one thread; x264 then leaves the other cores idle.
  encoder->thread_count = 0;
  // The encoder shares the source stream's time base, so decoded timestamps reach it unchanged;
  // Send rescales packets to the output stream's time base.
  encoder->time_base = source->time_base;
  // The frame rate is set only when the average rate is a positive fraction; otherwise the
  // encoder's default is left.
  if (source->avg_frame_rate.num > 0 && source->avg_frame_rate.den > 0)
    encoder->framerate = source->avg_frame_rate;
  encoder->sample_aspect_ratio = source->codecpar->sample_aspect_ratio;
  // Output is always limited range; EncodeVideo tells swscale the same through the destination
  // range argument of 0.
  encoder->color_range = AVCOL_RANGE_MPEG;
  // Without tone mapping an HDR clip cannot stay HDR in 8 bits; it is
  // labelled as what browsers assume of the rest.
  if (IsHdrTransfer(source->codecpar->color_trc)) {
    encoder->color_primaries = AVCOL_PRI_BT709;
    encoder->color_trc = AVCOL_TRC_BT709;
    encoder->colorspace = AVCOL_SPC_BT709;
  } else {
    encoder->color_primaries = source->codecpar->color_primaries;
    encoder->color_trc = source->codecpar->color_trc;
    encoder->colorspace = source->codecpar->color_space;
  }
  // Containers that want codec headers outside the stream need this flag before avcodec_open2, so
  // the encoder fills extradata instead of repeating headers in the stream.
  if (output_.Format()->oformat->flags & AVFMT_GLOBALHEADER)
    encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // avcodec_open2 leaves in the dictionary any option the encoder did not use, so the dictionary
  // is freed whether the open succeeded or not.
  AVDictionary* settings = nullptr;
  av_dict_set(&settings, "preset", kVideoEncoding.Preset, 0);
  av_dict_set_int(&settings, "crf", kVideoEncoding.Quality, 0);
  av_dict_set(&settings, "profile", kVideoEncoding.Profile, 0);
  const int opened = avcodec_open2(encoder, codec, &settings);
  av_dict_free(&settings);
  if (opened < 0) return false;
  AVStream* stream = output_.AddStream(*source, options_.RemoveLocation);
  if (!stream || avcodec_parameters_from_context(stream->codecpar, encoder) < 0) return false;
  // This time base is only a request. The muxer may pick another when the output starts, which is
  // why Send reads the output stream's time base at write time.
  stream->time_base = encoder->time_base;
  videoOut_ = stream->index;
  // The picture buffer is allocated once at the encoder's size. EncodeVideo makes it writable
  // before each reuse, because the encoder may still hold a reference to the previous contents.
  scaled_.reset(av_frame_alloc());
  if (!scaled_) return false;
  scaled_->format = encoder->pix_fmt;
  scaled_->width = encoder->width;
  scaled_->height = encoder->height;
  return av_frame_get_buffer(scaled_.get(), 0) >= 0;
}

// A missing sound stream is not a failure: the method returns true and leaves every audio member
// empty.
bool TConverter::SetUpAudio() {
  audioIndex_ = input_.AudioStream();
  if (audioIndex_ < 0) return true;
  const AVStream* source = input_.Format()->streams[audioIndex_];
  audioDecoder_ = OpenDecoder(source, 1);
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (!audioDecoder_ || !codec) return false;
  audioEncoder_.reset(avcodec_alloc_context3(codec));
  AVCodecContext* encoder = audioEncoder_.get();
  if (!encoder) return false;
  // Mono stays mono; anything wider is mixed down to the stereo every
  // browser plays.
  av_channel_layout_default(&encoder->ch_layout,
                            audioDecoder_->ch_layout.nb_channels == 1 ? 1 : 2);
  encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
  // 48 kHz is the fallback. The loop keeps the decoder's own rate when the encoder lists it; for
  // example, 44100 Hz stays 44100 if listed. With no list at all, 48000 stays.
  encoder->sample_rate = 48000;
  for (const int* rate = codec->supported_samplerates; rate && *rate; ++rate)
    if (*rate == audioDecoder_->sample_rate) encoder->sample_rate = *rate;
  // The bit rate scales with channels, so stereo gets twice the per-channel rate that mono gets.
  encoder->bit_rate =
      static_cast<std::int64_t>(kVideoEncoding.AudioBitRatePerChannel) * encoder->ch_layout.nb_channels;
  // With a 1/sample_rate time base a pts counts samples, which lets SendAudioFrames advance
  // nextAudioPts_ by the sample count of each frame.
  encoder->time_base = {1, encoder->sample_rate};
  if (output_.Format()->oformat->flags & AVFMT_GLOBALHEADER)
    encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(encoder, codec, nullptr) < 0) return false;
  AVStream* stream = output_.AddStream(*source, options_.RemoveLocation);
  if (!stream || avcodec_parameters_from_context(stream->codecpar, encoder) < 0) return false;
  stream->time_base = encoder->time_base;
  audioOut_ = stream->index;
  // The FIFO starts with room for one sample and grows as the resampler writes into it.
  fifo_.reset(av_audio_fifo_alloc(encoder->sample_fmt, encoder->ch_layout.nb_channels, 1));
  audioFrame_.reset(av_frame_alloc());
  return fifo_ && audioFrame_;
}

// A null frame puts the encoder into drain mode. The loop then collects packets until AVERROR_EOF.
// EAGAIN means the encoder wants more input, which is a normal end of one call. The packet is
// reused, since avcodec_receive_packet clears it before filling it.
TVideoProblem TConverter::Send(AVCodecContext* encoder, const AVFrame* frame, int outIndex) {
  if (avcodec_send_frame(encoder, frame) < 0) return TVideoProblem::CannotConvert;
  TPacketPtr packet(av_packet_alloc());
  if (!packet) return TVideoProblem::CannotConvert;
  for (;;) {
    const int received = avcodec_receive_packet(encoder, packet.get());
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return TVideoProblem::None;
    if (received < 0) return TVideoProblem::CannotConvert;
    av_packet_rescale_ts(packet.get(), encoder->time_base,
                         output_.Format()->streams[outIndex]->time_base);
    packet->stream_index = outIndex;
    if (!output_.Write(*packet)) return TVideoProblem::WriteFailed;
  }
}

// A frame with no timestamp gets the previous pts plus one, or 0 for the first. For example, after
// pts 3000 such a frame gets 3001, and a later frame stamped 3001 or lower is then dropped without
// error.
TVideoProblem TConverter::EncodeVideo(AVFrame& frame) {
  std::int64_t pts = frame.best_effort_timestamp;
  if (pts == AV_NOPTS_VALUE) pts = lastVideoPts_ == AV_NOPTS_VALUE ? 0 : lastVideoPts_ + 1;
  // A frame that does not move time on would make the encoder fail.
  if (lastVideoPts_ != AV_NOPTS_VALUE && pts <= lastVideoPts_) return TVideoProblem::None;
  lastVideoPts_ = pts;
  AVCodecContext* encoder = videoEncoder_.get();
  // sws_getCachedContext keeps the context when size and pixel format are unchanged and replaces
  // it otherwise, so a mid-stream change of frame size or format is handled. release and reset
  // pass ownership through the call.
  scale_.reset(sws_getCachedContext(scale_.release(), frame.width, frame.height,
                                    static_cast<AVPixelFormat>(frame.format), encoder->width,
                                    encoder->height, encoder->pix_fmt, SWS_BICUBIC, nullptr,
                                    nullptr, nullptr));
  if (!scale_ || av_frame_make_writable(scaled_.get()) < 0) return TVideoProblem::CannotConvert;
  // The source matrix comes from the frame's colorspace, or the swscale default when that is
  // unspecified. The same matrix is given as the destination, so only the range is converted:
  // full-range (JPEG) input is compressed to limited range.
  const bool fullRange = frame.color_range == AVCOL_RANGE_JPEG;
  const int* coefficients = sws_getCoefficients(
      frame.colorspace == AVCOL_SPC_UNSPECIFIED ? SWS_CS_DEFAULT : frame.colorspace);
  // Brightness 0 with contrast and saturation at 1<<16 (1.0 in 16.16 fixed point) leave the
  // picture otherwise unchanged.
  sws_setColorspaceDetails(scale_.get(), coefficients, fullRange ? 1 : 0, coefficients, 0, 0,
                           1 << 16, 1 << 16);
  if (sws_scale(scale_.get(), frame.data, frame.linesize, 0, frame.height, scaled_->data,
                scaled_->linesize) <= 0)
    return TVideoProblem::CannotConvert;
  scaled_->pts = pts;
  ++videoFrames_;
  // Progress is the pts's distance from the stream start, in seconds, divided by the clip length
  // and clamped to [0, 1]. For example, with a 1/90000 time base, start 0 and pts 450000, that is
  // 5 s; over 20 s that gives 0.25.
  if (options_.Progress && seconds_ > 0) {
    const AVStream* source = input_.Format()->streams[videoIndex_];
    const std::int64_t start = source->start_time == AV_NOPTS_VALUE ? 0 : source->start_time;
    options_.Progress(std::clamp((pts - start) * av_q2d(source->time_base) / seconds_, 0.0, 1.0));
  }
  return Send(encoder, scaled_.get(), videoOut_);
}

// Only whole encoder frames leave the FIFO unless flush is set, in which case the remainder goes
// out as one shorter last frame. For example, 2500 buffered samples with a frame size of 1024 give
// two frames and keep 452; a flush then sends those 452.
TVideoProblem TConverter::SendAudioFrames(bool flush) {
  AVCodecContext* encoder = audioEncoder_.get();
  // Encoders that accept any frame size report 0 here, and they are fed 1024 samples at a time.
  const int frameSize = encoder->frame_size > 0 ? encoder->frame_size : 1024;
  while (av_audio_fifo_size(fifo_.get()) >= frameSize ||
         (flush && av_audio_fifo_size(fifo_.get()) > 0)) {
    const int samples = std::min(frameSize, av_audio_fifo_size(fifo_.get()));
    AVFrame* frame = audioFrame_.get();
    // Unreferencing drops the buffer the encoder may still share, so each frame gets a fresh
    // buffer from av_frame_get_buffer.
    av_frame_unref(frame);
    frame->nb_samples = samples;
    frame->format = encoder->sample_fmt;
    frame->sample_rate = encoder->sample_rate;
    if (av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout) < 0 ||
        av_frame_get_buffer(frame, 0) < 0 ||
        av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(frame->data), samples) != samples)
      return TVideoProblem::CannotConvert;
    frame->pts = nextAudioPts_;
    nextAudioPts_ += samples;
    if (const TVideoProblem problem = Send(encoder, frame, audioOut_);
        problem != TVideoProblem::None)
      return problem;
  }
  return TVideoProblem::None;
}

// frame nullptr: the decoder is drained, what the resampler holds goes out.
TVideoProblem TConverter::EncodeAudio(AVFrame* frame) {
  // The resampler is built from the first decoded sound frame's layout, sample format and rate. A
  // layout with unspecified order is replaced by the default layout for its channel count. That
  // first frame's timestamp, rescaled to samples, seeds nextAudioPts_; for example, 1024 at
  // 1/44100 becomes 1115 at 1/48000.
  AVCodecContext* encoder = audioEncoder_.get();
  if (frame && !resample_) {
    SwrContext* context = nullptr;
    AVChannelLayout layout{};
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
      av_channel_layout_default(&layout, frame->ch_layout.nb_channels);
    else if (av_channel_layout_copy(&layout, &frame->ch_layout) < 0)
      return TVideoProblem::CannotConvert;
    const int made = swr_alloc_set_opts2(&context, &encoder->ch_layout, encoder->sample_fmt,
                                         encoder->sample_rate, &layout,
                                         static_cast<AVSampleFormat>(frame->format),
                                         frame->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&layout);
    resample_.reset(context);
    if (made < 0 || swr_init(context) < 0) return TVideoProblem::CannotConvert;
    const AVStream* source = input_.Format()->streams[audioIndex_];
    const std::int64_t first =
        frame->best_effort_timestamp == AV_NOPTS_VALUE ? 0 : frame->best_effort_timestamp;
    nextAudioPts_ = av_rescale_q(first, source->time_base, encoder->time_base);
  }
  if (!resample_) return TVideoProblem::None;  // no sound was ever decoded
  // This is an upper bound on the output samples for this input plus what the resampler already
  // buffers. With no frame it is only the buffered part, and when that is 0 the method goes
  // straight to SendAudioFrames.
  const int room = swr_get_out_samples(resample_.get(), frame ? frame->nb_samples : 0);
  if (room < 0) return TVideoProblem::CannotConvert;
  if (room > 0) {
    std::uint8_t** planes = nullptr;
    // The scratch buffer has room samples per channel in the encoder's planar float format. It is
    // freed right after the FIFO write, samples first and then the plane array.
    if (av_samples_alloc_array_and_samples(&planes, nullptr, encoder->ch_layout.nb_channels, room,
                                           encoder->sample_fmt, 0) < 0)
      return TVideoProblem::CannotConvert;
    // A null input makes swr_convert flush its delayed samples. converted may be below room, and
    // only that many samples are stored.
    const int converted =
        swr_convert(resample_.get(), planes, room,
                    frame ? const_cast<const std::uint8_t**>(frame->extended_data) : nullptr,
                    frame ? frame->nb_samples : 0);
    const bool stored =
        converted >= 0 &&
        av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(planes), converted) == converted;
    av_freep(&planes[0]);
    av_freep(&planes);
    if (!stored) return TVideoProblem::CannotConvert;
  }
  // A flush sends the short remainder only on the final call with no frame, so a partial frame
  // never reaches the encoder mid-stream.
  return SendAudioFrames(frame == nullptr);
}

// A null packet drains the decoder. The three tolerated send errors do not end the conversion; the
// receive loop still collects whatever frames the decoder holds. Frames the decoder reports as
// invalid are skipped.
TVideoProblem TConverter::Decode(AVCodecContext* decoder, const AVPacket* packet, bool video) {
  const int sent = avcodec_send_packet(decoder, packet);
  // A damaged packet is skipped as a player would skip it.
  if (sent < 0 && sent != AVERROR_INVALIDDATA && sent != AVERROR(EAGAIN) && sent != AVERROR_EOF)
    return TVideoProblem::CannotConvert;
  for (;;) {
    const int received = avcodec_receive_frame(decoder, decoded_.get());
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return TVideoProblem::None;
    if (received == AVERROR_INVALIDDATA) continue;
    if (received < 0) return TVideoProblem::CannotConvert;
    // The frame is unreferenced before the result is checked, so decoded_ is clean for the next
    // receive on either path.
    const TVideoProblem problem = video ? EncodeVideo(*decoded_) : EncodeAudio(decoded_.get());
    av_frame_unref(decoded_.get());
    if (problem != TVideoProblem::None) return problem;
    if (Stopped()) return TVideoProblem::Cancelled;
  }
}

// Streams and metadata are added before output_.Start, and nothing is written before it succeeds.
TVideoProblem TConverter::Run() {
  decoded_.reset(av_frame_alloc());
  if (!decoded_ || !SetUpVideo() || !SetUpAudio()) return TVideoProblem::CannotConvert;
  AVFormatContext* in = input_.Format();
  input_.ReadOnly(videoIndex_, audioIndex_);
  output_.CopyMetadata(*in, options_.RemoveLocation);
  if (!output_.Start()) return TVideoProblem::CannotConvert;

  TPacketPtr packet(av_packet_alloc());
  if (!packet) return TVideoProblem::CannotConvert;
  for (;;) {
    if (Stopped()) return TVideoProblem::Cancelled;
    // A failed read ends the loop. A Stop seen at that moment is reported as cancellation rather
    // than taken as the end of the clip.
    const int read = av_read_frame(in, packet.get());
    if (read < 0) {
      if (Stopped()) return TVideoProblem::Cancelled;
      break;  // the end, or damage: what was read is converted
    }
    TVideoProblem problem = TVideoProblem::None;
    // Packets of any other stream are unreferenced and ignored.
    if (packet->stream_index == videoIndex_)
      problem = Decode(videoDecoder_.get(), packet.get(), true);
    else if (packet->stream_index == audioIndex_)
      problem = Decode(audioDecoder_.get(), packet.get(), false);
    av_packet_unref(packet.get());
    if (problem != TVideoProblem::None) return problem;
  }
  // Drain decoders, resampler and encoders, in that order.
  TVideoProblem problem = Decode(videoDecoder_.get(), nullptr, true);
  // The video decoder is drained without a check because SetUpVideo must have succeeded; the audio
  // steps run only when sound was set up. The first problem skips every later step.
  if (problem == TVideoProblem::None && audioDecoder_)
    problem = Decode(audioDecoder_.get(), nullptr, false);
  if (problem == TVideoProblem::None && audioEncoder_) problem = EncodeAudio(nullptr);
  if (problem == TVideoProblem::None) problem = Send(videoEncoder_.get(), nullptr, videoOut_);
  if (problem == TVideoProblem::None && audioEncoder_)
    problem = Send(audioEncoder_.get(), nullptr, audioOut_);
  if (problem != TVideoProblem::None) return problem;
  // A clip with no picture reaching the encoder is reported as NoPicture, and Finish is not
  // called.
  if (videoFrames_ == 0) return TVideoProblem::NoPicture;
  return output_.Finish() ? TVideoProblem::None : TVideoProblem::WriteFailed;
}

}  // namespace

// A new converter is made for each call and lives only for this call, so the references it keeps
// to input, output and options never outlast them.
TVideoProblem Convert(TMediaInput& input, TMediaOutput& output, const TVideoCopyOptions& options,
                      double seconds) {
  return TConverter(input, output, options, seconds).Run();
}

}  // namespace zelvora::video_detail

/*
 * Joins an input, its decoder, one reused packet, one reused frame and an optional scaler into a
 * decoding loop that the caller steps. The caller reads a packet, sends it if it is video, drops
 * it, and takes frames until receive_frame returns false. The time and pixels of a frame must be
 * fetched before the next receive, which clears it. After the last packet, send_end makes the
 * decoder give out the frames it still holds.
 */
#include "veltomedia/video_stream.hpp"

#include <utility>

#include "veltomedia/ffmpeg_api.hpp"

namespace velto::media {

std::variant<VideoStream, VideoStream::Failure> VideoStream::open(
    std::span<const std::uint8_t> bytes, std::uint32_t target_width, std::uint32_t target_height) {
    using Step = Failure::Step;
    // Filled step by step; an early return destroys it, and release frees just the parts made so
    // far.
    VideoStream stream;
    Result<MediaInput> input = MediaInput::open(bytes, FormatSet::Video);
    if (!input) return Failure{Step::Open, input.error()};
    stream.input_ = std::make_unique<MediaInput>(std::move(input).value());
    const int index = stream.input_->best_stream(MediaType::Video);
    if (index < 0) return Failure{Step::NoStream, {}};
    Result<Decoder> decoder = Decoder::create(*stream.input_, index);
    if (!decoder) return Failure{Step::Context, decoder.error()};
    stream.decoder_ = std::make_unique<Decoder>(std::move(decoder).value());
    if (Status opened = stream.decoder_->open(); !opened)
        return Failure{Step::Decoder, opened.error()};
    stream.packet_ = ffmpeg().av_packet_alloc();
    stream.frame_ = ffmpeg().av_frame_alloc();
    // One side of 0 is enough to skip the scaler, and the stored target size then stays 0 by 0.
    if (target_width == 0 || target_height == 0) return stream;
    AVCodecContext* codec = stream.decoder_->context();
    stream.scaler_ = ffmpeg().sws_getContext(
        codec->width, codec->height, codec->pix_fmt, static_cast<int>(target_width),
        static_cast<int>(target_height), AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    // sws_getContext reports failure only by null, without a code, so EINVAL stands in to give a
    // text.
    if (!stream.scaler_) return Failure{Step::Scaler, error_text(AVERROR(EINVAL))};
    stream.target_width_ = target_width;
    stream.target_height_ = target_height;
    return stream;
}

VideoStream::VideoStream(VideoStream&& other) noexcept
    : input_(std::move(other.input_)),
      decoder_(std::move(other.decoder_)),
      packet_(std::exchange(other.packet_, nullptr)),
      frame_(std::exchange(other.frame_, nullptr)),
      scaler_(std::exchange(other.scaler_, nullptr)),
      target_width_(other.target_width_),
      target_height_(other.target_height_) {}

VideoStream& VideoStream::operator=(VideoStream&& other) noexcept {
    if (this != &other) {
        // The old packet, frame and scaler are raw pointers and would leak if they were
        // overwritten without this.
        release();
        input_ = std::move(other.input_);
        decoder_ = std::move(other.decoder_);
        packet_ = std::exchange(other.packet_, nullptr);
        frame_ = std::exchange(other.frame_, nullptr);
        scaler_ = std::exchange(other.scaler_, nullptr);
        target_width_ = other.target_width_;
        target_height_ = other.target_height_;
    }
    return *this;
}

VideoStream::~VideoStream() {
    release();
}

void VideoStream::release() {
    // A stream whose input failed to open holds nothing of FFmpeg's (the library may be absent).
    if (packet_) ffmpeg().av_packet_free(&packet_);
    if (frame_) ffmpeg().av_frame_free(&frame_);
    if (scaler_) ffmpeg().sws_freeContext(std::exchange(scaler_, nullptr));
    decoder_.reset();
    input_.reset();
}

std::uint32_t VideoStream::width() const {
    return static_cast<std::uint32_t>(decoder_->context()->width);
}

std::uint32_t VideoStream::height() const {
    return static_cast<std::uint32_t>(decoder_->context()->height);
}

VideoStream::Packet VideoStream::read_packet() {
    // The error code is discarded here, so a caller cannot tell a broken read from the end.
    if (!input_->read(packet_).got) return Packet::End;
    return packet_->stream_index == decoder_->stream() ? Packet::Video : Packet::Other;
}

void VideoStream::drop_packet() {
    // Sending does not use up the packet's reference, so this is needed after a sent packet as
    // well as a skipped one, before the next read.
    ffmpeg().av_packet_unref(packet_);
}

int VideoStream::send_packet() {
    // AVERROR(EAGAIN) means that the decoder is full: frames must be received before the same
    // packet is sent again.
    return ffmpeg().avcodec_send_packet(decoder_->context(), packet_);
}

int VideoStream::send_end() {
    // A null packet starts draining. The decoder then accepts no more packets until it is flushed,
    // as seek_us does.
    return ffmpeg().avcodec_send_packet(decoder_->context(), nullptr);
}

bool VideoStream::receive_frame() {
    ffmpeg().av_frame_unref(frame_);
    // Needing more input, being fully drained and failing to decode all give false.
    return ffmpeg().avcodec_receive_frame(decoder_->context(), frame_) >= 0;
}

std::optional<std::int64_t> VideoStream::frame_time_us() const {
    const std::int64_t stamp = frame_->best_effort_timestamp != AV_NOPTS_VALUE
                                   ? frame_->best_effort_timestamp
                                   : frame_->pts;
    if (stamp == AV_NOPTS_VALUE) return std::nullopt;
    const AVStream* stream = input_->context()->streams[decoder_->stream()];
    const std::int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    const AVRational base = stream->time_base;
    if (base.den == 0) return std::nullopt;
    // With a time base of 1/90000, stamp 180,000 and start 90,000 give 90,000 * 1e6 / 90,000 =
    // 1,000,000, one second. Working in double keeps the product from overflowing 64-bit integers
    // at large stamps.
    return static_cast<std::int64_t>(static_cast<double>(stamp - start) * base.num * 1e6 /
                                     base.den);
}

// The cached call returns the same scaler while size and format are unchanged; otherwise it frees
// the old one and makes another, so its result must replace scaler_ even when null.
int VideoStream::scale_into(std::vector<std::uint8_t>& pixels) {
    // The decoder may change size mid-stream; the scaler follows the frame.
    scaler_ = ffmpeg().sws_getCachedContext(
        scaler_, frame_->width, frame_->height, static_cast<AVPixelFormat>(frame_->format),
        static_cast<int>(target_width_), static_cast<int>(target_height_), AV_PIX_FMT_RGBA,
        SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler_) return AVERROR(EINVAL);
    // The cast comes first so that the product is computed in size_t. A 640 x 360 target needs
    // 921,600 bytes in rows of 2,560.
    pixels.resize(static_cast<std::size_t>(target_width_) * target_height_ * 4);
    // RGBA is a packed format, so only the first plane is used.
    std::uint8_t* planes[4] = {pixels.data(), nullptr, nullptr, nullptr};
    int strides[4] = {static_cast<int>(target_width_ * 4), 0, 0, 0};
    const int rows = ffmpeg().sws_scale(scaler_, frame_->data, frame_->linesize, 0, frame_->height,
                                        planes, strides);
    // sws_scale returns the number of rows written, which becomes 0 for success.
    return rows < 0 ? rows : 0;
}

void VideoStream::seek_us(std::int64_t position) {
    input_->seek_us(position);
    // Drops the frames and references held from the old position, and ends draining. Because the
    // file seek lands at or before the position, the first frames afterwards may be earlier than
    // asked for.
    ffmpeg().avcodec_flush_buffers(decoder_->context());
}

}  // namespace velto::media

/*
 * Feeds a byte span in memory to FFmpeg as custom I/O and wraps the demuxer and decoder contexts
 * in move-only owners. MediaInput::open hangs a Source on an AVIOContext and that on the format
 * context, so demuxing pulls its bytes through Source::read and Source::seek. FFmpeg keeps the raw
 * address of the Source, which therefore lives on the heap and stays put when a MediaInput moves.
 * A Decoder copies its stream's parameters in create and must be opened before it takes packets.
 */
#include "veltomedia/media_input.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "veltomedia/ffmpeg_api.hpp"

namespace velto::media {
namespace {

constexpr int kIoBufferSize = 64 * 1024;

const char* whitelist_of(FormatSet formats) {
    switch (formats) {
        case FormatSet::Video:
            return "mov,mp4,matroska,webm";
        case FormatSet::Audio:
            return "wav,mp3,ogg,flac";
    }
    return "";
}

// Every open besides the one input is refused: no playlist or reference reaches another file.
int refuse_nested_open(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

}  // namespace

std::string error_text(int code) {
    Result<const FfmpegApi*> api = load_ffmpeg();
    // The text comes from the libraries themselves, so when they cannot be loaded only the number
    // is left to report.
    if (!api) return "error " + std::to_string(code);
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    (*api)->av_strerror(code, text, sizeof text);
    return text;
}

struct MediaInput::Source {
    std::span<const std::uint8_t> bytes;
    std::int64_t position = 0;
    AVIOContext* io = nullptr;

    ~Source() {
        if (io) {
            // Freeing the context does not free its buffer. The buffer is taken from the context,
            // not from the pointer first passed in, because FFmpeg may have replaced it since.
            ffmpeg().av_freep(&io->buffer);
            ffmpeg().avio_context_free(&io);
        }
    }

    static int read(void* opaque, std::uint8_t* buffer, int size) {
        auto& self = *static_cast<Source*>(opaque);
        const auto total = static_cast<std::int64_t>(self.bytes.size());
        // The end is reported as AVERROR_EOF, not as a count of 0. With 100,000 bytes and requests
        // of 65,536, the calls return 65,536, then 34,464, then AVERROR_EOF.
        if (self.position >= total) return AVERROR_EOF;
        const auto count = static_cast<int>(std::min<std::int64_t>(size, total - self.position));
        std::memcpy(buffer, self.bytes.data() + self.position, static_cast<std::size_t>(count));
        self.position += count;
        return count;
    }

    static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
        auto& self = *static_cast<Source*>(opaque);
        const auto total = static_cast<std::int64_t>(self.bytes.size());
        std::int64_t target = 0;
        // AVSEEK_FORCE is a flag that may be combined with whence, so it is masked off first.
        // AVSEEK_SIZE only asks for the length and leaves the position alone.
        switch (whence & ~AVSEEK_FORCE) {
            case AVSEEK_SIZE:
                return total;
            case SEEK_SET:
                target = offset;
                break;
            case SEEK_CUR:
                target = self.position + offset;
                break;
            case SEEK_END:
                target = total + offset;
                break;
            default:
                return AVERROR(EINVAL);
        }
        // A target equal to the length is allowed, and the next read then reports the end. A
        // refused seek keeps the old position.
        if (target < 0 || target > total) return AVERROR(EINVAL);
        self.position = target;
        return target;
    }
};

Result<MediaInput> MediaInput::open(std::span<const std::uint8_t> bytes, FormatSet formats) {
    if (Result<const FfmpegApi*> api = load_ffmpeg(); !api) return make_error(api.error());
    MediaInput input;
    input.source_ = std::make_unique<Source>();
    input.source_->bytes = bytes;
    // FFmpeg may free or replace this buffer, so it must come from FFmpeg's own allocator.
    auto* buffer = static_cast<std::uint8_t*>(ffmpeg().av_malloc(kIoBufferSize));
    if (!buffer) return make_error(error_text(AVERROR(ENOMEM)));
    input.source_->io = ffmpeg().avio_alloc_context(buffer, kIoBufferSize, 0, input.source_.get(),
                                                    &Source::read, nullptr, &Source::seek);
    if (!input.source_->io) {
        // Without a context the Source does not know the buffer, so its destructor would not free
        // it.
        ffmpeg().av_free(buffer);
        return make_error(error_text(AVERROR(ENOMEM)));
    }
    AVFormatContext* format = ffmpeg().avformat_alloc_context();
    if (!format) return make_error(error_text(AVERROR(ENOMEM)));
    format->pb = input.source_->io;
    // Marks the I/O context as the caller's, so closing the format leaves it for the Source to
    // free.
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    format->io_open = refuse_nested_open;
    // The format context frees its whitelists with itself, hence heap copies instead of the
    // literals.
    format->format_whitelist = ffmpeg().av_strdup(whitelist_of(formats));
    format->protocol_whitelist = ffmpeg().av_strdup("none");
    // On failure avformat_open_input frees the context.
    if (int code = ffmpeg().avformat_open_input(&format, nullptr, nullptr, nullptr); code < 0)
        return make_error(error_text(code));
    // From here the destructor of input closes the format, also when reading the stream info fails
    // below.
    input.format_ = format;
    if (int code = ffmpeg().avformat_find_stream_info(format, nullptr); code < 0)
        return make_error(error_text(code));
    return input;
}

MediaInput::MediaInput(MediaInput&& other) noexcept
    : format_(std::exchange(other.format_, nullptr)), source_(std::move(other.source_)) {}

MediaInput& MediaInput::operator=(MediaInput&& other) noexcept {
    if (this != &other) {
        // The old format must close before source_ is replaced, since its I/O context belongs to
        // the old Source.
        if (format_) ffmpeg().avformat_close_input(&format_);
        format_ = std::exchange(other.format_, nullptr);
        source_ = std::move(other.source_);
    }
    return *this;
}

MediaInput::~MediaInput() {
    // The body runs before the members are destroyed, so the format closes while its Source still
    // exists.
    if (format_) ffmpeg().avformat_close_input(&format_);
}

int MediaInput::best_stream(MediaType type) const {
    const AVMediaType wanted = type == MediaType::Video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
    const int index = ffmpeg().av_find_best_stream(format_, wanted, -1, -1, nullptr, 0);
    // FFmpeg's different negative codes (no such stream, no decoder) all become -1.
    return index < 0 ? -1 : index;
}

double MediaInput::duration_secs() const {
    // The duration counts microseconds, so 2,500,000 gives 2.5. FFmpeg's marker for an unknown
    // duration is negative and falls through to 0.
    if (format_->duration > 0) return static_cast<double>(format_->duration) / 1'000'000.0;
    return 0.0;
}

bool MediaInput::average_framerate_known(int stream) const {
    return format_->streams[stream]->avg_frame_rate.den != 0;
}

double MediaInput::average_framerate(int stream) const {
    const AVRational rate = format_->streams[stream]->avg_frame_rate;
    if (rate.den == 0) return 0.0;
    // The rate is a fraction: 30000/1001 gives about 29.97.
    return static_cast<double>(rate.num) / static_cast<double>(rate.den);
}

int MediaInput::sample_rate(int stream) const {
    return format_->streams[stream]->codecpar->sample_rate;
}

int MediaInput::channel_count(int stream) const {
    return format_->streams[stream]->codecpar->ch_layout.nb_channels;
}

MediaInput::ReadOutcome MediaInput::read(AVPacket* packet) {
    const int code = ffmpeg().av_read_frame(format_, packet);
    if (code >= 0) return {true, 0};
    // The end of the file gives got false with error 0, which is how callers tell it from a real
    // failure.
    if (code == AVERROR_EOF) return {false, 0};
    return {false, code};
}

// The position is also the upper bound and there is no lower one, so the seek lands at or before
// it. Stream -1 makes the unit microseconds.
void MediaInput::seek_us(std::int64_t position) {
    (void)ffmpeg().avformat_seek_file(format_, -1, std::numeric_limits<std::int64_t>::min(),
                                      position, position, 0);
}

Result<Decoder> Decoder::create(MediaInput& input, int stream) {
    Decoder decoder;
    const AVCodecParameters* parameters = input.context()->streams[stream]->codecpar;
    const AVCodec* codec = ffmpeg().avcodec_find_decoder(parameters->codec_id);
    // The codec may be null here, as a context can be allocated without one. A missing decoder is
    // therefore reported by open, not by create.
    decoder.codec_ = ffmpeg().avcodec_alloc_context3(codec);
    if (!decoder.codec_) return make_error(error_text(AVERROR(ENOMEM)));
    if (int code = ffmpeg().avcodec_parameters_to_context(decoder.codec_, parameters); code < 0)
        return make_error(error_text(code));
    decoder.stream_ = stream;
    return decoder;
}

Status Decoder::open() {
    const AVCodec* codec = ffmpeg().avcodec_find_decoder(codec_->codec_id);
    if (!codec) return make_error(error_text(AVERROR_DECODER_NOT_FOUND));
    if (int code = ffmpeg().avcodec_open2(codec_, codec, nullptr); code < 0)
        return make_error(error_text(code));
    return ok_status();
}

Decoder::Decoder(Decoder&& other) noexcept
    : codec_(std::exchange(other.codec_, nullptr)), stream_(other.stream_) {}

Decoder& Decoder::operator=(Decoder&& other) noexcept {
    if (this != &other) {
        if (codec_) ffmpeg().avcodec_free_context(&codec_);
        codec_ = std::exchange(other.codec_, nullptr);
        stream_ = other.stream_;
    }
    return *this;
}

Decoder::~Decoder() {
    if (codec_) ffmpeg().avcodec_free_context(&codec_);
}

}  // namespace velto::media

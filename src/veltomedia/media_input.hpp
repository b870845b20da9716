// One media file held in memory and opened by FFmpeg, with the decoder of one of its streams.
// Media come from carts and downloads, so the container is detected from the content against a
// whitelist of formats, and FFmpeg may open nothing else: no file, no URL, no nested reference.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "veltobase/result.hpp"

struct AVFormatContext;
struct AVCodecContext;
struct AVStream;
struct AVPacket;

namespace velto::media {

// The demuxers a kind of input may use (FFmpeg demuxer names).
enum class FormatSet {
    Video,  // MP4/QuickTime, Matroska/WebM
    Audio,  // WAV, MP3, Ogg, FLAC
};

enum class MediaType { Video, Audio };

// FFmpeg's text for an error code.
[[nodiscard]] std::string error_text(int code);

// The files of the FFmpeg libraries, in the order they are opened when the first medium is.
[[nodiscard]] std::vector<std::string> ffmpeg_library_files();

class Decoder;

// An opened container over bytes that the caller keeps alive as long as the input.
class MediaInput {
  public:
    // Detects the container, reads the stream headers; the error is FFmpeg's text.
    static Result<MediaInput> open(std::span<const std::uint8_t> bytes, FormatSet formats);

    MediaInput(MediaInput&&) noexcept;
    MediaInput& operator=(MediaInput&&) noexcept;
    ~MediaInput();

    // The best stream of the type, or -1.
    [[nodiscard]] int best_stream(MediaType type) const;
    // The container's duration in seconds, 0 when it gives none.
    [[nodiscard]] double duration_secs() const;
    // A stream's average frame rate; 0 when its denominator is 0 (unknown).
    [[nodiscard]] double average_framerate(int stream) const;
    [[nodiscard]] bool average_framerate_known(int stream) const;
    // Sample rate and declared channel count of an audio stream (0 when unknown).
    [[nodiscard]] int sample_rate(int stream) const;
    [[nodiscard]] int channel_count(int stream) const;

    // Reads the next packet into `packet`; false at the end. Other failures give FFmpeg's code.
    struct ReadOutcome {
        bool got = false;
        int error = 0;  // non-zero: a read failure other than the end of the file
    };
    ReadOutcome read(AVPacket* packet);
    // Seeks the whole file to the position in microseconds (failures ignored).
    void seek_us(std::int64_t position);

    AVFormatContext* context() { return format_; }

  private:
    struct Source;
    MediaInput() = default;
    AVFormatContext* format_ = nullptr;
    std::unique_ptr<Source> source_;
};

// A decoder for one stream of an input.
class Decoder {
  public:
    // The decoder context built from the stream's parameters (not opened yet).
    static Result<Decoder> create(MediaInput& input, int stream);
    Decoder(Decoder&&) noexcept;
    Decoder& operator=(Decoder&&) noexcept;
    ~Decoder();
    Status open();
    [[nodiscard]] int stream() const { return stream_; }
    AVCodecContext* context() { return codec_; }

  private:
    Decoder() = default;
    AVCodecContext* codec_ = nullptr;
    int stream_ = -1;
};

}  // namespace velto::media

// The video stream of an input, decoded packet by packet and scaled to RGBA at a target size.
// The caller drives the loop (reading, sending, receiving, seeking), so that it can pace frames
// and obey stop, pause and seek requests between the steps.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "veltomedia/media_input.hpp"

struct AVPacket;
struct AVFrame;
struct SwsContext;

namespace velto::media {

class VideoStream {
  public:
    struct Failure {
        enum class Step { Open, NoStream, Context, Decoder, Scaler };
        Step step;
        std::string text;  // FFmpeg's; empty for NoStream
    };
    // Opens the input and the decoder of its best video stream; with a target size of 0 by 0 no
    // scaler is made (a probe).
    static std::variant<VideoStream, Failure> open(std::span<const std::uint8_t> bytes,
                                                   std::uint32_t target_width,
                                                   std::uint32_t target_height);

    VideoStream(VideoStream&&) noexcept;
    VideoStream& operator=(VideoStream&&) noexcept;
    ~VideoStream();

    MediaInput& input() { return *input_; }
    [[nodiscard]] std::uint32_t width() const;
    [[nodiscard]] std::uint32_t height() const;
    [[nodiscard]] int stream() const { return decoder_->stream(); }

    enum class Packet { Video, Other, End };
    // Reads the next packet (a read failure ends the stream as the end of the file does).
    Packet read_packet();
    void drop_packet();
    // Sends the packet read, or the end of the stream; FFmpeg's code.
    int send_packet();
    int send_end();
    // Takes the next decoded frame; false when the decoder has none for now (or fails).
    bool receive_frame();
    // The time of the frame taken, in microseconds from the stream's start; none when the frame
    // carries no timestamp.
    [[nodiscard]] std::optional<std::int64_t> frame_time_us() const;
    // Scales the frame taken into `pixels` (target width x height x 4, RGBA, rows packed);
    // FFmpeg's code.
    int scale_into(std::vector<std::uint8_t>& pixels);
    // Seeks the file to the position in microseconds and flushes the decoder.
    void seek_us(std::int64_t position);

  private:
    VideoStream() = default;
    std::unique_ptr<MediaInput> input_;
    std::unique_ptr<Decoder> decoder_;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    SwsContext* scaler_ = nullptr;
    std::uint32_t target_width_ = 0;
    std::uint32_t target_height_ = 0;
    void release();
};

}  // namespace velto::media

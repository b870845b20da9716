// Decoding one audio stream to packed samples of a chosen format, through FFmpeg's resampler.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "veltomedia/media_input.hpp"

namespace velto::media {

struct AudioTarget {
    enum class Sample { S16, F32 };
    Sample sample = Sample::S16;
    int rate = 0;      // 0: the stream's own rate
    int channels = 0;  // 0: the stream's own channels (1 when it declares none)
    // Lip sync reads what it can of a damaged file: malformed packets are skipped, but a read
    // failure other than the end of the file fails. The video service takes what decodes.
    bool skip_malformed = false;
    bool read_errors_fail = false;
    bool receive_errors_fail = false;
};

struct AudioFailure {
    enum class Step { Resampler, Read, Send, Decode, Resample };
    Step step;
    std::string text;  // FFmpeg's
};

// Called with each converted block: packed samples, their frame count and channel count.
using AudioSink = std::function<void(std::span<const std::uint8_t>, int frames, int channels)>;

// Decodes the decoder's stream to the end (the decoder is open), flushing the resampler.
[[nodiscard]] std::optional<AudioFailure> decode_audio(MediaInput& input, Decoder& decoder,
                                                       const AudioTarget& target,
                                                       const AudioSink& sink);

}  // namespace velto::media

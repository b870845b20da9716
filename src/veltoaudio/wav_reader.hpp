// The one reader of RIFF WAVE data from memory: the chunk layout, the sample format (integer PCM
// of 8, 16, 24 or 32 bits, IEEE float of 32 or 64 bits, plain or extensible) and the samples as
// floats. Instrument samples and lip sync both decode through it, each with its own texts.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "veltobase/result.hpp"

namespace velto::audio {

struct WavFormat {
    std::uint16_t tag = 0;  // 1 integer PCM, 3 IEEE float (the extensible form resolved)
    std::uint16_t channels = 0;
    std::uint32_t sample_rate = 0;
    std::uint16_t bits = 0;
};

struct WavFile {
    std::optional<WavFormat> format;  // the first "fmt " chunk's, the last one winning
    bool has_data = false;
    std::span<const std::uint8_t> data;  // the first "data" chunk, as far as the bytes go
    bool truncated = false;              // the data chunk ends before its declared size

    // Fails with the reader's text when the format or the data chunk is missing, or when the
    // encoding is not one of those read.
    [[nodiscard]] Status check() const;
    // The samples of the data as floats (integers divided by 2^(bits - 1)), each frame's
    // channels averaged; a trailing incomplete frame is dropped. Needs a file that passed check.
    [[nodiscard]] std::vector<float> mono_frames() const;
};

// Reads the chunk layout; fails only when the bytes are not RIFF WAVE data.
[[nodiscard]] Result<WavFile> parse_wav(std::span<const std::uint8_t> bytes);

}  // namespace velto::audio

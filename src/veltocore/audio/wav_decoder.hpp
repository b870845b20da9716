// Reading RIFF WAVE files from memory into one mono stream of 32-bit float samples at the file's
// own sample rate: integer PCM of 8, 16, 24 or 32 bits and IEEE float of 32 or 64 bits, plain or
// in the extensible form; several channels are averaged. MP3 and the other compressed formats
// come with the audio services' decoder.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "veltobase/result.hpp"

namespace velto::core {

struct MonoAudio {
    std::vector<float> samples;
    std::uint32_t sample_rate = 0;
};

// Errors name the failing step as the lip-sync analysis reports it ("Failed to detect audio
// format: ...", "No audio tracks found", "Unknown sample rate", "Failed to create decoder: ...").
[[nodiscard]] Result<MonoAudio> decode_wav(std::span<const std::uint8_t> bytes);

}  // namespace velto::core

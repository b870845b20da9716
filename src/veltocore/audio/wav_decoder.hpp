// WAV files as lip sync reads them: one mono stream of 32-bit float samples at the file's own
// sample rate, through the audio engine's WAV reader; a data chunk cut short is read as far as
// it goes. MP3 and the other compressed formats come with the audio services' decoder.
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

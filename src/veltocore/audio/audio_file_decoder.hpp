// Sound files as lip sync reads them, in any format the media decoder knows (WAV, MP3, Ogg,
// FLAC): one mono stream of 32-bit floats at the track's own rate, the mean of its channels.
#pragma once

#include <cstdint>
#include <span>

#include "veltobase/result.hpp"
#include "veltocore/audio/wav_decoder.hpp"

namespace velto::core {

// The container is detected from the bytes alone. Errors name the failing step ("Failed to
// detect audio format: ...", "No audio tracks found", "Unknown sample rate", "Failed to create
// decoder: ...", "Error reading packet: ...", "Decode error: ...").
[[nodiscard]] Result<MonoAudio> decode_audio_file(std::span<const std::uint8_t> bytes);

}  // namespace velto::core

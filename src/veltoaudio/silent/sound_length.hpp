// How long a sound file plays, read from its headers and frame headers without decoding it: the
// silent output (silent_backend.hpp) keeps each sound for exactly that long.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace velto::audio {

// Seconds of sound in WAV, MP3, Ogg (Vorbis or Opus) or FLAC bytes; none when the bytes are
// none of these or do not say.
[[nodiscard]] std::optional<double> sound_length_seconds(std::span<const std::uint8_t> bytes);

}  // namespace velto::audio

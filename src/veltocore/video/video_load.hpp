// Loading a video for the service: obtaining its bytes (data URI or file), the format check, the
// probe of its video stream and the extraction of its sound as a WAV image.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "veltobase/result.hpp"
#include "veltocore/channels/video_channel.hpp"
#include "veltocore/video/video_entry.hpp"

namespace velto::core {

// The bytes a LoadVideo carries or names.
[[nodiscard]] Result<std::vector<std::uint8_t>> video_load_bytes(const video::LoadVideo& load);

// The MP4 / WebM check and the probe; the entry holds the bytes, figures and sound. A failure
// to extract the sound is only a warning on standard error.
[[nodiscard]] Result<VideoEntry> load_video_entry(std::string name,
                                                  std::vector<std::uint8_t> bytes);

// Interleaved 16-bit stereo samples at 44100 Hz as a WAV image.
[[nodiscard]] std::vector<std::uint8_t> pcm_to_wav_bytes(std::span<const std::uint8_t> samples);

// The sound of a video as 44.1 kHz 16-bit stereo samples; the error names the step.
[[nodiscard]] Result<std::vector<std::uint8_t>> extract_video_audio(
    std::span<const std::uint8_t> bytes);

}  // namespace velto::core

// Lip sync: the mouth shapes of the speech in a sound file, for a talking character to follow.
// The audio is cut into overlapping frames of 1024 samples, each frame is classified by loudness,
// zero crossings and FFT band energies as one of the shapes X (rest), A, B, C, D, E and F, and the
// sequence is smoothed down to the times at which the shape changes. Runs to the end on the
// calling thread; nothing is cached.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "veltobase/result.hpp"
#include "veltocore/value/value.hpp"

namespace velto::core {

struct LipsyncCue {
    float time = 0;  // seconds
    char shape = 'X';
    bool operator==(const LipsyncCue&) const = default;
};

// The cue of every frame of the samples at the given sensitivity (0 .. 1: higher hears quieter
// speech).
[[nodiscard]] std::vector<LipsyncCue> classify_lipsync_frames(std::span<const float> samples,
                                                              std::uint32_t sample_rate,
                                                              float sensitivity);

// Single-frame blips take the shape before them, runs shorter than 3 cues inside the list join
// the run before them, and only the cues where the shape changes are kept.
[[nodiscard]] std::vector<LipsyncCue> smooth_lipsync_cues(const std::vector<LipsyncCue>& cues);

// A one-dimensional Array of Objects with TIME (Float) and SHAPE$ (a one-letter String).
[[nodiscard]] Value lipsync_frames_to_objects(const std::vector<LipsyncCue>& cues);

// The whole analysis of a sound file's bytes; the error names the decoding step that failed.
[[nodiscard]] Result<Value> analyze_lipsync(std::span<const std::uint8_t> bytes, float sensitivity);

}  // namespace velto::core

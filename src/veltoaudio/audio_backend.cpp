/*
 * Turns float volumes and pans into the whole numbers a mixer takes, by plain arithmetic without
 * state.
 */
#include "veltoaudio/audio_backend.hpp"

#include <algorithm>
#include <cmath>

namespace velto::audio {

int mixer_volume(float volume) {
    const float scaled = volume * 128.0f;
    if (!(scaled > 0)) return 0;
    return static_cast<int>(std::min(scaled, 128.0f));
}

PanLevels pan_levels(float pan) {
    const float p = std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f);
    const auto level = [](float x) {
        return static_cast<std::uint8_t>(std::clamp(x * 255.0f, 0.0f, 255.0f));
    };
    // Pan 0.5 gives left 127 (127.5 truncated) and right 255.
    return {level(1.0f - std::max(p, 0.0f)), level(std::min(p, 0.0f) + 1.0f)};
}

}  // namespace velto::audio

// The audio engine of a run without a sound device: the mixer engine on the silent backend, so
// that clips, their cues and ends, songs and PLAY strings take the time they would take with
// sound, and nothing the game asks of the sound fails for want of a device.
#pragma once

#include <memory>

#include "veltoaudio/audio_clock.hpp"
#include "veltoaudio/audio_engine.hpp"

namespace velto::audio {

[[nodiscard]] std::unique_ptr<AudioEngine> make_silent_audio_engine(
    std::shared_ptr<AudioClock> clock = steady_audio_clock());

}  // namespace velto::audio

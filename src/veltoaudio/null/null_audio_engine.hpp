// The null audio engine: an engine with no sound device, for headless runs and CI. It accepts
// every command and plays nothing: loads succeed, queries answer that nothing plays (a music
// length of 0), a foreground MML string is complete at once, and no clip ever ends on its own.
#pragma once

#include <memory>

#include "veltoaudio/audio_engine.hpp"

namespace velto::audio {

class NullAudioEngine final : public AudioEngine {
  public:
    Outcome handle_command(AudioCommand command) override;
    std::vector<AudioEvent> update() override { return {}; }
};

[[nodiscard]] std::unique_ptr<AudioEngine> make_null_audio_engine();

}  // namespace velto::audio

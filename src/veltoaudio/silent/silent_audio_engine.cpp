/*
 * Puts the mixer engine on a SilentBackend and gives both the same clock, so that the channels'
 * times and the engine's cannot drift apart.
 */
#include "veltoaudio/silent/silent_audio_engine.hpp"

#include "veltoaudio/engine/mixer_audio_engine.hpp"
#include "veltoaudio/silent/silent_backend.hpp"

namespace velto::audio {

std::unique_ptr<AudioEngine> make_silent_audio_engine(std::shared_ptr<AudioClock> clock) {
    // Opening the silent backend cannot fail.
    Result<std::unique_ptr<MixerAudioEngine>> engine =
        MixerAudioEngine::create(std::make_unique<SilentBackend>(clock), clock);
    return std::move(engine).value();
}

}  // namespace velto::audio

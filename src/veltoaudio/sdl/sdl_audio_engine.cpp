/*
 * Builds the engine in two steps that can each fail: the backend comes first, then moves into the
 * mixer engine. The first error is passed on unchanged, and success is returned as the base type.
 */
#include "veltoaudio/sdl/sdl_audio_engine.hpp"

#include "veltoaudio/engine/mixer_audio_engine.hpp"
#include "veltoaudio/sdl/sdl2_mixer_backend.hpp"

namespace velto::audio {

Result<std::unique_ptr<AudioEngine>> make_sdl_audio_engine() {
    Result<std::unique_ptr<Sdl2MixerBackend>> backend = Sdl2MixerBackend::init_sdl();
    if (!backend) return std::move(backend).take_error();
    Result<std::unique_ptr<MixerAudioEngine>> engine =
        MixerAudioEngine::create(std::move(backend).value());
    if (!engine) return std::move(engine).take_error();
    return std::unique_ptr<AudioEngine>(std::move(engine).value());
}

}  // namespace velto::audio

// The audio engine on the sound device: the mixer engine over the SDL2_mixer backend.
#pragma once

#include <memory>

#include "veltoaudio/audio_engine.hpp"
#include "veltobase/result.hpp"

namespace velto::audio {

// SDL2_mixer and SDL first, then the backend, then the engine, which opens the device. Errors:
// "SDL2_mixer could not be loaded: ...", "Failed to initialize SDL2: ..." or "Failed to open
// audio device: ..." with SDL's text.
[[nodiscard]] Result<std::unique_ptr<AudioEngine>> make_sdl_audio_engine();

}  // namespace velto::audio

// SDL2_mixer's entry points, opened from the system library by the first audio backend. The
// library links FluidSynth, GLib, JACK, libsndfile and more: linked into the executable they
// were loaded by every mode, `--help`, `--validate`, `package` and the launcher too.
#pragma once

#include <SDL_mixer.h>

#include <string>

#include "veltobase/result.hpp"

namespace velto::audio {

#define VELTO_MIXER_FUNCTIONS(X) \
    X(Mix_Init)                  \
    X(Mix_Quit)                  \
    X(Mix_OpenAudio)             \
    X(Mix_AllocateChannels)      \
    X(Mix_CloseAudio)            \
    X(Mix_QuerySpec)             \
    X(Mix_LoadWAV_RW)            \
    X(Mix_FreeChunk)             \
    X(Mix_PlayChannelTimed)      \
    X(Mix_HaltChannel)           \
    X(Mix_Pause)                 \
    X(Mix_Resume)                \
    X(Mix_Playing)               \
    X(Mix_Volume)                \
    X(Mix_SetPanning)            \
    X(Mix_SetPostMix)

struct MixerApi {
#define VELTO_MIXER_MEMBER(name) decltype(&::name) name = nullptr;
    VELTO_MIXER_FUNCTIONS(VELTO_MIXER_MEMBER)
#undef VELTO_MIXER_MEMBER
};

// The library's file name, of the major version the player was built against.
[[nodiscard]] std::string mixer_library_file();

// Loads the library once per process (later calls return the first outcome). Error: "SDL2_mixer
// could not be loaded: " and the dynamic loader's text.
[[nodiscard]] Result<const MixerApi*> load_sdl_mixer();

// The loaded functions. Only valid after load_sdl_mixer succeeded.
[[nodiscard]] const MixerApi& mixer();

}  // namespace velto::audio

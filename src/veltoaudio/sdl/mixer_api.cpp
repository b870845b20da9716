/*
 * Opens SDL2_mixer at run time and keeps one function table for the whole process. Both public
 * accessors go through the static in loaded(), so the first call does the loading and a failure is
 * kept as well, without a second try.
 */
#include "veltoaudio/sdl/mixer_api.hpp"

#include "veltobase/shared_library.hpp"

namespace velto::audio {
namespace {

const Result<MixerApi>& loaded() {
    // Once, also across threads.
    static const Result<MixerApi> outcome =
        open_library_api<MixerApi>("SDL2_mixer", mixer_library_file(),
                                   [](const SharedLibrary& library, MixerApi& api) -> const char* {
                                       // One bind step for each name in the header's list.
                                       VELTO_MIXER_FUNCTIONS(VELTO_BIND_LIBRARY_FUNCTION)
                                       return nullptr;
                                   });
    return outcome;
}

}  // namespace

// SDL2_mixer keeps this name for every 2.x release.
std::string mixer_library_file() {
#if defined(__APPLE__)
    return "libSDL2_mixer-2.0.0.dylib";
#else
    return "libSDL2_mixer-2.0.so.0";
#endif
}

Result<const MixerApi*> load_sdl_mixer() {
    const Result<MixerApi>& outcome = loaded();
    if (!outcome) return make_error(outcome.error());
    // Points into the static, so callers may keep it.
    return &outcome.value();
}

const MixerApi& mixer() {
    return loaded().value();
}

}  // namespace velto::audio

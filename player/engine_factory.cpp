// The factory of the executable's engines: the only code that picks the concrete backends, the
// platform ones from an EngineBackends table (engines/), the others linked in. It picks them by
// the VELTO_ENGINES setting:
//   (unset)  the graphics engine on the GPU renderer, made at the first window request when
//            there is a display; without one no engine is offered (an engine without a window
//            would swallow the terminal's output), and the host loop serves graphics traffic on
//            the terminal: PRINT to standard output, window requests answered "Graphics engine
//            not initialized"; the audio engine on the sound device (veltoaudio/sdl; without
//            a device the run goes on without sound; its last shutdown is not waited for);
//   null     the null backends (veltogfx/null, veltoaudio/null): engines that accept every
//            command and draw or play nothing, for headless runs and CI; no splash is shown. The
//            null graphics engine answers requests as the engine would (image sizes from their
//            headers, texts measured in the built-in fonts).
// Videos are decoded by the FFmpeg video service (veltocore/video); every run gets the desktop
// store ("iap.json").
#include "engine_factory.hpp"

#include <cstdlib>

#include "veltoaudio/null/null_audio_engine.hpp"
#include "veltobase/log.hpp"
#include "veltocore/store/desktop_store.hpp"
#include "veltocore/video/video_service.hpp"
#include "veltogfx/font_freetype/freetype_fonts.hpp"
#include "veltogfx/null/null_graphics_engine.hpp"

namespace velto::player {
using core::AudioEngine;
using core::GraphicsEngine;

namespace {

bool display_named() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

}  // namespace

core::PlayerServices player_services(std::string_view engines, EngineBackendSource backends) {
    core::PlayerServices services;
    services.run_video_service = core::run_video_service;
    services.store = std::make_shared<core::DesktopStore>();
    if (engines == "null") {
        services.create_graphics_engine = []() -> Result<std::unique_ptr<GraphicsEngine>> {
            // Texts are measured in the built-in fonts, as the engine on a screen measures them.
            return gfx::make_null_graphics_engine(
                gfx::FontBackend{gfx::freetype_font_facility(), gfx::builtin_font_files()});
        };
        services.create_audio_engine = []() -> Result<std::unique_ptr<AudioEngine>> {
            return audio::make_null_audio_engine();
        };
        return services;
    }
    if (!engines.empty())
        log::raw("[veltoplayer] Warning: unknown VELTO_ENGINES value '" + std::string(engines) +
                 "' (known: null); running without engines\n");
    // Without a display the run is a terminal run from the start: no engine is offered, so the
    // default screen a program gets without asking costs it no error lines, and window requests
    // are answered "Graphics engine not initialized".
    // Asking the video system needs the platform libraries; no display variable, no question.
    if (display_named() && backends().display_available()) {
        services.create_graphics_engine = [backends] { return backends().make_window_engine(); };
        services.display = true;
    }
    // On the audio start's thread: a terminal run loads the sound libraries beside its program.
    services.create_audio_engine = [backends] { return backends().make_sound_engine(); };
    services.audio_shutdown_in_background = true;
    return services;
}

}  // namespace velto::player

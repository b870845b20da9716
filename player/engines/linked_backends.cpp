/*
 * Fills the table of engine makers with functions linked into this binary. The window maker
 * assembles the graphics engine from the renderer, image decoder, controller library and fonts;
 * building the table only stores function pointers, so no engine exists until one is called.
 */
#include "engines/engine_backends.hpp"

#include "launcher/launcher_window.hpp"
#include "veltoaudio/sdl/sdl_audio_engine.hpp"
#include "veltogfx/engine/gfx_engine.hpp"
#include "veltogfx/font_freetype/freetype_fonts.hpp"
#include "veltogfx/gamepad_sdl/sdl_controller_library.hpp"
#include "veltogfx/gpu_renderer/gpu_renderer.hpp"
#include "veltogfx/image_sdl/sdl_image_decoder.hpp"
#include "veltogfx/window/window.hpp"

namespace velto::player {

namespace {

Result<std::unique_ptr<gfx::GraphicsEngine>> make_window_engine() {
    return std::unique_ptr<gfx::GraphicsEngine>(std::make_unique<gfx::GfxEngine>(
        std::make_unique<gfx::GpuRenderer>(/*into_window=*/true), gfx::sdl_decode_image,
        gfx::make_sdl_controller_library(),
        gfx::FontBackend{gfx::freetype_font_facility(), gfx::builtin_font_files()}));
}

}  // namespace

const EngineBackends& linked_engine_backends() {
    // Static storage keeps the reference valid after the return. Designated initializers must
    // follow the field order of EngineBackends.
    static const EngineBackends backends{
        .display_available = gfx::window::display_available,
        .make_window_engine = make_window_engine,
        .make_sound_engine = audio::make_sdl_audio_engine,
        .run_launcher_window = run_launcher_window,
    };
    return backends;
}

}  // namespace velto::player

// The engines on the platform libraries (SDL2 with its window, input and sound libraries, OpenGL
// through libepoxy, Vulkan, the launcher's Dear ImGui), as one table of makers. The executable
// opens them from a module of their own on first use (engine_module.hpp), so that a run that
// never needs them, such as a program printing on the terminal, starts without loading any of
// those libraries; tests link the same table directly (linked_engine_backends).
#pragma once

#include <memory>

#include "veltoaudio/audio_engine.hpp"
#include "veltobase/result.hpp"
#include "veltocore/launcher/launch_request.hpp"
#include "veltogfx/graphics_engine.hpp"

namespace velto::player {

struct EngineBackends {
    // A display can be reached (the variables name one and the video system starts on it).
    bool (*display_available)() = nullptr;
    // The graphics engine on the GPU renderer, drawing into a window.
    Result<std::unique_ptr<gfx::GraphicsEngine>> (*make_window_engine)() = nullptr;
    // The audio engine on the sound device.
    Result<std::unique_ptr<audio::AudioEngine>> (*make_sound_engine)() = nullptr;
    // The launcher window (launcher/launcher_window.hpp).
    void (*run_launcher_window)(core::launcher::LaunchSender sender) = nullptr;
};

// The table, with the backends linked into the calling binary.
[[nodiscard]] const EngineBackends& linked_engine_backends();

// The name of the module's one entry point: `const EngineBackends* (void)`.
inline constexpr const char* kEngineModuleEntry = "veltoplayer_engine_backends";

}  // namespace velto::player

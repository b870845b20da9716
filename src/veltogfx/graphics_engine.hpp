// The graphics engine as the host loop drives it, on the main thread: it is made when the first
// window request arrives, then executes the graphics commands, answers the blocking requests,
// composes and presents each frame and gives the window's input as events. Backends live in the
// subfolders: null/ (accepts everything, draws nothing: headless runs and CI) and, later, the
// GPU engine. The renderer, the window, the dialogs and the profiler are the backend's own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veltogfx_protocol/gfx_command.hpp"
#include "veltogfx_protocol/gfx_event.hpp"

namespace velto::gfx {

using gfxproto::GfxCommand;
using gfxproto::GfxEvent;

// What the login dialog gives back.
struct LoginCredentials {
    std::string username;
    std::string password;
};

class GraphicsEngine {
  public:
    struct Outcome {
        std::vector<GfxEvent> events;  // produced while executing
        std::optional<GfxEvent> reply;
    };

    virtual ~GraphicsEngine() = default;
    // Pumps the window's input and gives the events pending since the last call. Never blocks.
    virtual std::vector<GfxEvent> poll_events() = 0;
    virtual Outcome handle_command(GfxCommand command) = 0;
    // Composes the frame (transitions, layers, typewriter, sprites); does not present.
    virtual void render_frame() = 0;
    // BeginFrame commands not yet closed by EndFrame; 0 when no frame is open.
    [[nodiscard]] virtual std::uint32_t frame_depth() const = 0;
    // The renderer presents the composed frame on the window.
    virtual void present() = 0;
    // Whether present() is held to the display's pace (60 a second). One that returns at once
    // (no screen) leaves the host loop to wait for work instead of turning round on a core.
    [[nodiscard]] virtual bool paces_presents() const { return true; }
    // Whether anybody can see the frames it presents (a window). FPS counts only those, so a
    // program can tell that nobody watches its screen.
    [[nodiscard]] virtual bool shows_frames() const { return true; }
    // Finished pixel reads become PixelsReady (or Error) pending events.
    virtual void collect_pixel_reads() = 0;
    // The engine's pending events, leaving the list empty.
    virtual std::vector<GfxEvent> take_pending_events() = 0;
    // Modal questions; the loop serves nothing while one is shown.
    virtual bool confirm_exit_dialog() = 0;
    virtual std::optional<LoginCredentials> show_login_dialog() = 0;
    // The explanation of the error that ended the run (plain text, one paragraph a line), in the
    // window until a key, a click, the window's close or a minute; true when the window was
    // closed. An engine without a window shows nothing and returns at once.
    virtual bool show_error_screen(std::string_view /*text*/) { return false; }
    // Per-frame profile, used only while profiling is on.
    virtual void profiler_begin_frame() = 0;
    virtual void profiler_end_frame() = 0;
    // Averages since the last report, then the report's text; the figures start again.
    virtual std::string take_profile_report() = 0;
};

}  // namespace velto::gfx

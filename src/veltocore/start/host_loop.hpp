// The main thread's side of a run. While the interpreter thread runs the program, the host loop
// owns the window and the engines: each turn it hands window input to the program, executes the
// queued graphics and audio commands, answers blocking requests, serves the system channel
// (program exit, runtime-error reports, purchases), renders and presents a frame, keeps the
// frame-rate gauge and ticks the audio engine. Without a graphics engine it serves graphics
// traffic on the terminal: Print goes to standard output and line input reads standard input.
// When the run is over it drains the channels until the interpreter thread has ended, then joins
// or detaches that thread (run_shutdown.hpp).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veltocore/start/player_services.hpp"
#include "veltocore/start/player_options.hpp"
#include "veltocore/start/player_threads.hpp"

namespace velto::core {

// The terminal that Print and console line input use when there is no window.
class Console {
  public:
    virtual ~Console() = default;
    // Writes text to standard output; flush asks for it to show at once.
    virtual void write(std::string_view text, bool flush) = 0;
    // One line without its line break; none at end of input; the system's text on failure.
    virtual Result<std::optional<std::string>> read_line() = 0;
};

// Standard output and standard input of the process.
[[nodiscard]] Console& process_console();

// Sends the bytes of one message frame to the multiplayer server (remote mode only).
using RemoteForward = std::function<void(std::vector<std::uint8_t>)>;

struct HostLoopParts {
    gfxproto::GfxHost& graphics;
    audioproto::AudioHost& audio;
    system::SystemHost& system;
    // Empty until the first window request creates the engine; the caller keeps it afterwards.
    std::unique_ptr<GraphicsEngine>& engine_slot;
    AudioEngine* audio_engine = nullptr;  // none when audio failed to start
    PlayerThread interpreter_thread;
    // The run's stop flag; the loop only sets it.
    std::shared_ptr<std::atomic<bool>> stop;
    WindowSize window_size;
    bool fullscreen = false;
    bool escape_exit = true;
    std::shared_ptr<PurchaseSender> purchases;  // none when no purchase client runs
    RemoteForward remote;                       // empty outside remote mode
    std::function<Result<std::unique_ptr<GraphicsEngine>>()> create_graphics_engine;
    Console* console = nullptr;  // none: the process's own
};

struct HostLoopEnd {
    // The user closed the window or confirmed the exit question.
    bool closed = false;
};

// Runs turns until the run is over, then finishes the interpreter thread.
HostLoopEnd host_loop(HostLoopParts parts);

// ---- the loop's arithmetic, exposed for tests

// The gauge after a turn of `elapsed_seconds`: ten times the frame rate (capped at 240 frames per
// second), smoothed with weight 1 new to 9 old; unchanged for turns under a millisecond.
[[nodiscard]] std::uint32_t next_fps_gauge(std::uint32_t gauge, double elapsed_seconds);

// A window request as the engine executes it: the command-line window size always wins and the
// requested screen is scaled into it; a requested size of 0 (a native screen) takes the window's
// own size at scale 1 on that axis.
[[nodiscard]] gfxproto::CreateWindow window_request_for(gfxproto::CreateWindow requested,
                                                        const WindowSize& window_size,
                                                        bool fullscreen);

// The text of a console line as line input returns it: trailing white space removed.
[[nodiscard]] std::string trim_line_end(std::string line);

}  // namespace velto::core

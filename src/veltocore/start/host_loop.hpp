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

#include "veltocore/start/player_options.hpp"
#include "veltocore/start/player_services.hpp"
#include "veltocore/start/player_threads.hpp"

namespace velto::core {

class AudioStartup;

// The terminal that Print and console line input use when there is no window.
class Console {
  public:
    virtual ~Console() = default;
    // Writes text to standard output; flush asks for it to show at once.
    virtual void write(std::string_view text, bool flush) = 0;
    // One line without its line break; none at end of input; the system's text on failure.
    virtual Result<std::optional<std::string>> read_line() = 0;
    // Shows the plain text of a runtime error's report, without a final line break; on standard
    // error unless the console sends it elsewhere as well.
    virtual void report_error(std::string_view text);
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
    // None: the loop plays on a silent engine of its own, so that sounds load and take their
    // time without being heard.
    AudioEngine* audio_engine = nullptr;
    // The audio engine while its start runs beside the program: the loop leaves the audio
    // channel alone until it has finished, then takes its engine.
    AudioStartup* audio_startup = nullptr;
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
    // Set by another thread to end the run as a closed window does (the editor of a debugged
    // run has gone); none: only the window, the program and stop signals end it.
    const std::atomic<bool>* end_request = nullptr;
    // A run that ends in an error shows its explanation in the window (when the engine has
    // one) until the user has read it. Off for the splash and for a debugged run, whose editor
    // shows the error.
    bool error_screen = true;
};

struct HostLoopEnd {
    // The user closed the window or confirmed the exit question.
    bool closed = false;
    // The code the program ended with (Exit): 1 after a runtime error, 0 for a normal end.
    int exit_code = 0;
};

// Runs turns until the run is over, then finishes the interpreter thread.
//
// A failure on the host's side that ends the run (a lost server, say) is reported as a runtime
// error is: send `system::RuntimeError` with its report and then `system::Exit{1}` on the run's
// system channel (see `send_run_ending_error` in eval/state/error_report.hpp). The loop prints it,
// ends the run with exit code 1 and, in a window, shows it on the error screen.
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

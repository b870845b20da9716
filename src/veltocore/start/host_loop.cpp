#include "veltocore/start/host_loop.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <thread>

#include "veltoaudio/silent/silent_audio_engine.hpp"
#include "veltobase/log.hpp"
#include "veltocore/channels/message_frame.hpp"
#include "veltocore/input/input_state.hpp"
#include "veltocore/start/host_loop_turn.hpp"
#include "veltocore/start/run_shutdown.hpp"
#include "veltocore/start/startup_phases.hpp"
#include "veltocore/start/stop_signals.hpp"
#include "veltogfx/profiler.hpp"
#include "veltogfx_protocol/gfx_proto.hpp"

namespace velto::core {

namespace ev = gfxproto::event;

namespace {

constexpr std::uint64_t kProfileReportFrames = 300;

class ProcessConsole final : public Console {
  public:
    void write(std::string_view text, bool flush) override {
        std::fwrite(text.data(), 1, text.size(), stdout);
        if (flush) std::fflush(stdout);
    }

    // Reads standard input itself rather than through stdio, so that the wait for a line can
    // also end on a stop signal: the run then stops instead of waiting for the user's Enter.
    Result<std::optional<std::string>> read_line() override {
        // What was printed before the question shows even when standard output is a pipe.
        std::fflush(stdout);
        for (;;) {
            const std::size_t line_feed = pending_.find('\n');
            if (line_feed != std::string::npos) {
                std::string line = pending_.substr(0, line_feed + 1);
                pending_.erase(0, line_feed + 1);
                return std::optional<std::string>(std::move(line));
            }
            pollfd waits[2] = {{STDIN_FILENO, POLLIN, 0}, {stop_signal_descriptor(), POLLIN, 0}};
            const int ready = ::poll(waits, waits[1].fd < 0 ? 1 : 2, -1);
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) return make_error(std::strerror(errno));
            if (waits[1].fd >= 0 && (waits[1].revents & POLLIN) != 0)
                return std::optional<std::string>{};
            char buffer[4096];
            const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (got < 0) return make_error(std::strerror(errno));
            if (got == 0) {
                // The end of input; a terminal may give more after it, on the next call.
                if (pending_.empty()) return std::optional<std::string>{};
                return std::optional<std::string>(std::exchange(pending_, {}));
            }
            pending_.append(buffer, static_cast<std::size_t>(got));
        }
    }

  private:
    std::string pending_;  // read but not yet handed out
};

// The code point that ends `text` and its length in bytes; {0, 0} when the text is empty or does
// not end in a whole UTF-8 sequence.
std::pair<char32_t, std::size_t> last_code_point(std::string_view text) {
    std::size_t start = text.size();
    while (start > 0 && text.size() - start < 4) {
        --start;
        if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80) break;
    }
    if (start == text.size()) return {0, 0};
    const auto lead = static_cast<unsigned char>(text[start]);
    const std::size_t length = text.size() - start;
    const std::size_t expected = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (length != expected) return {0, 0};
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i)
        cp = cp << 6 | (static_cast<unsigned char>(text[start + i]) & 0x3F);
    return {cp, length};
}

// Unicode White_Space.
bool is_white_space(char32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

double milliseconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

}  // namespace

void Console::report_error(std::string_view text) {
    log::raw(std::string(text) + "\n");
}

Console& process_console() {
    static auto* console = new ProcessConsole;  // never destroyed
    return *console;
}

std::uint32_t next_fps_gauge(std::uint32_t gauge, double elapsed_seconds) {
    if (!(elapsed_seconds >= 0.001)) return gauge;
    const double rate = std::fmin(1.0 / elapsed_seconds, 240.0) * 10.0;
    const auto measured = static_cast<std::uint32_t>(std::fmin(rate, 4294967295.0));
    if (gauge == 0) return measured;
    return static_cast<std::uint32_t>((std::uint64_t{gauge} * 9 + measured) / 10);
}

gfxproto::CreateWindow window_request_for(gfxproto::CreateWindow requested,
                                          const WindowSize& window_size, bool fullscreen) {
    // A zero axis (a native screen) would divide by zero; it takes the window's size instead.
    const auto scale = [](std::uint32_t window, std::uint32_t screen) {
        return screen == 0 ? 1.0f : static_cast<float>(window) / static_cast<float>(screen);
    };
    requested.scale_x = scale(window_size.width, requested.width);
    requested.scale_y = scale(window_size.height, requested.height);
    requested.fullscreen = fullscreen;
    return requested;
}

std::string trim_line_end(std::string line) {
    for (;;) {
        const auto [cp, length] = last_code_point(line);
        if (length == 0 || !is_white_space(cp)) return line;
        line.resize(line.size() - length);
    }
}

HostLoopEnd host_loop(HostLoopParts parts) {
    return HostLoopTurns(parts).run();
}

// ---- the loop

HostLoopTurns::HostLoopTurns(HostLoopParts& parts)
    : parts_(parts), console_(parts.console ? *parts.console : process_console()) {
    if (parts_.audio_engine == nullptr) {
        silent_audio_ = audio::make_silent_audio_engine();
        parts_.audio_engine = silent_audio_.get();
    }
}

HostLoopEnd HostLoopTurns::run() {
    while (running_) turn();
    // A program still waiting for the store goes on to see the run's end.
    if (parts_.purchases) parts_.purchases->drop_answers();
    // A PLAY string that still plays ends with the run, and the program waiting for it goes on
    // to see the run's end.
    finish_waiting_audio();
    // A program waiting for its line is told that none comes: it sees the run's end at once,
    // assigns nothing, and no statement after its INPUT runs.
    if (pending_line_input_) {
        (void)(*pending_line_input_)(ev::LineInputCancelled{});
        pending_line_input_.reset();
    }
    finish_interpreter_thread(parts_.graphics, parts_.audio, parts_.system,
                              parts_.interpreter_thread);
    parts_.stop.reset();
    // Once everything is written and the program has stopped, so that standard error is
    // complete while the window waits for the user.
    show_error_screen();
    return HostLoopEnd{closed_, exit_code_.value_or(0)};
}

void HostLoopTurns::show_error_screen() {
    GraphicsEngine* engine = parts_.engine_slot.get();
    if (!error_text_ || !parts_.error_screen || engine == nullptr || closed_) return;
    if (engine->show_error_screen(*error_text_)) closed_ = true;
}

void HostLoopTurns::turn() {
    const Clock::time_point turn_start = Clock::now();
    running_ = true;
    // A stop signal ends the run as a closed window does; this turn still serves the queues.
    if (stop_signal_received() != 0) end_run(true);
    if (parts_.end_request != nullptr && parts_.end_request->load()) end_run(true);
    // Tested before the queues are served: what the thread sent before it ended is then served
    // in this last turn instead of being lost with the loop.
    const bool thread_finished = parts_.interpreter_thread.finished();
    poll_window_events();
    run_graphics_commands();
    serve_graphics_requests();
    // The program's last audio commands are played, not dropped with a device still opening.
    if (thread_finished) settle_audio_start();
    run_audio_commands();
    serve_audio_requests();
    run_system_commands();
    serve_system_requests();
    finish_frame();
    update_gauge(turn_start);
    update_audio();
    if (thread_finished) {
        running_ = false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void HostLoopTurns::end_run(bool closed) {
    if (parts_.stop) parts_.stop->exchange(true);
    running_ = false;
    closed_ = closed_ || closed;
    // A closed window ends a wait for a typed line at once, as it ends a DELAY: the program
    // gets no answer and stops before its next statement.
    if (closed && pending_line_input_) {
        (void)(*pending_line_input_)(ev::LineInputCancelled{});
        pending_line_input_.reset();
    }
}

// ---- window events

void HostLoopTurns::poll_window_events() {
    GraphicsEngine* engine = parts_.engine_slot.get();
    if (engine == nullptr) return;
    if (gfx::Profiler::enabled()) engine->profiler_begin_frame();
    std::vector<GfxEvent> events = engine->poll_events();
    for (GfxEvent& event : events) {
        if (!handle_window_event(event)) break;  // the rest of the batch is dropped
    }
}

bool HostLoopTurns::handle_window_event(GfxEvent& event) {
    if (std::holds_alternative<ev::WindowClosed>(event)) {
        end_run(true);
        return false;
    }
    if (const auto* key = std::get_if<ev::KeyDown>(&event);
        key && key->key == "Escape" && parts_.escape_exit) {
        if (parts_.engine_slot->confirm_exit_dialog()) {
            end_run(true);
            return false;
        }
        return true;  // declined: the key press leaves no trace
    }
    if (auto* complete = std::get_if<ev::LineInputComplete>(&event)) {
        if (pending_line_input_) {
            (void)(*pending_line_input_)(ev::LineInputComplete{std::move(complete->text)});
            pending_line_input_.reset();
        }
        return true;
    }
    if (std::holds_alternative<ev::LineInputCancelled>(event)) {
        if (pending_line_input_) {
            (void)(*pending_line_input_)(ev::LineInputComplete{});
            pending_line_input_.reset();
        }
        return true;
    }
    std::vector<std::uint8_t> frame;
    if (parts_.remote) {
        frame = encode_frame(frame_flag::event, frame_kind::graphics, 0,
                             gfxproto::encode_gfx_event(event));
    }
    record_and_queue(std::move(event));
    if (parts_.remote) parts_.remote(std::move(frame));
    return true;
}

void HostLoopTurns::record_and_queue(GfxEvent event) {
    input_state().apply_input_event(event);
    (void)parts_.graphics.send_event(std::move(event));
}

// ---- graphics commands and requests

void HostLoopTurns::run_graphics_commands() {
    parts_.graphics.drain_commands_into(commands_);
    GraphicsEngine* engine = parts_.engine_slot.get();
    for (GfxCommand& command : commands_) {
        if (engine != nullptr) {
            GraphicsEngine::Outcome outcome = engine->handle_command(std::move(command));
            for (GfxEvent& event : outcome.events) record_and_queue(std::move(event));
        } else if (const auto* print = std::get_if<gfxproto::Print>(&command)) {
            if (print->no_newline) {
                console_.write(print->text, true);
            } else {
                std::string line;
                line.reserve(print->text.size() + 1);
                line.append(print->text).push_back('\n');
                console_.write(line, false);
            }
        }
    }
    commands_.clear();
}

void HostLoopTurns::serve_graphics_requests() {
    for (gfxproto::GfxRequest& request : parts_.graphics.drain_requests()) {
        auto [command, reply] = gfxproto::split_gfx_request(std::move(request));
        serve_graphics_request(std::move(command), std::move(reply));
    }
}

void HostLoopTurns::serve_graphics_request(GfxCommand command, gfxproto::GfxResponder reply) {
    if (const auto* input = std::get_if<gfxproto::StartLineInput>(&command)) {
        if (!parts_.engine_slot) {
            console_line_input(*input, std::move(reply));
            return;
        }
        GraphicsEngine::Outcome outcome = parts_.engine_slot->handle_command(std::move(command));
        for (GfxEvent& event : outcome.events) record_and_queue(std::move(event));
        // The answer comes with a later line-input event; a line input already waiting is
        // closed unanswered.
        pending_line_input_.emplace(std::move(reply));
        return;
    }
    if (auto* window = std::get_if<gfxproto::CreateWindow>(&command)) {
        // Without a graphics engine in the build (a terminal run) the request falls through to
        // the "not initialized" answer and the run goes on quietly on the terminal.
        if (!parts_.engine_slot && parts_.create_graphics_engine && !create_engine(reply)) return;
        *window = window_request_for(std::move(*window), parts_.window_size, parts_.fullscreen);
    }
    if (!parts_.engine_slot) {
        (void)reply(ev::Error{"Graphics engine not initialized",
                              "Hold on — I need a screen to draw on first! Use `SCREEN` to set "
                              "one up.",
                              std::nullopt, std::nullopt});
        return;
    }
    GraphicsEngine::Outcome outcome = parts_.engine_slot->handle_command(std::move(command));
    if (!outcome.reply) {
        (void)reply(ev::Error{"No response from graphics engine", std::nullopt, std::nullopt,
                              std::nullopt});
    } else {
        if (const auto* error = std::get_if<ev::Error>(&*outcome.reply)) {
            if (error->friendly_message) {
                log::raw("[native] GFX ERROR: " + *error->friendly_message + "\n");
                log::raw("[native] Technical: " + error->message + "\n");
            } else {
                log::raw("[native] GFX ERROR: " + error->message + "\n");
            }
        }
        (void)reply(std::move(*outcome.reply));
    }
    for (GfxEvent& event : outcome.events) record_and_queue(std::move(event));
}

bool HostLoopTurns::create_engine(gfxproto::GfxResponder& reply) {
    const auto start = Clock::now();
    log::raw("[native] Creating GpuRenderer...\n");
    Result<std::unique_ptr<GraphicsEngine>> engine =
        parts_.create_graphics_engine
            ? parts_.create_graphics_engine()
            : Result<std::unique_ptr<GraphicsEngine>>(make_error("no graphics engine was given"));
    record_startup_phase("gpu_renderer_new", milliseconds_since(start));
    if (engine.ok() && engine.value()) {
        parts_.engine_slot = std::move(engine).value();
        return true;
    }
    const std::string error = engine.ok() ? "no graphics engine was made" : engine.error();
    log::raw("[native] Failed to create GfxEngine: " + error + "\n");
    (void)reply(ev::Error{error, "I ran into trouble setting up the graphics: " + error,
                          "CreateWindow", "Check that your graphics drivers are up to date"});
    // The run goes on without a window: the terminal serves Print and line input, and every
    // other graphics request is refused, so a program that needs a screen ends with a report.
    return false;
}

void HostLoopTurns::console_line_input(const gfxproto::StartLineInput& input,
                                       gfxproto::GfxResponder reply) {
    if (input.prompt) console_.write(*input.prompt, true);
    Result<std::optional<std::string>> line = console_.read_line();
    std::string text;
    if (!line) {
        log::raw("[native] ERROR: Failed to read line input: " + line.error() + "\n");
    } else if (line.value()) {
        text = trim_line_end(std::move(*line.value()));
    } else {
        // No more input will come: a program that asks again would ask for ever, so the run
        // ends here, as END ends it, and the request is answered with nothing to assign.
        log::raw("[veltoplayer] End of standard input\n");
        end_run(false);
        (void)reply(ev::LineInputCancelled{});
        return;
    }
    // A stop signal ended the wait: the run is stopped before the program sees the empty
    // answer, so no statement after the INPUT runs.
    if (stop_signal_received() != 0) end_run(true);
    (void)reply(ev::LineInputComplete{std::move(text)});
}

// ---- frame and gauge

void HostLoopTurns::finish_frame() {
    GraphicsEngine* engine = parts_.engine_slot.get();
    if (engine == nullptr) {
        // Without a window the turn waits 1 ms, or less when the program sends graphics traffic:
        // a PRINT or a request then waits for no sleep to end.
        parts_.graphics.wait_for_work(std::chrono::milliseconds(1));
        return;
    }
    engine->render_frame();
    if (engine->frame_depth() == 0) engine->present();
    // An engine without a screen presents at once: the turn then waits as a run without one.
    if (!engine->paces_presents()) parts_.graphics.wait_for_work(std::chrono::milliseconds(1));
    engine->collect_pixel_reads();
    for (GfxEvent& event : engine->take_pending_events()) record_and_queue(std::move(event));
    if (gfx::Profiler::enabled()) {
        engine->profiler_end_frame();
        // Every 300 frames of the engine; turns before it existed are no frames.
        if (++profiled_frames_ % kProfileReportFrames == 0)
            log::raw("\n" + engine->take_profile_report() + "\n");
    }
}

void HostLoopTurns::update_gauge(Clock::time_point turn_start) {
    // A run without a graphics engine, or on one that shows nothing (the null engines), shows
    // no frames: FPS stays 0, which tells a program that nobody sees its screen.
    if (!parts_.engine_slot || !parts_.engine_slot->shows_frames()) return;
    const double elapsed = std::chrono::duration<double>(Clock::now() - turn_start).count();
    InputState& state = input_state();
    state.set_fps_gauge(next_fps_gauge(state.fps_gauge(), elapsed));
}

}  // namespace velto::core

// The state of one host loop and its turn, split over host_loop.cpp (window, graphics, frame) and
// host_services.cpp (audio and system channels). Private to the host loop.
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "veltocore/start/host_loop.hpp"

namespace velto::core {

class HostLoopTurns {
  public:
    explicit HostLoopTurns(HostLoopParts& parts);
    HostLoopEnd run();

  private:
    using Clock = std::chrono::steady_clock;

    void turn();
    void end_run(bool closed);
    // The explanation of the error that ended the run, in the window until the user has read
    // it; nothing without one, in a terminal run or once the window was closed.
    void show_error_screen();

    // Window and graphics (host_loop.cpp).
    void poll_window_events();
    // False when the event ends the turn's batch.
    bool handle_window_event(GfxEvent& event);
    void record_and_queue(GfxEvent event);
    void run_graphics_commands();
    void serve_graphics_requests();
    void serve_graphics_request(GfxCommand command, gfxproto::GfxResponder reply);
    bool create_engine(gfxproto::GfxResponder& reply);
    void console_line_input(const gfxproto::StartLineInput& input, gfxproto::GfxResponder reply);
    void finish_frame();
    void update_gauge(Clock::time_point turn_start);

    // Audio and system (host_services.cpp).
    // False while the audio engine is still starting: the audio channel waits. Takes the engine
    // in the turn the start is seen to have finished.
    bool audio_started();
    // Waits for the audio engine's start to finish, then takes the engine.
    void settle_audio_start();
    void run_audio_commands();
    void serve_audio_requests();
    void update_audio();
    // True while a command's reply is still to come (a foreground PLAY string): the audio
    // traffic after it waits, as it would behind a command that takes its time, while the loop
    // goes on turning. Answers the waiting request once the reply is there.
    bool audio_waiting();
    // At the end of the run: a string still playing is stopped and its request answered.
    void finish_waiting_audio();
    void run_system_commands();
    void serve_system_requests();
    void queue_purchase(IapCommand command);

    HostLoopParts& parts_;
    Console& console_;
    std::unique_ptr<AudioEngine> silent_audio_;  // when the run brought no audio engine
    bool running_ = true;
    bool closed_ = false;
    std::optional<int> exit_code_;           // from the program's first Exit
    std::optional<std::string> error_text_;  // the last runtime error's explanation, plain
    std::uint64_t profiled_frames_ = 0;      // frames the engine's profiler has ended
    std::optional<gfxproto::GfxResponder> pending_line_input_;
    bool audio_reply_follows_ = false;
    std::optional<audioproto::AudioResponder> pending_audio_reply_;
    // Drained, not yet run: what came after a command whose reply is still to come.
    std::deque<AudioCommand> held_audio_commands_;
    std::deque<std::pair<AudioCommand, audioproto::AudioResponder>> held_audio_requests_;
    std::vector<GfxCommand> commands_;  // reused every turn
};

}  // namespace velto::core

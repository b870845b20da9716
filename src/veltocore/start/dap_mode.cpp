// `--dap`: the player as a debug adapter on standard input and output. The session prepares the
// game the editor launches; the run is then the normal run's own (channels, video service,
// audio, the interpreter confined to the game folder, the host loop) with the session's debugger
// installed, the request reader started once the interpreter thread runs, and the end events
// sent when the run is over, "exited" with the program's exit code. Standard output carries
// protocol frames only.
//
// The editor ends the adapter: with "disconnect", or by closing standard input, which also ends
// a game still running; so do SIGINT, SIGTERM and SIGHUP, whatever the game's threads are doing.
#include <unistd.h>

#include <csignal>
#include <variant>

#include "veltobase/log.hpp"
#include "veltocore/dap/dap_console.hpp"
#include "veltocore/dap/dap_session.hpp"
#include "veltocore/start/game_start.hpp"
#include "veltocore/start/modes.hpp"
#include "veltocore/start/stop_signals.hpp"

namespace velto::core {

int run_dap_mode(const PlayerOptions& options, const PlayerServices& services) {
    log::set_stdout_carries_protocol(true);
    // An editor that has gone away loses the messages; it does not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    if (Status signals = install_stop_signals(); !signals)
        log::warning("[veltoplayer]", "Failed to handle stop signals: " + signals.error());
    auto writer = std::make_shared<dap::DapWriter>();
    dap::DapStart start =
        dap::start_dap_session(dap::DapInput(STDIN_FILENO, stop_signal_descriptor()), writer);
    if (const auto* end = std::get_if<dap::SessionEnd>(&start)) {
        if (*end == dap::SessionEnd::disconnected || stop_signal_received() != 0) return 0;
        log::raw("[veltoplayer] DAP initialization failed\n");
        return 1;
    }
    dap::DapSession& session = std::get<dap::DapSession>(start);

    dap::DapConsole console(writer);
    GameRunOptions run_options;
    run_options.window_size = options.window_size;
    run_options.fullscreen = options.fullscreen;
    run_options.escape_exit = options.escape_exit;
    run_options.no_splash = true;
    run_options.console = &console;
    GameRun run{run_options, services, RunChannels::create(), session.game_folder, std::nullopt};
    if (Status started = start_video_service(run); !started) {
        log::raw(started.error() + "\n");
        return 1;
    }
    run.debugger = session.debugger;
    run.end_request = session.input_over.get();
    PlayerThread reader;
    run.on_interpreter_started = [&] {
        Result<PlayerThread> spawned = session.spawn_reader();
        if (spawned)
            reader = std::move(spawned).value();
        else
            log::raw("[veltoplayer] " + spawned.error() + "\n");
        session.send_stopped();
    };
    (void)run_with_music(run, std::move(session.program));
    session.send_exited(run.program_exit_code);
    // The editor ends the session: with "disconnect" or by closing standard input; a stop
    // signal ends the reader's wait as well.
    if (reader.valid()) (void)reader.join();
    return 0;
}

}  // namespace velto::core

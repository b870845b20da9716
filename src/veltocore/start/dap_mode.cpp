// `--dap`: the player as a debug adapter on standard input and output. The session prepares the
// game the editor launches; the run is then the normal run's own (channels, video service,
// audio, the interpreter confined to the game folder, the host loop) with the session's debugger
// installed, the request reader started once the interpreter thread runs, and the end events
// sent when the run is over. Standard output carries protocol frames only.
#include <unistd.h>

#include <csignal>

#include "veltobase/log.hpp"
#include "veltocore/dap/dap_console.hpp"
#include "veltocore/dap/dap_session.hpp"
#include "veltocore/start/game_start.hpp"
#include "veltocore/start/modes.hpp"

namespace velto::core {

int run_dap_mode(const PlayerOptions& options, const PlayerServices& services) {
    log::set_stdout_carries_protocol(true);
    // An editor that has gone away loses the messages; it does not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    auto writer = std::make_shared<dap::DapWriter>();
    std::optional<dap::DapSession> session =
        dap::start_dap_session(dap::DapInput(STDIN_FILENO), writer);
    if (!session) {
        log::raw("[veltoplayer] DAP initialization failed\n");
        return 1;
    }

    dap::DapConsole console(writer);
    GameRunOptions run_options;
    run_options.window_size = options.window_size;
    run_options.fullscreen = options.fullscreen;
    run_options.escape_exit = options.escape_exit;
    run_options.no_splash = true;
    run_options.console = &console;
    GameRun run{run_options, services, RunChannels::create(), session->game_folder, std::nullopt};
    if (Status started = start_video_service(run); !started) {
        log::raw(started.error() + "\n");
        return 1;
    }
    run.debugger = session->debugger;
    PlayerThread reader;
    run.on_interpreter_started = [&] {
        Result<PlayerThread> spawned = session->spawn_reader();
        if (spawned)
            reader = std::move(spawned).value();
        else
            log::raw("[veltoplayer] " + spawned.error() + "\n");
        session->send_stopped();
    };
    (void)run_with_music(run, std::move(session->program));
    session->send_exited(0);
    // The editor ends the session: with "disconnect" or by closing standard input.
    if (reader.valid()) (void)reader.join();
    return 0;
}

}  // namespace velto::core

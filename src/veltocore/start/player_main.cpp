#include "veltocore/start/player_main.hpp"

#include <cstdio>
#include <variant>

#include "veltobase/log.hpp"
#include "veltocore/launcher/launch_request.hpp"
#include "veltocore/start/command_line.hpp"
#include "veltocore/start/game_start.hpp"
#include "veltocore/start/modes.hpp"
#include "veltocore/start/player_threads.hpp"
#include "veltocore/start/process.hpp"
#include "veltocore/start/stop_signals.hpp"
#include "veltogfx/gpu_backend.hpp"
#include "veltogfx/profiler.hpp"

namespace velto::core {
namespace {

// The launcher window, then the game it chose (if any) in a child player. A game that ends
// before its window opens did not start (a missing entry file, a syntax error): the launcher
// opens again with the child's last line on standard error and the same game chosen.
int run_launcher(const std::string& argv0, const launcher::LauncherWindow& window) {
    std::optional<std::pair<launcher::LaunchRequest, std::string>> failure;
    for (;;) {
        launcher::LaunchChannel channel = launcher::make_launch_channel();
        if (failure) channel.sender.set_previous_failure(failure->first, failure->second);
        if (window) window(channel.sender);
        std::optional<launcher::LaunchRequest> request = channel.receiver.try_take();
        if (!request) return 0;
        const ChildLaunch child = relaunch_watching(*request, argv0);
        if (child.spawn_failed) return 1;
        if (child.started_game || child.exit_code == 0 || !window) return 0;
        failure.emplace(std::move(*request), child.last_error_line);
    }
}

}  // namespace

int dispatch_mode(const PlayerOptions& options, const PlayerServices& services) {
    const std::string path = options.game_path.value_or("");
    if (options.validate) return run_validate_mode(path);
    if (options.remote_url) return run_remote_mode(options, services);
    if (options.dap) return run_dap_mode(options, services);
    // A run stops in order on Ctrl-C, a kill or a closed terminal.
    if (Status signals = install_stop_signals(); !signals)
        log::warning("[veltoplayer]", "Failed to handle stop signals: " + signals.error());
    gfx::set_gpu_backend(options.gpu_backend);
    if (options.profile) {
        gfx::Profiler::enable();
        log::raw("[veltoplayer] Performance profiling enabled\n");
    }
    GameRunOptions run;
    run.window_size = options.window_size;
    run.fullscreen = options.fullscreen;
    run.escape_exit = options.escape_exit;
    run.no_splash = options.no_splash;
    return run_game(path, run, services);
}

ChildLaunch relaunch_watching(const PlayChoice& choice, const std::string& argv0) {
    std::string program = current_executable_path();
    if (program.empty()) program = argv0;
    ChildLaunch child;
    ChildStreams streams;
    streams.error_lines = [&child](std::string_view line) {
        // The engine is made for the game's first window: from there on the game has started.
        if (line.find(kEngineStartLine) != std::string_view::npos) child.started_game = true;
        if (line.find_first_not_of(" \t\r") != std::string_view::npos)
            child.last_error_line = std::string(line);
    };
    Result<int> status = spawn_and_wait(program, launcher::relaunch_arguments(choice), streams);
    if (!status.ok()) {
        log::raw("[veltoplayer] Failed to spawn game process: " + status.error() + "\n");
        child.spawn_failed = true;
        return child;
    }
    child.exit_code = *status;
    return child;
}

int relaunch_with_choice(const PlayChoice& choice, const std::string& argv0) {
    std::string program = current_executable_path();
    if (program.empty()) program = argv0;
    const std::vector<std::string> args = launcher::relaunch_arguments(choice);
    auto status = spawn_and_wait(program, args);
    if (!status.ok()) {
        log::raw("[veltoplayer] Failed to spawn game process: " + status.error() + "\n");
        return 1;
    }
    return 0;
}

int player_main(const std::vector<std::string>& args, const PlayerServices& services,
                const launcher::LauncherWindow& launcher_window) {
    return player_main(args, PlayerServicesFactory([&services] { return services; }),
                       launcher_window);
}

int player_main(const std::vector<std::string>& args, const PlayerServicesFactory& make_services,
                const launcher::LauncherWindow& launcher_window) {
    // A packaging job may still run when the launcher has closed.
    if (args.size() == 1) return finish_process(run_launcher(args[0], launcher_window));
    if (args.size() >= 2 && args[1] == "package")
        return run_package_command(std::vector<std::string>(args.begin() + 2, args.end()));

    std::vector<std::string> rest;
    if (!args.empty()) rest.assign(args.begin() + 1, args.end());
    auto parsed = parse_command_line(rest);
    if (auto* exit = std::get_if<CommandLineExit>(&parsed)) {
        std::string out = exit->message;
        if (exit->show_help) out += help_text();
        log::raw(out);
        return exit->exit_code;
    }
    // A run may leave threads behind (the video service, an interpreter that did not stop in
    // time); the process then ends without running static destructors under them.
    const PlayerOptions& options = std::get<PlayerOptions>(parsed);
    // Validation only parses: it needs no engine.
    const PlayerServices services = options.validate ? PlayerServices{} : make_services();
    const int code = dispatch_mode(options, services);
    end_process_if_stopped_by_signal();
    return finish_process(code);
}

}  // namespace velto::core

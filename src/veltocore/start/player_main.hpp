// The executable's entry (player/main.cpp hands it the engines): chooses between the launcher,
// the `package` subcommand and a game run, parses the options and dispatches to one mode.
// Returns the process exit code.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "veltocore/launcher/launch_request.hpp"
#include "veltocore/start/player_options.hpp"
#include "veltocore/start/player_services.hpp"

namespace velto::core {

// args[0] is the program's own path; a game runs on the engines that `services` makes. Without
// arguments the launcher window is shown (a build without one ends there with 0).
int player_main(const std::vector<std::string>& args, const PlayerServices& services,
                const launcher::LauncherWindow& launcher_window = {});

// The same, with the services made only once a mode runs a game (--remote, --dap, a normal
// run): making them may probe for a display, which help, --validate, the launcher and
// `package` never need.
using PlayerServicesFactory = std::function<PlayerServices()>;
int player_main(const std::vector<std::string>& args, const PlayerServicesFactory& make_services,
                const launcher::LauncherWindow& launcher_window = {});

// The dispatch after parsing: --validate, --remote, --dap, then the normal run.
int dispatch_mode(const PlayerOptions& options, const PlayerServices& services);

// Starts the running executable again with the launcher's choice, waits for it and returns 0
// (1 when it can't be started). argv0 stands in when the executable's path is unknown.
int relaunch_with_choice(const PlayChoice& choice, const std::string& argv0);

// How a game started from the launcher ended: whether its graphics engine (and so its window)
// was ever made, its exit code and its last line on standard error, which still reaches the
// launcher's own standard error as it comes.
struct ChildLaunch {
    bool spawn_failed = false;
    bool started_game = false;
    int exit_code = 0;
    std::string last_error_line;
};
inline constexpr std::string_view kEngineStartLine = "[native] Creating GpuRenderer...";
[[nodiscard]] ChildLaunch relaunch_watching(const PlayChoice& choice, const std::string& argv0);

}  // namespace velto::core

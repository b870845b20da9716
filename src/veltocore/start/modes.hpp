// The player's modes, each returning the process exit code. The entry parses the command line
// and hands control to exactly one of them.
#pragma once

#include <string>
#include <vector>

#include "veltocore/start/player_options.hpp"
#include "veltocore/start/player_services.hpp"

namespace velto::core {

// `--validate`: checks the game's syntax and prints the result as JSON on standard output.
int run_validate_mode(const std::string& game_path);

// `--remote <url>`: runs the game while joining a multiplayer room.
int run_remote_mode(const PlayerOptions& options, const PlayerServices& services);

// `--dap`: serves the Debug Adapter Protocol over standard input and output.
// The game is the one the editor launches; the command line's path is not used.
int run_dap_mode(const PlayerOptions& options, const PlayerServices& services);

// `veltoplayer package ...`: args are the arguments after "package".
int run_package_command(const std::vector<std::string>& args);

// Prints "Error: <mode> is not available in this build" and returns 1, for modes that this build
// does not have yet.
int report_mode_unavailable(const std::string& mode);

}  // namespace velto::core

// The shared libraries a running player has mapped, read while its game waits: the game runs its
// first lines, says it is ready and loops until the test stops it.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

#include "play_sandbox.hpp"
#include "player_process.hpp"

namespace velto::testing {

struct RunningMaps {
    bool ready = false;  // the game got past its first lines
    std::string maps;    // /proc/<pid>/maps of the player at that moment
    ProcessRun run;      // the run, stopped by SIGTERM
};

// Plays the game folder `game` (created if need be) with `first_lines` as the start of its
// main.bas.
inline RunningMaps maps_once_ready(const Sandbox& sandbox, const std::filesystem::path& game,
                                   std::string_view first_lines) {
    namespace fs = std::filesystem;
    fs::create_directories(game);
    std::ofstream(game / "main.bas") << first_lines << "SAVETEXT \"ready.txt\", \"1\"\n"
                                     << "DO\n  DELAY 20\nLOOP\n";
    const StartedProcess player = sandbox.start(game);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!fs::exists(game / "ready.txt") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    RunningMaps result;
    result.ready = fs::exists(game / "ready.txt");
    result.maps = read_whole("/proc/" + std::to_string(player.pid) + "/maps");
    ::kill(player.pid, SIGTERM);
    result.run = wait_process(player);
    return result;
}

// Whether a library file of that name (or name prefix) is among the maps.
inline bool maps_library(const std::string& maps, std::string_view file) {
    return maps.find("/" + std::string(file)) != std::string::npos;
}

}  // namespace velto::testing

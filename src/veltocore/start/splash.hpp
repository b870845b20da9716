// The splash step of the game start. Before the game's interpreter exists, the splash program
// (splash_program.hpp) runs on an interpreter and a thread of its own, on the run's channels,
// while the splash host loop serves it; the window it opens stays in the engine slot for the
// game. Closing the window or confirming the exit question during the splash ends the run.
// Otherwise the hand-over clears every trace of the splash (the engine's resources, palette and
// sprites, sounds, what is left on the channels, the input state) and the game starts clean in
// the same window. Runs without a display skip the splash: there is no window to show it in.
#pragma once

#include <chrono>

#include "veltocore/start/game_start.hpp"
#include "veltocore/start/host_loop.hpp"

namespace velto::core {

enum class SplashResult {
    end_run,  // the window was closed or the exit question confirmed
    go_on,    // the splash ended, exited, failed, or could not run: the game starts
};

// Runs the run's splash program (GameRunOptions::splash) and, unless the run is to end, the
// hand-over. Laps "pre_splash", "splash_parse" and "splash_spawn".
SplashResult run_splash(GameRun& run, std::chrono::steady_clock::time_point& mark);

// The host loop serving the splash: the game's host loop without a server to forward input to
// and without a purchase client (purchase requests are answered "not available"). True when the
// window was closed or the exit question confirmed.
bool splash_host_loop(HostLoopParts parts);

// How long the hand-over waits for the splash's own threads (its runtime tick, timers, a splash
// thread that did not end in time) to let go of the channels.
inline constexpr std::chrono::milliseconds kSplashThreadsLimit{2000};

}  // namespace velto::core

// The start-up breakdown of `--profile`: how long each phase of a game's start took. Phases are
// recorded only while profiling is on; the profile report lists them with their total.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace velto::core {

struct StartupPhase {
    std::string name;
    double milliseconds = 0;
};

// Appends a phase to the process-wide list when profiling is on; otherwise does nothing.
void record_startup_phase(std::string_view name, double milliseconds);

// Records the time since `mark` under `name` (when profiling is on) and moves the mark to now.
void lap_startup_phase(std::chrono::steady_clock::time_point& mark, std::string_view name);

// The phases recorded so far, in order.
[[nodiscard]] std::vector<StartupPhase> startup_phases();

}  // namespace velto::core

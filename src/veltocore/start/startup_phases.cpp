/*
 * Collects named start-up durations in one process-wide list, in the order they are recorded. A
 * mutex guards the list, so threads may record while another reads.
 */
#include "veltocore/start/startup_phases.hpp"

#include <mutex>

#include "veltogfx/profiler.hpp"

namespace velto::core {
namespace {

struct PhaseList {
    std::mutex mutex;
    std::vector<StartupPhase> phases;
};

PhaseList& phase_list() {
    static auto* list = new PhaseList;  // never destroyed: the report may be made late
    return *list;
}

}  // namespace

void record_startup_phase(std::string_view name, double milliseconds) {
    // Without profiling nothing is stored, and the list is not even created here.
    if (!gfx::Profiler::enabled()) return;
    PhaseList& list = phase_list();
    std::lock_guard lock(list.mutex);
    list.phases.push_back({std::string(name), milliseconds});
}

void lap_startup_phase(std::chrono::steady_clock::time_point& mark, std::string_view name) {
    const auto now = std::chrono::steady_clock::now();
    record_startup_phase(name, std::chrono::duration<double, std::milli>(now - mark).count());
    // Moves on even when nothing was recorded, so the next lap starts where this one ended.
    mark = now;
}

std::vector<StartupPhase> startup_phases() {
    PhaseList& list = phase_list();
    std::lock_guard lock(list.mutex);
    // The copy is made before the lock is released, so the caller can read it freely.
    return list.phases;
}

}  // namespace velto::core

#include "veltogfx/profiler.hpp"

#include <atomic>

#include "veltobase/log.hpp"

namespace velto::gfx {
namespace {
std::atomic<bool> g_profiling{false};
}

void Profiler::enable() {
    if (!g_profiling.exchange(true)) log::raw("[profiler] Profiling enabled\n");
}

bool Profiler::enabled() {
    return g_profiling.load(std::memory_order_relaxed);
}

}  // namespace velto::gfx

// The process-wide profiling switch (`--profile`). The per-frame metrics report comes with the
// graphics engine; this holds the switch that the engine and the host loop read.
#pragma once

namespace velto::gfx {

class Profiler {
  public:
    // Turns profiling on; prints "[profiler] Profiling enabled" only when it was off before.
    static void enable();
    [[nodiscard]] static bool enabled();
};

}  // namespace velto::gfx

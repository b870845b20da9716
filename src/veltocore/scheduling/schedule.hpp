// Schedule: what a run schedules, one per run, shared by every interpreter context: the tables by
// name (schedule_tables.hpp: event handlers and fire counts, timers, BASIC and event-handler
// threads, per-frame render hooks) and the operating-system threads that run the procedures
// (procedure_threads.hpp).
#pragma once

#include "veltocore/scheduling/procedure_threads.hpp"
#include "veltocore/scheduling/schedule_tables.hpp"

namespace velto::core {

struct Schedule {
    ThreadTable threads;
    TimerTable timers;
    EventTable events;
    RenderHooks render_hooks;
    // Declared last, so that its threads have ended before the tables go.
    ProcedureThreads procedures;
};

}  // namespace velto::core

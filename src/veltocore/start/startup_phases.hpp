// The start-up breakdown of `--profile`: how long each phase of a game's start took. The list
// lives with the profiler (veltogfx/profiler.hpp), whose report prints it; the game start and the
// host loop record their phases through these names.
#pragma once

#include "veltogfx/profiler.hpp"

namespace velto::core {

using gfx::lap_startup_phase;
using gfx::record_startup_phase;
using gfx::StartupPhase;

}  // namespace velto::core

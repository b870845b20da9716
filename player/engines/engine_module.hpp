// The engine module (engine_backends.hpp) as the executable opens it: the file
// "libveltoplayer_engines.so" in the executable's own folder, opened once, on the first call
// from whichever thread needs it first.
#pragma once

#include <string>

#include "engines/engine_backends.hpp"
#include "veltobase/result.hpp"

namespace velto::player {

inline constexpr const char* kEngineModuleFile = "libveltoplayer_engines.so";

// Opens the module at `path` and gives its table. Error: "cannot open <path>: <loader's text>",
// or "cannot open <path>: it has no <entry>".
[[nodiscard]] Result<const EngineBackends*> open_engine_module(const std::string& path);

// The table of the module beside the executable, opened on the first call. When it cannot be
// opened the player cannot run a game at all: "Error: VeltoPlayer cannot open <path>: ..." is
// printed and the process ends with code 1, from whichever thread asked.
[[nodiscard]] const EngineBackends& module_engine_backends();

}  // namespace velto::player

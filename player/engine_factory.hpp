// The executable's factory of engines and services (see engine_factory.cpp).
#pragma once

#include <string_view>

#include "engines/engine_backends.hpp"
#include "veltocore/start/player_services.hpp"

namespace velto::player {

// Where the platform engines come from: the module beside the executable
// (module_engine_backends), or the backends linked into a test (linked_engine_backends). Called
// only once a run needs one of them.
using EngineBackendSource = const EngineBackends& (*)();

// The services for the VELTO_ENGINES setting `engines`: empty for a run without engines (the
// terminal), "null" for the null backends. An unknown value is reported and runs without.
[[nodiscard]] core::PlayerServices player_services(std::string_view engines,
                                                   EngineBackendSource backends);

}  // namespace velto::player

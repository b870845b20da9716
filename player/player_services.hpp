// The executable's factory of engines and services (see player_services.cpp).
#pragma once

#include <string_view>

#include "veltocore/start/player_services.hpp"

namespace velto::player {

// The services for the VELTO_ENGINES setting `engines`: empty for a run without engines (the
// terminal), "null" for the null backends. An unknown value is reported and runs without.
[[nodiscard]] core::PlayerServices player_services(std::string_view engines);

}  // namespace velto::player

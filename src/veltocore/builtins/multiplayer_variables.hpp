// ME, PLAYERS and VELTONET: read-only variables that build fresh objects from the network state
// at every read. A run without a network state registers them too, with the answers of a game
// that is not in a room (ME and PLAYERS Integer 0, VELTONET an object whose CONNECTED is 0), so
// `IF VELTONET.CONNECTED THEN` works in a local run.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

namespace velto::core {

class NetState;
class VariableRegistry;

void register_multiplayer_variables(VariableRegistry& registry, std::shared_ptr<NetState> net,
                                    std::optional<std::uint8_t> local_slot);

}  // namespace velto::core

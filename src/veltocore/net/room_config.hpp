// The room settings of a remote run: the room size the server gave, and the custom data fields
// of the program's VELTONET block (when it has one), so that the server's state updates have
// fields to fill.
#pragma once

#include <cstdint>

#include "veltocore/ast/program.hpp"
#include "veltocore/net/net_state.hpp"

namespace velto::core {

// Room id "remote", the max players given, the data fields of the first VELTONET block.
[[nodiscard]] NetConfig remote_room_config(const ast::Program& program, std::uint8_t max_players);

}  // namespace velto::core

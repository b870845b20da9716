// The NetState sync thread of a remote run: it takes what the room server sent, applies the room
// messages to the NetState in arrival order and answers the commands that ask for an answer
// (never executing them), until the run's stop flag is set or the server disconnects, which
// sets the flag itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "veltocore/net/net_state.hpp"
#include "veltocore/net/room_client.hpp"
#include "veltocore/net/room_protocol.hpp"

namespace velto::core {

// One room message applied, with its "[remote]" log line.
void apply_room_message(NetState& net, const RoomMessage& message);

// One received item: text is parsed and applied, a command is answered through `reply` when it
// asks for it. False for Disconnected.
bool apply_remote_item(NetState& net, const RemoteIncoming& item,
                       const std::function<void(std::vector<std::uint8_t>)>& reply);

// The sync thread's body: takes items (sleeping 8 ms while there are none) until the stop flag is
// set or the server disconnects; logs its start and end.
void run_netstate_sync(RemoteClient& client, std::atomic<bool>& stop, NetState& net);

}  // namespace velto::core

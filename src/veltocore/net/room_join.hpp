// The room handshake of a remote run, after "ready" has been sent: waiting for "net_joined".
// A full room, a server error, a disconnect and a server that stays silent past the wait end
// the run, each with its line; a message naming a slot the room cannot hold is refused with a
// warning and the wait goes on.
#pragma once

#include <chrono>
#include <functional>
#include <string_view>

#include "veltocore/net/room_client.hpp"
#include "veltocore/net/room_protocol.hpp"

namespace velto::core {

struct JoinOutcome {
    enum class Kind { Joined, Failed, Stopped };
    Kind kind = Kind::Failed;
    room::Joined joined;  // for Joined
};

// Logs "[remote] Waiting for server handshake...", then takes the client's items until
// "net_joined" arrives (Joined), the run cannot go on (Failed, its line logged: "Room is full",
// "Server error: ...", "Server disconnected during handshake (...)", or for a silent server
// "Error: The server <server> sent no net_joined within <wait>"), or `stopped` holds (Stopped).
[[nodiscard]] JoinOutcome wait_for_join(RemoteClient& client, std::string_view server,
                                        std::chrono::milliseconds wait,
                                        const std::function<bool()>& stopped);

}  // namespace velto::core

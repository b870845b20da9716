/*
 * Feeds what the remote client receives into the shared NetState. The loop takes one item at a
 * time: text is parsed into a room message and applied, other items may produce a binary reply,
 * and a disconnect ends the loop. It runs until the stop flag is set, by another thread or by the
 * disconnect itself.
 */
#include "veltocore/net/net_sync.hpp"

#include <chrono>
#include <thread>

#include "veltobase/log.hpp"
#include "veltobase/overloaded.hpp"

namespace velto::core {
namespace {

constexpr std::string_view kTag = "[remote]";

}  // namespace

// The typed handlers are preferred over the generic one at the end, which takes every other
// message type and does nothing. Custom data with an unconfigured key or for an empty slot is
// dropped, as set_player_data's result is ignored.
void apply_room_message(NetState& net, const RoomMessage& message) {
    std::visit(Overloaded{
                   [&](const room::PlayerJoined& joined) {
                       net.add_player(joined.slot, joined.name);
                       log::line(kTag, "Player " + std::to_string(joined.slot) + " joined");
                   },
                   [&](const room::PlayerLeft& left) {
                       net.remove_player(left.slot);
                       log::line(kTag, "Player " + std::to_string(left.slot) + " left");
                   },
                   [&](const room::HostChanged& host) {
                       net.set_host(host.slot);
                       log::line(kTag, "Host changed to slot " + std::to_string(host.slot));
                   },
                   [&](const room::StateUpdate& update) {
                       for (const room::PlayerData& player : update.players)
                           for (const auto& [key, value] : player.custom)
                               (void)net.set_player_data(player.slot, key, value);
                   },
                   // The handshake's messages mean nothing once the run has started.
                   [](const auto&) {},
               },
               message);
}

bool apply_remote_item(NetState& net, const RemoteIncoming& item,
                       const std::function<void(std::vector<std::uint8_t>)>& reply) {
    if (std::holds_alternative<remote::Disconnected>(item)) return false;
    if (const auto* text = std::get_if<remote::Text>(&item)) {
        // Text that does not parse is skipped and the connection goes on; only Disconnected
        // returns false.
        if (std::optional<RoomMessage> message = parse_room_message(text->text))
            apply_room_message(net, *message);
        return true;
    }
    if (std::optional<std::vector<std::uint8_t>> frame = reply_frame_for(item))
        reply(std::move(*frame));
    return true;
}

void run_netstate_sync(RemoteClient& client, std::atomic<bool>& stop, NetState& net) {
    log::line(kTag, "NetState sync thread started");
    const auto reply = [&client](std::vector<std::uint8_t> frame) {
        client.send_binary(std::move(frame));
    };
    while (!stop.load()) {
        std::optional<RemoteIncoming> item = client.try_recv();
        // The pause comes only when nothing is waiting, so a backlog is worked off without delay.
        // An idle loop notices stop after about 8 ms.
        if (!item) {
            std::this_thread::sleep_for(std::chrono::milliseconds(8));
            continue;
        }
        if (!apply_remote_item(net, *item, reply)) {
            log::line(kTag, "Server disconnected");
            // Sets the caller's flag as well, so whoever else watches it learns that the
            // connection ended.
            stop.exchange(true);
            break;
        }
    }
    log::line(kTag, "NetState sync thread stopped");
}

}  // namespace velto::core

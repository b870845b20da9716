/*
 * Polls the client's queue until the server admits the player, refuses, disconnects or runs out of
 * time, or the caller stops the wait. Items taken here are consumed: commands and room messages
 * that do not settle the outcome are not kept for later.
 */
#include "veltocore/net/room_join.hpp"

#include <thread>

#include "veltobase/log.hpp"
#include "veltocore/net/wait_text.hpp"

namespace velto::core {
namespace {

constexpr std::string_view kTag = "[remote]";
constexpr auto kPoll = std::chrono::milliseconds(16);

}  // namespace

JoinOutcome wait_for_join(RemoteClient& client, std::string_view server,
                          std::chrono::milliseconds wait, const std::function<bool()>& stopped) {
    using Kind = JoinOutcome::Kind;
    log::line(kTag, "Waiting for server handshake...");
    // The steady clock keeps the wait unaffected by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        // The stop check and the deadline come before each take, so a stream of unrelated messages
        // cannot prolong the wait. An empty function counts as never stopped.
        if (stopped && stopped()) return {Kind::Stopped, {}};
        if (std::chrono::steady_clock::now() >= deadline) {
            log::raw("Error: The server " + std::string(server) + " sent no net_joined within " +
                     wait_text(wait) + "\n");
            return {Kind::Failed, {}};
        }
        std::optional<RemoteIncoming> item = client.try_recv();
        if (!item) {
            std::this_thread::sleep_for(kPoll);
            continue;
        }
        if (const auto* end = std::get_if<remote::Disconnected>(&*item)) {
            log::line(kTag,
                      "Server disconnected during handshake" + remote::disconnect_details(*end));
            return {Kind::Failed, {}};
        }
        const auto* text = std::get_if<remote::Text>(&*item);
        if (text == nullptr) {
            // A command before the room is joined is dropped unanswered.
            std::this_thread::sleep_for(kPoll);
            continue;
        }
        const std::optional<RoomMessage> message = parse_room_message(text->text);
        // Text that does not parse is skipped without a pause, so the next queued item is looked
        // at immediately.
        if (!message) continue;
        if (const auto* error = std::get_if<room::Error>(&*message)) {
            log::line(kTag, "Server error: " + error->message);
            return {Kind::Failed, {}};
        }
        if (std::holds_alternative<room::RoomFull>(*message)) {
            log::line(kTag, "Room is full");
            return {Kind::Failed, {}};
        }
        if (const auto* join = std::get_if<room::Joined>(&*message)) {
            // The 0 is not used for this message, since a join is judged by its own size: slot 4
            // with max_players 4 is refused, slot 3 is accepted.
            if (std::optional<std::string> outside = outside_room(*message, 0)) {
                log::warning(kTag, "Ignoring " + *outside);
                continue;
            }
            return {Kind::Joined, *join};
        }
    }
}

}  // namespace velto::core

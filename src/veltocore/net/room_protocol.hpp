// The room protocol between the player and a multiplayer server. Text messages are JSON objects
// named by their "type"; binary messages carry one message frame each, graphics or audio
// commands that the player answers (when asked) but never executes. Everything from the server
// is outside input: a message that does not parse or fit is dropped, never an error.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "veltoaudio_protocol/audio_command.hpp"
#include "veltocore/value/value.hpp"
#include "veltogfx_protocol/gfx_command.hpp"

namespace velto::core {

// What the room client has received, in arrival order.
namespace remote {
struct Graphics {
    gfxproto::GfxCommand command;
    std::uint32_t id = 0;
    bool reply_wanted = false;
};
struct Audio {
    audioproto::AudioCommand command;
    std::uint32_t id = 0;
    bool reply_wanted = false;
};
struct Text {
    std::string text;
};
// The connection ended: the server closed it (its close code and reason; 1005 when its close
// message had no code, 1006 when the stream ended without one), or it failed (the error).
struct Disconnected {
    std::uint16_t code = 1006;
    std::string reason;
    std::string error;  // set when the connection failed rather than closed
    // A close with code 1000: the server ended the room on purpose.
    [[nodiscard]] bool normal() const { return error.empty() && code == 1000; }
};
// What the log line of a disconnect says after "Server disconnected": " (code 1001: reason)",
// " (code 1006: no close message)" or " (WebSocket error: ...)". The server's texts are shown
// without control characters and cut at 200 bytes.
[[nodiscard]] std::string disconnect_details(const Disconnected& end);
}  // namespace remote
using RemoteIncoming =
    std::variant<remote::Graphics, remote::Audio, remote::Text, remote::Disconnected>;

// A binary message as a graphics or audio command; none for a frame that does not decode, of
// another kind, or whose payload does not decode.
[[nodiscard]] std::optional<RemoteIncoming> decode_remote_binary(
    std::span<const std::uint8_t> bytes);

// The reply frame for a command that asks for one: Ready (all zero) for CreateWindow, Ack for
// any other graphics command, Ready for an audio command; none otherwise.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> reply_frame_for(
    const RemoteIncoming& incoming);

// The address the client connects to: a bare host and port gains "/", then the token and the
// name follow as percent-encoded "token" and "name" query parameters.
[[nodiscard]] std::string room_url(std::string_view url, const std::optional<std::string>& token,
                                   const std::optional<std::string>& name);
// The same address without the added parameters, as the log shows it.
[[nodiscard]] std::string room_url_for_log(std::string_view url);

// Whether a token sent to this address would cross the network in clear: ws:// to a host that
// is not this machine.
[[nodiscard]] bool travels_unencrypted(std::string_view url);

// {"cache_manifest":null,"cart_game_id":null,"cart_version":null,"type":"ready"}, with the
// values given.
[[nodiscard]] std::string ready_message(const std::optional<std::string>& cache_manifest_json,
                                        const std::optional<std::string>& cart_game_id,
                                        const std::optional<std::string>& cart_version);

// The server's room messages.
namespace room {
struct Joined {
    std::uint8_t slot = 0;
    std::uint8_t max_players = 4;
};
struct RoomFull {};
struct Error {
    std::string message;  // the whole message as compact JSON, members in byte order
};
struct PlayerJoined {
    std::uint8_t slot = 0;
    std::string name;
};
struct PlayerLeft {
    std::uint8_t slot = 0;
};
struct HostChanged {
    std::uint8_t slot = 0;
};
struct PlayerData {
    std::uint8_t slot = 0;
    std::vector<std::pair<std::string, Value>> custom;  // members in byte order of their names
};
struct StateUpdate {
    std::vector<PlayerData> players;
};
}  // namespace room
using RoomMessage = std::variant<room::Joined, room::RoomFull, room::Error, room::PlayerJoined,
                                 room::PlayerLeft, room::HostChanged, room::StateUpdate>;

// None for text that is not JSON, not an object, without a string "type", of another type, or
// nested deeper than 128 levels.
[[nodiscard]] std::optional<RoomMessage> parse_room_message(std::string_view text);

// Why a message names what a room of that size cannot hold (a slot or host at or past the room
// size, a "net_joined" room of no players, whose own size counts), as the warning that refuses
// it says; none when it fits. A state update is judged player by player (room_slot_fits).
[[nodiscard]] std::optional<std::string> outside_room(const RoomMessage& message,
                                                      std::uint8_t max_players);
[[nodiscard]] inline bool room_slot_fits(std::uint8_t slot, std::uint8_t max_players) {
    return slot < max_players;
}

}  // namespace velto::core

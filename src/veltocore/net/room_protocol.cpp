/*
 * Translates between the server's wire formats and the typed values the player works with.
 * Incoming text goes through a depth check, a JSON parse and a choice by "type" to become a
 * RoomMessage; incoming binary becomes a graphics or audio command, from which a reply frame can
 * later be built. Input that does not fit yields an empty optional or a default value. Slot ranges
 * are not judged while parsing: the receiver compares them with the room size through outside_room
 * or room_slot_fits. The functions share no state.
 */
#include "veltocore/net/room_protocol.hpp"

#include <nlohmann/json.hpp>

#include "veltoaudio_protocol/audio_proto.hpp"
#include "veltocore/channels/message_frame.hpp"
#include "veltocore/net/websocket_url.hpp"
#include "veltogfx_protocol/gfx_proto.hpp"

namespace velto::core {
namespace {

using Json = nlohmann::json;

constexpr std::size_t kMaxJsonDepth = 128;

// Whether no array or object in the text nests deeper than the limit; the parse and the compact
// rewrite of a message then stay shallow.
bool nesting_within_limit(std::string_view text) {
    // Only brackets outside strings count, so {"a":"[[["} has depth 1. Whether the brackets match
    // in kind is left to the parser.
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            // Skipping the byte after a backslash keeps an escaped quote from ending the string. A
            // backslash at the very end just ends the loop.
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // The 128th open level still passes; the 129th fails before anything is parsed.
            if (++depth > kMaxJsonDepth) return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // The depth is unsigned, so the condition above keeps a stray closing bracket from
            // wrapping it below zero.
            --depth;
        }
    }
    return true;
}

// A slot-like member: the low 8 bits of a non-negative integer, else the default.
std::uint8_t low_byte_member(const Json& object, const char* key, std::uint8_t fallback) {
    const auto found = object.find(key);
    // The parser marks non-negative integers as unsigned, so -1, 4.0 and "4" all give the
    // fallback.
    if (found == object.end() || !found->is_number_unsigned()) return fallback;
    // The mask keeps the lowest byte: 7 stays 7, and 260 becomes 4.
    return static_cast<std::uint8_t>(found->get<std::uint64_t>() & 0xFF);
}

// Maps a JSON member to a script value; booleans become the integers 1 and 0.
Value custom_value(const Json& value) {
    switch (value.type()) {
        case Json::value_t::boolean:
            return Value::from_int(value.get<bool>() ? 1 : 0);
        case Json::value_t::number_unsigned: {
            const auto number = value.get<std::uint64_t>();
            // Up to 9223372036854775807 the number fits a signed 64-bit integer. From
            // 9223372036854775808 on it becomes a float, which may lose low digits but does not
            // turn negative.
            if (number < (std::uint64_t{1} << 63))
                return Value::from_int(static_cast<std::int64_t>(number));
            return Value::from_float(static_cast<double>(number));
        }
        case Json::value_t::number_integer:
            // From parsed text only negative integers arrive here, since the others were handled
            // as unsigned above.
            return Value::from_int(value.get<std::int64_t>());
        case Json::value_t::number_float:
            return Value::from_float(value.get<double>());
        case Json::value_t::string:
            return Value::from_text(value.get_ref<const std::string&>());
        default:
            // Null, arrays and objects have no counterpart here, and the member is kept with the
            // value 0.
            return Value::from_int(0);
    }
}

room::StateUpdate state_update(const Json& message) {
    room::StateUpdate update;
    const auto players = message.find("players");
    // An update without a usable "players" array is still a valid message, with no players in it.
    if (players == message.end() || !players->is_array()) return update;
    for (const Json& entry : *players) {
        if (!entry.is_object()) continue;
        // Entries that are not objects were skipped one by one above, so the rest of the update
        // survives. A player without custom data is still listed.
        room::PlayerData data{low_byte_member(entry, "slot", 0), {}};
        const auto custom = entry.find("custom_data");
        if (custom != entry.end() && custom->is_object()) {
            // The members come in byte order of their names (the object is a sorted map).
            for (const auto& [key, value] : custom->items())
                data.custom.emplace_back(key, custom_value(value));
        }
        update.players.push_back(std::move(data));
    }
    return update;
}

// A server's text as a log line may show it: no control characters, at most 200 bytes (cut at a
// character's start).
std::string printable(std::string_view text) {
    constexpr std::size_t kMaxShown = 200;
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Continuation bytes of UTF-8 have the form 10xxxxxx, so the cut waits for a byte that
        // starts a character. With plain ASCII, 201 bytes give 200 and the dots, while exactly 200
        // are shown without dots.
        if (out.size() >= kMaxShown && (byte & 0xC0) != 0x80) {
            out += "...";
            break;
        }
        // Each control byte becomes one question mark, so a line break from the server cannot
        // start a new log line. Bytes from 0x80 up pass unchanged.
        out.push_back(byte < 0x20 || byte == 0x7F ? '?' : text[i]);
    }
    return out;
}

}  // namespace

namespace remote {

std::string disconnect_details(const Disconnected& end) {
    // An error takes precedence, because the code then holds only its default.
    if (!end.error.empty()) return " (WebSocket error: " + printable(end.error) + ")";
    std::string out = " (code " + std::to_string(end.code);
    if (!end.reason.empty())
        out += ": " + printable(end.reason);
    else if (end.code == 1006)
        out += ": no close message";
    return out + ")";
}

}  // namespace remote

std::optional<RemoteIncoming> decode_remote_binary(std::span<const std::uint8_t> bytes) {
    std::optional<MessageFrame> frame = decode_frame(bytes);
    if (!frame) return std::nullopt;
    // The flag and the id are kept with the command, since reply_frame_for later needs both and
    // the frame itself is gone by then.
    const bool reply_wanted = (frame->flags & frame_flag::reply_wanted) != 0;
    if (frame->kind == frame_kind::graphics) {
        Result<gfxproto::GfxCommand> command = gfxproto::gfx_command_from_proto(frame->payload);
        if (!command) return std::nullopt;
        return remote::Graphics{std::move(command).value(), frame->id, reply_wanted};
    }
    if (frame->kind == frame_kind::audio) {
        Result<audioproto::AudioCommand> command =
            audioproto::audio_command_from_proto(frame->payload);
        if (!command) return std::nullopt;
        return remote::Audio{std::move(command).value(), frame->id, reply_wanted};
    }
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> reply_frame_for(const RemoteIncoming& incoming) {
    if (const auto* graphics = std::get_if<remote::Graphics>(&incoming)) {
        if (!graphics->reply_wanted) return std::nullopt;
        // Both branches are wrapped in GfxEvent because the conditional operator needs one common
        // type.
        const gfxproto::GfxEvent event =
            std::holds_alternative<gfxproto::CreateWindow>(graphics->command)
                ? gfxproto::GfxEvent(gfxproto::event::Ready{})
                : gfxproto::GfxEvent(gfxproto::event::Ack{});
        // The reply repeats the command's id and kind, which tie it to the command it answers.
        return encode_frame(frame_flag::reply, frame_kind::graphics, graphics->id,
                            gfxproto::encode_gfx_event(event));
    }
    if (const auto* audio = std::get_if<remote::Audio>(&incoming)) {
        if (!audio->reply_wanted) return std::nullopt;
        return encode_frame(frame_flag::reply, frame_kind::audio, audio->id,
                            audioproto::encode_audio_event(audioproto::event::Ready{}));
    }
    return std::nullopt;
}

std::string room_url_for_log(std::string_view url) {
    std::string out(url);
    const std::size_t scheme = out.find("://");
    if (out.find('?') == std::string::npos && scheme != std::string::npos &&
        out.find('/', scheme + 3) == std::string::npos)
        out += '/';
    return out;
}

std::string room_url(std::string_view url, const std::optional<std::string>& token,
                     const std::optional<std::string>& name) {
    std::string out = room_url_for_log(url);
    std::vector<std::string> params;
    if (token) params.push_back("token=" + ws::percent_encode(*token));
    if (name) params.push_back("name=" + ws::percent_encode(*name));
    if (params.empty()) return out;
    out += out.find('?') == std::string::npos ? '?' : '&';
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (i > 0) out += '&';
        out += params[i];
    }
    return out;
}

bool travels_unencrypted(std::string_view url) {
    Result<ws::WebSocketUrl> parsed = ws::parse_websocket_url(url);
    // An address that does not parse gives false, and the first test keeps the parsed value from
    // being read in that case.
    return parsed && !parsed->secure && !ws::is_loopback_host(parsed->host);
}

std::string ready_message(const std::optional<std::string>& cache_manifest_json,
                          const std::optional<std::string>& cart_game_id,
                          const std::optional<std::string>& cart_version) {
    Json message = Json::object();
    message["cache_manifest"] = nullptr;
    if (cache_manifest_json) {
        // With exceptions off, a failed parse gives a discarded value, which is not an object.
        // Such a manifest, like an array or a number, is sent as null.
        Json manifest = Json::parse(*cache_manifest_json, nullptr, false);
        if (manifest.is_object()) message["cache_manifest"] = std::move(manifest);
    }
    message["cart_game_id"] = cart_game_id ? Json(*cart_game_id) : Json(nullptr);
    message["cart_version"] = cart_version ? Json(*cart_version) : Json(nullptr);
    message["type"] = "ready";
    // The replace handler substitutes invalid UTF-8 in the given values, where the default handler
    // would throw. The -1 keeps the message on one line.
    return message.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<RoomMessage> parse_room_message(std::string_view text) {
    // This must come before the parse, which would otherwise build the deep structure first.
    if (!nesting_within_limit(text)) return std::nullopt;
    const Json message = Json::parse(text, nullptr, false);
    if (!message.is_object()) return std::nullopt;
    const auto type_member = message.find("type");
    if (type_member == message.end() || !type_member->is_string()) return std::nullopt;
    // The reference points into the parsed message, which lives until the function returns.
    const std::string& type = type_member->get_ref<const std::string&>();
    if (type == "net_joined")
        return room::Joined{low_byte_member(message, "slot", 0),
                            low_byte_member(message, "max_players", 4)};
    if (type == "net_room_full") return room::RoomFull{};
    if (type == "net_error")
        return room::Error{message.dump(-1, ' ', false, Json::error_handler_t::replace)};
    if (type == "net_player_joined") {
        const auto name = message.find("name");
        // A missing name, or one that is not a string, becomes empty and the join still counts.
        return room::PlayerJoined{
            low_byte_member(message, "slot", 0),
            name != message.end() && name->is_string() ? name->get<std::string>() : ""};
    }
    if (type == "net_player_left") return room::PlayerLeft{low_byte_member(message, "slot", 0)};
    if (type == "net_host_changed")
        return room::HostChanged{low_byte_member(message, "new_host_slot", 0)};
    if (type == "net_state_update") return state_update(message);
    return std::nullopt;
}

}  // namespace velto::core

namespace velto::core {

// max_players applies to later messages only, since a join brings its own size. A full room, an
// error and a state update always give none here.
std::optional<std::string> outside_room(const RoomMessage& message, std::uint8_t max_players) {
    // "<message>: <what> <slot> is outside a room of <size>"
    const auto outside = [](std::string_view what, std::uint8_t slot, std::uint8_t room) {
        return std::string(what) + " " + std::to_string(slot) + " is outside a room of " +
               std::to_string(room);
    };
    if (const auto* joined = std::get_if<room::Joined>(&message)) {
        // No slot fits a room of 0, so this case comes first to name the size as the reason
        // instead of the slot.
        if (joined->max_players == 0) return std::string("net_joined: a room of 0 players");
        if (!room_slot_fits(joined->slot, joined->max_players))
            return outside("net_joined: slot", joined->slot, joined->max_players);
    } else if (const auto* player = std::get_if<room::PlayerJoined>(&message)) {
        if (!room_slot_fits(player->slot, max_players))
            return outside("net_player_joined: slot", player->slot, max_players);
    } else if (const auto* left = std::get_if<room::PlayerLeft>(&message)) {
        if (!room_slot_fits(left->slot, max_players))
            return outside("net_player_left: slot", left->slot, max_players);
    } else if (const auto* host = std::get_if<room::HostChanged>(&message)) {
        if (!room_slot_fits(host->slot, max_players))
            return outside("net_host_changed: host slot", host->slot, max_players);
    }
    return std::nullopt;
}

}  // namespace velto::core

// The messages between the player and a game's store server: every one a binary WebSocket
// message holding a MessageFrame of kind 6 whose payload is a Protocol Buffers message (proto3),
// as proto/iap_protocol.proto writes them down, encoded and decoded through libprotobuf. The
// player sends IapCommandProto (arms 1 purchase, 2 restore, 3 login, 4 logout); the server sends
// IapEventProto (arms 1 to 8, below). Everything the server sends is untrusted: a message that
// does not decode by the proto3 rules, holds a known field of the wrong wire type or a text that
// is not UTF-8, or carries no event gives nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "veltocore/channels/system_messages.hpp"
#include "veltocore/start/player_services.hpp"

namespace velto::core {

namespace iap_event {
struct Products {
    std::vector<system::PurchaseProduct> products;
};
struct PurchaseStarted {
    std::string product_id;
    std::string checkout_url;
};
struct PurchaseComplete {
    std::string product_id;
    bool success = false;
    std::optional<std::string> error_message;
};
struct RestoreComplete {
    std::vector<std::string> restored_ids;
    bool success = false;
    std::optional<std::string> error_message;
};
struct Error {
    std::string code;
    std::string message;
};
struct LoginRequired {
    std::string product_id;
};
struct LoginComplete {
    bool success = false;
    std::optional<std::string> username;  // present and empty differs from absent
    std::optional<std::string> error_message;
};
struct LogoutComplete {
    bool success = false;
};
}  // namespace iap_event

// In arm order: the variant index + 1 is the arm's field number.
using IapEvent =
    std::variant<iap_event::Products, iap_event::PurchaseStarted, iap_event::PurchaseComplete,
                 iap_event::RestoreComplete, iap_event::Error, iap_event::LoginRequired,
                 iap_event::LoginComplete, iap_event::LogoutComplete>;

// The whole WebSocket message of a command: header (flags 0, kind 6, id 0) and IapCommandProto.
[[nodiscard]] std::vector<std::uint8_t> encode_iap_command(const IapCommand& command);

// The event of one server message; nothing for an invalid frame, another kind, a payload that
// does not decode (wrong wire type, invalid UTF-8, truncation) or a message without an event.
[[nodiscard]] std::optional<IapEvent> decode_iap_event(std::span<const std::uint8_t> bytes);

}  // namespace velto::core

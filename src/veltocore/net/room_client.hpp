// The client of a multiplayer room server: one WebSocket connection on its own thread
// ("remote-client"), an outgoing queue that any thread feeds without waiting (the host loop holds
// a copy of its sender), and an incoming queue of the server's messages, binary ones already
// decoded into commands. The token and the name travel percent-encoded in the address's query
// and never appear in a log line or an error text.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "veltobase/result.hpp"
#include "veltocore/net/room_protocol.hpp"
#include "veltocore/net/websocket_client.hpp"

namespace velto::core {

// How long the player waits for each step of joining a room: the server's answer to the
// WebSocket handshake, then its "net_joined".
inline constexpr std::chrono::milliseconds kRoomWait{15000};

class RemoteClient {
  public:
    // Logs the address (without the added query), warns when a token is about to cross plain
    // ws:// to another machine, connects and logs "[remote] Connected to server". The server
    // has `wait` to answer the WebSocket handshake; `cancelled` (asked while waiting) gives the
    // attempt up. The error text is "WebSocket connection failed: " and the cause (a timeout
    // names the server by the address without the added query), a thread failure, or
    // ws::kConnectCancelled.
    [[nodiscard]] static Result<std::unique_ptr<RemoteClient>> connect(
        std::string_view url, const std::optional<std::string>& token,
        const std::optional<std::string>& name, std::chrono::milliseconds wait = kRoomWait,
        std::function<bool()> cancelled = {});

    void send_text(std::string text) const { (void)sender_.send_text(std::move(text)); }
    void send_binary(std::vector<std::uint8_t> bytes) const {
        (void)sender_.send_binary(std::move(bytes));
    }
    // The "ready" message; absent values are sent as null.
    void send_ready(const std::optional<std::string>& cache_manifest_json = std::nullopt,
                    const std::optional<std::string>& cart_game_id = std::nullopt,
                    const std::optional<std::string>& cart_version = std::nullopt) const;
    // The next received item without waiting; Disconnected comes once, last, unsaid: its taker
    // logs it.
    [[nodiscard]] std::optional<RemoteIncoming> try_recv();
    // A copy of the outgoing sender.
    [[nodiscard]] ws::WebSocketSender outgoing() const { return sender_; }

    struct Incoming {
        std::mutex mutex;
        std::deque<RemoteIncoming> items;
    };

  private:
    RemoteClient(std::shared_ptr<Incoming> incoming, std::unique_ptr<ws::WebSocketClient> socket);

    std::shared_ptr<Incoming> incoming_;
    std::unique_ptr<ws::WebSocketClient> socket_;
    ws::WebSocketSender sender_;
};

}  // namespace velto::core

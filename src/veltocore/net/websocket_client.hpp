// The WebSocket client (ws:// and wss://) of the player's network services: the room client of a
// multiplayer run and the store client, on WebSocket++ over standalone Asio. Each connection
// runs on a thread of its own with its own I/O context; messages reach the owner through
// callbacks on that thread, and any thread may send through a WebSocketSender. Sending never
// blocks: messages wait in an unbounded queue, from which a bridge thread moves them into a
// bounded one (it alone waits when that is full) that the connection writes out in order.
//
// wss:// checks the server's certificate against the system's trust store and its host name;
// that check cannot be turned off. Error texts never contain the address (it may carry a
// secret in its query); headers are never logged.
//
// This header stays within C++17: the client's source is compiled as C++17 because WebSocket++
// does not build as C++20.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "veltobase/result.hpp"

namespace velto::core::ws {

// One message to the server.
using OutgoingMessage = std::variant<std::vector<std::uint8_t>, std::string>;  // binary, text

namespace detail {
struct OutgoingQueue;
}

// A sending end of a connection's outgoing queue. Copies share the queue; once every copy is
// gone the connection sends what is queued and closes.
class WebSocketSender {
  public:
    WebSocketSender() = default;
    explicit WebSocketSender(std::shared_ptr<detail::OutgoingQueue> queue);
    WebSocketSender(const WebSocketSender& other);
    WebSocketSender(WebSocketSender&& other) noexcept;
    WebSocketSender& operator=(WebSocketSender other) noexcept;
    ~WebSocketSender();

    // Queues a message and returns at once; false when the connection has ended.
    bool send(OutgoingMessage message) const;
    bool send_text(std::string text) const { return send(std::move(text)); }
    bool send_binary(std::vector<std::uint8_t> bytes) const { return send(std::move(bytes)); }
    [[nodiscard]] explicit operator bool() const { return queue_ != nullptr; }

  private:
    std::shared_ptr<detail::OutgoingQueue> queue_;
};

// Why a connection ended.
enum class EndReason : std::uint8_t {
    PeerClosed,  // the server closed it, or the stream ended
    ReadError,   // receiving failed, or the server broke the protocol
    SendFailed,  // a message could not be written
    Local,       // the owner closed it, or every sender went away
};

// The close code a connection that ended without a close message reports.
inline constexpr std::uint16_t kAbnormalClose = 1006;
// The close code of a close message that carried none.
inline constexpr std::uint16_t kNoStatusCode = 1005;

struct ConnectionEnd {
    EndReason reason = EndReason::Local;
    std::string error;  // for ReadError and SendFailed
    // PeerClosed: the server's close code and reason (kNoStatusCode when its close message had
    // no code, kAbnormalClose when the stream ended without one).
    std::uint16_t close_code = 0;
    std::string close_reason{};
};

struct WebSocketHandlers {
    std::function<void(std::string)> on_text;
    std::function<void(std::vector<std::uint8_t>)> on_binary;
    // Called once, last.
    std::function<void(const ConnectionEnd&)> on_end;
};

struct WebSocketOptions {
    std::string thread_name = "websocket";
    std::size_t send_queue_capacity = 1000;  // the bounded queue between the bridge and the socket
    // How long the opening handshake (the server's upgrade answer) may take.
    std::chrono::milliseconds open_timeout{15000};
    // Asked while connect waits; true gives up the connection attempt.
    std::function<bool()> cancelled;
    // Extra headers of the opening request (an Authorization header, say).
    std::vector<std::pair<std::string, std::string>> headers;
    // How error texts name the server (never the address itself, which the caller may add).
    std::string server_label = "the server";
};

// The error text of a connection attempt that `cancelled` gave up.
inline constexpr const char* kConnectCancelled = "the connection attempt was cancelled";

class WebSocketClient {
  public:
    // Starts the connection thread and waits until the connection is open (the handshake done),
    // has failed, timed out or was cancelled. The error text says why, without the address.
    [[nodiscard]] static Result<std::unique_ptr<WebSocketClient>> connect(
        std::string_view url, WebSocketHandlers handlers, WebSocketOptions options = {});

    WebSocketClient(const WebSocketClient&) = delete;
    WebSocketClient& operator=(const WebSocketClient&) = delete;
    // Closes the connection and waits for its threads.
    ~WebSocketClient();

    [[nodiscard]] WebSocketSender sender() const;
    // Takes no more messages, sends what is queued and a close frame (waiting at most two
    // seconds) and ends the connection; on_end then reports Local unless the connection had
    // ended already. Senders' messages are refused from then on. Idempotent.
    void close();

    struct Connection;

  private:
    explicit WebSocketClient(std::shared_ptr<Connection> connection);
    std::shared_ptr<Connection> connection_;
};

}  // namespace velto::core::ws

// A small WebSocket client (ws:// and wss://) for the player's network services: the room
// client of a multiplayer run and the store client. Each connection runs on a thread of its own
// with its own I/O context; messages reach the owner through callbacks on that thread, and any
// thread may send through a WebSocketSender. Sending never blocks: messages wait in an unbounded
// queue, from which a bridge thread moves them into a bounded one (it alone waits when that is
// full) that the connection writes out one at a time, in order.
//
// wss:// checks the server's certificate against the system's trust store and its host name;
// that check cannot be turned off. Error texts never contain the address.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

struct ConnectionEnd {
    EndReason reason = EndReason::Local;
    std::string error;  // for ReadError and SendFailed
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
};

class WebSocketClient {
  public:
    // Starts the connection thread and waits until the connection is open (the handshake done)
    // or has failed. The error text says why, without the address.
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

/*
 * Opens the WebSocket of a remote run and turns its callbacks into a queue that the run drains at
 * its own pace. The handlers run on the socket's own thread and append to a list under a mutex,
 * and try_recv takes from its front, so arrival order is kept. The end of the connection travels
 * through the same list, behind what arrived before it. Outgoing messages bypass this list and go
 * through the socket's sender.
 */
#include "veltocore/net/room_client.hpp"

#include "veltobase/log.hpp"

namespace velto::core {
namespace {

constexpr std::string_view kTag = "[remote]";

void push(RemoteClient::Incoming& incoming, RemoteIncoming item) {
    std::lock_guard lock(incoming.mutex);
    incoming.items.push_back(std::move(item));
}

}  // namespace

// sender_ is made from the member socket_, because the parameter has been moved from by then. This
// relies on socket_ being declared before sender_ in the class.
RemoteClient::RemoteClient(std::shared_ptr<Incoming> incoming,
                           std::unique_ptr<ws::WebSocketClient> socket)
    : incoming_(std::move(incoming)), socket_(std::move(socket)), sender_(socket_->sender()) {}

Result<std::unique_ptr<RemoteClient>> RemoteClient::connect(std::string_view url,
                                                            const std::optional<std::string>& token,
                                                            const std::optional<std::string>& name,
                                                            std::chrono::milliseconds wait,
                                                            std::function<bool()> cancelled) {
    const std::string shown = room_url_for_log(url);
    log::line(kTag, "Connecting to " + shown + "...");
    if (token && travels_unencrypted(shown))
        log::line(kTag, "Warning: sending the token over an unencrypted connection (use wss://)");
    // The handlers must exist before the RemoteClient does, so they share ownership of the queue
    // instead of pointing at the client.
    auto incoming = std::make_shared<Incoming>();
    ws::WebSocketHandlers handlers;
    handlers.on_text = [incoming](std::string text) {
        push(*incoming, remote::Text{std::move(text)});
    };
    handlers.on_binary = [incoming](std::vector<std::uint8_t> bytes) {
        // A frame that does not decode is dropped here without a reply, and the connection stays
        // open.
        if (std::optional<RemoteIncoming> item = decode_remote_binary(bytes))
            push(*incoming, std::move(*item));
    };
    // Whoever takes the Disconnected item says it, once.
    handlers.on_end = [incoming](const ws::ConnectionEnd& end) {
        remote::Disconnected item;
        switch (end.reason) {
            case ws::EndReason::PeerClosed:
                item.code = end.close_code;
                item.reason = end.close_reason;
                break;
            case ws::EndReason::ReadError:
            case ws::EndReason::SendFailed:
                // The code keeps its default of 1006, but a non-empty error makes normal() false
                // and is what disconnect_details shows.
                item.error = end.error;
                break;
            case ws::EndReason::Local:
                return;  // the owner closed it: nobody is waiting any more
        }
        push(*incoming, std::move(item));
    };
    ws::WebSocketOptions options;
    options.thread_name = "remote-client";
    options.open_timeout = wait;
    options.cancelled = std::move(cancelled);
    options.server_label = "the server " + shown;
    Result<std::unique_ptr<ws::WebSocketClient>> socket =
        ws::WebSocketClient::connect(room_url(url, token, name), std::move(handlers), options);
    if (!socket) {
        const std::string& cause = socket.error();
        // These causes pass through unchanged, so a caller can still compare the text with
        // ws::kConnectCancelled. Others gain the prefix, as in "WebSocket connection failed:
        // invalid address: ...".
        if (cause.starts_with("Failed to spawn background thread") ||
            cause.starts_with("Background thread died") || cause == ws::kConnectCancelled)
            return make_error(cause);
        return make_error("WebSocket connection failed: " + cause);
    }
    log::line(kTag, "Connected to server");
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<RemoteClient>(
        new RemoteClient(std::move(incoming), std::move(socket).value()));
}

void RemoteClient::send_ready(const std::optional<std::string>& cache_manifest_json,
                              const std::optional<std::string>& cart_game_id,
                              const std::optional<std::string>& cart_version) const {
    send_text(ready_message(cache_manifest_json, cart_game_id, cart_version));
}

std::optional<RemoteIncoming> RemoteClient::try_recv() {
    std::lock_guard lock(incoming_->mutex);
    // An empty result only means that nothing is waiting now; the end of the connection is an item
    // of its own.
    if (incoming_->items.empty()) return std::nullopt;
    RemoteIncoming item = std::move(incoming_->items.front());
    incoming_->items.pop_front();
    return item;
}

}  // namespace velto::core

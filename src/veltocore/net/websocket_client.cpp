// The connection runs as coroutines on its own single-threaded I/O context: the session opens the
// socket (and TLS), performs the handshake and then reads; a writer sends control frames first,
// then the bounded queue's messages, one write at a time. Every fault ends the connection through
// end(), on the I/O thread, which closes the socket so that every pending operation finishes.
#include "veltocore/net/websocket_client.hpp"

#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <pthread.h>

#include <asio.hpp>
#include <asio/ssl.hpp>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <random>
#include <thread>

#include "veltocache/base64.hpp"
#include "veltocore/net/websocket_frames.hpp"
#include "veltocore/net/websocket_url.hpp"

namespace velto::core::ws {

namespace detail {

struct OutgoingQueue {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<OutgoingMessage> items;
    std::size_t senders = 0;
    bool accepting = true;
    bool receiver_gone = false;

    bool push(OutgoingMessage message) {
        std::lock_guard lock(mutex);
        if (receiver_gone || !accepting) return false;
        items.push_back(std::move(message));
        changed.notify_one();
        return true;
    }
    // Waits for the next message; none once every sender is gone (or no more are taken) and
    // nothing is left, or the connection has ended.
    std::optional<OutgoingMessage> pop() {
        std::unique_lock lock(mutex);
        changed.wait(lock,
                     [&] { return !items.empty() || senders == 0 || !accepting || receiver_gone; });
        if (receiver_gone || items.empty()) return std::nullopt;
        OutgoingMessage message = std::move(items.front());
        items.pop_front();
        return message;
    }
    void add_sender() {
        std::lock_guard lock(mutex);
        ++senders;
    }
    void drop_sender() {
        std::lock_guard lock(mutex);
        if (--senders == 0) changed.notify_all();
    }
    // What is queued still goes out; nothing more is taken.
    void stop_accepting() {
        std::lock_guard lock(mutex);
        accepting = false;
        changed.notify_all();
    }
    void close_receiver() {
        std::lock_guard lock(mutex);
        receiver_gone = true;
        items.clear();
        changed.notify_all();
    }
};

}  // namespace detail

WebSocketSender::WebSocketSender(std::shared_ptr<detail::OutgoingQueue> queue)
    : queue_(std::move(queue)) {
    if (queue_) queue_->add_sender();
}
WebSocketSender::WebSocketSender(const WebSocketSender& other) : WebSocketSender(other.queue_) {}
WebSocketSender::WebSocketSender(WebSocketSender&& other) noexcept
    : queue_(std::move(other.queue_)) {}
WebSocketSender& WebSocketSender::operator=(WebSocketSender other) noexcept {
    std::swap(queue_, other.queue_);
    return *this;
}
WebSocketSender::~WebSocketSender() {
    if (queue_) queue_->drop_sender();
}
bool WebSocketSender::send(OutgoingMessage message) const {
    return queue_ && queue_->push(std::move(message));
}

namespace {

using asio::ip::tcp;
using TlsStream = asio::ssl::stream<tcp::socket>;

// Between the bridge and the writer: at most `capacity` messages; only the bridge waits.
class BoundedQueue {
  public:
    explicit BoundedQueue(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}
    bool push(OutgoingMessage message) {
        std::unique_lock lock(mutex_);
        not_full_.wait(lock, [&] { return items_.size() < capacity_ || writer_gone_; });
        if (writer_gone_) return false;
        items_.push_back(std::move(message));
        return true;
    }
    std::optional<OutgoingMessage> try_pop() {
        std::lock_guard lock(mutex_);
        if (items_.empty()) return std::nullopt;
        OutgoingMessage message = std::move(items_.front());
        items_.pop_front();
        not_full_.notify_one();
        return message;
    }
    // The bridge has ended and everything it moved here has been taken.
    bool drained() {
        std::lock_guard lock(mutex_);
        return bridge_done_ && items_.empty();
    }
    void bridge_done() {
        std::lock_guard lock(mutex_);
        bridge_done_ = true;
    }
    void writer_gone() {
        std::lock_guard lock(mutex_);
        writer_gone_ = true;
        items_.clear();
        not_full_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable not_full_;
    std::deque<OutgoingMessage> items_;
    const std::size_t capacity_;
    bool bridge_done_ = false;
    bool writer_gone_ = false;
};

std::array<std::uint8_t, 4> random_mask(std::mt19937& random) {
    const std::uint32_t bits = random();
    return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
            static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
}

std::string random_key() {
    std::array<std::uint8_t, 16> nonce{};
    if (RAND_bytes(nonce.data(), static_cast<int>(nonce.size())) != 1) {
        std::random_device device;
        for (auto& byte : nonce) byte = static_cast<std::uint8_t>(device());
    }
    return cache::base64_encode(nonce);
}

tcp::socket& lowest(tcp::socket& socket) {
    return socket;
}
tcp::socket& lowest(TlsStream& stream) {
    return stream.next_layer();
}

bool ended_by_peer(const asio::error_code& ec) {
    return ec == asio::error::eof || ec == asio::ssl::error::stream_truncated;
}

}  // namespace

struct WebSocketClient::Connection {
    Connection(WebSocketUrl url_, WebSocketHandlers handlers_, WebSocketOptions options_)
        : url(std::move(url_)),
          handlers(std::move(handlers_)),
          options(std::move(options_)),
          bounded(options.send_queue_capacity),
          random(std::random_device{}()) {}

    WebSocketUrl url;
    WebSocketHandlers handlers;
    WebSocketOptions options;
    asio::io_context io{1};
    asio::ssl::context tls{asio::ssl::context::tls_client};
    std::optional<tcp::socket> plain;
    std::optional<TlsStream> secure;
    asio::steady_timer wake{io};
    asio::steady_timer deadline{io};
    std::shared_ptr<detail::OutgoingQueue> outgoing = std::make_shared<detail::OutgoingQueue>();
    WebSocketSender own_sender{outgoing};
    BoundedQueue bounded;
    std::mt19937 random;
    FrameDecoder decoder;

    // ---- I/O thread only
    std::deque<std::vector<std::uint8_t>> control;  // pong and close frames, sent first
    bool ended = false;
    bool closing = false;  // a close frame is queued; nothing else goes out
    EndReason close_reason = EndReason::Local;

    std::promise<Status> ready;
    std::thread io_thread;
    std::thread bridge;
    std::once_flag closed;

    void end(EndReason reason, std::string error = {}) {
        if (ended) return;
        ended = true;
        asio::error_code ignored;
        if (secure) (void)lowest(*secure).close(ignored);
        if (plain) (void)plain->close(ignored);
        wake.cancel();
        deadline.cancel();
        bounded.writer_gone();
        outgoing->close_receiver();
        if (handlers.on_end) handlers.on_end(ConnectionEnd{reason, std::move(error)});
    }

    // Queues a close frame and ends the connection once it is out, or after a second.
    void start_close(EndReason reason, std::span<const std::uint8_t> payload) {
        if (ended || closing) return;
        closing = true;
        close_reason = reason;
        control.push_back(encode_client_frame(Opcode::Close, payload, random_mask(random)));
        wake.cancel();
        deadline.expires_after(std::chrono::seconds(1));
        deadline.async_wait([this, reason](const asio::error_code& ec) {
            if (!ec) end(reason);
        });
    }

    template <typename Stream>
    asio::awaitable<void> session(Stream& stream);
    template <typename Stream>
    asio::awaitable<void> writer(Stream& stream);
    template <typename Stream>
    asio::awaitable<void> reader(Stream& stream);
    void dispatch(ServerMessage message);
    void run_bridge();
};

template <typename Stream>
asio::awaitable<void> WebSocketClient::Connection::session(Stream& stream) {
    auto fail = [this](std::string text) { ready.set_value(make_error(std::move(text))); };
    asio::error_code ec;
    tcp::resolver resolver(io);
    const auto endpoints = co_await resolver.async_resolve(
        url.host, std::to_string(url.port), asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return fail("cannot resolve the host: " + ec.message());
    co_await asio::async_connect(lowest(stream), endpoints,
                                 asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return fail(ec.message());
    if constexpr (std::is_same_v<Stream, TlsStream>) {
        // The name the certificate must carry, also sent for servers with several names.
        if (SSL_set_tlsext_host_name(stream.native_handle(), url.host.c_str()) != 1)
            co_return fail("cannot set the TLS server name");
        stream.set_verify_mode(asio::ssl::verify_peer);
        stream.set_verify_callback(asio::ssl::host_name_verification(url.host));
        co_await stream.async_handshake(asio::ssl::stream_base::client,
                                        asio::redirect_error(asio::use_awaitable, ec));
        if (ec) co_return fail("TLS handshake failed: " + ec.message());
    }
    const std::string key = random_key();
    const std::string request = handshake_request(url, key);
    co_await asio::async_write(stream, asio::buffer(request),
                               asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return fail(ec.message());
    std::string head;
    auto buffer = asio::dynamic_buffer(head, kMaxHandshakeBytes);
    const std::size_t head_size = co_await asio::async_read_until(
        stream, buffer, "\r\n\r\n", asio::redirect_error(asio::use_awaitable, ec));
    if (ec == asio::error::not_found) co_return fail("the server's handshake answer is too long");
    if (ec)
        co_return fail(ended_by_peer(ec) ? "the server closed the connection during the "
                                           "handshake"
                                         : ec.message());
    if (Status checked = check_handshake_response(head.substr(0, head_size), key); !checked)
        co_return fail(checked.error());
    // Frames may follow the answer in the same read.
    decoder.feed(std::span(reinterpret_cast<const std::uint8_t*>(head.data()) + head_size,
                           head.size() - head_size));
    ready.set_value(ok_status());
    asio::co_spawn(io, writer(stream), [this](std::exception_ptr failure) {
        if (failure) end(EndReason::SendFailed, "internal error");
    });
    co_await reader(stream);
}

template <typename Stream>
asio::awaitable<void> WebSocketClient::Connection::reader(Stream& stream) {
    std::array<std::uint8_t, 16384> chunk{};
    for (;;) {
        // Messages that arrived with the handshake answer come first.
        for (;;) {
            Result<std::optional<ServerMessage>> message = decoder.next();
            if (ended) co_return;
            if (!message) co_return end(EndReason::ReadError, message.error());
            if (!*message) break;
            dispatch(std::move(**message));
        }
        if (ended) co_return;
        asio::error_code ec;
        const std::size_t count = co_await stream.async_read_some(
            asio::buffer(chunk), asio::redirect_error(asio::use_awaitable, ec));
        if (ended) co_return;
        if (ec) {
            if (ended_by_peer(ec)) co_return end(EndReason::PeerClosed);
            co_return end(EndReason::ReadError, ec.message());
        }
        decoder.feed(std::span(chunk.data(), count));
    }
}

void WebSocketClient::Connection::dispatch(ServerMessage message) {
    switch (message.opcode) {
        case Opcode::Text:
            if (handlers.on_text)
                handlers.on_text(std::string(message.payload.begin(), message.payload.end()));
            return;
        case Opcode::Binary:
            if (handlers.on_binary) handlers.on_binary(std::move(message.payload));
            return;
        case Opcode::Ping:
            if (closing) return;
            control.push_back(
                encode_client_frame(Opcode::Pong, message.payload, random_mask(random)));
            wake.cancel();
            return;
        case Opcode::Close: {
            // The answer to our own close ends it; else echo the status code, if any, then end.
            if (closing) return end(close_reason);
            const std::size_t code_size = message.payload.size() >= 2 ? 2 : 0;
            start_close(EndReason::PeerClosed, std::span(message.payload.data(), code_size));
            return;
        }
        case Opcode::Pong:
        case Opcode::Continuation:
            return;
    }
}

template <typename Stream>
asio::awaitable<void> WebSocketClient::Connection::writer(Stream& stream) {
    for (;;) {
        if (ended) co_return;
        std::vector<std::uint8_t> frame;
        bool is_close = false;
        if (!control.empty()) {
            frame = std::move(control.front());
            control.pop_front();
            is_close = (frame[0] & 0x0F) == static_cast<std::uint8_t>(Opcode::Close);
        } else if (std::optional<OutgoingMessage> message;
                   !closing && (message = bounded.try_pop())) {
            if (const auto* text = std::get_if<std::string>(&*message)) {
                frame = encode_client_frame(
                    Opcode::Text,
                    std::span(reinterpret_cast<const std::uint8_t*>(text->data()), text->size()),
                    random_mask(random));
            } else {
                frame = encode_client_frame(Opcode::Binary,
                                            std::get<std::vector<std::uint8_t>>(*message),
                                            random_mask(random));
            }
        } else if (!closing && bounded.drained()) {
            // Every sender has gone: what they queued is out, so the connection closes.
            static constexpr std::uint8_t kNormal[] = {0x03, 0xE8};
            start_close(EndReason::Local, kNormal);
            continue;
        } else {
            asio::error_code ignored;
            wake.expires_at(asio::steady_timer::time_point::max());
            co_await wake.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
            continue;
        }
        asio::error_code ec;
        co_await asio::async_write(stream, asio::buffer(frame),
                                   asio::redirect_error(asio::use_awaitable, ec));
        if (ended) co_return;
        if (ec) co_return end(EndReason::SendFailed, ec.message());
        if (is_close) co_return end(close_reason);
    }
}

void WebSocketClient::Connection::run_bridge() {
    while (std::optional<OutgoingMessage> message = outgoing->pop()) {
        if (!bounded.push(std::move(*message))) break;
        asio::post(io, [this] { wake.cancel(); });
    }
    bounded.bridge_done();
    asio::post(io, [this] { wake.cancel(); });
}

WebSocketClient::WebSocketClient(std::shared_ptr<Connection> connection)
    : connection_(std::move(connection)) {}

WebSocketClient::~WebSocketClient() {
    close();
}

WebSocketSender WebSocketClient::sender() const {
    return WebSocketSender(connection_->outgoing);
}

void WebSocketClient::close() {
    Connection& c = *connection_;
    std::call_once(c.closed, [&c] {
        // What was queued goes out first, then the close frame (the writer sees the bridge end);
        // a connection that cannot get it out in time is dropped.
        c.outgoing->stop_accepting();
        asio::post(c.io, [&c] {
            if (c.ended) return;
            c.deadline.expires_after(std::chrono::seconds(2));
            c.deadline.async_wait([&c](const asio::error_code& ec) {
                if (!ec) c.end(EndReason::Local);
            });
        });
        if (c.io_thread.joinable()) c.io_thread.join();
        c.outgoing->close_receiver();
        c.bounded.writer_gone();
        if (c.bridge.joinable()) c.bridge.join();
    });
}

Result<std::unique_ptr<WebSocketClient>> WebSocketClient::connect(std::string_view url_text,
                                                                  WebSocketHandlers handlers,
                                                                  WebSocketOptions options) {
    Result<WebSocketUrl> url = parse_websocket_url(url_text);
    if (!url) return std::move(url).take_error();
    std::shared_ptr<Connection> connection;
    try {
        connection = std::make_shared<Connection>(std::move(url).value(), std::move(handlers),
                                                  std::move(options));
        Connection& c = *connection;
        if (c.url.secure) {
            asio::error_code ec;
            (void)c.tls.set_default_verify_paths(ec);
            if (ec) return make_error("cannot load the system's certificates: " + ec.message());
            c.secure.emplace(c.io, c.tls);
        } else {
            c.plain.emplace(c.io);
        }
    } catch (const std::exception& e) {
        return make_error(std::string("cannot set up the connection: ") + e.what());
    }
    Connection& c = *connection;
    std::future<Status> ready = c.ready.get_future();
    try {
        c.io_thread = std::thread([&c] {
            pthread_setname_np(pthread_self(), c.options.thread_name.substr(0, 15).c_str());
            try {
                auto finished = [&c](std::exception_ptr failure) {
                    if (failure) c.end(EndReason::ReadError, "internal error");
                };
                if (c.secure)
                    asio::co_spawn(c.io, c.session(*c.secure), finished);
                else
                    asio::co_spawn(c.io, c.session(*c.plain), finished);
                c.io.run();
            } catch (...) {
                // Nothing may escape the thread; the connection ends with it, and the owner
                // still hears of the end.
                try {
                    c.end(EndReason::ReadError, "internal error");
                } catch (...) {
                }
            }
            // A session that never got to answer: the waiting side learns it from the promise.
            try {
                c.ready.set_value(make_error("Background thread died before connecting"));
            } catch (const std::future_error&) {
            }
        });
    } catch (const std::exception& e) {
        return make_error(std::string("Failed to spawn background thread: ") + e.what());
    }
    Status status = ready.get();
    if (!status) {
        c.io_thread.join();
        return std::move(status).take_error();
    }
    try {
        c.bridge = std::thread([&c] { c.run_bridge(); });
    } catch (const std::exception& e) {
        asio::post(c.io, [&c] { c.end(EndReason::Local); });
        c.io_thread.join();
        return make_error(std::string("Failed to spawn background thread: ") + e.what());
    }
    return std::unique_ptr<WebSocketClient>(new WebSocketClient(std::move(connection)));
}

}  // namespace velto::core::ws

// The connection is one WebSocket++ client endpoint with one connection, run on its own
// single-threaded I/O context. Everything that touches the endpoint or the connection runs on
// that thread: the handlers, the pump that hands queued messages to the connection, and the
// close. Every way the connection ends goes through end(), once.
#include "veltocore/net/websocket_client.hpp"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <type_traits>

#include "veltocore/net/wait_text.hpp"
#include "veltocore/net/websocket_url.hpp"

// WebSocket++ over standalone Asio, with the C++11 standard library for its threads and
// functions.
#ifndef ASIO_STANDALONE
#define ASIO_STANDALONE
#endif
#define _WEBSOCKETPP_CPP11_STL_
#include <websocketpp/client.hpp>
#include <websocketpp/config/asio_client.hpp>
#include <websocketpp/config/asio_no_tls_client.hpp>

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

// What the server may send in one message, over all its fragments.
constexpr std::size_t kMaxMessageBytes = std::size_t{64} << 20;
// The connection takes further messages from the bounded queue while less than this waits in
// its own write buffer; above it the pump looks again shortly.
constexpr std::size_t kWriteBufferHighWater = std::size_t{4} << 20;
constexpr auto kPumpRetry = std::chrono::milliseconds(2);
constexpr auto kCloseGrace = std::chrono::seconds(2);
constexpr long kCloseHandshakeMillis = 1000;

// Between the bridge and the connection: at most `capacity` messages; only the bridge waits.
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

// A server that breaks the protocol (a masked frame, a text that is not UTF-8, a message over the
// limit) is dropped at once, and the end says why.
struct PlainConfig : websocketpp::config::asio_client {
    typedef PlainConfig type;
    static const bool drop_on_protocol_error = true;
};
struct TlsConfig : websocketpp::config::asio_tls_client {
    typedef TlsConfig type;
    static const bool drop_on_protocol_error = true;
};
using PlainClient = websocketpp::client<PlainConfig>;
using TlsClient = websocketpp::client<TlsConfig>;
using TlsContext = std::shared_ptr<asio::ssl::context>;

// Whether an error code only says that the stream ended (the server went without a close
// message).
bool stream_ended(const std::error_code& ec) {
    namespace transport = websocketpp::transport;
    return ec == transport::error::eof || ec == transport::error::tls_short_read ||
           ec == asio::error::eof || ec == asio::error::connection_reset ||
           ec == asio::ssl::error::stream_truncated;
}

// The address as WebSocket++ reads it: lower-case scheme, host (brackets kept) and port, target.
std::string canonical_address(const WebSocketUrl& url) {
    return std::string(url.secure ? "wss://" : "ws://") + url.host_header + url.target;
}

}  // namespace

// The parts shared by both kinds of endpoint; the endpoint itself lives in Session<Client>.
struct WebSocketClient::Connection {
    Connection(WebSocketUrl url_, WebSocketHandlers handlers_, WebSocketOptions options_)
        : url(std::move(url_)),
          handlers(std::move(handlers_)),
          options(std::move(options_)),
          bounded(options.send_queue_capacity) {}
    virtual ~Connection() = default;

    WebSocketUrl url;
    WebSocketHandlers handlers;
    WebSocketOptions options;
    std::shared_ptr<detail::OutgoingQueue> outgoing = std::make_shared<detail::OutgoingQueue>();
    WebSocketSender own_sender{outgoing};
    BoundedQueue bounded;

    // ---- I/O thread only
    bool opened = false;
    bool ended = false;
    bool closing = false;  // a close was asked for: nothing more goes out
    bool pump_waiting = false;

    std::promise<Status> ready;
    bool ready_set = false;  // I/O thread only
    std::thread io_thread;
    std::thread bridge;
    std::once_flag closed;

    void report_ready(Status status) {
        if (ready_set) return;
        ready_set = true;
        ready.set_value(std::move(status));
    }

    // The owner hears of the end only of a connection that opened: a failed attempt is the
    // error of connect. The I/O context stops with it.
    void end(ConnectionEnd how) {
        if (ended) return;
        ended = true;
        bounded.writer_gone();
        outgoing->close_receiver();
        if (opened && handlers.on_end) handlers.on_end(how);
        abandon();
    }

    // ---- what Session<Client> provides, all on the I/O thread
    virtual Status start() = 0;  // any thread, before the I/O thread runs
    virtual void run() = 0;      // the I/O thread's body
    virtual void post(std::function<void()> work) = 0;
    virtual void pump() = 0;
    virtual void begin_close() = 0;
    virtual void abandon() = 0;  // stops everything at once
    virtual void after(std::chrono::milliseconds delay, std::function<void()> work) = 0;

    void run_bridge() {
        while (std::optional<OutgoingMessage> message = outgoing->pop()) {
            if (!bounded.push(std::move(*message))) break;
            post([this] { pump(); });
        }
        bounded.bridge_done();
        post([this] { pump(); });
    }
};

namespace {

template <typename Client>
class Session final : public WebSocketClient::Connection {
  public:
    using Connection::Connection;
    using ConnectionPtr = typename Client::connection_ptr;
    using MessagePtr = typename Client::message_ptr;

    Status start() override {
        std::error_code ec;
        client_.clear_access_channels(websocketpp::log::alevel::all);
        client_.clear_error_channels(websocketpp::log::elevel::all);
        client_.init_asio(ec);
        if (ec) return make_error("cannot set up the connection: " + ec.message());
        client_.set_user_agent("VeltoPlayer");
        if constexpr (std::is_same_v<Client, TlsClient>) {
            TlsContext tls = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_client);
            tls->set_default_verify_paths(ec);
            if (ec) return make_error("cannot load the system's certificates: " + ec.message());
            tls->set_verify_mode(asio::ssl::verify_peer, ec);
            if (ec) return make_error("cannot set up TLS: " + ec.message());
            // The certificate must name the host (WebSocket++ sends it as the TLS server name).
            tls->set_verify_callback(asio::ssl::host_name_verification(url.host), ec);
            if (ec) return make_error("cannot set up TLS: " + ec.message());
            client_.set_tls_init_handler([tls](websocketpp::connection_hdl) { return tls; });
        }
        connection_ = client_.get_connection(canonical_address(url), ec);
        if (ec) return make_error("invalid address: " + ec.message());
        for (const auto& [name, value] : options.headers) connection_->append_header(name, value);
        connection_->set_open_handshake_timeout(static_cast<long>(options.open_timeout.count()));
        connection_->set_close_handshake_timeout(kCloseHandshakeMillis);
        connection_->set_max_message_size(kMaxMessageBytes);
        connection_->set_open_handler([this](websocketpp::connection_hdl) { on_open(); });
        connection_->set_fail_handler([this](websocketpp::connection_hdl) { on_fail(); });
        connection_->set_close_handler([this](websocketpp::connection_hdl) { on_close(); });
        connection_->set_message_handler(
            [this](websocketpp::connection_hdl, MessagePtr message) { on_message(message); });
        client_.connect(connection_);
        return ok_status();
    }

    void run() override { client_.run(); }

    void post(std::function<void()> work) override {
        asio::post(client_.get_io_service(), std::move(work));
    }

    void after(std::chrono::milliseconds delay, std::function<void()> work) override {
        auto timer = std::make_shared<asio::steady_timer>(client_.get_io_service(), delay);
        timer->async_wait([timer, work = std::move(work)](const std::error_code& ec) {
            if (!ec) work();
        });
    }

    // Hands queued messages to the connection while its write buffer is short, in order.
    void pump() override {
        if (!opened || ended || closing) return;
        // The server's close has come in: the close handler reports that end, so what is still
        // queued stays where it is rather than failing to send.
        if (connection_->get_state() != websocketpp::session::state::open) return;
        while (connection_->get_buffered_amount() < kWriteBufferHighWater) {
            std::optional<OutgoingMessage> message = bounded.try_pop();
            if (!message) {
                // Every sender has gone: what they queued is out, so the connection closes.
                if (bounded.drained()) begin_close();
                return;
            }
            std::error_code ec;
            if (const auto* text = std::get_if<std::string>(&*message)) {
                ec = connection_->send(*text, websocketpp::frame::opcode::text);
            } else {
                const auto& bytes = std::get<std::vector<std::uint8_t>>(*message);
                ec = connection_->send(bytes.data(), bytes.size(),
                                       websocketpp::frame::opcode::binary);
            }
            if (ec == websocketpp::error::invalid_state) return;  // closing, as above
            if (ec) return end(ConnectionEnd{EndReason::SendFailed, ec.message()});
        }
        if (pump_waiting) return;
        pump_waiting = true;
        after(kPumpRetry, [this] {
            pump_waiting = false;
            pump();
        });
    }

    void begin_close() override {
        if (ended || closing) return;
        closing = true;
        if (!opened) return end(ConnectionEnd{});
        std::error_code ec;
        connection_->close(websocketpp::close::status::normal, "", ec);
        if (ec) end(ConnectionEnd{});
    }

    void abandon() override { client_.stop(); }

  private:
    void on_open() {
        opened = true;
        report_ready(ok_status());
        pump();
    }

    void on_fail() {
        const std::error_code ec = connection_->get_ec();
        if (!opened) {
            if (ec == websocketpp::error::open_handshake_timeout)
                report_ready(make_error(options.server_label +
                                        " did not answer the WebSocket handshake within " +
                                        wait_text(options.open_timeout)));
            else
                report_ready(make_error(ec ? ec.message() : std::string("the connection failed")));
        }
        end(ConnectionEnd{EndReason::ReadError, ec.message()});
    }

    void on_close() {
        if (closing) {
            end(ConnectionEnd{});
            return;
        }
        const std::error_code ec = connection_->get_ec();
        if (ec && ec.category() == websocketpp::processor::error::get_processor_category()) {
            end(ConnectionEnd{EndReason::ReadError, ec.message()});
            return;
        }
        const auto code = connection_->get_remote_close_code();
        if (code != websocketpp::close::status::abnormal_close) {
            ConnectionEnd how{EndReason::PeerClosed, {}};
            how.close_code = static_cast<std::uint16_t>(code);
            how.close_reason = connection_->get_remote_close_reason();
            end(std::move(how));
            return;
        }
        if (!ec || stream_ended(ec)) {
            ConnectionEnd how{EndReason::PeerClosed, {}};
            how.close_code = kAbnormalClose;
            end(std::move(how));
            return;
        }
        end(ConnectionEnd{EndReason::ReadError, ec.message()});
    }

    void on_message(const MessagePtr& message) {
        if (ended) return;
        const std::string& payload = message->get_payload();
        if (message->get_opcode() == websocketpp::frame::opcode::text) {
            if (handlers.on_text) handlers.on_text(payload);
        } else if (handlers.on_binary) {
            handlers.on_binary(std::vector<std::uint8_t>(payload.begin(), payload.end()));
        }
    }

    Client client_;
    ConnectionPtr connection_;
};

}  // namespace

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
        // What was queued goes out first, then the close message (the pump sees the bridge
        // end); a connection that cannot get it out in time is dropped.
        c.outgoing->stop_accepting();
        c.post([&c] {
            c.pump();
            c.after(std::chrono::duration_cast<std::chrono::milliseconds>(kCloseGrace),
                    [&c] { c.end(ConnectionEnd{}); });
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
        if (url->secure)
            connection = std::make_shared<Session<TlsClient>>(
                std::move(url).value(), std::move(handlers), std::move(options));
        else
            connection = std::make_shared<Session<PlainClient>>(
                std::move(url).value(), std::move(handlers), std::move(options));
        if (Status started = connection->start(); !started) return std::move(started).take_error();
    } catch (const std::exception& e) {
        return make_error(std::string("cannot set up the connection: ") + e.what());
    }
    Connection& c = *connection;
    std::future<Status> ready = c.ready.get_future();
    try {
        c.io_thread = std::thread([&c] {
            pthread_setname_np(pthread_self(), c.options.thread_name.substr(0, 15).c_str());
            try {
                c.run();
            } catch (...) {
                // Nothing may escape the thread; the connection ends with it, and the owner
                // still hears of the end.
                try {
                    c.end(ConnectionEnd{EndReason::ReadError, "internal error"});
                } catch (...) {
                }
            }
            // A connection that never got to answer: the waiting side learns it here.
            try {
                c.report_ready(make_error("Background thread died before connecting"));
            } catch (const std::future_error&) {
            }
        });
    } catch (const std::exception& e) {
        return make_error(std::string("Failed to spawn background thread: ") + e.what());
    }
    bool cancelled = false;
    while (ready.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        if (cancelled || !c.options.cancelled || !c.options.cancelled()) continue;
        cancelled = true;
        c.post([&c] {
            c.report_ready(make_error(kConnectCancelled));
            c.end(ConnectionEnd{});
        });
    }
    Status status = ready.get();
    if (!status) {
        c.post([&c] { c.abandon(); });
        c.io_thread.join();
        return std::move(status).take_error();
    }
    try {
        c.bridge = std::thread([&c] { c.run_bridge(); });
    } catch (const std::exception& e) {
        c.post([&c] { c.end(ConnectionEnd{}); });
        c.io_thread.join();
        return make_error(std::string("Failed to spawn background thread: ") + e.what());
    }
    return std::unique_ptr<WebSocketClient>(new WebSocketClient(std::move(connection)));
}

}  // namespace velto::core::ws

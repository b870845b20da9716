#include "veltocore/store/iap_client.hpp"

#include <string.h>  // explicit_bzero

#include <condition_variable>
#include <deque>
#include <mutex>

#include "veltobase/log.hpp"
#include "veltocore/net/websocket_client.hpp"
#include "veltocore/net/websocket_url.hpp"
#include "veltocore/start/game_start.hpp"
#include "veltocore/start/player_threads.hpp"
#include "veltocore/store/purchase_state.hpp"

namespace velto::core {

struct IapClient::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<IapCommand> commands;
    bool senders_gone = false;
    bool ended = false;
    std::optional<ws::ConnectionEnd> connection_end;
};

namespace {

void wipe(std::string& secret) {
    if (!secret.empty()) ::explicit_bzero(secret.data(), secret.size());
    secret.clear();
}

// Drops the secret of a login once it has left (or was refused).
void wipe_credentials(IapCommand& command) {
    auto* login = std::get_if<iap::Login>(&command);
    if (login == nullptr) return;
    if (auto* text = std::get_if<std::string>(&login->with)) wipe(*text);
    if (auto* entered = std::get_if<LoginCredentials>(&login->with)) wipe(entered->password);
}

// Refuses further commands and drops what is still queued.
void end_client(IapClient::Shared& shared) {
    std::lock_guard lock(shared.mutex);
    for (IapCommand& left : shared.commands) wipe_credentials(left);
    shared.commands.clear();
    shared.ended = true;
}

void report_end(const ws::ConnectionEnd& end) {
    switch (end.reason) {
        case ws::EndReason::PeerClosed:
            log::console("[IAP] Server closed connection\n");
            break;
        case ws::EndReason::ReadError:
            log::raw("[IAP] WebSocket error: " + end.error + "\n");
            break;
        case ws::EndReason::SendFailed:
            log::raw("[IAP] Failed to send command: " + end.error + "\n");
            break;
        case ws::EndReason::Local:
            break;
    }
}

void run_iap_client(const std::shared_ptr<IapClient::Shared>& shared, const std::string& endpoint,
                    const std::shared_ptr<system::SystemEventSink>& events,
                    const std::shared_ptr<CheckoutOpener>& opener) {
    ws::WebSocketHandlers handlers;
    handlers.on_binary = [events, opener](std::vector<std::uint8_t> bytes) {
        if (std::optional<IapEvent> event = decode_iap_event(bytes))
            apply_iap_event(std::move(*event), events.get(), *opener);
    };
    handlers.on_text = [](std::string) {};
    handlers.on_end = [shared](const ws::ConnectionEnd& end) {
        std::lock_guard lock(shared->mutex);
        shared->connection_end = end;
        shared->wake.notify_all();
    };
    ws::WebSocketOptions options;
    options.thread_name = "iap-client";
    Result<std::unique_ptr<ws::WebSocketClient>> socket =
        ws::WebSocketClient::connect(endpoint, std::move(handlers), options);
    if (!socket) {
        log::raw("[IAP] Client error: Failed to connect to IAP server: " + socket.error() + "\n");
        return;
    }
    log::console("[IAP] Connected to " + endpoint_for_log(endpoint) + "\n");
    const ws::WebSocketSender sender = (*socket)->sender();
    std::unique_lock lock(shared->mutex);
    for (;;) {
        shared->wake.wait(lock, [&] {
            return !shared->commands.empty() || shared->senders_gone || shared->connection_end;
        });
        if (shared->connection_end) {
            report_end(*shared->connection_end);
            break;
        }
        if (shared->commands.empty()) break;  // every sender is gone
        IapCommand command = std::move(shared->commands.front());
        shared->commands.pop_front();
        lock.unlock();
        if (may_send_over(command, endpoint)) {
            (void)sender.send_binary(encode_iap_command(command));
        } else {
            log::raw("[IAP] Refusing to send login credentials over an unencrypted connection\n");
        }
        wipe_credentials(command);
        lock.lock();
    }
    lock.unlock();
    end_client(*shared);  // senders are refused from now on
    (*socket)->close();
}

// A server's text as a log line may show it: no control characters.
std::string printable(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return text;
}

template <typename Event>
void post(const system::SystemEventSink* events, Event event) {
    if (events != nullptr) events->post(std::move(event));
}

}  // namespace

IapClient::~IapClient() {
    std::lock_guard lock(shared_->mutex);
    shared_->senders_gone = true;
    shared_->wake.notify_all();
}

bool IapClient::send(IapCommand command) {
    std::lock_guard lock(shared_->mutex);
    if (shared_->ended) {
        wipe_credentials(command);
        return false;
    }
    shared_->commands.push_back(std::move(command));
    shared_->wake.notify_all();
    return true;
}

bool IapClient::ended() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->ended;
}

bool may_send_over(const IapCommand& command, std::string_view endpoint) {
    if (!std::holds_alternative<iap::Login>(command)) return true;
    Result<ws::WebSocketUrl> url = ws::parse_websocket_url(endpoint);
    return url && (url->secure || ws::is_loopback_host(url->host));
}

std::shared_ptr<IapClient> spawn_iap_client(std::string endpoint,
                                            std::shared_ptr<system::SystemEventSink> events,
                                            std::shared_ptr<CheckoutOpener> opener) {
    auto shared = std::make_shared<IapClient::Shared>();
    Result<PlayerThread> thread =
        PlayerThread::start("IAP client", [shared, endpoint = std::move(endpoint),
                                           events = std::move(events), opener = std::move(opener)] {
            run_iap_client(shared, endpoint, events, opener);
            end_client(*shared);
        });
    if (!thread) {
        log::raw("[IAP] Client error: " + thread.error() + "\n");
        shared->ended = true;
    } else {
        thread->detach();  // it may still wait for the server when the run ends
    }
    return std::make_shared<IapClient>(std::move(shared));
}

void apply_iap_event(IapEvent event, const system::SystemEventSink* events,
                     CheckoutOpener& opener) {
    using namespace iap_event;
    if (auto* products = std::get_if<Products>(&event)) {
        PurchaseState::set_products(products->products);
        PurchaseState::set_available(true);
        post(events, system::ProductList{std::move(products->products)});
    } else if (auto* started = std::get_if<PurchaseStarted>(&event)) {
        open_checkout_url(started->checkout_url, opener);
    } else if (auto* complete = std::get_if<PurchaseComplete>(&event)) {
        if (complete->success) PurchaseState::mark_purchased(complete->product_id);
        post(events, system::PurchaseResult{complete->success, std::move(complete->error_message),
                                            std::move(complete->product_id)});
    } else if (auto* restore = std::get_if<RestoreComplete>(&event)) {
        for (const std::string& id : restore->restored_ids) PurchaseState::mark_purchased(id);
        post(events, system::RestoreResult{restore->success, std::move(restore->error_message),
                                           std::move(restore->restored_ids)});
    } else if (auto* error = std::get_if<Error>(&event)) {
        log::raw("[IAP] Server error: " + printable(std::move(error->code)) + " - " +
                 printable(std::move(error->message)) + "\n");
    } else if (auto* required = std::get_if<LoginRequired>(&event)) {
        post(events, system::LoginRequired{std::move(required->product_id)});
    } else if (auto* login = std::get_if<LoginComplete>(&event)) {
        if (login->success) PurchaseState::set_login(true, login->username);
        post(events, system::LoginResult{login->success, std::move(login->username),
                                         std::move(login->error_message)});
    } else if (auto* logout = std::get_if<LogoutComplete>(&event)) {
        PurchaseState::clear_login();
        post(events, system::LogoutResult{logout->success});
    }
}

}  // namespace velto::core

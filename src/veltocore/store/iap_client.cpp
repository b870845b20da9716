/*
 * Runs the connection to the store server on a thread of its own and matches the server's events
 * to the commands that caused them. IapClient::send puts a command in a queue, the client thread
 * sends it and records the answer it owes, and the socket's handler settles that answer when an
 * event arrives, after updating PurchaseState. Both sides meet in IapClient::Shared, guarded by
 * one mutex. Answer callbacks are called with the mutex released. When the connection or the
 * thread ends, end_client fails what is still owed and makes later sends return false.
 */
#include "veltocore/store/iap_client.hpp"

#include <string.h>  // explicit_bzero

#include <algorithm>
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

// A command's answer still owed by the server.
struct OwedAnswer {
    IapCommand sent;  // without its secrets
    StoreAnswer answer;
};

// Held through a shared_ptr by the client object, the client thread and the socket handlers,
// because the detached thread may outlive the client object.
struct IapClient::Shared {
    std::mutex mutex;
    // Serves two different waits, the command loop's and the message handler's wait for the
    // announcement, so signals use notify_all: notify_one could wake the wrong waiter.
    std::condition_variable wake;
    // Accepted but not yet sent. An entry leaves this queue when the client thread takes it, and
    // its answer then moves to the owed list.
    std::deque<std::pair<IapCommand, StoreAnswer>> commands;
    std::deque<OwedAnswer> owed;  // sent, in order
    // Set by the client's destructor. The loop still sends what is queued before it stops.
    bool senders_gone = false;
    // Once true it stays true, and send refuses each further command.
    bool ended = false;
    // "Connected" is printed: what the server sends at once is handled only after it.
    bool announced = false;
    // Written by the socket's end handler and read by the command loop, which does the reporting.
    std::optional<ws::ConnectionEnd> connection_end;
};

namespace {

constexpr std::string_view kConnectionEnded = "The store connection ended before it answered";
constexpr std::string_view kRunEnded = "The run ended before the store answered";

// What is kept of a command while its answer is owed: enough to build that answer, no secret.
IapCommand without_secrets(const IapCommand& command) {
    // An empty Login keeps the kind of the command, which is all that settle compares for a login.
    // Other commands are copied whole, because a purchase is matched by its product id.
    if (std::holds_alternative<iap::Login>(command)) return iap::Login{};
    return command;
}

bool is_purchase(const IapCommand& command) {
    return std::holds_alternative<iap::Purchase>(command);
}

// The view points into the command and is valid only as long as that is. Commands other than
// purchases give an empty view, so two of the same kind compare equal in settle.
std::string_view product_of(const IapCommand& command) {
    const auto* purchase = std::get_if<iap::Purchase>(&command);
    return purchase ? std::string_view(purchase->product_id) : std::string_view();
}

// Takes every answer still owed or queued, to be given outside the lock.
std::vector<std::pair<StoreAnswer, system::SystemEvent>> take_all_answers(IapClient::Shared& shared,
                                                                          std::string_view reason) {
    // The caller must hold the mutex. Owed answers come before queued ones, which keeps the order
    // in which the commands were given. Queued commands stay in their list, so end_client can
    // still wipe their credentials.
    std::vector<std::pair<StoreAnswer, system::SystemEvent>> out;
    for (OwedAnswer& owed : shared.owed)
        if (owed.answer)
            out.emplace_back(std::move(owed.answer), store_failure(owed.sent, std::string(reason)));
    shared.owed.clear();
    for (auto& [command, answer] : shared.commands)
        if (answer)
            out.emplace_back(std::move(answer), store_failure(command, std::string(reason)));
    return out;
}

// Must run without the mutex: a callback may send another command, and locking the same std::mutex
// twice on one thread is undefined behaviour.
void give(std::vector<std::pair<StoreAnswer, system::SystemEvent>> answers) {
    for (auto& [answer, event] : answers) answer(std::move(event));
}

// The owed answer the event settles, taken from the list: a purchase by its product id (else
// the oldest purchase), any other command by its kind, the oldest first.
std::optional<std::pair<StoreAnswer, system::SystemEvent>> settle(IapClient::Shared& shared,
                                                                  const IapEvent& event) {
    // The command is built only for comparison, and the answer copies its texts from the event,
    // since the event is still needed by apply_iap_event.
    IapCommand settled;  // the kind of command the event answers
    system::SystemEvent answer = system::LogoutResult{false};
    if (const auto* complete = std::get_if<iap_event::PurchaseComplete>(&event)) {
        settled = iap::Purchase{complete->product_id};
        answer = system::PurchaseResult{complete->success, complete->error_message,
                                        complete->product_id};
    } else if (const auto* required = std::get_if<iap_event::LoginRequired>(&event)) {
        settled = iap::Purchase{required->product_id};
        answer = system::PurchaseResult{false, "Login required", required->product_id};
    } else if (const auto* restore = std::get_if<iap_event::RestoreComplete>(&event)) {
        settled = iap::Restore{};
        answer =
            system::RestoreResult{restore->success, restore->error_message, restore->restored_ids};
    } else if (const auto* login = std::get_if<iap_event::LoginComplete>(&event)) {
        settled = iap::Login{};
        answer = system::LoginResult{login->success, login->username, login->error_message};
    } else if (const auto* logout = std::get_if<iap_event::LogoutComplete>(&event)) {
        settled = iap::Logout{};
        answer = system::LogoutResult{logout->success};
    } else {
        // Product lists, a started purchase and server errors settle nothing. A purchase therefore
        // stays owed after its checkout page opens, until it completes or a login is required.
        return std::nullopt;
    }
    std::lock_guard lock(shared.mutex);
    // With purchase A, a restore and purchase B owed, a completion for B takes the third entry. A
    // completion for an unknown product C finds no exact match and takes A, the oldest purchase.
    auto found = std::find_if(shared.owed.begin(), shared.owed.end(), [&](const OwedAnswer& o) {
        return o.sent.index() == settled.index() && product_of(o.sent) == product_of(settled);
    });
    if (found == shared.owed.end() && is_purchase(settled))
        found = std::find_if(shared.owed.begin(), shared.owed.end(),
                             [](const OwedAnswer& o) { return is_purchase(o.sent); });
    if (found == shared.owed.end()) return std::nullopt;
    StoreAnswer owed = std::move(found->answer);
    // The entry goes even if it carries no callback; otherwise the next event of this kind would
    // be matched to a command already answered.
    shared.owed.erase(found);
    if (!owed) return std::nullopt;
    return std::pair{std::move(owed), std::move(answer)};
}

void wipe(std::string& secret) {
    // The bytes are zeroed before clear, which would set the size to 0 and leave the old text in
    // the buffer. explicit_bzero is used because a plain memset could be optimised away.
    if (!secret.empty()) ::explicit_bzero(secret.data(), secret.size());
    secret.clear();
}

// Drops the secret of a login once it has left (or was refused).
void wipe_credentials(IapCommand& command) {
    auto* login = std::get_if<iap::Login>(&command);
    if (login == nullptr) return;
    // A login carries either a single secret string, wiped whole, or entered credentials, of which
    // only the password is wiped.
    if (auto* text = std::get_if<std::string>(&login->with)) wipe(*text);
    if (auto* entered = std::get_if<LoginCredentials>(&login->with)) wipe(entered->password);
}

// Refuses further commands, fails every answer still owed and drops what is still queued.
void end_client(IapClient::Shared& shared) {
    std::vector<std::pair<StoreAnswer, system::SystemEvent>> answers;
    {
        std::lock_guard lock(shared.mutex);
        answers = take_all_answers(shared, kConnectionEnded);
        for (auto& left : shared.commands) wipe_credentials(left.first);
        shared.commands.clear();
        shared.ended = true;
    }
    give(std::move(answers));
}

void report_end(const ws::ConnectionEnd& end) {
    // A close by the server goes to the console log, errors go to the raw log, and an end made on
    // this side is silent.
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

// Body of the client thread. It returns early when the connection fails, without calling
// end_client; the thread function in spawn_iap_client does that.
void run_iap_client(const std::shared_ptr<IapClient::Shared>& shared, const std::string& endpoint,
                    const std::optional<std::string>& token,
                    const std::shared_ptr<system::SystemEventSink>& events,
                    const std::shared_ptr<CheckoutOpener>& opener) {
    ws::WebSocketHandlers handlers;
    handlers.on_binary = [shared, events, opener](std::vector<std::uint8_t> bytes) {
        {
            std::unique_lock lock(shared->mutex);
            shared->wake.wait(lock, [&] { return shared->announced; });
        }
        std::optional<IapEvent> event = decode_iap_event(bytes);
        // A message that cannot be decoded is dropped and the connection goes on.
        if (!event) return;
        // The state first, so that the program that hears the answer sees what it changed.
        std::optional<std::pair<StoreAnswer, system::SystemEvent>> answer = settle(*shared, *event);
        // The event is moved from here, so settle has to read it first.
        apply_iap_event(std::move(*event), events.get(), *opener);
        if (answer) answer->first(std::move(answer->second));
    };
    handlers.on_text = [](std::string) {};
    // Only notes the end and wakes the loop. The loop then reports it and fails the owed answers
    // on the client thread.
    handlers.on_end = [shared](const ws::ConnectionEnd& end) {
        std::lock_guard lock(shared->mutex);
        shared->connection_end = end;
        shared->wake.notify_all();
    };
    ws::WebSocketOptions options;
    options.thread_name = "iap-client";
    options.headers = iap_request_headers(endpoint, token);
    Result<std::unique_ptr<ws::WebSocketClient>> socket =
        ws::WebSocketClient::connect(endpoint, std::move(handlers), options);
    if (!socket) {
        log::raw("[IAP] Client error: Failed to connect to IAP server: " + socket.error() + "\n");
        return;
    }
    log::console("[IAP] Connected to " + endpoint_for_log(endpoint) + "\n");
    const ws::WebSocketSender sender = (*socket)->sender();
    // The lock is held through the loop except while waiting, sending, or calling an answer.
    std::unique_lock lock(shared->mutex);
    shared->announced = true;
    shared->wake.notify_all();
    for (;;) {
        shared->wake.wait(lock, [&] {
            return !shared->commands.empty() || shared->senders_gone || shared->connection_end;
        });
        // Tested before the queue, so commands still waiting are not sent on a dead connection;
        // end_client fails them instead.
        if (shared->connection_end) {
            report_end(*shared->connection_end);
            break;
        }
        // Reached only when the queue is drained. The loop does not wait for answers still owed at
        // this point; end_client fails those.
        if (shared->commands.empty()) break;  // every sender is gone
        // The pair is moved into a new object, so removing the queue's front element does not
        // affect command or answer.
        auto [command, answer] = std::move(shared->commands.front());
        shared->commands.pop_front();
        // A refused login never enters the owed list; its answer is given here, and the loop goes
        // on with the next command.
        if (!may_send_over(command, endpoint)) {
            lock.unlock();
            log::raw("[IAP] Refusing to send login credentials over an unencrypted connection\n");
            if (answer)
                answer(store_failure(command, "Login credentials are sent only over wss://"));
            wipe_credentials(command);
            lock.lock();
            continue;
        }
        // Owed before it goes, so that an answer that comes at once finds it.
        shared->owed.push_back(OwedAnswer{without_secrets(command), std::move(answer)});
        // The send runs unlocked, so the socket's handlers can take the mutex to settle an answer
        // or note the end meanwhile.
        lock.unlock();
        // A connection that has just ended refuses it; its end fails what is owed.
        (void)sender.send_binary(encode_iap_command(command));
        wipe_credentials(command);
        lock.lock();
    }
    // end_client takes the same mutex, so it has to be released first.
    lock.unlock();
    end_client(*shared);  // senders are refused from now on
    (*socket)->close();
}

// A server's text as a log line may show it: no control characters.
std::string printable(std::string text) {
    // A line break in the server's text would otherwise start a new log line: "a", newline, "b" is
    // shown as "a?b". The cast matters where char is signed, as bytes from 0x80 up would be
    // negative and count as control characters; with it, UTF-8 text passes unchanged.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return text;
}

template <typename Event>
void post(const system::SystemEventSink* events, Event event) {
    // The sink is optional; without one the event is dropped, while changes to the purchase state
    // still take place.
    if (events != nullptr) events->post(std::move(event));
}

}  // namespace

// Does not join the thread, only tells the loop that no more commands will come. The shared state
// stays alive through the thread's own pointer.
IapClient::~IapClient() {
    std::lock_guard lock(shared_->mutex);
    shared_->senders_gone = true;
    shared_->wake.notify_all();
}

// True means queued, not sent: the command may still fail, and then its answer says so. On false
// the answer is never called, so the caller has to deal with the refusal itself.
bool IapClient::send(IapCommand command, StoreAnswer answer) {
    std::lock_guard lock(shared_->mutex);
    if (shared_->ended) {
        wipe_credentials(command);
        return false;
    }
    shared_->commands.emplace_back(std::move(command), std::move(answer));
    shared_->wake.notify_all();
    return true;
}

// Fails the pending answers without closing the connection or setting ended. Server events that
// arrive later still go through apply_iap_event.
void IapClient::drop_answers() {
    std::vector<std::pair<StoreAnswer, system::SystemEvent>> answers;
    {
        std::lock_guard lock(shared_->mutex);
        answers = take_all_answers(*shared_, kRunEnded);
    }
    give(std::move(answers));
}

// Each case that rules the token out gives an empty list rather than an error, so the client still
// connects, only without authorization. The warnings never contain the token.
std::vector<std::pair<std::string, std::string>> iap_request_headers(
    std::string_view endpoint, const std::optional<std::string>& token) {
    if (!token || token->empty()) return {};
    Result<ws::WebSocketUrl> url = ws::parse_websocket_url(endpoint);
    if (!url) return {};
    if (!url->secure && !ws::is_loopback_host(url->host)) {
        log::raw(
            "[IAP] Warning: The token is sent only over wss:// or to this machine; "
            "connecting without it\n");
        return {};
    }
    // A header value ends at a line break: a token holding one (or any control character)
    // could add headers of its own.
    const bool fits = std::none_of(token->begin(), token->end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
    if (!fits) {
        log::raw(
            "[IAP] Warning: The token holds characters a header cannot carry; connecting "
            "without it\n");
        return {};
    }
    return {{"Authorization", "Bearer " + *token}};
}

bool IapClient::ended() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->ended;
}

// Commands other than a login may go over any connection. A login needs an endpoint that parses
// and is either encrypted or on this machine, so plain ws to a loopback host passes and plain ws
// to another host does not.
bool may_send_over(const IapCommand& command, std::string_view endpoint) {
    if (!std::holds_alternative<iap::Login>(command)) return true;
    Result<ws::WebSocketUrl> url = ws::parse_websocket_url(endpoint);
    return url && (url->secure || ws::is_loopback_host(url->host));
}

std::shared_ptr<IapClient> spawn_iap_client(std::string endpoint, std::optional<std::string> token,
                                            std::shared_ptr<system::SystemEventSink> events,
                                            std::shared_ptr<CheckoutOpener> opener) {
    auto shared = std::make_shared<IapClient::Shared>();
    Result<PlayerThread> thread = PlayerThread::start(
        "IAP client", [shared, endpoint = std::move(endpoint), token = std::move(token),
                       events = std::move(events), opener = std::move(opener)] {
            run_iap_client(shared, endpoint, token, events, opener);
            // Covers the early return after a failed connection, where commands may already be
            // queued and waiting for an answer.
            end_client(*shared);
        });
    if (!thread) {
        log::raw("[IAP] Client error: " + thread.error() + "\n");
        // No lock is needed, as no thread was started and no client has the state yet. The caller
        // still gets a client, one whose send returns false.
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
        // The list is copied into the state before it is moved into the event below, and it is set
        // before the store becomes available, so no reader finds an available store without its
        // list.
        PurchaseState::set_products(products->products);
        PurchaseState::set_available(true);
        post(events, system::ProductList{std::move(products->products)});
    } else if (auto* started = std::get_if<PurchaseStarted>(&event)) {
        // Nothing is posted to the program here; it hears of the purchase when the completion
        // arrives.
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
        // The user name is stored before the event below moves it away. A failed login leaves the
        // stored login state as it was.
        if (login->success) PurchaseState::set_login(true, login->username);
        post(events, system::LoginResult{login->success, std::move(login->username),
                                         std::move(login->error_message)});
    } else if (auto* logout = std::get_if<LogoutComplete>(&event)) {
        PurchaseState::clear_login();
        post(events, system::LogoutResult{logout->success});
    }
}

}  // namespace velto::core

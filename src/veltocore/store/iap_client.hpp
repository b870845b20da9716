// The client of a game's own store server: one WebSocket connection (net/websocket_client.hpp)
// fed by the host with purchase, restore, login and logout commands and by the server with
// events, which keep the process-wide PurchaseState current. It runs on a thread of its own;
// commands queued before the connection opens go out in their order once it does. There is no
// reconnection: once ended, the client refuses commands. No command, credential, token or the
// address's user info and query is ever logged.
//
// Each command's answer is owed until the server's event for it arrives: a PurchaseComplete (or
// a LoginRequired) for a purchase of that product, a RestoreComplete, LoginComplete or
// LogoutComplete for the oldest waiting command of its kind. A command that cannot go out, and
// every one still waiting when the connection ends, is answered with a failure.
//
// The game's token travels as "Authorization: Bearer <token>" in the opening request, only over
// wss:// or to this machine.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "veltocore/channels/system_channel.hpp"
#include "veltocore/start/player_services.hpp"
#include "veltocore/store/checkout_opener.hpp"
#include "veltocore/store/iap_protocol.hpp"

namespace velto::core {

// The client's command queue, as the host sends to it. Releasing every sender ends the client.
class IapClient : public PurchaseSender {
  public:
    struct Shared;
    explicit IapClient(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    ~IapClient() override;

    using PurchaseSender::send;
    bool send(IapCommand command, StoreAnswer answer) override;
    void drop_answers() override;
    // True once the connection has ended or never opened (tests wait for it).
    [[nodiscard]] bool ended() const;

  private:
    std::shared_ptr<Shared> shared_;
};

// Starts the client on a thread of its own and returns its queue at once. A thread that cannot
// be started leaves a client that refuses every command.
[[nodiscard]] std::shared_ptr<IapClient> spawn_iap_client(
    std::string endpoint, std::optional<std::string> token,
    std::shared_ptr<system::SystemEventSink> events, std::shared_ptr<CheckoutOpener> opener);

// Applies one server event to the purchase state, then posts its SystemEvent (if any).
void apply_iap_event(IapEvent event, const system::SystemEventSink* events, CheckoutOpener& opener);

// Whether the command may travel to the endpoint: credentials of a login only over wss:// or to
// this machine.
[[nodiscard]] bool may_send_over(const IapCommand& command, std::string_view endpoint);

// The headers of the opening request: the token as a bearer credential when the endpoint is
// wss:// or this machine and the token fits a header; otherwise none, with a warning on
// standard error that never shows the token.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> iap_request_headers(
    std::string_view endpoint, const std::optional<std::string>& token);

}  // namespace velto::core

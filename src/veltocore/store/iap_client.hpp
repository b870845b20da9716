// The client of a game's own store server: one WebSocket connection (net/websocket_client.hpp)
// fed by the host with purchase, restore, login and logout commands and by the server with
// events, which keep the process-wide PurchaseState current. It runs on a thread of its own;
// commands queued before the connection opens go out in their order once it does. There is no
// reconnection: once ended, the client refuses commands. No command, credential or the address's
// user info and query is ever logged.
#pragma once

#include <memory>
#include <string>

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

    bool send(IapCommand command) override;
    // True once the connection has ended or never opened (tests wait for it).
    [[nodiscard]] bool ended() const;

  private:
    std::shared_ptr<Shared> shared_;
};

// Starts the client on a thread of its own and returns its queue at once. A thread that cannot
// be started leaves a client that refuses every command.
[[nodiscard]] std::shared_ptr<IapClient> spawn_iap_client(
    std::string endpoint, std::shared_ptr<system::SystemEventSink> events,
    std::shared_ptr<CheckoutOpener> opener);

// Applies one server event to the purchase state, then posts its SystemEvent (if any).
void apply_iap_event(IapEvent event, const system::SystemEventSink* events, CheckoutOpener& opener);

// Whether the command may travel to the endpoint: credentials of a login only over wss:// or to
// this machine.
[[nodiscard]] bool may_send_over(const IapCommand& command, std::string_view endpoint);

}  // namespace velto::core

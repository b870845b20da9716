// The desktop player's in-app store: reads "iap.json", serves an Apple or Google product list
// from the file itself, or starts the client of the game's store server.
#pragma once

#include <memory>
#include <optional>

#include "veltocore/start/player_services.hpp"
#include "veltocore/store/checkout_opener.hpp"
#include "veltocore/store/iap_config.hpp"
#include "veltocore/store/purchase_state.hpp"

namespace velto::core {

class DesktopStore final : public StoreServices {
  public:
    explicit DesktopStore(std::shared_ptr<CheckoutOpener> opener = desktop_checkout_opener())
        : opener_(std::move(opener)) {}

    Result<StoreSetup> configure(std::string_view iap_json) override;
    std::size_t serve_local_products() override;
    std::shared_ptr<PurchaseSender> spawn_client(
        const std::string& endpoint, std::shared_ptr<system::SystemEventSink> events) override;

  private:
    std::shared_ptr<CheckoutOpener> opener_;
    std::optional<IapConfig> config_;
    std::optional<IapProvider> provider_;
};

// The products of the file that the provider serves, as the purchase state holds them.
[[nodiscard]] std::vector<PurchaseProduct> local_products(const IapConfig& config,
                                                          IapProvider provider);

}  // namespace velto::core

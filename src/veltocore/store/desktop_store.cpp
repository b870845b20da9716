/*
 * Reads the store configuration and then serves the product list from it or starts a client for
 * the store server. configure has to succeed first: the other two methods work from what it
 * stored.
 */
#include "veltocore/store/desktop_store.hpp"

#include "veltocore/store/iap_client.hpp"
#include "veltocore/store/purchase_state.hpp"

namespace velto::core {

Result<StoreSetup> DesktopStore::configure(std::string_view iap_json) {
    Result<IapConfig> config = parse_iap_config(iap_json);
    if (!config) return make_error(config.error());
    StoreSetup setup;
    setup.desktop_provider = config->providers.provider_for(IapPlatform::Desktop);
    if (config->iapServer) setup.server_endpoint = config->iapServer->endpoint;
    // The fields are set only after a successful parse, so a failed configure leaves an earlier
    // configuration in place.
    provider_ = setup.desktop_provider;
    config_ = std::move(config).value();
    return setup;
}

std::vector<PurchaseProduct> local_products(const IapConfig& config, IapProvider provider) {
    std::vector<PurchaseProduct> products;
    for (const IapProduct& product : products_for_provider(config.products, provider))
        products.push_back(
            PurchaseProduct{product.id, product.name, product.description.value_or(""),
                            format_price(product.price.amount, product.price.currency), false});
    return products;
}

std::size_t DesktopStore::serve_local_products() {
    // Returns 0 without touching the purchase state. A provider with no products also gives 0, but
    // then the store is marked available.
    if (!config_ || !provider_) return 0;
    std::vector<PurchaseProduct> products = local_products(*config_, *provider_);
    const std::size_t count = products.size();
    // The list first, availability second: a reader never sees an available empty store.
    PurchaseState::set_products(std::move(products));
    PurchaseState::set_available(true);
    return count;
}

std::shared_ptr<PurchaseSender> DesktopStore::spawn_client(
    const std::string& endpoint, std::shared_ptr<system::SystemEventSink> events) {
    std::optional<std::string> token;
    // Only the token comes from the stored configuration; the endpoint is the caller's. Without a
    // server entry the client starts with no token.
    if (config_ && config_->iapServer) token = config_->iapServer->token;
    return spawn_iap_client(endpoint, std::move(token), std::move(events), opener_);
}

}  // namespace velto::core

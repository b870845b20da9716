// A game's "iap.json": the products it sells with their prices, the store provider of each
// platform and the address of its own store server; and the price text shown for a product.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veltobase/result.hpp"
#include "veltocore/start/player_services.hpp"

namespace velto::core {

enum class ProductType : std::uint8_t { Consumable, NonConsumable };

struct Price {
    std::uint64_t amount = 0;  // minor units of the currency
    std::string currency;      // ISO 4217 code, any letter case
};

struct IapProduct {
    std::string id;
    ProductType productType = ProductType::NonConsumable;
    std::string name;
    std::optional<std::string> description;
    Price price;
    std::optional<std::string> appleProductId;
    std::optional<std::string> googleProductId;
};

enum class IapPlatform : std::uint8_t { Ios, Android, Web, Desktop };
using IapProvider = StoreProvider;

struct ProviderMapping {
    std::optional<std::string> ios;
    std::optional<std::string> android;
    std::optional<std::string> web;
    std::optional<std::string> desktop;

    // The provider named for the platform, in any letter case; none for a name it does not know.
    [[nodiscard]] std::optional<IapProvider> provider_for(IapPlatform platform) const;
};

struct IapServerConfig {
    std::string endpoint;
    std::optional<std::string> token;  // read and kept, never used nor shown
};

struct IapConfig {
    std::uint32_t version = 1;
    std::vector<IapProduct> products;
    ProviderMapping providers;
    std::optional<IapServerConfig> iapServer;
};

// "Failed to parse iap.json: " and the reader's fault, which names its line and column.
[[nodiscard]] Result<IapConfig> parse_iap_config(std::string_view text);

// The products a provider serves, in file order: Apple those with an Apple id, Google those with
// a Google id (an empty id counts), the server every product.
[[nodiscard]] std::vector<std::reference_wrapper<const IapProduct>> products_for_provider(
    const std::vector<IapProduct>& products, IapProvider provider);

// The display price: symbol and amount, with two minor digits except for currencies shown in
// whole units.
[[nodiscard]] std::string format_price(std::uint64_t amount, std::string_view currency);
// The symbol of an upper-case currency code; empty for a code it does not know.
[[nodiscard]] std::string_view currency_symbol(std::string_view code);

}  // namespace velto::core

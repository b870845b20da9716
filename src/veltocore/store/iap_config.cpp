/*
 * Turns the text of a game's product file into typed values and answers the questions asked of
 * them. The describe_json functions tell the JSON reader which keys each record has, which may be
 * absent and what then takes their place; parse_iap_config runs the reader over the whole text.
 * The remaining functions work on the parsed values through small constant tables searched from
 * the front, and keep no state of their own.
 */
#include "veltocore/store/iap_config.hpp"

#include <array>
#include <utility>

#include "veltobase/json_record.hpp"
#include "veltobase/unicode_case.hpp"

namespace velto::core {

using json::defaulted;
using json::optional;
using json::required;

namespace {

// Names stand in the order of the ProductType enumerators, since nothing else ties a name to its
// value; a new enumerator needs its name at the same position.
constexpr std::string_view kProductTypeNames[] = {"consumable", "nonconsumable"};

struct NamedProvider {
    std::string_view name;
    IapProvider provider;
};
// Several names may lead to one provider. Names must be lower case here, because provider_for
// lowers the configured text before comparing.
constexpr NamedProvider kProviderNames[] = {
    {"apple", IapProvider::Apple},         {"storekit", IapProvider::Apple},
    {"google", IapProvider::Google},       {"play", IapProvider::Google},
    {"google_play", IapProvider::Google},  {"server", IapProvider::IapServer},
    {"iapserver", IapProvider::IapServer}, {"iap_server", IapProvider::IapServer},
};

struct CurrencySymbol {
    std::string_view code;
    std::string_view symbol;
};
// Codes are upper case, as format_price looks them up. A space inside a symbol is part of the
// output: 1250 in CHF reads "CHF 12.50".
constexpr CurrencySymbol kCurrencySymbols[] = {
    {"USD", "$"},   {"EUR", "€"},   {"GBP", "£"},   {"JPY", "¥"},   {"CNY", "¥"},   {"KRW", "₩"},
    {"INR", "₹"},   {"BRL", "R$"},  {"CAD", "CA$"}, {"AUD", "A$"},  {"MXN", "MX$"}, {"CHF", "CHF "},
    {"SEK", "kr "}, {"NOK", "kr "}, {"DKK", "kr "}, {"PLN", "zł "}, {"RUB", "₽"}, {"TRY", "₺"},
    {"THB", "฿"},   {"VND", "₫"},   {"IDR", "Rp "}, {"SGD", "S$"},  {"HKD", "HK$"}, {"TWD", "NT$"},
    {"NZD", "NZ$"}, {"ZAR", "R "},
};

// Shown in whole units: the amount carries no minor digits.
constexpr std::string_view kWholeUnitCurrencies[] = {"JPY", "KRW", "VND", "IDR"};

}  // namespace

json::Names describe_json_enum(json::For<ProductType>) {
    return {"ProductType", kProductTypeNames};
}

auto describe_json(json::For<Price>) {
    return json::record("Price", required("amount", &Price::amount),
                        required("currency", &Price::currency));
}

auto describe_json(json::For<IapProduct>) {
    using P = IapProduct;
    // A product without "productType" counts as NonConsumable, while a missing id, name or price
    // fails the parse.
    return json::record("IapProduct", required("id", &P::id),
                        defaulted("productType", &P::productType, ProductType::NonConsumable),
                        required("name", &P::name), optional("description", &P::description),
                        required("price", &P::price),
                        optional("appleProductId", &P::appleProductId),
                        optional("googleProductId", &P::googleProductId));
}

auto describe_json(json::For<ProviderMapping>) {
    using M = ProviderMapping;
    return json::record("ProviderMapping", optional("ios", &M::ios),
                        optional("android", &M::android), optional("web", &M::web),
                        optional("desktop", &M::desktop));
}

auto describe_json(json::For<IapServerConfig>) {
    return json::record("IapServerConfig", required("endpoint", &IapServerConfig::endpoint),
                        optional("token", &IapServerConfig::token));
}

auto describe_json(json::For<IapConfig>) {
    using C = IapConfig;
    // Without "providers" the mapping is empty, so provider_for answers none for every platform.
    return json::record("IapConfig", defaulted("version", &C::version, 1u),
                        required("products", &C::products),
                        defaulted("providers", &C::providers, ProviderMapping{}),
                        optional("iapServer", &C::iapServer));
}

Result<IapConfig> parse_iap_config(std::string_view text) {
    Result<IapConfig> config = json::read<IapConfig>(text);
    if (!config) return make_error("Failed to parse iap.json: " + config.error());
    return config;
}

std::optional<IapProvider> ProviderMapping::provider_for(IapPlatform platform) const {
    // Points at the chosen member rather than copying it; stays null for a platform value outside
    // the enumerators, which the check below also turns into none.
    const std::optional<std::string>* entry = nullptr;
    switch (platform) {
        case IapPlatform::Ios:
            entry = &ios;
            break;
        case IapPlatform::Android:
            entry = &android;
            break;
        case IapPlatform::Web:
            entry = &web;
            break;
        case IapPlatform::Desktop:
            entry = &desktop;
            break;
    }
    if (entry == nullptr || !*entry) return std::nullopt;
    // "Google_Play" becomes "google_play" and so finds Google.
    const std::string lowered = unicode::to_lower(**entry);
    for (const NamedProvider& named : kProviderNames)
        if (named.name == lowered) return named.provider;
    return std::nullopt;
}

// The result refers into the given vector, so that vector must outlive it and must not be resized
// meanwhile.
std::vector<std::reference_wrapper<const IapProduct>> products_for_provider(
    const std::vector<IapProduct>& products, IapProvider provider) {
    std::vector<std::reference_wrapper<const IapProduct>> chosen;
    for (const IapProduct& product : products) {
        const bool keep = provider == IapProvider::Apple    ? product.appleProductId.has_value()
                          : provider == IapProvider::Google ? product.googleProductId.has_value()
                                                            : true;
        if (keep) chosen.emplace_back(product);
    }
    return chosen;
}

// Compares exactly, so "usd" finds nothing. The returned view points at constant text and stays
// valid.
std::string_view currency_symbol(std::string_view code) {
    for (const CurrencySymbol& entry : kCurrencySymbols)
        if (entry.code == code) return entry.symbol;
    return {};
}

// The code is raised to upper case first, so 1999 in "usd" gives "$19.99", 500 in "jpy" gives
// "¥500", and a code without a symbol gives the bare number.
std::string format_price(std::uint64_t amount, std::string_view currency) {
    const std::string code = unicode::to_upper(currency);
    std::string text(currency_symbol(code));
    for (std::string_view whole : kWholeUnitCurrencies)
        if (code == whole) return text + std::to_string(amount);
    // Both minor digits are written separately to keep a leading zero: 1905 gives 19 and 5, hence
    // "19.05", and an amount of 5 gives "0.05".
    const std::uint64_t cents = amount % 100;
    text += std::to_string(amount / 100);
    text += '.';
    text += static_cast<char>('0' + cents / 10);
    text += static_cast<char>('0' + cents % 10);
    return text;
}

}  // namespace velto::core

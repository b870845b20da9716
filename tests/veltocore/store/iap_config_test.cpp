// iap.json: what fails and what is defaulted, provider names in any letter case, the products a
// provider serves, and every kind of price text.
#include <gtest/gtest.h>

#include "veltocore/store/desktop_store.hpp"
#include "veltocore/store/iap_config.hpp"

namespace velto::core {
namespace {

std::string with_products(const std::string& products, const std::string& rest = "") {
    return R"({"products": [)" + products + "]" + rest + "}";
}
constexpr const char* kGold =
    R"({"id": "gold", "name": "Gold", "price": {"amount": 199, "currency": "usd"}})";

TEST(IapConfig, OnlyProductsGivesTheDefaults) {
    Result<IapConfig> config = parse_iap_config(with_products(kGold));
    ASSERT_TRUE(config.ok()) << config.error();
    EXPECT_EQ(config->version, 1u);
    EXPECT_FALSE(config->iapServer.has_value());
    EXPECT_FALSE(config->providers.provider_for(IapPlatform::Desktop).has_value());
    ASSERT_EQ(config->products.size(), 1u);
    const IapProduct& gold = config->products[0];
    EXPECT_EQ(gold.productType, ProductType::NonConsumable);
    EXPECT_FALSE(gold.description.has_value());
    EXPECT_FALSE(gold.appleProductId.has_value());
    EXPECT_EQ(gold.price.amount, 199u);
    EXPECT_EQ(gold.price.currency, "usd");
}

TEST(IapConfig, EveryFieldIsRead) {
    Result<IapConfig> config = parse_iap_config(R"({"version": 3, "comment": [1, {"x": 2}],
        "products": [{"id": "g", "productType": "consumable", "name": "G", "description": "d",
                      "price": {"amount": 0, "currency": "EUR"}, "appleProductId": "",
                      "googleProductId": "gp", "extra": null}],
        "providers": {"ios": "apple", "android": "play", "web": "server", "desktop": "Server"},
        "iapServer": {"endpoint": "wss://store.example/iap", "token": "t"}})");
    ASSERT_TRUE(config.ok()) << config.error();
    EXPECT_EQ(config->version, 3u);
    const IapProduct& g = config->products.at(0);
    EXPECT_EQ(g.productType, ProductType::Consumable);
    EXPECT_EQ(g.description, "d");
    EXPECT_EQ(g.appleProductId, "");
    EXPECT_EQ(g.googleProductId, "gp");
    EXPECT_EQ(config->providers.provider_for(IapPlatform::Ios), IapProvider::Apple);
    EXPECT_EQ(config->providers.provider_for(IapPlatform::Android), IapProvider::Google);
    EXPECT_EQ(config->providers.provider_for(IapPlatform::Web), IapProvider::IapServer);
    EXPECT_EQ(config->providers.provider_for(IapPlatform::Desktop), IapProvider::IapServer);
    ASSERT_TRUE(config->iapServer.has_value());
    EXPECT_EQ(config->iapServer->endpoint, "wss://store.example/iap");
    EXPECT_EQ(config->iapServer->token, "t");
}

TEST(IapConfig, NullServerIsAbsent) {
    Result<IapConfig> config = parse_iap_config(with_products("", R"(, "iapServer": null)"));
    ASSERT_TRUE(config.ok()) << config.error();
    EXPECT_FALSE(config->iapServer.has_value());
}

struct FailCase {
    std::string name;
    std::string text;
    std::string fragment;  // part of the error text
};

class IapConfigFailures : public ::testing::TestWithParam<FailCase> {};

TEST_P(IapConfigFailures, FailWithWhereAndWhat) {
    Result<IapConfig> config = parse_iap_config(GetParam().text);
    ASSERT_FALSE(config.ok());
    EXPECT_TRUE(config.error().starts_with("Failed to parse iap.json: ")) << config.error();
    EXPECT_NE(config.error().find(GetParam().fragment), std::string::npos) << config.error();
    EXPECT_NE(config.error().find(" at line "), std::string::npos) << config.error();
    EXPECT_NE(config.error().find(" column "), std::string::npos) << config.error();
}

std::string product_with(const std::string& price, const std::string& more = "") {
    return with_products(R"({"id": "g", "name": "G", "price": )" + price + more + "}");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IapConfigFailures,
    ::testing::Values(
        FailCase{"NoProducts", R"({"version": 1})", "products"},
        FailCase{"RepeatedKey", R"({"products": [], "products": []})", "duplicate"},
        FailCase{"RepeatedKeyInProduct", with_products(R"({"id": "g", "id": "h", "name": "G",
                                   "price": {"amount": 1, "currency": "USD"}})"),
                 "duplicate"},
        FailCase{"FractionAmount", product_with(R"({"amount": 19.99, "currency": "USD"})"),
                 "19.99"},
        FailCase{"NegativeAmount", product_with(R"({"amount": -5, "currency": "USD"})"), "-5"},
        FailCase{"AmountAsText", product_with(R"({"amount": "5", "currency": "USD"})"), "5"},
        FailCase{"MissingCurrency", product_with(R"({"amount": 5})"), "currency"},
        FailCase{"UnknownProductType",
                 product_with(R"({"amount": 5, "currency": "USD"})", R"(, "productType": "sub")"),
                 "nonconsumable"},
        FailCase{"NameAsNumber", with_products(R"({"id": "g", "name": 3,
                                                   "price": {"amount": 1, "currency": "USD"}})"),
                 "3"},
        FailCase{"ProviderAsNumber", with_products("", R"(, "providers": {"desktop": 1})"), "1"},
        FailCase{"ServerWithoutEndpoint", with_products("", R"(, "iapServer": {"token": "t"})"),
                 "endpoint"},
        FailCase{"VersionTooLarge", R"({"version": 4294967296, "products": []})", "4294967296"},
        FailCase{"NotJson", "{\"products\": [", "line"}),
    [](const auto& info) { return info.param.name; });

struct ProviderCase {
    std::string name;
    std::optional<IapProvider> expected;
};

class ProviderNames : public ::testing::TestWithParam<ProviderCase> {};

TEST_P(ProviderNames, MapTheWholeNameInAnyCase) {
    ProviderMapping mapping;
    mapping.desktop = GetParam().name;
    EXPECT_EQ(mapping.provider_for(IapPlatform::Desktop), GetParam().expected);
    // The other platforms have no entry.
    EXPECT_FALSE(mapping.provider_for(IapPlatform::Ios).has_value());
}

INSTANTIATE_TEST_SUITE_P(Cases, ProviderNames,
                         ::testing::Values(ProviderCase{"apple", IapProvider::Apple},
                                           ProviderCase{"StoreKit", IapProvider::Apple},
                                           ProviderCase{"APPLE", IapProvider::Apple},
                                           ProviderCase{"google", IapProvider::Google},
                                           ProviderCase{"Play", IapProvider::Google},
                                           ProviderCase{"Google_Play", IapProvider::Google},
                                           ProviderCase{"server", IapProvider::IapServer},
                                           ProviderCase{"IapServer", IapProvider::IapServer},
                                           ProviderCase{"IAP_SERVER", IapProvider::IapServer},
                                           ProviderCase{"iap-server", std::nullopt},
                                           ProviderCase{" apple", std::nullopt},
                                           ProviderCase{"apple ", std::nullopt},
                                           ProviderCase{"", std::nullopt},
                                           ProviderCase{"steam", std::nullopt}));

TEST(IapConfig, ProductsForEachProvider) {
    Result<IapConfig> config = parse_iap_config(with_products(
        R"({"id": "a", "name": "A", "price": {"amount": 1, "currency": "USD"},
            "appleProductId": "apple.a"},
           {"id": "b", "name": "B", "price": {"amount": 2, "currency": "USD"},
            "googleProductId": ""},
           {"id": "c", "name": "C", "description": "cc", "price": {"amount": 3, "currency": "jpy"},
            "appleProductId": "", "googleProductId": "g.c"})"));
    ASSERT_TRUE(config.ok()) << config.error();
    auto ids = [&](IapProvider provider) {
        std::string out;
        for (const IapProduct& product : products_for_provider(config->products, provider))
            out += product.id;
        return out;
    };
    EXPECT_EQ(ids(IapProvider::Apple), "ac");
    EXPECT_EQ(ids(IapProvider::Google), "bc");
    EXPECT_EQ(ids(IapProvider::IapServer), "abc");
    // The purchase state carries the file's id, name, description and price text.
    const std::vector<PurchaseProduct> local = local_products(*config, IapProvider::Apple);
    ASSERT_EQ(local.size(), 2u);
    EXPECT_EQ(local[0], (PurchaseProduct{"a", "A", "", "$0.01", false}));
    EXPECT_EQ(local[1], (PurchaseProduct{"c", "C", "cc", "¥3", false}));
}

TEST(DesktopStore, ServesTheFileProductsOfItsProvider) {
    PurchaseState::reset_for_test();
    DesktopStore store(nullptr);
    Result<StoreSetup> setup = store.configure(R"({"providers": {"desktop": "StoreKit"},
        "products": [
          {"id": "a", "name": "A", "price": {"amount": 150, "currency": "gbp"}, "appleProductId": "x"},
          {"id": "b", "name": "B", "price": {"amount": 1, "currency": "USD"}},
          {"id": "c", "name": "C", "price": {"amount": 2, "currency": "USD"}, "appleProductId": ""}],
        "iapServer": {"endpoint": "wss://s.example/"}})");
    ASSERT_TRUE(setup.ok()) << setup.error();
    EXPECT_EQ(setup->desktop_provider, IapProvider::Apple);
    EXPECT_EQ(setup->server_endpoint, "wss://s.example/");
    EXPECT_FALSE(PurchaseState::is_available());
    EXPECT_EQ(store.serve_local_products(), 2u);
    EXPECT_TRUE(PurchaseState::is_available());
    ASSERT_EQ(PurchaseState::product_count(), 2u);
    EXPECT_EQ(*PurchaseState::product(0), (PurchaseProduct{"a", "A", "", "£1.50", false}));
    EXPECT_EQ(PurchaseState::product(1)->id, "c");
    PurchaseState::reset_for_test();

    Result<StoreSetup> broken = store.configure("{\"products\": 1}");
    ASSERT_FALSE(broken.ok());
    EXPECT_TRUE(broken.error().starts_with("Failed to parse iap.json: ")) << broken.error();
}

struct PriceCase {
    std::uint64_t amount;
    std::string currency;
    std::string expected;
};

class PriceTexts : public ::testing::TestWithParam<PriceCase> {};

TEST_P(PriceTexts, Format) {
    EXPECT_EQ(format_price(GetParam().amount, GetParam().currency), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PriceTexts,
    ::testing::Values(PriceCase{1999, "usd", "$19.99"}, PriceCase{5, "EUR", "€0.05"},
                      PriceCase{100, "gbp", "£1.00"}, PriceCase{500, "jpy", "¥500"},
                      PriceCase{500, "CNY", "¥5.00"}, PriceCase{1500, "KRW", "₩1500"},
                      PriceCase{999, "inr", "₹9.99"}, PriceCase{1050, "BRL", "R$10.50"},
                      PriceCase{1, "CAD", "CA$0.01"}, PriceCase{200, "AUD", "A$2.00"},
                      PriceCase{300, "MXN", "MX$3.00"}, PriceCase{123456, "CHF", "CHF 1234.56"},
                      PriceCase{1000, "sek", "kr 10.00"}, PriceCase{1000, "NOK", "kr 10.00"},
                      PriceCase{1000, "DKK", "kr 10.00"}, PriceCase{4999, "PLN", "zł 49.99"},
                      PriceCase{9900, "RUB", "₽99.00"}, PriceCase{10, "TRY", "₺0.10"},
                      PriceCase{3500, "THB", "฿35.00"}, PriceCase{20000, "VND", "₫20000"},
                      PriceCase{1500, "IDR", "Rp 1500"}, PriceCase{250, "SGD", "S$2.50"},
                      PriceCase{250, "HKD", "HK$2.50"}, PriceCase{250, "TWD", "NT$2.50"},
                      PriceCase{250, "NZD", "NZ$2.50"}, PriceCase{250, "ZAR", "R 2.50"},
                      PriceCase{250, "XYZ", "2.50"}, PriceCase{250, "US", "2.50"},
                      PriceCase{0, "USD", "$0.00"}, PriceCase{250, "", "2.50"},
                      PriceCase{18446744073709551615u, "USD", "$184467440737095516.15"},
                      PriceCase{18446744073709551615u, "jpy", "¥18446744073709551615"}));

TEST(CurrencySymbol, TakesOnlyTheUpperCaseCode) {
    EXPECT_EQ(currency_symbol("USD"), "$");
    EXPECT_EQ(currency_symbol("usd"), "");
    EXPECT_EQ(currency_symbol("USDX"), "");
}

}  // namespace
}  // namespace velto::core

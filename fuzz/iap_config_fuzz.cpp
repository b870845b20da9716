// Fuzzes iap.json: every text must parse or be refused with the "Failed to parse iap.json: "
// error, and every parsed price must format.
#include <cstdint>
#include <string_view>

#include "veltocore/store/iap_config.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velto::core;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const velto::Result<IapConfig> config = parse_iap_config(text);
    if (!config.ok()) {
        if (!config.error().starts_with("Failed to parse iap.json: ")) __builtin_trap();
        return 0;
    }
    for (const IapProvider provider :
         {IapProvider::Apple, IapProvider::Google, IapProvider::IapServer})
        for (const IapProduct& product : products_for_provider(config->products, provider))
            (void)format_price(product.price.amount, product.price.currency);
    for (const IapPlatform platform :
         {IapPlatform::Ios, IapPlatform::Android, IapPlatform::Web, IapPlatform::Desktop})
        (void)config->providers.provider_for(platform);
    return 0;
}

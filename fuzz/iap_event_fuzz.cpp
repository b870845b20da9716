// Fuzzes the decoding of store server messages: any bytes must decode or be dropped, and what
// decodes must hold only valid UTF-8 texts.
#include <cstdint>
#include <span>

#include "veltobase/utf8.hpp"
#include "veltocore/store/iap_protocol.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<velto::core::IapEvent> event =
        velto::core::decode_iap_event(std::span<const std::uint8_t>(data, size));
    if (!event) return 0;
    if (const auto* products = std::get_if<velto::core::iap_event::Products>(&*event))
        for (const auto& product : products->products)
            if (!velto::is_valid_utf8(product.id) || !velto::is_valid_utf8(product.name))
                __builtin_trap();
    return 0;
}

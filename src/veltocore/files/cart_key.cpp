/*
 * Supplies the 32-byte master key, taken from the environment variable if that is set and from the
 * built-in text otherwise. Both texts go through the same hexadecimal parser.
 */
#include "veltocore/files/cart_key.hpp"

#include <cstdlib>

#include "veltobase/log.hpp"

namespace velto::core {
namespace {

// Returns -1 for a character that is no hexadecimal digit, so callers must test the sign before
// shifting the result.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// The length is compared first, which keeps both indexes in the loop within the text. The pair
// "a7" becomes 10 << 4 | 7 = 167.
std::optional<CartKey> parse_cart_key(std::string_view hex) {
    CartKey key{};
    if (hex.size() != key.size() * 2) return std::nullopt;
    for (std::size_t i = 0; i < key.size(); ++i) {
        const int high = hex_digit(hex[2 * i]);
        const int low = hex_digit(hex[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        key[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return key;
}

const CartKey& builtin_cart_key() {
    // Parsed once, on the first call, and then shared by reference. The optional is dereferenced
    // without a test, so the literal has to stay exactly 64 hexadecimal digits.
    static const CartKey key =
        *parse_cart_key("6dcd10a88265e2ac6d251be6d4968d3ac3fc27dd1fa90be55b27046772c94789");
    return key;
}

Result<CartKey> cart_master_key() {
    // The name is a literal, so its data ends with a NUL.
    const char* value = std::getenv(kCartKeyVariable.data());
    if (value == nullptr) return builtin_cart_key();
    // A variable set to an empty text is still set: its length is 0, not 64, so it ends in the
    // error and not in the built-in key.
    if (auto key = parse_cart_key(value)) return *key;
    return make_error(
        "VELTOCART_KEY is not 64 hexadecimal digits; set it to the key or unset it to use the "
        "built-in key");
}

}  // namespace velto::core

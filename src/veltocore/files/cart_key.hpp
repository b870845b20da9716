// The cart master key, from which every cart's own key is derived. It ships with the player, so
// cart encryption only keeps contents from casual reading; it is no protection against a
// determined reader. The environment variable VELTOCART_KEY (64 hexadecimal digits) replaces
// the built-in key, for players and carts made with a key of their own.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "veltobase/result.hpp"

namespace velto::core {

using CartKey = std::array<std::uint8_t, 32>;

inline constexpr std::string_view kCartKeyVariable = "VELTOCART_KEY";

// 64 hexadecimal digits of either case, nothing else.
[[nodiscard]] std::optional<CartKey> parse_cart_key(std::string_view hex);

[[nodiscard]] const CartKey& builtin_cart_key();

// VELTOCART_KEY when it is set, the built-in key when it is not. A variable that is set but not
// a key is refused ("VELTOCART_KEY is not 64 hexadecimal digits; ..."): a mistyped secret must
// not quietly become the public key.
[[nodiscard]] Result<CartKey> cart_master_key();

}  // namespace velto::core

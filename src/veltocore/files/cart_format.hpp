// The layout of a `.veltocart` file, version 1, all numbers little-endian:
//
//   offset 0   8 bytes  magic "VELTCART"
//          8   2        format version, 1
//         10   2        flags, 0
//         12   4        header length, 48
//         16  16        salt, random per cart
//         32   4        manifest length M (ciphertext with its tag)
//         36  12        reserved, zero
//         48   M        manifest: JSON, AES-256-GCM with nonce counter 0, header as extra data
//       48+M   ...      chunk area: each chunk is AES-256-GCM of one zstd frame of at most 1 MiB
//
// The cart key is HKDF-SHA256(master key, salt, "veltocart v1"). The manifest lists each file
// with its size, SHA-256 and chunks (offset in the chunk area, sealed length, size before
// compression, nonce counter >= 1).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "veltobase/result.hpp"

namespace velto::core {

inline constexpr std::string_view kCartMagic = "VELTCART";
inline constexpr std::uint16_t kCartFormatVersion = 1;
inline constexpr std::size_t kCartHeaderSize = 48;
inline constexpr std::size_t kCartSaltSize = 16;

// Bounds that a cart from anywhere must keep, so that no size in it drives an allocation.
inline constexpr std::size_t kCartManifestLimit = std::size_t{16} << 20;
inline constexpr std::size_t kCartChunkLimit = std::size_t{1} << 20;  // bytes before compression
inline constexpr std::uint64_t kCartContentLimit = std::uint64_t{4} << 30;  // all files together

using CartSalt = std::array<std::uint8_t, kCartSaltSize>;

struct CartHeader {
    CartSalt salt{};
    std::uint32_t manifest_length = 0;
};

// Checks magic, version, flags, header length and reserved bytes of the first 48 bytes (or of
// as many as the file has). Errors: "Not a VeltoCart file (bad magic)", "Cart header is
// truncated", "Unsupported VeltoCart format version <n>", "Unsupported VeltoCart flags <n>",
// "Invalid VeltoCart header length <n>", "Invalid VeltoCart header (reserved bytes are not
// zero)".
[[nodiscard]] Result<CartHeader> parse_cart_header(std::span<const std::uint8_t> file);

[[nodiscard]] std::array<std::uint8_t, kCartHeaderSize> write_cart_header(const CartHeader& header);

}  // namespace velto::core

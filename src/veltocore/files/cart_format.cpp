/*
 * Translates between the 48 header bytes at the start of a cart and a CartHeader. Parsing refuses
 * any version, flag, length or reserved byte other than what the writer produces, so only the salt
 * and the manifest length are left to carry over. Both directions share the offset constants and
 * the little-endian helpers, so a layout change made there reaches reader and writer together.
 */
#include "veltocore/files/cart_format.hpp"

#include <algorithm>
#include <cstring>
#include <string>

namespace velto::core {
namespace {

// The lowest byte comes first: bytes 2c 01 give 0x2c + (0x01 << 8) = 300. The caller must have
// checked that at + size lies within bytes, and size may be at most 4, the width of the result.
std::uint32_t read_le(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i) value |= std::uint32_t{bytes[at + i]} << (8 * i);
    return value;
}

void write_le(std::span<std::uint8_t> bytes, std::size_t at, std::size_t size,
              std::uint32_t value) {
    for (std::size_t i = 0; i < size; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> 8 * i);
}

constexpr std::size_t kVersionAt = 8, kFlagsAt = 10, kHeaderLengthAt = 12, kSaltAt = 16,
                      kManifestLengthAt = 32, kReservedAt = 36;

}  // namespace

Result<CartHeader> parse_cart_header(std::span<const std::uint8_t> file) {
    // Comparing only the bytes that exist lets a file cut to "VELT" be reported as truncated
    // rather than as no cart at all. An empty file has nothing to compare and counts as bad magic.
    const std::size_t magic_bytes = std::min(file.size(), kCartMagic.size());
    if (file.empty() || std::memcmp(file.data(), kCartMagic.data(), magic_bytes) != 0) {
        return Error{"Not a VeltoCart file (bad magic)"};
    }
    // Every fixed offset read below relies on this check.
    if (file.size() < kCartHeaderSize) return Error{"Cart header is truncated"};
    if (auto version = read_le(file, kVersionAt, 2); version != kCartFormatVersion) {
        return Error{"Unsupported VeltoCart format version " + std::to_string(version)};
    }
    if (auto flags = read_le(file, kFlagsAt, 2); flags != 0) {
        return Error{"Unsupported VeltoCart flags " + std::to_string(flags)};
    }
    if (auto length = read_le(file, kHeaderLengthAt, 4); length != kCartHeaderSize) {
        return Error{"Invalid VeltoCart header length " + std::to_string(length)};
    }
    if (std::any_of(file.begin() + kReservedAt, file.begin() + kCartHeaderSize,
                    [](std::uint8_t b) { return b != 0; })) {
        return Error{"Invalid VeltoCart header (reserved bytes are not zero)"};
    }
    CartHeader header;
    std::copy_n(file.begin() + kSaltAt, kCartSaltSize, header.salt.begin());
    header.manifest_length = read_le(file, kManifestLengthAt, 4);
    return header;
}

std::array<std::uint8_t, kCartHeaderSize> write_cart_header(const CartHeader& header) {
    // Zero-filled from the start, so the reserved bytes 36 to 47 need no write of their own to
    // pass the parser's zero check.
    std::array<std::uint8_t, kCartHeaderSize> bytes{};
    std::copy(kCartMagic.begin(), kCartMagic.end(), bytes.begin());
    write_le(bytes, kVersionAt, 2, kCartFormatVersion);
    write_le(bytes, kFlagsAt, 2, 0);
    write_le(bytes, kHeaderLengthAt, 4, kCartHeaderSize);
    std::copy(header.salt.begin(), header.salt.end(), bytes.begin() + kSaltAt);
    write_le(bytes, kManifestLengthAt, 4, header.manifest_length);
    return bytes;
}

}  // namespace velto::core

// Where an opened cart's bytes come from: memory, or the cart file itself, read piece by piece
// as entries are decoded so that a large cart is never held in memory whole. Reads from
// several threads at once are safe.
#pragma once

#include <filesystem>
#include <memory>
#include <span>

#include "veltobase/result.hpp"
#include "veltocore/files/file_access.hpp"

namespace velto::core {

class CartSource {
  public:
    virtual ~CartSource() = default;
    [[nodiscard]] virtual std::uint64_t size() const = 0;
    // The bytes at [offset, offset + length), in place or copied into `scratch`. Errors: "Cart is
    // truncated" (the file was cut short since it was opened), "Cannot read '<path>': <why>".
    [[nodiscard]] virtual Result<std::span<const std::uint8_t>> view(std::uint64_t offset,
                                                                     std::size_t length,
                                                                     Bytes& scratch) const = 0;
};

[[nodiscard]] std::shared_ptr<const CartSource> memory_cart_source(Bytes bytes);

// Errors: "Cannot read '<path>': <why>".
[[nodiscard]] Result<std::shared_ptr<const CartSource>> file_cart_source(
    const std::filesystem::path& path);

}  // namespace velto::core

// The engine's 256 palette colours, RGBA packed with red in the low byte. It starts as the
// built-in table and only SetPalette changes entries; nothing resets it.
#pragma once

#include <array>
#include <cstdint>

#include "veltogfx/renderer/renderer_types.hpp"

namespace velto::gfx {

using PackedColors = std::array<std::uint32_t, 256>;

// The shared built-in table (veltogfx_protocol/default_palette.hpp), packed.
[[nodiscard]] const PackedColors& builtin_palette();

[[nodiscard]] constexpr std::uint32_t pack_rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                                std::uint8_t a) {
    return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16 |
           std::uint32_t(a) << 24;
}

[[nodiscard]] constexpr std::uint8_t red_of(std::uint32_t rgba) {
    return rgba & 0xFF;
}
[[nodiscard]] constexpr std::uint8_t green_of(std::uint32_t rgba) {
    return rgba >> 8 & 0xFF;
}
[[nodiscard]] constexpr std::uint8_t blue_of(std::uint32_t rgba) {
    return rgba >> 16 & 0xFF;
}
[[nodiscard]] constexpr std::uint8_t alpha_of(std::uint32_t rgba) {
    return rgba >> 24;
}

class EnginePalette {
  public:
    // A negative index is transparent black; otherwise the entry of the index's low 8 bits.
    [[nodiscard]] std::uint32_t lookup(std::int32_t index) const {
        return index < 0 ? 0u : colors_[static_cast<std::uint32_t>(index) & 0xFF];
    }
    void set(std::uint8_t index, std::uint32_t rgba) { colors_[index] = rgba; }

  private:
    PackedColors colors_ = builtin_palette();
};

}  // namespace velto::gfx

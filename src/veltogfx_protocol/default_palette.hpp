// The built-in palette of 256 colours, the one table both the interpreter's palette and the
// graphics engine's own copy start from: the 16 EGA colours, 16 greys, the first 184 colours of a
// 6 x 6 x 6 cube of 51-steps, then 40 greys. Every entry is opaque.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace velto::gfxproto {

struct PaletteRgba {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;
    bool operator==(const PaletteRgba&) const = default;
};

using PaletteTable = std::array<PaletteRgba, 256>;

namespace detail {

constexpr PaletteTable make_default_palette() {
    constexpr std::array<std::uint32_t, 16> kEga{
        0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
        0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    PaletteTable table{};
    auto grey = [](std::uint32_t v) {
        const auto c = static_cast<std::uint8_t>(v);
        return PaletteRgba{c, c, c, 255};
    };
    for (std::size_t i = 0; i < kEga.size(); ++i)
        table[i] = PaletteRgba{static_cast<std::uint8_t>(kEga[i] >> 16),
                               static_cast<std::uint8_t>(kEga[i] >> 8),
                               static_cast<std::uint8_t>(kEga[i]), 255};
    for (std::uint32_t i = 0; i < 16; ++i) table[16 + i] = grey(17 * i);
    // The cube runs in red-major order and is cut where it would reach index 216.
    for (std::uint32_t index = 32; index < 216; ++index) {
        const std::uint32_t n = index - 32;
        table[index] = PaletteRgba{static_cast<std::uint8_t>(51 * (n / 36)),
                                   static_cast<std::uint8_t>(51 * (n / 6 % 6)),
                                   static_cast<std::uint8_t>(51 * (n % 6)), 255};
    }
    for (std::uint32_t i = 0; i < 40; ++i) table[216 + i] = grey(255 * i / 39);
    return table;
}

}  // namespace detail

inline constexpr PaletteTable kDefaultPalette = detail::make_default_palette();

}  // namespace velto::gfxproto

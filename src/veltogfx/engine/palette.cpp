#include "veltogfx/engine/palette.hpp"

namespace velto::gfx {

const PackedColors& builtin_palette() {
    static const PackedColors colors = [] {
        constexpr std::array<std::array<std::uint8_t, 3>, 16> ega{{
            {0, 0, 0},
            {0, 0, 170},
            {0, 170, 0},
            {0, 170, 170},
            {170, 0, 0},
            {170, 0, 170},
            {170, 85, 0},
            {170, 170, 170},
            {85, 85, 85},
            {85, 85, 255},
            {85, 255, 85},
            {85, 255, 255},
            {255, 85, 85},
            {255, 85, 255},
            {255, 255, 85},
            {255, 255, 255},
        }};
        const auto grey = [](unsigned v) {
            const auto level = static_cast<std::uint8_t>(v);
            return pack_rgba(level, level, level, 255);
        };
        PackedColors table{};
        for (unsigned i = 0; i < 16; ++i)
            table[i] = pack_rgba(ega[i][0], ega[i][1], ega[i][2], 255);
        for (unsigned i = 0; i < 16; ++i) table[16 + i] = grey(17 * i);
        for (unsigned i = 0; i < 184; ++i) {
            const unsigned r = i / 36, g = i / 6 % 6, b = i % 6;
            table[32 + i] =
                pack_rgba(static_cast<std::uint8_t>(51 * r), static_cast<std::uint8_t>(51 * g),
                          static_cast<std::uint8_t>(51 * b), 255);
        }
        for (unsigned i = 0; i < 40; ++i) table[216 + i] = grey(255 * i / 39);
        return table;
    }();
    return colors;
}

}  // namespace velto::gfx

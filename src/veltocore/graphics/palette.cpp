#include "veltocore/graphics/palette.hpp"

namespace velto::core {

namespace {

PaletteColors make_default_palette() {
    PaletteColors colors{};
    constexpr std::array<std::uint32_t, 16> kEga{0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA,
                                                 0xFFAA0000, 0xFFAA00AA, 0xFFAA5500, 0xFFAAAAAA,
                                                 0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF,
                                                 0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF};
    for (std::size_t i = 0; i < kEga.size(); ++i) colors[i] = kEga[i];
    auto level = [](std::uint32_t n) { return n == 0 ? 0u : 55u + 40u * n; };
    for (std::uint32_t r = 0; r < 6; ++r)
        for (std::uint32_t g = 0; g < 6; ++g)
            for (std::uint32_t b = 0; b < 6; ++b)
                colors[16 + 36 * r + 6 * g + b] =
                    0xFF000000u | level(r) << 16 | level(g) << 8 | level(b);
    for (std::uint32_t k = 0; k < 24; ++k) colors[232 + k] = 0xFF080808u + k * 0x000A0A0Au;
    return colors;
}

}  // namespace

const PaletteColors& default_palette_colors() {
    static const PaletteColors colors = make_default_palette();
    return colors;
}

std::vector<std::uint8_t> Palette::replace_all(const PaletteColors& colors) {
    std::vector<std::uint8_t> changed;
    colors_.write([&](PaletteColors& current) {
        for (std::size_t i = 0; i < current.size(); ++i) {
            if (current[i] == colors[i]) continue;
            current[i] = colors[i];
            changed.push_back(static_cast<std::uint8_t>(i));
        }
    });
    return changed;
}

}  // namespace velto::core

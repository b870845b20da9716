/*
 * Converts colours between the interpreter's ARGB words and the separate channels of the engine's
 * commands. The built-in palette is packed once, on first use, and each Palette starts as a copy
 * of it. A full replacement compares and stores within one guarded write and returns the changed
 * indices, so a caller can send just those.
 */
#include "veltocore/graphics/palette.hpp"

#include "veltogfx_protocol/default_palette.hpp"

namespace velto::core {

const PaletteColors& default_palette_colors() {
    static const PaletteColors colors = [] {
        PaletteColors out{};
        for (std::size_t i = 0; i < out.size(); ++i) {
            const gfxproto::PaletteRgba& c = gfxproto::kDefaultPalette[i];
            out[i] = argb(c.r, c.g, c.b, c.a);
        }
        return out;
    }();
    return colors;
}

// The casts keep the low eight bits of each shift: 0x80FF4000 gives red 255, green 64, blue 0 and
// alpha 128.
gfxproto::SetPalette set_palette_command(std::uint8_t index, std::uint32_t color) {
    return gfxproto::SetPalette{
        index, static_cast<std::uint8_t>(color >> 16), static_cast<std::uint8_t>(color >> 8),
        static_cast<std::uint8_t>(color), static_cast<std::uint8_t>(color >> 24)};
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

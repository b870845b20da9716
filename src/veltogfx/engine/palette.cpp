/*
 * Packs the protocol's default colours into one table on the first call and hands every caller a
 * reference to that same constant table.
 */
#include "veltogfx/engine/palette.hpp"

#include "veltogfx_protocol/default_palette.hpp"

namespace velto::gfx {

const PackedColors& builtin_palette() {
    static const PackedColors colors = [] {
        PackedColors table{};
        for (std::size_t i = 0; i < table.size(); ++i) {
            const gfxproto::PaletteRgba& c = gfxproto::kDefaultPalette[i];
            table[i] = pack_rgba(c.r, c.g, c.b, c.a);
        }
        return table;
    }();
    return colors;
}

}  // namespace velto::gfx

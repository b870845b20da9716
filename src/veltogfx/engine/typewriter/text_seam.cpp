// The text drawing of the typewriter and the line input. Glyphs are not drawn here yet: a run
// advances as text in a font the engine lacks (half the font size per character), and its erase
// strip and background are drawn as the glyph runs draw them.
#include "veltogfx/engine/typewriter/text_seam.hpp"

#include <algorithm>

#include "veltobase/utf8.hpp"
#include "veltogfx/engine/gfx_engine.hpp"
#include "veltogfx_protocol/font_cells.hpp"

namespace velto::gfx {

namespace {

// A negative width cast straight to unsigned would become a huge strip, so anything below 1 gives
// 0.
std::uint32_t strip_width(std::int32_t width) {
    return width < 1 ? 0u : static_cast<std::uint32_t>(width);
}

}  // namespace

// Counts characters, not bytes, and ignores the font name: ten characters at size 8 come to 0.5 *
// 8 * 10 = 40 before `cell_pixels`.
std::int32_t text_run_width(GfxEngine&, std::string_view text, std::string_view, float font_size) {
    return gfxproto::cell_pixels(0.5f * font_size * static_cast<float>(count_chars(text)));
}

std::int32_t measure_text_width(GfxEngine&, std::string_view text, std::string_view,
                                float font_size, float width_factor) {
    return gfxproto::cell_pixels(width_factor *
                                 (font_size * static_cast<float>(count_chars(text))));
}

std::int32_t draw_text_run(GfxEngine& engine, LayerId layer, std::string_view text, std::int32_t x,
                           std::int32_t y, const TextRunStyle& style, bool erase,
                           std::int32_t min_width) {
    // Empty text still goes on when erasing, since clearing a line means drawing nothing over a
    // wiped strip.
    if (text.empty() && !erase) return 0;
    const std::int32_t width =
        text.empty() ? 0 : text_run_width(engine, text, style.font_name, style.font_size);
    // With no width of its own, a run has work left only if the erase has a minimum width to wipe.
    if (width <= 0 && !(erase && min_width > 0)) return width;
    const std::uint32_t height = std::max<std::uint32_t>(
        1, static_cast<std::uint32_t>(gfxproto::cell_pixels(style.font_size)));
    std::optional<std::uint32_t> background;
    if (style.background) background = engine.palette().lookup(*style.background);
    engine.draw_on_layer(layer, [&](Canvas& canvas) {
        if (erase) {
            // A run 24 wide with a `min_width` of 40 wipes 40 pixels, which covers the end of a
            // longer earlier line.
            const std::uint32_t wiped = strip_width(std::max(width, min_width));
            if (wiped >= 1) canvas.clear_rect(x, y, wiped, height);
        }
        // The fill comes after the wipe; the other way round the wipe would clear the background
        // again.
        if (background) {
            const std::uint32_t c = *background;
            // The colour is packed with its first component in the lowest byte: 0xFF0000AA passes
            // 0xAA, 0, 0, 0xFF.
            canvas.set_color(std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16),
                             std::uint8_t(c >> 24));
            // Without `erase` the background is as wide as the text alone; with it the background
            // fills the whole wiped strip.
            canvas.fill_rect(x, y, strip_width(std::max(width, erase ? min_width : 0)), height);
        }
    });
    return width;
}

CharacterCell character_cell(const GfxEngine& engine) {
    const float size = engine.current_font_size();
    return {gfxproto::cell_pixels(gfxproto::cell_width_factor(engine.current_font_name()) * size),
            gfxproto::cell_pixels(gfxproto::kDefaultLineHeightFactor * size)};
}

// Returned by value, so changing the result does not move the layer's cursor; `move_text_cursor`
// does that.
TextCursorPlace text_cursor(GfxEngine& engine, LayerId layer) {
    return engine.typing().cursors()[layer];
}

// Sets row and column only; the origin keeps its value.
void move_text_cursor(GfxEngine& engine, LayerId layer, std::int32_t row, std::int32_t column) {
    TextCursorPlace& place = engine.typing().cursors()[layer];
    place.row = row;
    place.column = column;
}

}  // namespace velto::gfx

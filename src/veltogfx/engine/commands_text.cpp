// The font and text commands: loading and choosing fonts, packing glyphs ahead of use, the text
// windows and cursors of the layers, printing, and the mouse cursor's image.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "veltobase/utf8.hpp"
#include "veltogfx/engine/command_handlers.hpp"
#include "veltogfx/engine/gfx_engine.hpp"
#include "veltogfx/engine/request_replies.hpp"
#include "veltogfx/engine/text_renderer/text_draw.hpp"
#include "veltogfx/engine/text_renderer/typed_print.hpp"
#include "veltogfx/engine/truncation.hpp"
#include "veltogfx_protocol/font_cells.hpp"

namespace velto::gfx {

using Reply = std::optional<gfxproto::GfxEvent>;
namespace ev = gfxproto::event;

namespace {

// The characters every font is packed with when a game picks it: printable ASCII, then the
// Latin-1 symbols, the trade mark sign and the euro sign (a view with its length: nothing
// reads past its end for a terminator).
constexpr std::u32string_view kWarmUpSymbols =
    U"\u00A9\u00AE\u2122\u00B0\u00B1\u00B2\u00B3\u00B5\u00B6\u00B7\u00B9\u00BA\u00BB\u00BC"
    U"\u00BD\u00BE\u00BF\u00D7\u00F7\u20AC\u00A3\u00A5\u00A2";
// Fails the build if the list is edited without updating its count.
static_assert(kWarmUpSymbols.size() == 23);

// A command that names no layer means the one current when it runs.
LayerId layer_or_current(GfxEngine& engine, const gfxproto::Layer& layer) {
    return layer.value_or(engine.layers().current_layer());
}

// Creates the layer at screen size if needed, for ids below 100 only. Ids from 100 up are those
// SetRenderTarget binds to textures, and they are left alone.
void ensure_text_layer(GfxEngine& engine, LayerId layer) {
    if (layer < 100)
        engine.layers().ensure_layer(engine.renderer(), layer, engine.screen_width(),
                                     engine.screen_height());
}

// The fallback window for a layer that has none: the whole screen, from 0, 0.
TextWindow screen_window(const GfxEngine& engine) {
    return {0, 0, static_cast<std::int32_t>(engine.screen_width()),
            static_cast<std::int32_t>(engine.screen_height())};
}

// Whole steps between two pixel positions, dropping the remainder: from 16 to 80 in steps of 8 is
// 8. A step below 1 counts as 1, which avoids dividing by zero, and the result is clamped to 32
// bits.
std::int32_t cells_between(std::int64_t from, std::int64_t to, std::int32_t step) {
    const std::int64_t divisor = step < 1 ? 1 : step;
    return saturate_i32((to - from) / divisor);
}

// Asks the atlas for each glyph only for the effect of having it packed; the result is dropped, so
// a glyph that cannot be made does not stop the rest.
void pack_glyphs(GfxEngine& engine, std::u32string_view characters, std::string_view font,
                 float size) {
    for (const char32_t c : characters)
        (void)engine.atlas().glyph(c, font, size, engine.text(), engine.renderer());
}

}  // namespace

namespace command_handlers {

Reply run(GfxEngine& engine, gfxproto::LoadFont& load) {
    return replies::load_font(engine.text(), load);
}

// Sets the font both for the engine and in the text state of the current layer; other layers'
// states are untouched.
Reply run(GfxEngine& engine, gfxproto::SetFont& set) {
    // Checked before anything is written, so a refused font leaves the old one in place.
    if (Reply refused = replies::refuse_font(engine.text(), set.name)) return refused;
    const auto size = static_cast<float>(set.size);
    engine.set_current_font(set.name, size);
    TextState& state = engine.text_state(engine.layers().current_layer());
    state.font_name = set.name;
    state.font_size = set.size;
    // Warm-up happens once per pair of name and size, so the same font at a new size is packed
    // again.
    if (!engine.atlas().is_warmed(set.name, set.size)) {
        std::u32string printable;
        for (char32_t c = 32; c <= 126; ++c) printable.push_back(c);
        pack_glyphs(engine, printable, set.name, size);
        pack_glyphs(engine, kWarmUpSymbols, set.name, size);
        engine.atlas().mark_warmed(set.name, set.size);
    }
    return ev::Ready{};
}

// Walks the UTF-8 text one character at a time: an a followed by a two-byte letter is read at
// offsets 0 and 1, and the loop ends at 3. An empty text packs nothing and is still answered with
// Ready.
Reply run(GfxEngine& engine, gfxproto::EnsureGlyphs& ensure) {
    std::u32string characters;
    for (std::size_t at = 0; at < ensure.chars.size(); at = next_char_boundary(ensure.chars, at))
        characters.push_back(decode_char(ensure.chars, at));
    pack_glyphs(engine, characters, ensure.font_name, static_cast<float>(ensure.font_size));
    return ev::Ready{};
}

Reply run(GfxEngine& engine, gfxproto::SetTextColor& color) {
    TextState& state = engine.text_state(engine.layers().current_layer());
    state.foreground = static_cast<std::uint32_t>(color.fg);
    // A command without a background clears the earlier one instead of keeping it.
    state.background =
        color.bg ? std::optional(static_cast<std::uint32_t>(*color.bg)) : std::nullopt;
    return std::nullopt;
}

// Row and column go back to 0, because they count cells from the window's corner and would
// otherwise point to a different place.
Reply run(GfxEngine& engine, gfxproto::SetTextWindow& window) {
    TextState& state = engine.text_state(layer_or_current(engine, window.layer));
    state.window = TextWindow{window.x1, window.y1, window.x2, window.y2};
    state.row = 0;
    state.column = 0;
    return std::nullopt;
}

// Drops only the window; row, column and origin stay, and later prints measure from the whole
// screen.
Reply run(GfxEngine& engine, gfxproto::ResetTextWindow& reset) {
    engine.text_state(layer_or_current(engine, reset.layer)).window.reset();
    return std::nullopt;
}

// The values are kept as they come: the sender has already made them what it means.
Reply run(GfxEngine& engine, gfxproto::Locate& locate) {
    TextState& state = engine.text_state(layer_or_current(engine, locate.layer));
    // Writes only the values that were sent. The cast lets a negative number travel as unsigned:
    // 4294967295 becomes -1.
    auto keep = [](std::int32_t& field, const std::optional<std::uint32_t>& value) {
        if (value) field = static_cast<std::int32_t>(*value);
    };
    keep(state.row, locate.row);
    keep(state.column, locate.col);
    keep(state.origin_x, locate.origin_x);
    keep(state.origin_y, locate.origin_y);
    // The cursor flag comes as a number; anything but 0 turns it on.
    if (locate.cursor) state.cursor = *locate.cursor != 0;
    return std::nullopt;
}

// Works out where the text starts, moves the layer's cursor past it, then draws it at once or
// hands it to a typewriter job.
Reply run(GfxEngine& engine, gfxproto::Print& print) {
    // Pixels batched by earlier commands go out first, so that this text lands on top of them.
    engine.flush_pixel_batch();
    const LayerId layer = layer_or_current(engine, print.layer);
    ensure_text_layer(engine, layer);
    TextState& state = engine.text_state(layer);
    // Rows and columns are counted in cells of the engine's current font, even when the print
    // names another.
    const CellSize cell =
        engine.text().cell_size(engine.current_font_name(), engine.current_font_size());
    // The print's own window comes before the layer's, and that before the screen. Only window_x1
    // decides whether the print has one; its other edges default to the top, right and bottom of
    // the screen.
    TextWindow window = state.window.value_or(screen_window(engine));
    if (print.window_x1) {
        window = {*print.window_x1, print.window_y1.value_or(0),
                  print.window_x2.value_or(static_cast<std::int32_t>(engine.screen_width())),
                  print.window_y2.value_or(static_cast<std::int32_t>(engine.screen_height()))};
    }
    // Added in 64 bits, so that a large origin and window edge cannot overflow; the sum is clamped
    // afterwards.
    const std::int64_t left = std::int64_t{state.origin_x} + window.x1;
    const std::int64_t top = std::int64_t{state.origin_y} + window.y1;
    // A position in the command wins over the cursor, separately for x and y. Otherwise column 5
    // with cells 8 wide and a left edge of 16 gives 5 * 8 + 16 = 56.
    const std::int32_t x =
        print.x.value_or(saturate_i32(std::int64_t{state.column} * cell.width + left));
    const std::int32_t y =
        print.y.value_or(saturate_i32(std::int64_t{state.row} * cell.line_height + top));
    // Must run before the text is moved away below.
    const TextPosition end = text_end_position(print.text, x, y, window, state.origin_x, cell.width,
                                               cell.line_height, print.word_wrap);
    const std::int32_t origin_x = state.origin_x;
    const std::int32_t origin_y = state.origin_y;

    // Turns the end position back into cells from the same corner used for the start, so that the
    // next print continues there.
    const std::int32_t column = cells_between(left, end.x, cell.width);
    const std::int32_t row = cells_between(top, end.y, cell.line_height);
    // The cursor moves before anything is drawn, so a print that follows a typewriter job starts
    // after its full text. With a newline, text ending in row 3 leaves the cursor at row 4, column
    // 0.
    state.column = print.no_newline ? column : 0;
    state.row = print.no_newline ? row : saturate_i32(std::int64_t{row} + 1);

    // No rate, or a rate of 0, prints at once. The job gets the colours as the command gave them,
    // while the direct path below resolves them now.
    if (print.rate && *print.rate != 0) {
        start_typewriter_job(
            engine, TypedPrint{std::move(print.text), print.font_name, print.font_size,
                               gfxproto::cell_width_factor(print.font_name),
                               gfxproto::kDefaultLineHeightFactor, print.fg_color, print.bg_color,
                               window, origin_x, origin_y, x, y, *print.rate, print.word_wrap,
                               !print.no_newline, layer});
        return std::nullopt;
    }
    print_text_now(engine, layer, std::move(print.text), std::move(print.font_name),
                   print.font_size, resolve_text_color(engine, print.fg_color),
                   resolve_text_background(engine, print.bg_color), window, x, y, origin_x,
                   origin_y, print.word_wrap);
    return std::nullopt;
}

// Batched like a print outside a frame; inside one drawn at once, so that it lands before the
// frame's queued prints and shapes.
Reply run(GfxEngine& engine, gfxproto::PrintAt& print) {
    // As in Print, earlier pixels come first. The position is in the command, so the layer's
    // window and cursor are neither read nor moved.
    engine.flush_pixel_batch();
    const LayerId layer = layer_or_current(engine, print.layer);
    ensure_text_layer(engine, layer);
    const std::uint32_t foreground = resolve_text_color(engine, print.fg_color);
    const std::optional<std::uint32_t> background = resolve_text_background(engine, print.bg_color);
    if (engine.frame_depth() == 0) {
        (void)batch_text_run(engine, layer, print.text, print.x, print.y, foreground, background,
                             print.font_name, print.font_size);
    } else {
        (void)render_text_run(engine, layer, print.text, print.x, print.y, foreground, background,
                              print.font_name, print.font_size, false, 0);
    }
    return std::nullopt;
}

// No texture name brings back the default cursor, while a name that is not stored leaves the
// present cursor as it is.
Reply run(GfxEngine& engine, gfxproto::SetCursor& cursor) {
    Renderer& renderer = engine.renderer();
    if (!cursor.texture) {
        renderer.reset_cursor();
        return std::nullopt;
    }
    const ImageData* image = engine.textures().image(*cursor.texture);
    if (image == nullptr) return std::nullopt;
    // A missing hotspot coordinate defaults to the middle of the image on its axis, rounded down:
    // 16 for a width of 33.
    const std::int32_t hotspot_x =
        cursor.hotspot_x.value_or(static_cast<std::int32_t>(image->width / 2));
    const std::int32_t hotspot_y =
        cursor.hotspot_y.value_or(static_cast<std::int32_t>(image->height / 2));
    (void)renderer.set_cursor_image(image->pixels, image->width, image->height, hotspot_x,
                                    hotspot_y);
    return std::nullopt;
}

}  // namespace command_handlers
}  // namespace velto::gfx

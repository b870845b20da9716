// Text onto layers: a run of text becomes quads from the glyph atlas (or emoji images). Outside a
// frame a print lays its text out in runs and adds them to the layer's text batch (text_batch.hpp),
// drawn later in one drawing with the other prints of the layer; inside a frame the print is
// deferred to the frame's end, where its runs are placed with the frame's shapes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "veltogfx/engine/layer_manager.hpp"
#include "veltogfx/engine/text_renderer/deferred_text.hpp"
#include "veltogfx/engine/text_renderer/text_layout.hpp"

namespace velto::gfx {

class GfxEngine;

struct QuadLayout {
    std::int32_t advance = 0;
    std::uint32_t height = 0;  // the font size, truncated
};

// Appends the quads of the text to `quads`. A character the atlas cannot give is drawn from the
// emoji font (a texture of its own, made here, which the caller frees after drawing), or leaves
// half the size of space.
QuadLayout layout_glyph_quads(GfxEngine& engine, std::string_view text, std::string_view font,
                              float size, std::vector<GlyphQuad>& quads);

// How far below the run's top its glyphs reach: the font size, or more where a glyph (an
// underscore, a descender) hangs below it.
[[nodiscard]] std::uint32_t run_height(float size, std::span<const GlyphQuad> quads);

// Draws a run with its top-left at (x, y); with `erase` the strip under it (at least
// `minimum_width` wide and `minimum_height` high, so that it also covers glyphs an earlier,
// different text hung lower) is cleared first, or, given a `ground` (what the layer held there,
// its top-left at (x, y)), put back as it was. Returns the run's advance.
std::int32_t render_text_run(GfxEngine& engine, LayerId layer, std::string_view text,
                             std::int32_t x, std::int32_t y, std::uint32_t foreground,
                             std::optional<std::uint32_t> background, std::string_view font,
                             float size, bool erase, std::int32_t minimum_width,
                             std::optional<TextureHandle> ground = std::nullopt,
                             std::uint32_t minimum_height = 0);

// What a print draws: the text, its pen, the window it wraps in, its font and resolved colours.
struct PrintedText {
    std::string_view text;
    std::int32_t x = 0;
    std::int32_t y = 0;
    TextWindow window;
    std::int32_t origin_x = 0;
    std::uint32_t foreground = 0;
    std::optional<std::uint32_t> background;
    std::string_view font;
    float size = 0;
};

// Lays a run out like `render_text_run` (without erase) and adds it to the layer's text batch
// instead of drawing it. Returns the run's advance.
std::int32_t batch_text_run(GfxEngine& engine, LayerId layer, std::string_view text, std::int32_t x,
                            std::int32_t y, std::uint32_t foreground,
                            std::optional<std::uint32_t> background, std::string_view font,
                            float size);

// Lays the text out (per character, or per word with `word_wrap`) and batches each run.
void batch_print(GfxEngine& engine, LayerId layer, const PrintedText& print, bool word_wrap);

// A print batched for its layer, or queued for the end of the frame while one is open.
void print_text_now(GfxEngine& engine, LayerId layer, std::string text, std::string font_name,
                    float font_size, std::uint32_t foreground,
                    std::optional<std::uint32_t> background, const TextWindow& window,
                    std::int32_t x, std::int32_t y, std::int32_t origin_x, std::int32_t origin_y,
                    bool word_wrap);

// Lays a deferred print out with the current cell and turns its runs into quads; the emoji
// textures made go to `made`.
void place_deferred_text(GfxEngine& engine, DeferredText& item, std::vector<TextureHandle>& made);

// The palette colour of a text colour index: transparent black for a negative one.
[[nodiscard]] std::uint32_t resolve_text_color(GfxEngine& engine, std::int32_t index);
[[nodiscard]] std::optional<std::uint32_t> resolve_text_background(
    GfxEngine& engine, std::optional<std::int32_t> index);

}  // namespace velto::gfx

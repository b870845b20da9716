/*
 * Draws and measures runs of text through the engine's glyph renderer, with palette indices
 * resolved to colours at the moment of drawing. Measuring lays the text out into the engine's
 * scratch quads, takes advance and height from them, then frees the textures that the layout made
 * for emoji.
 */
#include "veltogfx/engine/typewriter/text_runs.hpp"

#include "veltogfx/engine/gfx_engine.hpp"
#include "veltogfx/engine/text_renderer/text_draw.hpp"

namespace velto::gfx {

std::int32_t draw_text_run(GfxEngine& engine, LayerId layer, std::string_view text, std::int32_t x,
                           std::int32_t y, const TextRunStyle& style, bool erase,
                           std::int32_t min_width, std::optional<TextureHandle> ground,
                           std::uint32_t min_height) {
    return render_text_run(engine, layer, text, x, y, resolve_text_color(engine, style.foreground),
                           resolve_text_background(engine, style.background), style.font_name,
                           style.font_size, erase, min_width, ground, min_height);
}

TextRunExtent text_run_extent(GfxEngine& engine, std::string_view text, std::string_view font_name,
                              float font_size) {
    std::vector<GlyphQuad>& quads = engine.scratch_quads();
    // The list is shared scratch space, so quads left by an earlier layout would count towards the
    // height and be freed below.
    quads.clear();
    // Braces evaluate left to right: the layout fills `quads` before `run_height` reads them.
    const TextRunExtent extent{
        layout_glyph_quads(engine, text, font_name, font_size, quads).advance,
        run_height(font_size, quads)};
    // Emoji are made as textures of their own for the layout; a measurement keeps none.
    bool freed = false;
    for (const GlyphQuad& quad : quads) {
        if (!quad.emoji) continue;
        engine.renderer().free_texture(quad.texture);
        freed = true;
    }
    if (freed) engine.renderer().flush_freed_textures();
    return extent;
}

}  // namespace velto::gfx

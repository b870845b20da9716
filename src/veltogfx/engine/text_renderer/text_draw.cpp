#include "veltogfx/engine/text_renderer/text_draw.hpp"

#include <algorithm>
#include <cmath>

#include "veltobase/utf8.hpp"
#include "veltogfx/engine/gfx_engine.hpp"
#include "veltogfx/engine/text_renderer/text_batch.hpp"
#include "veltogfx/engine/truncation.hpp"
#include "veltogfx_protocol/font_cells.hpp"

namespace velto::gfx {

namespace {

ColorF color_f(std::uint32_t rgba) {
    return {red_of(rgba) / 255.0f, green_of(rgba) / 255.0f, blue_of(rgba) / 255.0f,
            alpha_of(rgba) / 255.0f};
}

void use_color(Canvas& canvas, std::uint32_t rgba) {
    canvas.set_color(red_of(rgba), green_of(rgba), blue_of(rgba), alpha_of(rgba));
}

std::uint32_t width_or_zero(std::int64_t width) {
    return width < 1 ? 0u : static_cast<std::uint32_t>(std::min<std::int64_t>(width, 0xFFFFFFFF));
}

void free_emoji_textures(Renderer& renderer, std::span<const GlyphQuad> quads) {
    for (const GlyphQuad& quad : quads)
        if (quad.emoji) renderer.free_texture(quad.texture);
}

}  // namespace

QuadLayout layout_glyph_quads(GfxEngine& engine, std::string_view text, std::string_view font,
                              float size, std::vector<GlyphQuad>& quads) {
    TextRenderer& fonts = engine.text();
    GlyphAtlas& atlas = engine.atlas();
    Renderer& renderer = engine.renderer();
    const std::uint32_t pixels = pixel_size_of(size);
    float pen = 0;
    for (std::size_t at = 0; at < text.size(); at = next_char_boundary(text, at)) {
        const char32_t c = decode_char(text, at);
        if (const std::optional<AtlasGlyph> glyph = atlas.glyph(c, font, size, fonts, renderer)) {
            if (glyph->width != 0 && glyph->height != 0) {
                quads.push_back(
                    {glyph->texture,
                     SourceRect{static_cast<std::int32_t>(glyph->x),
                                static_cast<std::int32_t>(glyph->y), glyph->width, glyph->height},
                     pen + static_cast<float>(glyph->left),
                     size - static_cast<float>(std::int64_t{glyph->height} + glyph->bottom),
                     glyph->width, glyph->height, false});
            }
            pen += glyph->advance;
            continue;
        }
        const std::optional<EmojiImage> emoji = fonts.emoji_glyph(c, pixels);
        if (!emoji) {
            pen += 0.5f * size;
            continue;
        }
        Result<TextureHandle> texture =
            renderer.texture_from_pixels(emoji->width, emoji->height, emoji->pixels);
        if (!texture) continue;
        renderer.set_texture_flag(*texture, true);
        quads.push_back({*texture, SourceRect{0, 0, emoji->width, emoji->height}, pen, 0,
                         emoji->width, emoji->height, true});
        pen += static_cast<float>(emoji->width);
    }
    return {truncate_i32(pen), truncate_u32(size)};
}

std::uint32_t run_height(float size, std::span<const GlyphQuad> quads) {
    std::uint32_t height = std::max<std::uint32_t>(truncate_u32(size), 1);
    for (const GlyphQuad& quad : quads)
        height = std::max(height, truncate_u32(std::ceil(quad.dy + float(quad.height))));
    return height;
}

std::int32_t render_text_run(GfxEngine& engine, LayerId layer, std::string_view text,
                             std::int32_t x, std::int32_t y, std::uint32_t foreground,
                             std::optional<std::uint32_t> background, std::string_view font,
                             float size, bool erase, std::int32_t minimum_width,
                             std::optional<TextureHandle> ground, std::uint32_t minimum_height) {
    if (text.empty() && !erase) return 0;
    std::vector<GlyphQuad>& quads = engine.scratch_quads();
    quads.clear();
    std::int32_t width = 0;
    if (!text.empty()) width = layout_glyph_quads(engine, text, font, size, quads).advance;
    if (width <= 0 && quads.empty() && !(erase && minimum_width > 0)) return width;

    const std::uint32_t height =
        std::max(run_height(size, quads), erase ? minimum_height : std::uint32_t{0});
    const std::int32_t strip = std::max(width, erase ? minimum_width : 0);
    const ColorF tint = color_f(foreground);
    engine.draw_on_layer(layer, [&](Canvas& canvas) {
        if (erase && strip >= 1 && ground) {
            // The ground replaces the strip's pixels as they are, transparency and all.
            canvas.set_blend(false);
            canvas.draw_texture(*ground, SourceRect{0, 0, width_or_zero(strip), height},
                                DestRect{x, y, width_or_zero(strip), height});
            canvas.set_blend(true);
        } else if (erase && strip >= 1) {
            canvas.clear_rect(x, y, width_or_zero(strip), height);
        }
        if (background) {
            use_color(canvas, *background);
            canvas.fill_rect(x, y, width_or_zero(strip), height);
        }
        draw_glyph_quads(canvas, x, y, quads, tint);
    });
    free_emoji_textures(engine.renderer(), quads);
    if (!text.empty()) engine.renderer().flush_freed_textures();
    return width;
}

std::int32_t batch_text_run(GfxEngine& engine, LayerId layer, std::string_view text, std::int32_t x,
                            std::int32_t y, std::uint32_t foreground,
                            std::optional<std::uint32_t> background, std::string_view font,
                            float size) {
    if (text.empty()) return 0;
    TextBatch& batch = engine.text_batch();
    std::vector<GlyphQuad>& quads = batch.quads(layer);
    const std::size_t first = quads.size();
    const std::int32_t width = layout_glyph_quads(engine, text, font, size, quads).advance;
    const std::size_t count = quads.size() - first;
    if (width <= 0 && count == 0) return width;
    const std::uint32_t height = run_height(size, std::span<const GlyphQuad>(quads).subspan(first));
    batch.add_run(
        layer, {x, y, width_or_zero(width), height, color_f(foreground), background, first, count});
    return width;
}

void batch_print(GfxEngine& engine, LayerId layer, const PrintedText& print, bool word_wrap) {
    const CellSize cell =
        engine.text().cell_size(engine.current_font_name(), engine.current_font_size());
    const TextMeasure measure{engine.text(), print.font, print.size,
                              gfxproto::cell_width_factor(print.font)};
    const auto layout = word_wrap ? &layout_words : &layout_chars;
    for (const TextRun& run : layout(print.text, print.x, print.y, print.window, print.origin_x,
                                     cell.width, cell.line_height, measure))
        batch_text_run(engine, layer, run.text, run.x, run.y, print.foreground, print.background,
                       print.font, print.size);
}

void print_text_now(GfxEngine& engine, LayerId layer, std::string text, std::string font_name,
                    float font_size, std::uint32_t foreground,
                    std::optional<std::uint32_t> background, const TextWindow& window,
                    std::int32_t x, std::int32_t y, std::int32_t origin_x, std::int32_t origin_y,
                    bool word_wrap) {
    if (engine.frame_depth() > 0) {
        engine.queue_deferred({DeferredText{std::move(text),
                                            std::move(font_name),
                                            font_size,
                                            x,
                                            y,
                                            window,
                                            origin_x,
                                            origin_y,
                                            foreground,
                                            background,
                                            word_wrap,
                                            {},
                                            {}},
                               layer});
        return;
    }
    batch_print(engine, layer,
                {text, x, y, window, origin_x, foreground, background, font_name, font_size},
                word_wrap);
}

void place_deferred_text(GfxEngine& engine, DeferredText& item, std::vector<TextureHandle>& made) {
    const CellSize cell =
        engine.text().cell_size(engine.current_font_name(), engine.current_font_size());
    const TextMeasure measure{engine.text(), item.font_name, item.font_size,
                              gfxproto::cell_width_factor(item.font_name)};
    const auto layout = item.word_wrap ? &layout_words : &layout_chars;
    item.runs.clear();
    item.quads.clear();
    for (const TextRun& run : layout(item.text, item.x, item.y, item.window, item.origin_x,
                                     cell.width, cell.line_height, measure)) {
        const std::size_t first = item.quads.size();
        const QuadLayout placed =
            layout_glyph_quads(engine, run.text, item.font_name, item.font_size, item.quads);
        item.runs.push_back({run.x, run.y, placed.advance, first, item.quads.size() - first});
    }
    for (const GlyphQuad& quad : item.quads)
        if (quad.emoji) made.push_back(quad.texture);
}

void draw_placed_text(Canvas& canvas, const DeferredText& item) {
    const ColorF tint = color_f(item.foreground);
    const std::uint32_t height = std::max<std::uint32_t>(truncate_u32(item.font_size), 1);
    const std::span<const GlyphQuad> quads(item.quads);
    for (const PlacedRun& run : item.runs) {
        if (item.background) {
            use_color(canvas, *item.background);
            canvas.fill_rect(run.x, run.y, width_or_zero(run.width), height);
        }
        draw_glyph_quads(canvas, run.x, run.y, quads.subspan(run.first_quad, run.quad_count), tint);
    }
}

std::uint32_t resolve_text_color(GfxEngine& engine, std::int32_t index) {
    return engine.palette().lookup(index);
}

std::optional<std::uint32_t> resolve_text_background(GfxEngine& engine,
                                                     std::optional<std::int32_t> index) {
    if (!index) return std::nullopt;
    return engine.palette().lookup(*index);
}

}  // namespace velto::gfx

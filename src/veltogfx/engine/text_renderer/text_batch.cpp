#include "veltogfx/engine/text_renderer/text_batch.hpp"

#include <utility>

#include "veltogfx/engine/palette.hpp"
#include "veltogfx/engine/truncation.hpp"
#include "veltogfx/renderer/renderer_types.hpp"

namespace velto::gfx {

void draw_glyph_quads(Canvas& canvas, std::int32_t x, std::int32_t y,
                      std::span<const GlyphQuad> quads, const ColorF& tint) {
    static constexpr ColorF kNoBackground{0, 0, 0, 0};
    for (const GlyphQuad& quad : quads) {
        const DestRect destination{saturate_i32(std::int64_t{x} + truncate_i32(quad.dx)),
                                   saturate_i32(std::int64_t{y} + truncate_i32(quad.dy)),
                                   quad.width, quad.height};
        if (quad.emoji)
            canvas.draw_texture(quad.texture, std::nullopt, destination);
        else
            canvas.draw_tinted_glyph(quad.texture, quad.source, destination, tint, kNoBackground);
    }
}

void LayerText::draw(Canvas& canvas) const {
    if (clear_first) {
        const std::uint32_t rgba = *clear_first;
        canvas.set_color(red_of(rgba), green_of(rgba), blue_of(rgba), alpha_of(rgba));
        canvas.clear();
    }
    const std::span<const GlyphQuad> all(quads);
    for (const BatchedRun& run : runs) {
        if (run.background) {
            const std::uint32_t rgba = *run.background;
            canvas.set_color(red_of(rgba), green_of(rgba), blue_of(rgba), alpha_of(rgba));
            canvas.fill_rect(run.x, run.y, run.fill_width, run.fill_height);
        }
        draw_glyph_quads(canvas, run.x, run.y, all.subspan(run.first_quad, run.quad_count),
                         run.tint);
    }
}

void TextBatch::add_run(LayerId layer, const BatchedRun& run) {
    layers_[layer].runs.push_back(run);
    pending_.set(layer);
}

void TextBatch::add_clear(LayerId layer, std::uint32_t rgba) {
    layers_[layer].clear_first = rgba;
    pending_.set(layer);
}

void TextBatch::take(LayerId layer, LayerText& into) {
    into.clear();
    std::swap(into, layers_[layer]);
    pending_.reset(layer);
}

void TextBatch::drop_all(std::vector<TextureHandle>& emoji) {
    for_each_pending([&](LayerId layer) {
        for (const GlyphQuad& quad : layers_[layer].quads)
            if (quad.emoji) emoji.push_back(quad.texture);
        layers_[layer].clear();
    });
    pending_.reset();
}

}  // namespace velto::gfx

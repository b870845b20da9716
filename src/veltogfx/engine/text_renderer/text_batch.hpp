// TextBatch: text printed outside a frame that has not reached its layer yet. A print lays its
// runs out into glyph quads from the atlas and appends them here, which is CPU work only; the
// engine draws a layer's batch into the layer in one drawing, in print order, before anything
// else draws into or reads that layer, and every batch before a frame is composed. So forty
// prints between two frames cost one drawing instead of one (or one per character) each.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "veltogfx/engine/layer_manager.hpp"
#include "veltogfx/engine/text_renderer/deferred_text.hpp"
#include "veltogfx/renderer/canvas.hpp"

namespace velto::gfx {

// One run as it is drawn: its background strip (when it has one), then its glyphs tinted with
// the foreground, at its top-left.
struct BatchedRun {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t fill_width = 0;
    std::uint32_t fill_height = 0;
    ColorF tint;
    std::optional<std::uint32_t> background;  // RGBA
    std::size_t first_quad = 0;
    std::size_t quad_count = 0;
};

// The batched runs of one layer with the quads they draw, after a clear of the whole layer when
// a CLS came before them.
struct LayerText {
    std::optional<std::uint32_t> clear_first;  // RGBA
    std::vector<BatchedRun> runs;
    std::vector<GlyphQuad> quads;

    [[nodiscard]] bool empty() const { return !clear_first && runs.empty(); }
    void clear() {
        clear_first.reset();
        runs.clear();
        quads.clear();
    }
    // The clear, then each run's background, then its glyphs; emoji quads drawn untinted.
    void draw(Canvas& canvas) const;
};

class TextBatch {
  public:
    // Where a print of the layer puts its quads; `add_run` then takes the ones it appended.
    [[nodiscard]] std::vector<GlyphQuad>& quads(LayerId layer) { return layers_[layer].quads; }
    void add_run(LayerId layer, const BatchedRun& run);
    // A clear of the whole layer to `rgba`, drawn with the text that follows it: a CLS and the
    // screenful printed after it become one drawing. Only for a layer with nothing waiting.
    void add_clear(LayerId layer, std::uint32_t rgba);

    [[nodiscard]] bool pending(LayerId layer) const { return pending_[layer]; }
    [[nodiscard]] bool any_pending() const { return pending_.any(); }
    // The layers with text waiting, lowest first.
    template <typename Visit>
    void for_each_pending(Visit&& visit) const {
        if (!pending_.any()) return;
        for (std::size_t id = 0; id < pending_.size(); ++id)
            if (pending_[id]) visit(LayerId(id));
    }
    // Hands the layer's batch over for drawing (swapped with `into`, which is cleared first, so
    // that both keep their storage); the layer has nothing waiting afterwards.
    void take(LayerId layer, LayerText& into);
    // The emoji textures of every batch, which the caller frees; then nothing is waiting.
    void drop_all(std::vector<TextureHandle>& emoji);

  private:
    std::array<LayerText, LayerManager::kLayerCount> layers_;
    std::bitset<LayerManager::kLayerCount> pending_;
};

// The glyph quads of a drawing: the atlas pages' tinted, emoji textures as they are.
void draw_glyph_quads(Canvas& canvas, std::int32_t x, std::int32_t y,
                      std::span<const GlyphQuad> quads, const ColorF& tint);

}  // namespace velto::gfx

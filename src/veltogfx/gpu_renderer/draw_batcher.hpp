// Turns the operations a drawing routine recorded into clip-space geometry and a draw list: runs
// of primitives in one colour become one coloured range, runs of quads of one texture and blend
// flag one textured range, and clears split the list. Pure CPU work on storage kept between
// calls, so steady drawing allocates nothing; `draw_to_texture` uploads and draws the result.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "veltogfx/gpu_renderer/texture_table.hpp"
#include "veltogfx/renderer/draw_recorder.hpp"

namespace velto::gfx::gpu_renderer {

struct ColoredVertex {
    float x, y;
    bool operator==(const ColoredVertex&) const = default;
};

struct TexturedVertex {
    float x, y, u, v;
    bool operator==(const TexturedVertex&) const = default;
};

namespace draw_entry {
struct Clear {
    ColorF color;
    bool operator==(const Clear&) const = default;
};
// Indices into the coloured lists, drawn with the colour of that number, blending.
struct ColoredRange {
    std::uint32_t first, count, color;
    bool operator==(const ColoredRange&) const = default;
};
// As a coloured range, replacing: the rectangle becomes transparent black.
struct ClearRange {
    std::uint32_t first, count, color;
    bool operator==(const ClearRange&) const = default;
};
// Indices into the textured lists.
struct TexturedRange {
    bool blend;
    std::uint32_t first, count;
    TextureHandle texture;
    bool operator==(const TexturedRange&) const = default;
};
struct TintedRange {
    std::uint32_t first, count;
    TextureHandle texture;
    ColorF foreground, background;
    bool operator==(const TintedRange&) const = default;
};
}  // namespace draw_entry

using DrawListEntry =
    std::variant<draw_entry::Clear, draw_entry::ColoredRange, draw_entry::ClearRange,
                 draw_entry::TexturedRange, draw_entry::TintedRange>;

// What one call produces; emptied (not freed) at the start of each call.
struct BatchOutput {
    std::vector<ColoredVertex> colored_vertices;
    std::vector<std::uint32_t> colored_indices;
    std::vector<TexturedVertex> textured_vertices;
    std::vector<std::uint32_t> textured_indices;
    std::vector<ColorF> colors;  // distinct colours in order of first use
    std::vector<DrawListEntry> draw_list;
};

// One quad of `build_textured_quads`: vertices top-left, top-right, bottom-left, bottom-right,
// the plain texture to sample and the blend flag of the texture drawn.
struct TexturedQuad {
    std::array<TexturedVertex, 4> vertices;
    TextureHandle texture;
    bool blend = true;
};

// A texture onto four destination corners (target pixels) in clip space; split textures give
// one quad per piece that the source region touches, unknown ids none. Appends to `out`.
void build_textured_quads(TextureHandle texture, const std::optional<SourceRect>& source,
                          const Corners& corners, const Corners& texture_coords,
                          std::uint32_t target_width, std::uint32_t target_height,
                          const TextureTable& table, std::vector<TexturedQuad>& out);

class DrawBatcher {
  public:
    // Converts `ops` for a target of `target` size; the result stays valid until the next call.
    const BatchOutput& batch(std::span<const DrawOp> ops, Size target, const TextureTable& table);

  private:
    struct ColoredBatch {
        std::uint32_t color;
        std::uint32_t start;
    };
    struct TexturedBatch {
        TextureHandle texture;
        bool blend;
        std::uint32_t start;
    };

    void convert(const DrawOp& op);
    void close_colored();
    void close_textured();
    std::uint32_t color_number(const ColorF& color);
    void select_colored(const ColorF& color);
    void select_textured(TextureHandle texture, bool blend);
    void add_colored_quad(float left, float top, float right, float bottom);
    void add_colored_points(Point a, Point b, Point c, Point d);
    void add_textured_quad(const std::array<TexturedVertex, 4>& vertices);
    void add_plain_texture_rect(const TextureRecord& record,
                                const std::optional<SourceRect>& source, DestRect destination);
    void add_split_texture_rect(const SplitTextureRecord& record,
                                const std::optional<SourceRect>& source, DestRect destination,
                                bool blend);
    void add_fan(std::uint32_t base, std::size_t points, std::vector<std::uint32_t>& indices);
    [[nodiscard]] Point clip(float x, float y) const;

    BatchOutput out_;
    std::vector<TexturedQuad> quads_;
    std::optional<ColoredBatch> colored_;
    std::optional<TexturedBatch> textured_;
    std::uint32_t last_color_ = 0;
    const TextureTable* table_ = nullptr;
    float width_ = 1.0f;
    float height_ = 1.0f;
};

}  // namespace velto::gfx::gpu_renderer

/*
 * Draws the line, circle and polygon commands on the layer they name, or on the current layer when
 * they name none. Each command looks up its colours, lets an Eraser overwrite the parts whose
 * colour is transparent, and packs the rest into a DeferredDraw. That record is either queued or
 * replayed at once by draw_deferred. Erasing comes before drawing, so a visible outline or fill
 * lands on top of the erased pixels. A textured polygon bypasses the queue and draws straight onto
 * its layer.
 */
#include "veltogfx/engine/drawing.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "veltogfx/engine/gfx_engine.hpp"

namespace velto::gfx {

namespace {

// Only alpha 0 counts as transparent; a colour with alpha 1 is still drawn, not erased.
bool transparent(std::uint32_t rgba) {
    return alpha_of(rgba) == 0;
}

void use_color(Canvas& canvas, std::uint32_t rgba) {
    canvas.set_color(red_of(rgba), green_of(rgba), blue_of(rgba), alpha_of(rgba));
}

// Drops the fraction, so 3.7 becomes 3 and -3.7 becomes -3. Converting a NaN or an out-of-range
// float to an integer is undefined in C++, so those inputs are settled first: NaN gives 0 and the
// rest clamp to the nearest limit.
std::int32_t truncate_to_i32(float value) {
    if (std::isnan(value)) return 0;
    // As a float this constant rounds up to 2147483648, the first value that no longer fits, so
    // the cast below sees nothing too large.
    if (value >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// Counts pixels with both ends included: low 2 and high 5 give 4. The subtraction is done in 64
// bits because two far-apart 32-bit ends would overflow. The caller must pass the smaller end
// first.
std::uint32_t extent(std::int32_t low, std::int32_t high) {
    return static_cast<std::uint32_t>(std::int64_t{high} - low + 1);
}

// Erasing writes a colour index whose colour is transparent through the replacing pixel writes.
// Only pixels inside the layer's target can change, so only those are written.
class Eraser {
  public:
    Eraser(GfxEngine& engine, std::uint8_t layer)
        : engine_(engine), layer_(layer), area_(engine.draw_area(layer)) {}

    [[nodiscard]] const ClipArea& area() const { return area_; }
    [[nodiscard]] bool erased() const { return erased_; }

    // Coordinates arrive as 64-bit values and are tested before they are narrowed, so a far-off
    // position cannot wrap round onto a visible pixel.
    void point(std::int64_t x, std::int64_t y, std::int32_t color) {
        if (!area_.contains(x, y)) return;
        engine_.put_pixel(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), color,
                          layer_);
        // Set only for a pixel inside the area, so a shape wholly outside the target leaves
        // nothing to present.
        erased_ = true;
    }
    void points(const std::vector<IntPoint>& list, std::int32_t color) {
        for (const IntPoint& p : list) point(p.x, p.y, color);
    }
    // Both ends are inclusive. They are cut to the area before the loop, so a span of millions of
    // pixels costs at most the area's width; a span beside the area ends up with from greater than
    // to and writes nothing. The row's y is left for point() to test.
    void row(std::int32_t y, std::int64_t from, std::int64_t to, std::int32_t color) {
        from = std::max<std::int64_t>(from, area_.x);
        to = std::min<std::int64_t>(to, std::int64_t{area_.x} + area_.width - 1);
        for (std::int64_t x = from; x <= to; ++x) point(x, y, color);
    }
    void spans(const std::vector<Span>& list, std::int32_t color) {
        for (const Span& span : list) row(span.y, span.x_start, span.x_end, color);
    }
    void line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
              std::int32_t color) {
        points(line_points(x1, y1, x2, y2, area_), color);
    }
    // The rectangle's border: the top and bottom rows column by column, then the sides.
    void border(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                std::int32_t color) {
        // The columns are clipped here, while point() drops the top or bottom row if it lies
        // outside.
        const std::int64_t from = std::max<std::int64_t>(left, area_.x);
        const std::int64_t to =
            std::min<std::int64_t>(right, std::int64_t{area_.x} + area_.width - 1);
        for (std::int64_t x = from; x <= to; ++x) {
            point(x, top, color);
            point(x, bottom, color);
        }
        // The sides leave out the top and bottom rows, whose corners are already written: top 10
        // and bottom 12 leave just row 11. Widening before the +1 and -1 keeps extreme coordinates
        // from overflowing.
        const std::int64_t y_from = std::max<std::int64_t>(std::int64_t{top} + 1, area_.y);
        const std::int64_t y_to = std::min<std::int64_t>(std::int64_t{bottom} - 1,
                                                         std::int64_t{area_.y} + area_.height - 1);
        for (std::int64_t y = y_from; y <= y_to; ++y) {
            point(left, y, color);
            point(right, y, color);
        }
    }
    void box(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
             std::int32_t color) {
        // Rows are clipped here and columns in row(), so the work is bounded by the area and not
        // by the box.
        const std::int64_t y_from = std::max<std::int64_t>(top, area_.y);
        const std::int64_t y_to =
            std::min<std::int64_t>(bottom, std::int64_t{area_.y} + area_.height - 1);
        for (std::int64_t y = y_from; y <= y_to; ++y)
            row(static_cast<std::int32_t>(y), left, right, color);
    }

  private:
    GfxEngine& engine_;
    std::uint8_t layer_;
    ClipArea area_;
    bool erased_ = false;
};

// What a shape erased and nothing drew shows at once outside a frame, as drawing does.
void show_erasure(GfxEngine& engine, const Eraser& eraser, std::uint8_t layer) {
    if (eraser.erased() && layer <= 99 && engine.frame_depth() == 0)
        engine.layers().present_layer(engine.renderer(), layer);
}

// The shape is drawn at once, or queued while a frame is open.
void draw_or_queue(GfxEngine& engine, DeferredDraw item) {
    // Pixels still waiting in the batch go out first; otherwise they could land on top of a shape
    // that was asked for after them.
    engine.flush_pixel_batch();
    if (engine.frame_depth() > 0) {
        engine.queue_deferred(std::move(item));
        return;
    }
    // Only the immediate path needs the area; a queued shape gets its area from whoever later
    // calls draw_deferred.
    const ClipArea area = engine.draw_area(item.layer);
    engine.draw_on_layer(item.layer, [&](Canvas& canvas) { draw_deferred(canvas, item, area); });
}

}  // namespace

// Replays one record with the colours stored in it, without consulting the palette. Fills go
// before outlines so that the border stays visible on top.
void draw_deferred(Canvas& canvas, const DeferredDraw& item, const ClipArea& area) {
    if (const auto* text = std::get_if<DeferredText>(&item.shape)) {
        draw_placed_text(canvas, *text);
        return;
    }
    if (const auto* line = std::get_if<DeferredLine>(&item.shape)) {
        if (!line->is_box) {
            use_color(canvas, line->outline);
            canvas.line(line->x1, line->y1, line->x2, line->y2);
            return;
        }
        // The corners may come in any order: x1 = 9 and x2 = 4 give left 4 and width 6, since both
        // end columns belong to the box.
        const std::int32_t left = std::min(line->x1, line->x2);
        const std::int32_t top = std::min(line->y1, line->y2);
        const std::uint32_t w = extent(left, std::max(line->x1, line->x2));
        const std::uint32_t h = extent(top, std::max(line->y1, line->y2));
        if (line->fill) {
            use_color(canvas, *line->fill);
            canvas.fill_rect(left, top, w, h);
        }
        use_color(canvas, line->outline);
        canvas.rect(left, top, w, h);
    } else if (const auto* circle = std::get_if<DeferredCircle>(&item.shape)) {
        if (circle->fill) {
            use_color(canvas, *circle->fill);
            // The disc is filled row by row, one horizontal line per span.
            for (const Span& span : disc_spans(circle->x, circle->y, circle->radius, area))
                canvas.line(span.x_start, span.y, span.x_end, span.y);
        }
        use_color(canvas, circle->outline);
        for (const IntPoint& p : circle_points(circle->x, circle->y, circle->radius, area))
            canvas.pixel(p.x, p.y);
    } else if (const auto* polygon = std::get_if<DeferredPolygon>(&item.shape)) {
        if (polygon->fill) {
            use_color(canvas, *polygon->fill);
            canvas.fill_polygon(polygon->points);
        }
        use_color(canvas, polygon->outline);
        // A polygon whose outline is not wanted arrives without edges, so this loop then does
        // nothing.
        for (const Edge& edge : polygon->edges) canvas.line(edge.x1, edge.y1, edge.x2, edge.y2);
    }
}

// Decides separately for outline and fill whether each is erased or drawn; one command can do
// both, such as a visible border round an erased inside.
void draw_line_command(GfxEngine& engine, const gfxproto::Line& line) {
    const std::uint8_t layer = line.layer.value_or(engine.layers().current_layer());
    const std::uint32_t outline = engine.palette().lookup(line.color);
    const std::optional<std::uint32_t> fill =
        line.fill ? std::optional(engine.palette().lookup(*line.fill)) : std::nullopt;
    const bool draw_outline = !transparent(outline);
    // A fill colour on a plain line is ignored; it takes effect only for a box.
    const bool draw_fill = line.is_box && fill && !transparent(*fill);
    const std::int32_t left = std::min(line.x1, line.x2), right = std::max(line.x1, line.x2);
    const std::int32_t top = std::min(line.y1, line.y2), bottom = std::max(line.y1, line.y2);

    Eraser eraser(engine, layer);
    // The fill is erased over the whole box, border included, and the border afterwards. Where
    // both are transparent, the border pixels therefore end up with the outline's index. The
    // eraser takes the palette index, not the looked-up colour.
    if (line.is_box && fill && !draw_fill) eraser.box(left, top, right, bottom, *line.fill);
    if (!draw_outline) {
        if (line.is_box)
            eraser.border(left, top, right, bottom, line.color);
        else
            eraser.line(line.x1, line.y1, line.x2, line.y2, line.color);
    }
    if (!draw_outline && !draw_fill) return show_erasure(engine, eraser, layer);
    draw_or_queue(engine,
                  {DeferredLine{line.x1, line.y1, line.x2, line.y2, draw_outline ? outline : 0u,
                                draw_fill ? fill : std::nullopt, line.is_box},
                   layer});
}

void draw_circle_command(GfxEngine& engine, const gfxproto::Circle& circle) {
    const std::uint8_t layer = circle.layer.value_or(engine.layers().current_layer());
    const std::uint32_t outline = engine.palette().lookup(circle.color);
    const std::optional<std::uint32_t> fill =
        circle.fill ? std::optional(engine.palette().lookup(*circle.fill)) : std::nullopt;
    const bool draw_ring = !transparent(outline);
    const bool draw_disc = fill && !transparent(*fill);

    Eraser eraser(engine, layer);
    // Same order as for a box: the disc first, then the ring, so the ring's index wins where they
    // overlap.
    if (fill && !draw_disc)
        eraser.spans(disc_spans(circle.x, circle.y, circle.radius, eraser.area()), *circle.fill);
    if (!draw_ring)
        eraser.points(circle_points(circle.x, circle.y, circle.radius, eraser.area()),
                      circle.color);
    if (!draw_ring && !draw_disc) return show_erasure(engine, eraser, layer);
    draw_or_queue(engine,
                  {DeferredCircle{circle.x, circle.y, circle.radius, draw_ring ? outline : 0u,
                                  draw_disc ? fill : std::nullopt},
                   layer});
}

void draw_polygon_command(GfxEngine& engine, const gfxproto::Polygon& polygon) {
    // Fewer than three vertices enclose no area, so the command is dropped before anything is
    // erased or drawn.
    if (polygon.vertices.size() < 3) return;
    const std::uint8_t layer = polygon.layer.value_or(engine.layers().current_layer());
    std::vector<Point> points;
    std::vector<IntPoint> whole;
    std::vector<Point> uvs;
    // One vertex without u or v turns off texture mapping for the whole polygon; its missing
    // values are stored as 0 just to keep uvs as long as points.
    bool all_uv = true;
    for (const gfxproto::Vertex& v : polygon.vertices) {
        points.push_back({v.x, v.y});
        // Edges and erasing work on whole pixels, while the fill and the texture keep the
        // fractional positions.
        whole.push_back({truncate_to_i32(v.x), truncate_to_i32(v.y)});
        uvs.push_back({v.u.value_or(0.0f), v.v.value_or(0.0f)});
        all_uv = all_uv && v.u && v.v;
    }
    std::vector<Edge> edges = polygon_edges(whole);
    const std::uint32_t outline = engine.palette().lookup(polygon.color);
    const bool textured = polygon.texture.has_value();
    const bool outline_opaque = !transparent(outline);

    Eraser eraser(engine, layer);
    auto erase_edges = [&] {
        for (const Edge& e : edges) eraser.line(e.x1, e.y1, e.x2, e.y2, polygon.color);
    };
    std::optional<std::uint32_t> fill;  // drawn
    bool draw_edges = false;
    // Settles what to erase and what to draw. A textured polygon erases nothing in any branch, and
    // without a fill it keeps its edges even if the outline is transparent.
    if (!polygon.fill) {
        if (!outline_opaque && !textured) erase_edges();
        draw_edges = outline_opaque || textured;
    } else {
        const std::uint32_t fill_color = engine.palette().lookup(*polygon.fill);
        if (transparent(fill_color) && !textured) {
            // The inside is erased with spans limited to the screen size; the eraser then clips
            // them again to the layer's own area.
            eraser.spans(polygon_spans(whole, engine.screen_width(), engine.screen_height()),
                         *polygon.fill);
            if (!outline_opaque) erase_edges();
            draw_edges = outline_opaque;
        } else if (transparent(fill_color)) {
            // A negative index draws the transparent black it stands for.
            fill = fill_color;
            draw_edges = true;
        } else if (!outline_opaque && !textured) {
            erase_edges();
            fill = fill_color;
        } else {
            fill = fill_color;
            draw_edges = true;
        }
    }
    if (!fill && !draw_edges && !textured) return show_erasure(engine, eraser, layer);
    engine.flush_pixel_batch();
    // The edges are moved away here, so erase_edges must not be called after this point.
    DeferredPolygon shape{std::move(points), draw_edges ? std::move(edges) : std::vector<Edge>{},
                          draw_edges ? outline : 0u, fill};
    if (!textured) return draw_or_queue(engine, {std::move(shape), layer});

    // A textured polygon is drawn at once, also inside a frame.
    if (layer < 100)
        engine.layers().ensure_layer(engine.renderer(), layer, engine.screen_width(),
                                     engine.screen_height());
    // A render target is preferred, so drawing done on the image shows up; the plain sprite
    // texture is the fallback.
    std::optional<TextureHandle> texture =
        engine.textures().ensure_render_target(engine.renderer(), *polygon.texture);
    if (!texture)
        texture = engine.textures().ensure_sprite_texture(engine.renderer(), *polygon.texture);
    engine.draw_on_layer(layer, [&](Canvas& canvas) {
        // Without a texture, or with incomplete coordinates, the polygon falls back to its plain
        // fill if it has one.
        if (texture && all_uv) {
            canvas.draw_textured_polygon(*texture, shape.points, uvs);
        } else if (shape.fill) {
            use_color(canvas, *shape.fill);
            canvas.fill_polygon(shape.points);
        }
        // A fill combined with a found texture suppresses the outline, even when incomplete
        // coordinates led to the plain fill above. If the texture was not found, the outline is
        // still drawn.
        if (texture && shape.fill) return;
        if (!draw_edges) return;
        use_color(canvas, shape.outline);
        for (const Edge& e : shape.edges) canvas.line(e.x1, e.y1, e.x2, e.y2);
    });
}

}  // namespace velto::gfx

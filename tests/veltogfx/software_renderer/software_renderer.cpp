/*
 * Adds real pixels to the recording renderer: each override calls the base version, then draws or
 * queues the same request. Drawing into a texture is rasterised at once, while screen draws wait
 * in `present_list_`, tagged with the layer and sprite current at that moment. `present` turns the
 * list into a `PresentedFrame` and stores it. Queued items hold texture handles, not pixels, so
 * they show the textures as they are when `present` runs.
 */
#include "software_renderer/software_renderer.hpp"

namespace velto::gfx::test {
namespace {

// An absent region stays absent, which the raster functions take as the whole texture.
std::optional<SourceRect> as_source(std::optional<TextureRegion> region) {
    if (!region) return std::nullopt;
    return SourceRect{static_cast<std::int32_t>(region->x), static_cast<std::int32_t>(region->y),
                      region->width, region->height};
}

}  // namespace

// Does no bounds check, unlike `SoftwareRenderer::pixel`, so x and y must be below the frame's
// size.
Rgba PresentedFrame::pixel(std::uint32_t x, std::uint32_t y) const {
    return pixel_at(screen, size, x, y);
}

std::optional<Rgba> SoftwareRenderer::pixel(TextureHandle handle, std::uint32_t x,
                                            std::uint32_t y) const {
    const TextureState* state = texture(handle);
    if (state == nullptr || x >= state->size.width || y >= state->size.height) return std::nullopt;
    return pixel_at(state->pixels, state->size, x, y);
}

// The result points into the texture's own pixels and copies only the size, opacity and blend
// flag. Use it at once and do not store it, since it depends on that texture state staying alive.
// An unknown handle gives none, and the draws that need it are skipped.
std::optional<SourceImage> SoftwareRenderer::source(TextureHandle handle) const {
    const TextureState* state = texture(handle);
    if (state == nullptr) return std::nullopt;
    return SourceImage{state->size, &state->pixels, state->alpha, state->blend};
}

Status SoftwareRenderer::draw_to_texture(TextureHandle target, DrawingRoutine routine) {
    // Must come first: the base call runs the routine and adds the recorded drawing that
    // `drawings().back()` reads below. Its success is also what the unchecked use of `state`
    // relies on.
    VELTO_TRY(RecordingRenderer::draw_to_texture(target, routine));
    TextureState* state = find(target);
    // A routine may sample the texture it draws into; `draw_ops` recognises the target's handle
    // and reads a copy.
    draw_ops(drawings().back().ops, target, RgbaImage{state->size, &state->pixels},
             [this](TextureHandle handle) { return source(handle); });
    return ok_status();
}

// The tags are copied now, so a later `set_current_layer` or `set_current_sprite` does not alter
// items already queued. A false flag stores no tag even when one is current.
void SoftwareRenderer::queue(decltype(PresentItem::draw) draw, bool with_layer, bool with_sprite) {
    present_list_.push_back(PresentItem{std::move(draw), with_layer ? current_layer_ : std::nullopt,
                                        with_sprite ? current_sprite_ : std::nullopt});
}

void SoftwareRenderer::queue_clear(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                                   std::uint8_t alpha) {
    RecordingRenderer::queue_clear(red, green, blue, alpha);
    // The alpha is kept in the item for tests to inspect, but `present` draws it with
    // `clear_opaque`, so the screen becomes opaque whatever its value.
    queue(present_item::Clear{{channel(red), channel(green), channel(blue), channel(alpha)}}, false,
          false);
}

Status SoftwareRenderer::queue_draw_texture(TextureHandle texture,
                                            std::optional<TextureRegion> source,
                                            DestRect destination) {
    VELTO_TRY(RecordingRenderer::queue_draw_texture(texture, source, destination));
    queue(present_item::Texture{texture, source, destination}, true, true);
    return ok_status();
}

Status SoftwareRenderer::queue_draw_texture_region(TextureHandle texture,
                                                   std::optional<TextureRegion> source,
                                                   const Corners& corners,
                                                   const Corners& texture_coords) {
    VELTO_TRY(
        RecordingRenderer::queue_draw_texture_region(texture, source, corners, texture_coords));
    // Carries the sprite tag but not the layer; tile maps and wrapped layers below do the reverse.
    queue(present_item::Region{texture, source, corners, texture_coords}, false, true);
    return ok_status();
}

Status SoftwareRenderer::queue_draw_tilemap(const TileMapDraw& draw) {
    VELTO_TRY(RecordingRenderer::queue_draw_tilemap(draw));
    queue(present_item::TileMap{draw}, true, false);
    return ok_status();
}

Status SoftwareRenderer::queue_draw_layer_wrap(const LayerWrapDraw& draw) {
    VELTO_TRY(RecordingRenderer::queue_draw_layer_wrap(draw));
    queue(present_item::LayerWrap{draw}, true, false);
    return ok_status();
}

void SoftwareRenderer::set_current_sprite(std::optional<std::uint16_t> sprite) {
    RecordingRenderer::set_current_sprite(sprite);
    current_sprite_ = sprite;
}

void SoftwareRenderer::set_current_layer(std::optional<std::uint8_t> layer) {
    RecordingRenderer::set_current_layer(layer);
    current_layer_ = layer;
}

// The size is stored whatever status the base call returns. `present` reads it when composing, so
// a change also affects items queued earlier.
Status SoftwareRenderer::set_logical_size(std::uint32_t width, std::uint32_t height) {
    logical_size_ = {width, height};
    return RecordingRenderer::set_logical_size(width, height);
}

Result<WindowMetrics> SoftwareRenderer::create_window(std::uint32_t width, std::uint32_t height,
                                                      float x_scale, float y_scale,
                                                      std::string_view title, bool fullscreen) {
    Result<WindowMetrics> metrics =
        RecordingRenderer::create_window(width, height, x_scale, y_scale, title, fullscreen);
    // Taken only when the window was made, and without the scales: a 320 x 240 window at scale 2
    // still gives a 320 x 240 screen image.
    if (metrics) logical_size_ = {width, height};
    return metrics;
}

void SoftwareRenderer::present() {
    RecordingRenderer::present();
    add_frame_time(1.0f / 60.0f);
    // Without a window the list stays queued for a later `present`, no frame is added and
    // `flush_freed_textures` is not reached.
    if (!has_window()) return;
    // The screen starts as transparent black, so places no item draws on keep alpha 0. The
    // exchange moves the list into the frame and leaves an empty one for the next round.
    PresentedFrame frame{logical_size_,
                         Pixels(std::size_t{logical_size_.width} * logical_size_.height * 4, 0),
                         std::exchange(present_list_, {})};
    const RgbaImage screen{frame.size, &frame.screen};
    for (const PresentItem& item : frame.items) {
        std::visit(
            [&](const auto& draw) {
                using T = std::decay_t<decltype(draw)>;
                if constexpr (std::is_same_v<T, present_item::Clear>) {
                    clear_opaque(screen, draw.color);
                } else if constexpr (std::is_same_v<T, present_item::Texture>) {
                    // Opacity and blend flag come from the texture's present state, not from the
                    // time of queuing.
                    if (const auto texture = source(draw.texture))
                        test::draw_texture(screen, *texture, as_source(draw.source),
                                           draw.destination, texture->blend);
                } else if constexpr (std::is_same_v<T, present_item::Region>) {
                    if (const auto texture = source(draw.texture))
                        draw_texture_quad(screen, *texture, as_source(draw.source), draw.corners,
                                          draw.texture_coords, texture->blend);
                } else if constexpr (std::is_same_v<T, present_item::TileMap>) {
                    const auto tileset = source(draw.draw.tileset);
                    const auto map = source(draw.draw.map);
                    // Needs both textures; if either is gone the item draws nothing but stays in
                    // the frame's list.
                    if (tileset && map) draw_tile_map(screen, *tileset, *map, draw.draw);
                } else if constexpr (std::is_same_v<T, present_item::LayerWrap>) {
                    if (const auto layer = source(draw.draw.texture))
                        draw_layer_wrap(screen, *layer, draw.draw);
                }
            },
            item.draw);
    }
    // Moved only after the loop, because `screen` points at the local frame's pixels.
    frames_.push_back(std::move(frame));
    // Last, because the items above look their textures up by handle and a freed one may still be
    // queued.
    flush_freed_textures();
}

}  // namespace velto::gfx::test

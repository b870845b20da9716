/*
 * Queues the renderer's draw calls for one screen frame. compose_frame prepares the sprite list
 * and its textures, refreshes the pad overlay, then walks the layers in rising id order, putting
 * down the layer texture, then its tile map, then its sprites. Textures must exist before the
 * walk, because the sprite and overlay steps use what was found or made earlier and skip what is
 * missing. The current layer and current sprite are renderer state, set around the draws they
 * belong to and cleared afterwards.
 */
#include "veltogfx/engine/frame_renderer.hpp"

#include <algorithm>
#include <cmath>

#include "veltogfx/engine/gfx_engine.hpp"
#include "veltogfx/engine/truncation.hpp"

namespace velto::gfx {
namespace {

// Layers are composed in rising id order, so the overlay comes after each lower layer and covers
// it.
constexpr LayerId kOverlayLayer = 255;
constexpr std::size_t kMaxTileAnimations = 8;
constexpr std::size_t kAnimationFrames = 5;
constexpr float kDegrees = 0.017453292f;

// Clamping first keeps an alpha outside 0..1 from leaving the byte's range; the fraction is then
// cut off, so 0.5 gives 127.
std::uint8_t alpha_byte(float alpha) {
    return std::uint8_t(truncate_i32(std::clamp(alpha * 255.0f, 0.0f, 255.0f)));
}

// What drawing on a sprite or tile set shows: the image's render target, else its texture.
std::optional<TextureHandle> shown_texture(const TextureStore& store, std::string_view name) {
    if (const auto target = store.render_target(name)) return target;
    return store.sprite_texture(name);
}

// Eight floats per animation: base tile, milliseconds per frame, frame count, five frames.
std::vector<float> animation_floats(const LayerTileMap& map) {
    std::vector<float> floats;
    // Animations after the first eight are left out, which caps the result at 64 floats.
    const std::size_t count = std::min(map.animations.size(), kMaxTileAnimations);
    floats.reserve(count * 8);
    // Turns steps per second into whole milliseconds: speed 12 gives 83. A speed above 1000
    // truncates to 0 and so falls back to each animation's own time, as does a speed of 0 or less.
    const double map_step = map.speed > 0.0f ? std::trunc(1000.0 / double(map.speed)) : 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const gfxproto::TileAnimation& animation = map.animations[i];
        floats.push_back(float(animation.base_tile));
        // The map's speed, when it has one, sets every animation's pace, as in the baked map.
        floats.push_back(map_step > 0.0 ? float(map_step) : float(animation.frame_time_ms));
        floats.push_back(float(animation.frames.size()));
        // Short animations are padded with 0 so that each record stays eight floats long: two
        // frames are followed by three zeros.
        for (std::size_t f = 0; f < kAnimationFrames; ++f)
            floats.push_back(f < animation.frames.size() ? float(animation.frames[f]) : 0.0f);
    }
    return floats;
}

}  // namespace

// Without a window it returns before touching the layers, so nothing is swapped for a frame that
// cannot be shown.
void FrameRenderer::compose_frame(GfxEngine& engine) {
    Renderer& renderer = engine.renderer();
    if (!renderer.has_window()) return;
    LayerManager& layers = engine.layers();
    // Drawing done outside BeginFrame/EndFrame is shown too.
    if (!layers.frame_open()) layers.swap_and_prepare(renderer);

    TextureStore& store = engine.textures();
    // A sprite without image data can have no texture, so the draw list names every texture
    // to make.
    engine.sprites().build_draw_items(store, layers, sprites_);
    // Fetched once for the texture loop below; the overlay step asks the pad again.
    const std::vector<PadImageButton> pad_buttons = engine.virtual_gamepad().image_buttons();
    // Nothing later in the frame makes or drops a sprite image's texture, so what each sprite
    // shows is found here, once for a run of sprites of one image.
    std::optional<std::string_view> last_image;
    // A missing texture is remembered too, so a run of sprites whose image fails does not retry
    // for each one. Only neighbours share a lookup: images A, A, B, A take three.
    std::optional<TextureHandle> last_texture;
    for (SpriteDrawItem& sprite : sprites_) {
        if (last_image != sprite.image) {
            (void)store.ensure_sprite_texture(renderer, sprite.image);
            last_texture = shown_texture(store, sprite.image);
            last_image = sprite.image;
        }
        sprite.texture = last_texture;
    }
    // compose_overlay merely looks these textures up, so they have to be made before it runs.
    for (const PadImageButton& button : pad_buttons)
        (void)store.ensure_sprite_texture(renderer, button.image);

    // The overlay joins the list only when it existed before this frame.
    layers_.clear();
    // Collecting by rising id gives the stacking order and is what the single sprite cursor below
    // relies on.
    for (std::size_t id = 0; id < LayerManager::kLayerCount; ++id) {
        if (const LayerParams* params = layers.params(LayerId(id)))
            layers_.emplace_back(LayerId(id), *params);
    }
    compose_overlay(engine);

    renderer.queue_clear(0, 0, 0, 255);
    // One cursor runs through the sprites for the whole walk, which needs them sorted by layer.
    // Sprites on a layer that is not in the list are passed over: with layers 0 and 2, a sprite on
    // layer 1 is skipped when the walk reaches 2.
    std::size_t next_sprite = 0;
    for (const auto& [id, params] : layers_) {
        const LayerTileMap* map = layers.tile_map(id);
        std::optional<TextureHandle> front = layers.front_texture(id);
        if (front) {
            // A transition can put another texture in place of the layer's own; the layer's alpha,
            // scroll and wrap still apply to it.
            if (const auto outgoing = engine.transitions().shown_instead(id)) front = outgoing;
            renderer.set_texture_flag(*front, true);
            renderer.set_texture_alpha(*front, alpha_byte(params.alpha));
            renderer.set_current_layer(id);
            // Wrapping applies to the layer texture only when there is no tile map; a map carries
            // its own wrap flags.
            if ((params.wrap_x || params.wrap_y) && map == nullptr) {
                (void)renderer.queue_draw_layer_wrap(LayerWrapDraw{
                    *front, params.width, params.height, params.scroll_x, params.scroll_y,
                    params.wrap_x, params.wrap_y, engine.screen_width(), engine.screen_height()});
            } else {
                // With a tile map the map scrolls and the layer texture stays.
                const DestRect destination =
                    map != nullptr
                        ? DestRect{0, 0, params.width, params.height}
                        : DestRect{-params.scroll_x, -params.scroll_y, params.width, params.height};
                (void)renderer.queue_draw_texture(*front, std::nullopt, destination);
            }
            renderer.set_current_layer(std::nullopt);
        }
        // Outside the test for a front texture, so a map is still composed on a layer that has
        // none.
        if (map != nullptr) compose_tile_map(engine, id, params);
        while (next_sprite < sprites_.size() && sprites_[next_sprite].layer < id) ++next_sprite;
        for (; next_sprite < sprites_.size() && sprites_[next_sprite].layer == id; ++next_sprite)
            compose_sprite(engine, sprites_[next_sprite]);
    }
}

// Rebuilds the pad overlay from the pad's state: clear, then the rendered pad image, then the
// image buttons on top. A hidden pad gives up its layer altogether.
void FrameRenderer::compose_overlay(GfxEngine& engine) {
    Renderer& renderer = engine.renderer();
    LayerManager& layers = engine.layers();
    VirtualGamepad& pad = engine.virtual_gamepad();
    if (!pad.visible()) {
        layers.destroy_layer(renderer, kOverlayLayer);
        return;
    }
    const std::uint32_t width = engine.screen_width();
    const std::uint32_t height = engine.screen_height();
    // An overlay kept from an earlier frame is brought to the current screen size with full alpha
    // and no scroll or wrap; if there is none yet, ensure_layer makes it.
    if (LayerParams* params = layers.params(kOverlayLayer))
        *params = LayerParams{width, height, 1.0f, 0, 0, false, false};
    layers.ensure_layer(renderer, kOverlayLayer, width, height);
    // The overlay is drawn into the shown texture directly, every frame afresh.
    const std::optional<TextureHandle> front = layers.front_texture(kOverlayLayer);
    if (!front) return;
    layers.front_drawn(kOverlayLayer);
    const std::optional<PadImage> image = pad.render();
    // Stays empty when the pad renders no image or the upload fails; the overlay is then still
    // cleared and the image buttons still drawn.
    std::optional<TextureHandle> base;
    if (image) {
        if (Result<TextureHandle> uploaded =
                renderer.texture_from_pixels(image->width, image->height, image->pixels)) {
            base = *uploaded;
            renderer.set_texture_flag(*base, true);
        }
    }
    (void)renderer.draw_to_texture(*front, [&](Canvas& canvas) {
        // Clears to full transparency, so the last frame's pad is gone and the layers below show
        // through.
        canvas.set_color(0, 0, 0, 0);
        canvas.clear();
        if (base) canvas.draw_texture(*base, std::nullopt, DestRect{0, 0, width, height});
    });
    // The upload lives for this one draw. It is freed after its use above and flushed right away,
    // so a visible pad does not pile up a texture per frame.
    if (base) {
        renderer.free_texture(*base);
        renderer.flush_freed_textures();
    }
    for (const PadImageButton& button : pad.image_buttons()) {
        const std::optional<TextureHandle> texture = engine.textures().sprite_texture(button.image);
        if (!texture) continue;
        renderer.set_texture_flag(*texture, true);
        // Alpha belongs to the texture, which several buttons may share, so it is set again before
        // each draw; a pressed button is drawn fainter.
        renderer.set_texture_alpha(*texture, button.pressed ? 180 : 255);
        // The button's position is its centre: size 64 at x = 100 starts at 68. A negative size
        // gives a side of 0 instead of wrapping to a huge unsigned value.
        const std::int32_t half = button.size / 2;
        const std::uint32_t side = std::uint32_t(std::max(button.size, 0));
        (void)renderer.draw_to_texture(*front, [&](Canvas& canvas) {
            canvas.draw_texture(*texture, std::nullopt,
                                DestRect{button.x - half, button.y - half, side, side});
        });
    }
}

// The layer must have a tile map, since the lookup is dereferenced unchecked; compose_frame tests
// for it before calling.
void FrameRenderer::compose_tile_map(GfxEngine& engine, LayerId id, const LayerParams& params) {
    Renderer& renderer = engine.renderer();
    LayerManager& layers = engine.layers();
    const LayerTileMap& map = *layers.tile_map(id);
    TextureStore& store = engine.textures();
    renderer.set_current_layer(id);
    std::optional<TextureHandle> tileset = shown_texture(store, map.tileset);
    if (!tileset) tileset = store.ensure_sprite_texture(renderer, map.tileset);
    // A missing tile set ends the draw without an error event, but the current layer must still be
    // cleared.
    if (!tileset) {
        renderer.set_current_layer(std::nullopt);
        return;
    }
    // May be null, for instance when the tile set has no stored image data; the draw then treats
    // the set as one tile in size.
    const ImageData* image = store.image(map.tileset);
    const std::uint32_t time_ms = truncate_u32(double(renderer.frame_time_total()) * 1000.0);
    // Errors are held here so that both failing paths share the reset of the current layer and the
    // once-per-map check below.
    std::optional<GfxEvent> error;
    if (map.map_texture) {
        const TileMapDraw draw{*tileset,
                               *map.map_texture,
                               map.width,
                               map.height,
                               map.tile_width,
                               map.tile_height,
                               image != nullptr ? image->width : map.tile_width,
                               image != nullptr ? image->height : map.tile_height,
                               params.scroll_x,
                               params.scroll_y,
                               DestRect{0, 0, engine.screen_width(), engine.screen_height()},
                               time_ms,
                               animation_floats(map),
                               map.wrap_x,
                               map.wrap_y};
        if (!renderer.queue_draw_tilemap(draw)) {
            error = graphics_error_event(
                "CREATE MAP",
                "GPU tilemap render failed unexpectedly. The map texture may be corrupted.",
                "Try reloading the map with CREATE MAP after END SCENE");
        }
    } else {
        error = graphics_error_event(
            "CREATE MAP",
            "Tilemap has no GPU texture. The map needs to be reloaded after a scene transition.",
            "Call CREATE MAP again after END SCENE to reload the tilemap");
    }
    renderer.set_current_layer(std::nullopt);
    // Once per map record: a broken map queued every frame would push real events out of the
    // interpreter's bounded queue.
    if (error && !map.error_reported) {
        engine.queue_event(std::move(*error));
        layers.note_tile_map_error(id);
    }
}

// Places one sprite: picks the cell, scales it, positions it by its origin, then queues either a
// plain rectangle or four turned corners.
void FrameRenderer::compose_sprite(GfxEngine& engine, const SpriteDrawItem& sprite) {
    Renderer& renderer = engine.renderer();
    const std::optional<TextureHandle>& texture = sprite.texture;
    if (!texture) return;
    // A sprite with a shader gets its alpha through the shader.
    if (!renderer.has_sprite_shader(sprite.id))
        renderer.set_texture_alpha(*texture, alpha_byte(sprite.alpha));

    // A grid wider than its image still cuts a cell: its one column.
    TextureRegion source{0, 0, sprite.image_width, sprite.image_height};
    const std::uint32_t fw = sprite.frame_width.value_or(0);
    const std::uint32_t fh = sprite.frame_height.value_or(0);
    if (fw != 0 && fh != 0) {
        // Frames count along the rows. A 100 pixel wide image with 32 pixel cells has 3 columns,
        // so frame 4 is column 1 of row 1. The minimum of 1 also prevents a division by zero.
        const std::uint32_t columns = std::max<std::uint32_t>(1, sprite.image_width / fw);
        source =
            TextureRegion{fw * (sprite.frame % columns), fh * (sprite.frame / columns), fw, fh};
    }
    // The drawn size is cut to whole pixels: a 33 pixel cell at scale 0.5 is 16 wide.
    const float w = float(truncate_u32(double(source.width) * double(sprite.scale.x)));
    const float h = float(truncate_u32(double(source.height) * double(sprite.scale.y)));
    // The origin is a fraction of the drawn size: x = 100, scroll 10, origin 0.5 and width 16 put
    // the left edge at 82.
    const float left = sprite.x - sprite.scroll_x - sprite.origin.x * w;
    const float top = sprite.y - sprite.scroll_y - sprite.origin.y * h;

    renderer.set_current_sprite(sprite.id);
    // Flips need the corner path even without a turn, as the rectangle call takes no texture
    // coordinates. Rotations of 0.0001 degrees or less count as none. Only the rectangle path cuts
    // the position to whole pixels.
    if (sprite.flip_x || sprite.flip_y || std::abs(sprite.rotation) > 0.0001f) {
        const float pivot_x = left + sprite.rotate_origin.x * w;
        const float pivot_y = top + sprite.rotate_origin.y * h;
        const float angle = sprite.rotation * kDegrees;
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        // Rotates a corner about the pivot. With y growing downward, a quarter turn takes a point
        // 10 to the right of the pivot to 10 below it.
        const auto turned = [&](float x, float y) {
            const float dx = x - pivot_x;
            const float dy = y - pivot_y;
            return Point{pivot_x + dx * c - dy * s, pivot_y + dx * s + dy * c};
        };
        // The order is top left, top right, bottom left, bottom right, and the coordinates below
        // must follow it.
        const Corners corners{turned(left, top), turned(left + w, top), turned(left, top + h),
                              turned(left + w, top + h)};
        // A flip swaps the texture coordinates and leaves the corners alone: with flip_x the left
        // corners read u = 1 and the right ones u = 0.
        const float u0 = sprite.flip_x ? 1.0f : 0.0f;
        const float v0 = sprite.flip_y ? 1.0f : 0.0f;
        const Corners coords{Point{u0, v0}, Point{1.0f - u0, v0}, Point{u0, 1.0f - v0},
                             Point{1.0f - u0, 1.0f - v0}};
        (void)renderer.queue_draw_texture_region(*texture, source, corners, coords);
    } else {
        (void)renderer.queue_draw_texture(
            *texture, source,
            DestRect{truncate_i32(left), truncate_i32(top), std::uint32_t(w), std::uint32_t(h)});
    }
    renderer.set_current_sprite(std::nullopt);
}

}  // namespace velto::gfx

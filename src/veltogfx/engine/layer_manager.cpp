/*
 * Keeps a fixed table of layers, each with parameters and a front and back texture. Drawing goes
 * through draw_target to the back and marks the layer drawn; swap_and_prepare then exchanges the
 * pair of each drawn layer and copies the new front to the back, so that later drawing adds to the
 * current picture. Parameters and textures live apart: a freed layer or an animation frame leaves
 * the table while its textures stay. Animations use the same drawing path. Snapshots hold
 * parameters and tile map records but no layer pixels, so restore makes new textures.
 */
#include "veltogfx/engine/layer_manager.hpp"

#include <utility>

#include "veltobase/log.hpp"

namespace velto::gfx {
namespace {

constexpr std::string_view kTag = "[veltogfx]";

std::string size_text(std::uint32_t width, std::uint32_t height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

LayerParams fresh_params(std::uint32_t width, std::uint32_t height) {
    return LayerParams{width, height, 1.0f, 0, 0, false, false};
}

}  // namespace

// ---- layer commands

void LayerManager::create_layer(Renderer& renderer, LayerId id, std::uint32_t width,
                                std::uint32_t height, std::uint32_t screen_width,
                                std::uint32_t screen_height) {
    // The parameters are replaced, but ensure_layer keeps existing textures, and the picture in
    // them, when the new size equals the old one.
    layers_[id] = fresh_params(width, height);
    ensure_layer(renderer, id, screen_width, screen_height);
}

void LayerManager::set_layer(Renderer& renderer, const gfxproto::SetLayer& command,
                             std::uint32_t screen_width, std::uint32_t screen_height) {
    current_layer_ = command.id;
    // Selecting a layer does not create it: a command with an id alone moves current_layer_ and
    // leaves an unknown layer out of the table. Any property in the command brings the layer into
    // being first, at screen size.
    if (command.alpha || command.wrap_x || command.wrap_y)
        ensure_layer(renderer, command.id, screen_width, screen_height);
    LayerParams* layer = params(command.id);
    if (layer == nullptr) return;
    if (command.alpha) layer->alpha = *command.alpha;
    if (command.wrap_x) layer->wrap_x = *command.wrap_x;
    if (command.wrap_y) layer->wrap_y = *command.wrap_y;
}

void LayerManager::set_scroll(Renderer& renderer, LayerId id, std::int32_t x, std::int32_t y,
                              std::uint32_t screen_width, std::uint32_t screen_height) {
    ensure_layer(renderer, id, screen_width, screen_height);
    // The entry exists here even if its textures could not be made, since ensure_layer fills the
    // table before it asks the renderer for anything.
    LayerParams& layer = *layers_[id];
    layer.scroll_x = x;
    layer.scroll_y = y;
}

void LayerManager::destroy_layer(Renderer& renderer, LayerId id) {
    free_textures(renderer, id);
    layers_[id].reset();
    freed_.reset(id);
    if (auto found = animations_.find(id); found != animations_.end()) {
        for (LayerId frame : found->second.frames) {
            // Emptying the slot as the handle is taken means a frame listed twice, or one whose
            // texture is already gone, is not freed again.
            if (const auto texture = std::exchange(front_[frame], std::nullopt))
                renderer.free_texture(*texture);
        }
        animations_.erase(found);
    }
    // The map texture is not freed: a snapshot may still name the record.
    tile_maps_.erase(id);
}

// Takes the layer out of the table but keeps its textures, animation and tile map. A later
// ensure_layer at the same size clears the freed mark and finds the old picture still there.
void LayerManager::free_layer(LayerId id) {
    layers_[id].reset();
    freed_.set(id);
}

void LayerManager::reset(Renderer& renderer, std::uint32_t screen_width,
                         std::uint32_t screen_height) {
    // Goes over all ids, not just those in the table, because freed layers and animation frames
    // hold textures without an entry.
    for (std::size_t id = 0; id < kLayerCount; ++id) free_textures(renderer, LayerId(id));
    frame_open_ = false;
    animations_.clear();
    tile_maps_.clear();
    layers_.fill(std::nullopt);
    any_drawn_ = false;
    drawn_.reset();
    freed_.reset();
    current_layer_ = 0;
    layers_[0] = fresh_params(screen_width, screen_height);
    ensure_layer(renderer, 0, screen_width, screen_height);
}

void LayerManager::free_textures(Renderer& renderer, LayerId id) {
    // The mark describes the pair being dropped. Left set, it would make begin_frame skip the copy
    // into a back texture made later.
    back_matches_.reset(id);
    if (const auto front = std::exchange(front_[id], std::nullopt)) renderer.free_texture(*front);
    if (const auto back = std::exchange(back_[id], std::nullopt)) renderer.free_texture(*back);
}

// ---- textures and double buffering

void LayerManager::ensure_layer(Renderer& renderer, LayerId id, std::uint32_t default_width,
                                std::uint32_t default_height) {
    if (!layers_[id]) layers_[id] = fresh_params(default_width, default_height);
    freed_.reset(id);
    const std::uint32_t width = layers_[id]->width;
    const std::uint32_t height = layers_[id]->height;
    // The front alone decides whether the textures are kept. A missing front or a changed size
    // drops both, including a back whose front was freed by an animation.
    if (front_[id] && renderer.texture_info(*front_[id]) == Size{width, height}) return;
    free_textures(renderer, id);
    // The renderer refuses sizes it cannot hold (0, or above its largest texture) before it
    // allocates anything; the layer then stays without textures and drawing on it is skipped.
    const std::string place = std::to_string(id);
    const std::string size = size_text(width, height);
    // The front comes first, so a failure there leaves neither texture, and a failure on the back
    // leaves a layer that is drawn directly on its front. The text opens a bracket that the log
    // line closes: "Failed to create layer 3 texture (640x480): ...".
    for (auto [slot, failure] :
         {std::pair{&front_[id], "layer " + place + " texture (" + size},
          std::pair{&back_[id], "back buffer for layer " + place + " (" + size}}) {
        Result<TextureHandle> texture = renderer.clear_rt(width, height);
        if (!texture) {
            log::line(kTag, "Failed to create " + failure + "): " + texture.error());
            return;
        }
        *slot = *texture;
    }
}

// Marks the layer as drawn before the caller has drawn anything, so call it just for a texture
// about to be written. A layer with a front alone gets no mark, as it has nothing to swap; without
// textures the result is none.
std::optional<TextureHandle> LayerManager::draw_target(LayerId id) {
    if (back_[id]) {
        drawn_.set(id);
        back_matches_.reset(id);
        any_drawn_ = true;
        return back_[id];
    }
    return front_[id];
}

// The match is recorded after a successful copy, so after a failed swap_and_prepare copy
// begin_frame tries again. A null step keeps the failure out of the log.
void LayerManager::blit_front_to_back(Renderer& renderer, LayerId id, const char* step) {
    if (!front_[id] || !back_[id]) return;
    if (Status copied = renderer.blit(*front_[id], *back_[id]); !copied) {
        if (step != nullptr)
            log::line(kTag, std::string("ERROR in ") + step + " blit layer " + std::to_string(id) +
                                ": " + copied.error());
        return;
    }
    back_matches_.set(id);
}

void LayerManager::begin_frame(Renderer& renderer) {
    frame_open_ = true;
    for (std::size_t id = 0; id < kLayerCount; ++id) {
        // Frames start many times a frame (each drawing statement outside a frame opens one):
        // copying full-size layers that already match costs the GPU most of a frame.
        if (!back_matches_[id]) blit_front_to_back(renderer, LayerId(id), "begin_frame");
    }
}

void LayerManager::swap_and_prepare(Renderer& renderer) {
    if (!any_drawn_) return;
    any_drawn_ = false;
    // Taking the marks and clearing them together starts the next round empty. For one layer: both
    // textures hold A, drawing makes the back B, the swap gives front B and back A, and the copy
    // makes both B.
    const std::bitset<kLayerCount> drawn = std::exchange(drawn_, {});
    for (std::size_t id = 0; id < kLayerCount; ++id) {
        if (drawn[id] && front_[id] && back_[id]) std::swap(front_[id], back_[id]);
    }
    for (std::size_t id = 0; id < kLayerCount; ++id) {
        if (drawn[id]) blit_front_to_back(renderer, LayerId(id), "swap_and_prepare");
    }
}

void LayerManager::present_layer(Renderer& renderer, LayerId id) {
    if (front_[id] && back_[id]) {
        std::swap(front_[id], back_[id]);
        blit_front_to_back(renderer, id, nullptr);
    }
    // Without this the next swap_and_prepare would swap the layer a second time. any_drawn_ stays
    // as it is because other layers may still be waiting.
    drawn_.reset(id);
}

// ---- animations

void LayerManager::set_animation(LayerId id, std::vector<LayerId> frames,
                                 std::uint32_t frame_time_ms, Clock::time_point now) {
    // Frame layers are shown only through the animation from now on; their pictures stay.
    for (LayerId frame : frames) {
        layers_[frame].reset();
        freed_.reset(frame);
    }
    // Must follow the loop above, which still reads the list that is moved here. Index 0 is
    // recorded without being drawn; the layer changes at the first tick after the frame time has
    // passed.
    animations_[id] = LayerAnimation{std::move(frames), now, 0, frame_time_ms};
}

void LayerManager::stop_animation(Renderer& renderer, LayerId id) {
    const auto found = animations_.find(id);
    if (found == animations_.end()) return;
    for (LayerId frame : found->second.frames) {
        if (const auto texture = std::exchange(front_[frame], std::nullopt))
            renderer.free_texture(*texture);
    }
    animations_.erase(found);
}

// Works in two passes: the first advances the animations that are due, the second draws the chosen
// frames in ascending layer order. The index moves on even when the layer or the frame's texture
// is missing and nothing can be drawn.
void LayerManager::tick_animations(Renderer& renderer, Clock::time_point now) {
    std::array<std::optional<LayerId>, kLayerCount> selected;
    bool any = false;
    for (auto& [id, animation] : animations_) {
        if (animation.frames.empty()) continue;
        const auto elapsed =
            now < animation.last_switch
                ? 0
                : std::chrono::duration_cast<std::chrono::milliseconds>(now - animation.last_switch)
                      .count();
        // A frame time of 0 switches on every tick.
        if (elapsed < std::int64_t{animation.frame_time_ms}) continue;
        animation.index = (animation.index + 1) % animation.frames.size();
        // Counting restarts from now, so a late tick advances one frame and does not catch up:
        // with 100 ms frames, a tick at 250 ms moves one step and the next switch is due at 350
        // ms.
        animation.last_switch = now;
        selected[id] = animation.frames[animation.index];
        any = true;
    }
    if (!any) return;
    for (std::size_t id = 0; id < kLayerCount; ++id) {
        if (!selected[id]) continue;
        const std::optional<LayerParams>& layer = layers_[id];
        const std::optional<TextureHandle> frame = front_[*selected[id]];
        if (!layer || !frame) continue;
        const std::optional<TextureHandle> target = draw_target(LayerId(id));
        if (!target) continue;
        const DestRect whole{0, 0, layer->width, layer->height};
        (void)renderer.draw_to_texture(*target, [&](Canvas& canvas) {
            // The back still holds the previous picture, so it is wiped to transparent before the
            // frame is stretched over the whole layer.
            canvas.set_color(0, 0, 0, 0);
            canvas.clear();
            canvas.draw_texture(*frame, std::nullopt, whole);
        });
    }
}

const LayerAnimation* LayerManager::animation(LayerId id) const {
    const auto found = animations_.find(id);
    return found == animations_.end() ? nullptr : &found->second;
}

// ---- tile maps

void LayerManager::create_tile_map(Renderer& renderer, gfxproto::CreateTilemap command) {
    const LayerId id = command.layer_id;
    if (const auto old = tile_maps_.find(id); old != tile_maps_.end() && old->second.map_texture)
        renderer.free_texture(*old->second.map_texture);
    LayerTileMap& record = tile_maps_[id];
    // Replacing the whole record also drops the handle just freed. The tiles are moved in first,
    // and the map texture is then built from the record's own copy.
    record = LayerTileMap{std::nullopt,
                          std::move(command.tileset),
                          std::move(command.tiles),
                          std::move(command.animations),
                          command.width,
                          command.height,
                          command.tile_width,
                          command.tile_height,
                          command.speed_fps,
                          command.wrap_x,
                          command.wrap_y};
    Result<TextureHandle> texture =
        renderer.create_tilemap_texture(record.width, record.height, record.tiles);
    if (!texture) {
        log::warn("veltogfx::commands",
                  "Failed to create map texture for tilemap: " + texture.error());
        // The record stays without a map texture, so tile_map still finds it and its readers must
        // check map_texture.
        return;
    }
    record.map_texture = *texture;
}

void LayerManager::destroy_tile_map(Renderer& renderer, LayerId id) {
    const auto found = tile_maps_.find(id);
    if (found == tile_maps_.end()) return;
    if (found->second.map_texture) renderer.free_texture(*found->second.map_texture);
    tile_maps_.erase(found);
}

const LayerTileMap* LayerManager::tile_map(LayerId id) const {
    const auto found = tile_maps_.find(id);
    return found == tile_maps_.end() ? nullptr : &found->second;
}

// ---- scenes

void LayerManager::snapshot() {
    // The map texture handles are copied along with the records, but restore replaces or clears
    // each of them before the record returns to the table.
    scenes_.push_back(Snapshot{layers_, tile_maps_, current_layer_});
}

void LayerManager::restore(Renderer& renderer) {
    if (scenes_.empty()) return;
    Snapshot scene = std::move(scenes_.back());
    scenes_.pop_back();
    for (std::size_t id = 0; id < kLayerCount; ++id) {
        // This also removes the layer's animation and tile map, so it has to come before the saved
        // records are put back below.
        if (layers_[id]) destroy_layer(renderer, LayerId(id));
    }
    current_layer_ = scene.current_layer;
    for (std::size_t id = 0; id < kLayerCount; ++id) {
        const std::optional<LayerParams>& layer = scene.layers[id];
        if (!layer) continue;
        free_textures(renderer, LayerId(id));  // a layer out of the table may still hold some
        // Textures that cannot be made stay missing; drawing on the layer is then skipped.
        if (Result<TextureHandle> front = renderer.clear_rt(layer->width, layer->height))
            front_[id] = *front;
        if (Result<TextureHandle> back = renderer.clear_rt(layer->width, layer->height))
            back_[id] = *back;
        layers_[id] = layer;
        freed_.reset(id);
    }
    for (auto& [id, record] : scene.tile_maps) {
        record.error_reported = false;  // a new map texture, so a new chance to fail
        Result<TextureHandle> texture =
            renderer.create_tilemap_texture(record.width, record.height, record.tiles);
        if (texture) {
            record.map_texture = *texture;
        } else {
            record.map_texture.reset();
            log::line(kTag, "FATAL: Failed to recreate map texture for layer " +
                                std::to_string(id) + " after scene restore: " + texture.error());
        }
        tile_maps_[id] = std::move(record);
    }
}

// ---- the table

const LayerParams* LayerManager::params(LayerId id) const {
    // The pointer leads into the table itself and is good until the entry is reset; null means the
    // layer is not in the table, though it may still hold textures.
    return layers_[id] ? &*layers_[id] : nullptr;
}

LayerParams* LayerManager::params(LayerId id) {
    return layers_[id] ? &*layers_[id] : nullptr;
}

}  // namespace velto::gfx

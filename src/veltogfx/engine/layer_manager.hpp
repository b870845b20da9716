// LayerManager: the engine's layers. Each layer is a pair of render targets of one size (drawing
// writes the back one, the screen shows the front one, and they swap when a frame ends), with
// its scroll and wrap settings, an optional animation through other layers, an optional tile map
// and a stack of scene snapshots. Owned by GfxEngine and used on the main thread; it reaches the
// renderer only through the argument its operations take.
#pragma once

#include <array>
#include <bitset>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "veltogfx/renderer/renderer.hpp"
#include "veltogfx_protocol/gfx_command.hpp"

namespace velto::gfx {

// Layer 0 is the screen; 100 to 254 may address images (render-target slots); 255 is the
// virtual gamepad's overlay.
using LayerId = std::uint8_t;

struct LayerParams {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    float alpha = 1.0f;
    std::int32_t scroll_x = 0;
    std::int32_t scroll_y = 0;
    bool wrap_x = false;
    bool wrap_y = false;
    bool operator==(const LayerParams&) const = default;
};

struct LayerAnimation {
    std::vector<LayerId> frames;
    std::chrono::steady_clock::time_point last_switch;
    std::size_t index = 0;
    std::uint32_t frame_time_ms = 0;
};

struct LayerTileMap {
    std::optional<TextureHandle> map_texture;
    std::string tileset;
    std::vector<std::int32_t> tiles;  // row by row
    std::vector<gfxproto::TileAnimation> animations;
    std::uint32_t width = 0;  // tiles
    std::uint32_t height = 0;
    std::uint32_t tile_width = 0;  // pixels
    std::uint32_t tile_height = 0;
    float speed = 0;  // animation frames per second
    bool wrap_x = false;
    bool wrap_y = false;
    // Composition queued the map's error; each record reports it once, not every frame.
    bool error_reported = false;
    bool operator==(const LayerTileMap&) const = default;
};

class LayerManager {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t kLayerCount = 256;

    // --- Layer commands ---
    void create_layer(Renderer& renderer, LayerId id, std::uint32_t width, std::uint32_t height,
                      std::uint32_t screen_width, std::uint32_t screen_height);
    // Always selects the layer; creates it only when an option is given.
    void set_layer(Renderer& renderer, const gfxproto::SetLayer& command,
                   std::uint32_t screen_width, std::uint32_t screen_height);
    void set_scroll(Renderer& renderer, LayerId id, std::int32_t x, std::int32_t y,
                    std::uint32_t screen_width, std::uint32_t screen_height);
    void destroy_layer(Renderer& renderer, LayerId id);
    // The layer stops being composed; its textures stay, and the next drawing on it makes it
    // again at the screen size (`was_freed`).
    void free_layer(LayerId id);
    [[nodiscard]] bool was_freed(LayerId id) const { return freed_[id]; }
    // Every layer goes; layer 0 comes back at the screen size. The scene stack stays.
    void reset(Renderer& renderer, std::uint32_t screen_width, std::uint32_t screen_height);

    // --- Textures and double buffering ---
    // Makes the layer exist with textures of its recorded size (the defaults for a new layer).
    void ensure_layer(Renderer& renderer, LayerId id, std::uint32_t default_width,
                      std::uint32_t default_height);
    // Where drawing on the layer goes: the back texture (marking the layer drawn), else the
    // front one.
    [[nodiscard]] std::optional<TextureHandle> draw_target(LayerId id);
    [[nodiscard]] std::optional<TextureHandle> front_texture(LayerId id) const {
        return front_[id];
    }
    // Something drew into the layer's front texture itself: its back no longer holds a copy.
    void front_drawn(LayerId id) { back_matches_.reset(id); }
    [[nodiscard]] std::optional<TextureHandle> back_texture(LayerId id) const { return back_[id]; }
    // The frame opens: drawing continues on top of what each layer shows.
    void begin_frame(Renderer& renderer);
    // The layers drawn since the last swap show what was drawn.
    void swap_and_prepare(Renderer& renderer);
    // One layer shows what was drawn on it, at once.
    void present_layer(Renderer& renderer, LayerId id);
    [[nodiscard]] bool frame_open() const { return frame_open_; }
    void set_frame_open(bool open) { frame_open_ = open; }

    // --- Animations ---
    void set_animation(LayerId id, std::vector<LayerId> frames, std::uint32_t frame_time_ms,
                       Clock::time_point now);
    void stop_animation(Renderer& renderer, LayerId id);
    // Shows the next frame of each animation whose frame time has passed.
    void tick_animations(Renderer& renderer, Clock::time_point now);
    [[nodiscard]] const LayerAnimation* animation(LayerId id) const;

    // --- Tile maps ---
    void create_tile_map(Renderer& renderer, gfxproto::CreateTilemap command);
    void destroy_tile_map(Renderer& renderer, LayerId id);
    void set_tile_map(LayerId id, LayerTileMap record) { tile_maps_[id] = std::move(record); }
    [[nodiscard]] const LayerTileMap* tile_map(LayerId id) const;
    void note_tile_map_error(LayerId id) {
        if (const auto found = tile_maps_.find(id); found != tile_maps_.end())
            found->second.error_reported = true;
    }

    // --- Scenes ---
    void snapshot();
    // Back to the last snapshot's layers (empty) and tile maps; nothing on an empty stack.
    void restore(Renderer& renderer);
    [[nodiscard]] std::size_t scene_depth() const { return scenes_.size(); }

    // --- The table ---
    [[nodiscard]] const LayerParams* params(LayerId id) const;
    [[nodiscard]] LayerParams* params(LayerId id);
    [[nodiscard]] LayerId current_layer() const { return current_layer_; }

  private:
    struct Snapshot {
        std::array<std::optional<LayerParams>, kLayerCount> layers;
        std::map<LayerId, LayerTileMap> tile_maps;
        LayerId current_layer = 0;
    };

    void free_textures(Renderer& renderer, LayerId id);
    void blit_front_to_back(Renderer& renderer, LayerId id, const char* step);

    std::vector<Snapshot> scenes_;
    std::array<std::optional<LayerParams>, kLayerCount> layers_;
    std::array<std::optional<TextureHandle>, kLayerCount> front_;
    std::array<std::optional<TextureHandle>, kLayerCount> back_;
    std::map<LayerId, LayerAnimation> animations_;
    std::map<LayerId, LayerTileMap> tile_maps_;
    std::bitset<kLayerCount> drawn_;
    // Layers whose back buffer holds a copy of the front since the last blit and was not handed
    // out for drawing since: the next frame's start need not copy them again.
    std::bitset<kLayerCount> back_matches_;
    // Freed layers not made again since. Frame layers of an animation are out of the table too,
    // but drawing on them keeps feeding the animation.
    std::bitset<kLayerCount> freed_;
    bool frame_open_ = false;
    bool any_drawn_ = false;
    LayerId current_layer_ = 0;
};

}  // namespace velto::gfx

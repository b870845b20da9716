// The layer and tile-map commands: CreateLayer to DestroyTilemap. None of them replies.
#include "veltogfx/engine/command_handlers.hpp"
#include "veltogfx/engine/gfx_engine.hpp"

namespace velto::gfx::command_handlers {

using Reply = std::optional<gfxproto::GfxEvent>;

// The layer's own size comes from the command; the screen size goes along as a separate pair.
Reply run(GfxEngine& engine, gfxproto::CreateLayer& layer) {
    engine.layers().create_layer(engine.renderer(), layer.id, layer.width, layer.height,
                                 engine.screen_width(), engine.screen_height());
    return std::nullopt;
}

// Passes the whole command on, so the layer manager decides what each of its fields changes.
Reply run(GfxEngine& engine, gfxproto::SetLayer& layer) {
    engine.layers().set_layer(engine.renderer(), layer, engine.screen_width(),
                              engine.screen_height());
    return std::nullopt;
}

Reply run(GfxEngine& engine, gfxproto::SetScroll& scroll) {
    engine.layers().set_scroll(engine.renderer(), scroll.layer, scroll.x, scroll.y,
                               engine.screen_width(), engine.screen_height());
    return std::nullopt;
}

// The clock is read here, so the animation is given the moment its command ran. The frame list is
// moved out of the command.
Reply run(GfxEngine& engine, gfxproto::SetLayerAnimation& animation) {
    engine.layers().set_animation(animation.layer_id, std::move(animation.frame_layer_ids),
                                  animation.frame_time, LayerManager::Clock::now());
    return std::nullopt;
}

// Goes through the engine rather than straight to the layer manager, as ResetLayers does too.
Reply run(GfxEngine& engine, gfxproto::FreeLayer& layer) {
    engine.free_layer(layer.id);
    return std::nullopt;
}

Reply run(GfxEngine& engine, gfxproto::ResetLayers&) {
    engine.reset_layers();
    return std::nullopt;
}

// Two owners are told about the same id: the layer manager, then the transitions, so that no
// transition is kept for a layer that is gone.
Reply run(GfxEngine& engine, gfxproto::DestroyLayer& layer) {
    engine.layers().destroy_layer(engine.renderer(), layer.id);
    engine.transitions().drop(engine.renderer(), layer.id);
    return std::nullopt;
}

Reply run(GfxEngine& engine, gfxproto::SceneSnapshot&) {
    engine.layers().snapshot();
    return std::nullopt;
}

// Unlike taking the snapshot, putting it back needs the renderer.
Reply run(GfxEngine& engine, gfxproto::SceneRestore&) {
    engine.layers().restore(engine.renderer());
    return std::nullopt;
}

// The command itself is moved into the layer manager and must not be read afterwards.
Reply run(GfxEngine& engine, gfxproto::CreateTilemap& tile_map) {
    engine.layers().create_tile_map(engine.renderer(), std::move(tile_map));
    return std::nullopt;
}

// A tile map has no id of its own here; its layer's id names it.
Reply run(GfxEngine& engine, gfxproto::DestroyTilemap& tile_map) {
    engine.layers().destroy_tile_map(engine.renderer(), tile_map.layer_id);
    return std::nullopt;
}

}  // namespace velto::gfx::command_handlers

// Cls: clears a layer to a colour or an image, or starts a screen transition towards one.
#include "veltobase/log.hpp"
#include "veltogfx/engine/commands.hpp"
#include "veltogfx/engine/drawing.hpp"
#include "veltogfx/engine/gfx_engine.hpp"

namespace velto::gfx {

namespace {
constexpr std::string_view kLogTarget = "veltogfx::commands";
constexpr std::uint32_t kDefaultDuration = 60;
}  // namespace

void clear_layer_command(GfxEngine& engine, const gfxproto::Cls& cls) {
    engine.flush_frame_queues();
    const LayerId layer = cls.layer.value_or(engine.layers().current_layer());
    const std::uint32_t colour = engine.palette().lookup(cls.color.value_or(0));
    Renderer& renderer = engine.renderer();
    if (layer < 100)
        engine.layers().ensure_layer(renderer, layer, engine.screen_width(),
                                     engine.screen_height());
    engine.layers().stop_animation(renderer, layer);
    const bool transition = cls.effect.has_value() || cls.custom_shader.has_value();
    // A transition starts from what is on screen, the tile map included.
    if (transition && engine.layers().tile_map(layer) != nullptr) bake_tile_map(engine, layer);
    engine.layers().destroy_tile_map(renderer, layer);

    std::optional<TextureHandle> target;
    if (cls.target_image) {
        target = engine.textures().ensure_sprite_texture(renderer, *cls.target_image);
        if (!target) {
            log::warn(kLogTarget, "CLS TOIMAGE: texture '" + *cls.target_image + "' not found!");
        } else {
            log::record(
                log::Level::debug, kLogTarget,
                "CLS TOIMAGE: found texture '" + *cls.target_image + "' -> " + debug_text(*target));
        }
    }
    const std::uint32_t duration = cls.speed.value_or(kDefaultDuration);
    if (cls.custom_shader) {
        engine.transitions().start_transition(renderer, layer, *cls.custom_shader, colour,
                                              target.has_value(), target, duration, false);
        engine.queue_event(gfxproto::event::TransitionStarted{layer, *cls.custom_shader});
    } else if (cls.effect) {
        const std::size_t index = static_cast<std::size_t>(*cls.effect);
        engine.transitions().start_cls_transition(renderer, layer, index, colour,
                                                  target.has_value(), target, duration);
        begin_fade(engine, layer);
        engine.queue_event(gfxproto::event::TransitionStarted{
            layer, std::string(transition_effects()[index].event)});
    } else if (!target && layer < 100 && !engine.text_batch().pending(layer)) {
        // Waits for the text printed next, as a print outside a frame does (a CLS comes in a
        // frame of its own): whatever else draws on the layer or reads it draws the clear first.
        engine.text_batch().add_clear(layer, colour);
    } else if (!target) {
        engine.draw_on_layer(layer, [&](Canvas& canvas) {
            canvas.set_color(red_of(colour), green_of(colour), blue_of(colour), alpha_of(colour));
            canvas.clear();
        });
    } else if (const std::optional<TextureHandle> drawn = engine.draw_target_for(layer)) {
        (void)renderer.draw_to_texture(*drawn, [&](Canvas& canvas) {
            canvas.set_color(0, 0, 0, 0);
            canvas.clear();
            canvas.draw_texture(*target, std::nullopt,
                                DestRect{0, 0, engine.screen_width(), engine.screen_height()});
        });
    }
    // The text cursor goes back to the top-left; the window and the origin stay.
    TextState& text = engine.text_state(layer);
    text.row = 0;
    text.column = 0;
}

}  // namespace velto::gfx

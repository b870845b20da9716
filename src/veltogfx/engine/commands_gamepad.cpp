// The gamepad commands: the on-screen pad's visibility, layout, look and d-pad mode, the button
// mappings both pads share, and switching the physical controllers on and off. None replies.
#include "veltobase/log.hpp"
#include "veltogfx/engine/command_handlers.hpp"
#include "veltogfx/engine/gfx_engine.hpp"

namespace velto::gfx::command_handlers {

using Reply = std::optional<gfxproto::GfxEvent>;

Reply run(GfxEngine& engine, gfxproto::VirtualGamepadVisible& command) {
    if (command.visible) {
        // The layout is the screen's size now; it follows later resizes only when shown again.
        engine.virtual_gamepad().show(engine.screen_width(), engine.screen_height());
    } else {
        engine.virtual_gamepad().hide();
    }
    return std::nullopt;
}

Reply run(GfxEngine& engine, gfxproto::GamepadMapButton& command) {
    engine.virtual_gamepad().map_button(command.button, command.key);
    engine.physical_gamepad().map_button(std::move(command.button), std::move(command.key));
    return std::nullopt;
}

Reply run(GfxEngine& engine, gfxproto::GamepadResetMappings&) {
    engine.virtual_gamepad().reset_mappings();
    engine.physical_gamepad().reset_mappings();
    return std::nullopt;
}

Reply run(GfxEngine& engine, gfxproto::PhysicalGamepadEnabled& command) {
    log::line("[veltogfx]", std::string("Received PhysicalGamepadEnabled command: enabled=") +
                                (command.enabled ? "true" : "false"));
    engine.physical_gamepad().set_enabled(command.enabled);
    return std::nullopt;
}

Reply run(GfxEngine& engine, gfxproto::GamepadDpadMode& command) {
    engine.virtual_gamepad().set_dpad_mode(dpad_mode_from_text(command.mode));
    return std::nullopt;
}

Reply run(GfxEngine& engine, gfxproto::GamepadSetButtonImage& command) {
    engine.virtual_gamepad().set_button_image(std::move(command.button),
                                              std::move(command.texture));
    return std::nullopt;
}

Reply run(GfxEngine& engine, gfxproto::GamepadSetAlpha& command) {
    engine.virtual_gamepad().set_alpha(command.alpha);
    return std::nullopt;
}

Reply run(GfxEngine& engine, gfxproto::GamepadSetButtonEnabled& command) {
    engine.virtual_gamepad().set_button_enabled(command.button, command.enabled);
    return std::nullopt;
}

Reply run(GfxEngine& engine, gfxproto::GamepadSetButtonPosition& command) {
    engine.virtual_gamepad().set_button_position(std::move(command.button), command.x, command.y);
    return std::nullopt;
}

}  // namespace velto::gfx::command_handlers

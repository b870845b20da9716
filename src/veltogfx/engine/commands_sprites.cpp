// The sprite commands: each writes the engine's display copy of the sprite. None replies.
#include "veltogfx/engine/command_handlers.hpp"
#include "veltogfx/engine/gfx_engine.hpp"

namespace velto::gfx::command_handlers {

using Reply = std::optional<gfxproto::GfxEvent>;

// Enabling and hiding are separate calls on the store: EnableSprite and DisableSprite do not go
// through set_visible.
Reply run(GfxEngine& engine, gfxproto::EnableSprite& command) {
    engine.sprites().enable(command.id);
    return std::nullopt;
}

Reply run(GfxEngine& engine, gfxproto::DisableSprite& command) {
    engine.sprites().disable(command.id);
    return std::nullopt;
}

// Gets the renderer and the texture store as well, since the command can name an image that has to
// be found.
Reply run(GfxEngine& engine, gfxproto::SetSprite& command) {
    engine.sprites().set_sprite(engine.renderer(), engine.textures(), command);
    return std::nullopt;
}

Reply run(GfxEngine& engine, gfxproto::MoveSprite& command) {
    engine.sprites().move(command.id, command.x, command.y);
    return std::nullopt;
}

// HideSprite and ShowSprite are the two values of one flag.
Reply run(GfxEngine& engine, gfxproto::HideSprite& command) {
    engine.sprites().set_visible(command.id, false);
    return std::nullopt;
}

Reply run(GfxEngine& engine, gfxproto::ShowSprite& command) {
    engine.sprites().set_visible(command.id, true);
    return std::nullopt;
}

// The tag is moved out of the command.
Reply run(GfxEngine& engine, gfxproto::SetSpriteTag& command) {
    engine.sprites().set_tag(command.id, std::move(command.tag));
    return std::nullopt;
}

// Needs the renderer too, unlike moving or hiding a sprite.
Reply run(GfxEngine& engine, gfxproto::SetSpriteAlpha& command) {
    engine.sprites().set_alpha(engine.renderer(), command.id, command.alpha);
    return std::nullopt;
}

// Applies a whole list of sprite changes in one call, with the same renderer and texture store
// that SetSprite uses.
Reply run(GfxEngine& engine, gfxproto::SpriteStateUpdate& command) {
    engine.sprites().apply_states(engine.renderer(), engine.textures(), command.updates);
    return std::nullopt;
}

}  // namespace velto::gfx::command_handlers

// SCENE ... END SCENE: the body runs with a fresh scene record; afterwards everything the body
// created or registered is removed and the palette, the sprite world, the sprite patterns and
// the text drawing state are put back. The graphics commands of a scene never wait and their
// failures are ignored: a scene reports nothing.
#include "veltocore/eval/walker/execute.hpp"
#include "veltocore/statements/handlers.hpp"
#include "veltocore/statements/sprite_support.hpp"

namespace velto::core {

namespace {

// The engine's copy of a sprite as it stands, its collision box and rotation origin too.
gfxproto::SetSprite sprite_state(std::uint16_t id, const SpriteRecord& sprite,
                                 const SpriteTable& sprites) {
    // The position is worked out from the whole table and not from this record alone, so the table
    // passed in must be the one the sprite belongs to.
    const auto [x, y] = sprite_world_position(sprites, id);
    gfxproto::SetSprite out = sprite_command_of(id, sprite, x, y);
    if (sprite.bbox) {
        const auto [x1, y1, x2, y2] = *sprite.bbox;
        out.bbox = gfxproto::BoxF{static_cast<float>(x1), static_cast<float>(y1),
                                  static_cast<float>(x2), static_cast<float>(y2)};
    }
    out.rotate_origin = gfxproto::Vec2F{static_cast<float>(sprite.rotate_origin_x),
                                        static_cast<float>(sprite.rotate_origin_y)};
    return out;
}

// Undoes a scene in a fixed order: first what runs BASIC code is stopped, then what the body
// attached to sprites and layers is taken off, then its sprites, layers and images go, and only
// then are the snapshots put back. Restoring earlier would let the removals destroy restored
// state. The scope is taken by value because its names and snapshots are moved out.
void end_scene(SceneScope scope, Interpreter& interpreter) {
    SharedComponents& shared = interpreter.shared();
    Schedule& schedule = interpreter.schedule();
    GraphicsBus& graphics = interpreter.graphics_bus();
    for (const std::string& name : scope.threads) schedule.threads.stop(name);
    for (const std::string& name : scope.timers) (void)schedule.timers.stop(name);
    for (const std::string& name : scope.render_hooks) (void)schedule.render_hooks.remove(name);
    for (const std::string& name : scope.event_handlers) schedule.events.unregister(name);
    for (const auto& [id, names] : scope.behaviours)
        for (const std::string& name : names) shared.sprites->remove_behavior(id, name);
    // Has to precede restore_patterns below: if sprite 5 had a pattern before the scene and the
    // body gave it another, this clears the body's and the restore brings back the first.
    for (const std::uint16_t id : scope.pattern_sprites) shared.patterns->clear_sprite_pattern(id);
    for (const std::uint16_t id : scope.shader_sprites)
        (void)graphics.set_sprite_shader(id, std::nullopt);
    for (const std::uint8_t id : scope.shader_layers)
        (void)graphics.set_layer_shader(id, std::nullopt);
    // A sprite lives both in the engine and in the sprite table, so it is removed from each.
    for (const std::uint16_t id : scope.sprites) {
        (void)graphics.send(gfxproto::DisableSprite{id});
        shared.sprites->remove_sprite(id);
    }
    for (const std::uint8_t id : scope.layers) (void)graphics.send(gfxproto::DestroyLayer{id});
    for (std::string& name : scope.images)
        (void)graphics.send(gfxproto::FreeTexture{std::move(name)});
    // Only the indices that replace_all returns are sent to the engine, not the whole palette.
    for (const std::uint8_t index : graphics.palette().replace_all(scope.palette))
        (void)graphics.send(set_palette_command(index, scope.palette[index]));
    // restore_snapshot puts back the interpreter's sprite table only, so each restored sprite is
    // then enabled and sent in full to bring the engine in line. This also revives a sprite whose
    // id the loops above disabled.
    if (scope.sprite_world) {
        shared.sprites->restore_snapshot(std::move(*scope.sprite_world));
        // Works from a copy, so that all positions are computed against one unchanging table while
        // the commands go out.
        const SpriteTable restored = shared.sprites->clone_sprites();
        for (const auto& [id, sprite] : restored) {
            (void)graphics.send(gfxproto::EnableSprite{id});
            (void)graphics.send(sprite_state(id, sprite, restored));
        }
    }
    if (scope.patterns) shared.patterns->restore_patterns(std::move(*scope.patterns));
    if (scope.drawing_state)
        interpreter.drawing().restore_drawing_state(std::move(*scope.drawing_state));
    (void)graphics.send(gfxproto::SceneRestore{});
}

}  // namespace

void execute(const ast::Scene& statement, const ast::Statement&, Interpreter& interpreter) {
    SceneScope scope;
    // Evaluated before the snapshots are taken, so whatever the name expression changes counts as
    // state from before the scene and is kept.
    scope.name = evaluate_expression(statement.name, interpreter).display();
    GraphicsBus& graphics = interpreter.graphics_bus();
    scope.palette = graphics.palette().snapshot();
    scope.sprite_world = interpreter.shared().sprites->snapshot();
    scope.patterns = interpreter.shared().patterns->snapshot_patterns();
    scope.drawing_state = interpreter.drawing().snapshot_drawing_state();
    (void)graphics.send(gfxproto::SceneSnapshot{});
    // The snapshots must be complete by now, since the scope is moved away. Its lists of threads,
    // timers, sprites and the like are still empty and fill up while the body runs.
    interpreter.push_scene_scope(std::move(scope));
    execute_nested_block(statement.body, interpreter);
    // Popped before the clean-up, so end_scene works on a scope that is no longer the current one.
    if (std::optional<SceneScope> done = interpreter.pop_scene_scope())
        end_scene(std::move(*done), interpreter);
}

}  // namespace velto::core

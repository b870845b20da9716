// SET SPRITE in both forms: the full form places (and if need be creates) a sprite and shows it
// with the modifiers it carries; the modifier form changes a sprite that exists. Each changes
// the sprite world first, then sends one SetSprite inside an automatic frame.
//
// Both forms act on every modifier they carry. In the full form RESET comes first, so that the
// statement's own ALPHA, SCALE, ROTATE and flips win over it, and LOCATION places the sprite
// instead of the statement's x and y; a SHADER goes on once the engine has the sprite.
#include "veltocore/eval/walker/execute.hpp"
#include "veltocore/statements/graphics_args.hpp"
#include "veltocore/statements/handlers.hpp"
#include "veltocore/statements/sprite_support.hpp"

namespace velto::core {

namespace {

// Shared by both forms, so ownership, missing-sprite and shader errors name the same statement.
constexpr std::string_view kKeyword = "SET SPRITE";
using Solidity = ast::SpriteSolidity;

float float_of(const ast::Expr& operand, Interpreter& interpreter) {
    return narrow_float(evaluate_expression(operand, interpreter));
}

// The first operand is fully evaluated before the second starts, which matters when the
// expressions have side effects.
gfxproto::Vec2F pair_of(const ast::ExprPair& pair, Interpreter& interpreter) {
    const float first = float_of(pair.first, interpreter);
    return gfxproto::Vec2F{first, float_of(pair.second, interpreter)};
}

std::uint8_t layer_of(const ast::Expr& operand, Interpreter& interpreter) {
    return static_cast<std::uint8_t>(narrow_unsigned(evaluate_expression(operand, interpreter)));
}

// One assignment per edge keeps the evaluation in the order x1, y1, x2, y2.
gfxproto::BoxF box_of(const std::array<ast::Expr, 4>& box, Interpreter& interpreter) {
    gfxproto::BoxF out;
    out.x1 = float_of(box[0], interpreter);
    out.y1 = float_of(box[1], interpreter);
    out.x2 = float_of(box[2], interpreter);
    out.y2 = float_of(box[3], interpreter);
    return out;
}

// The world takes its box as doubles. Widening a float is exact, so world and engine hold the same
// edges.
std::array<double, 4> widened(const gfxproto::BoxF& box) {
    return {box.x1, box.y1, box.x2, box.y2};
}

// The solidity modifier in the sprite world; gives the command's solid flag when the modifier
// decides it (an empty SOLID SPRITES leaves it).
std::optional<bool> apply_solidity(const Solidity& solidity, std::uint16_t id,
                                   Interpreter& interpreter) {
    SpriteWorld& world = *interpreter.shared().sprites;
    // One branch is compiled for each solidity form. The returned flag is for the engine's
    // command; the world is changed right here.
    return std::visit(
        [&](const auto& form) -> std::optional<bool> {
            using T = std::decay_t<decltype(form)>;
            if constexpr (std::is_same_v<T, Solidity::Solid>) {
                world.set_solid(id, true);
                return true;
            } else if constexpr (std::is_same_v<T, Solidity::SolidSprites>) {
                // A list of sprites also makes the sprite solid; the list is stored besides the
                // flag, not instead of it.
                world.set_solid(id, true);
                world.set_solid_with(id, evaluate_to_strings(form.sprites, interpreter));
                return true;
            } else if constexpr (std::is_same_v<T, Solidity::SolidSpritesEmpty>) {
                // Just the list is emptied. The solid flag is neither set nor cleared, hence no
                // answer for the command.
                world.clear_solid_with(id);
                return std::nullopt;
            } else if constexpr (std::is_same_v<T, Solidity::Ghost>) {
                // Both the flag and the list go, so no partner from an earlier SOLID SPRITES is
                // left behind.
                world.set_solid(id, false);
                world.clear_solid_with(id);
                return false;
            } else {
                // No solidity modifier: the world is left alone and the caller decides the
                // command's flag.
                return std::nullopt;
            }
        },
        solidity.node);
}

// A speed or acceleration limit: NONE removes both, a pair sets both (64-bit, not narrowed).
template <typename Setter>
void apply_limit(const ast::OptBox<ast::SpriteLimitAction>& limit, Setter&& set,
                 Interpreter& interpreter) {
    // No modifier at all differs from NONE: here the limits the sprite already has stay in force.
    if (!limit) return;
    if (const auto* values = std::get_if<ast::SpriteLimitAction::Set>(&limit->node)) {
        // Evaluated in a statement of its own because C++ leaves the order of function arguments
        // open; two calls inside set(...) could run the second operand first.
        const double first = number_value(evaluate_expression(values->limit.first, interpreter));
        set(first, number_value(evaluate_expression(values->limit.second, interpreter)));
    } else {
        set(std::nullopt, std::nullopt);
    }
}

// TAG, MAXVELOCITY, MAXACCELERATION and SYNC, which only the sprite world keeps.
void apply_world_only(const ast::SpriteModifiers& modifiers, std::uint16_t id,
                      Interpreter& interpreter) {
    SpriteWorld& world = *interpreter.shared().sprites;
    if (modifiers.tag)
        world.set_tag(id, evaluate_expression(*modifiers.tag, interpreter).display());
    apply_limit(
        modifiers.max_velocity,
        [&](std::optional<double> x, std::optional<double> y) { world.set_max_velocity(id, x, y); },
        interpreter);
    apply_limit(
        modifiers.max_acceleration,
        [&](std::optional<double> x, std::optional<double> y) {
            world.set_max_acceleration(id, x, y);
        },
        interpreter);
    // An absent SYNC leaves the sprite's setting alone; a given one stores its value, whether on
    // or off.
    if (modifiers.sync) world.set_sync(id, *modifiers.sync);
}

// An action that isn't Set leaves the id empty, and set_parent then gets no parent, which detaches
// the sprite. With Set, the operand is evaluated to an id first.
void apply_parent(const ast::SpriteParentAction& action, std::uint16_t id,
                  Interpreter& interpreter) {
    std::optional<std::uint16_t> parent;
    if (const auto* set = std::get_if<ast::SpriteParentAction::Set>(&action.node))
        parent = sprite_id_arg(set->parent, interpreter);
    interpreter.shared().sprites->set_parent(id, parent);
}

// RESET in the sprite world: look, behaviours and pattern back to none.
void reset_sprite(std::uint16_t id, Interpreter& interpreter) {
    // Position, layer, tag, solidity and limits are not touched. The look is reset in the world
    // alone, so both callers must put the same defaults in their own command or the engine would
    // keep the old look. What clear_behaviors returns is sent on straight away.
    SpriteWorld& world = *interpreter.shared().sprites;
    world.set_alpha(id, 1.0);
    world.set_scale(id, 1.0, 1.0);
    world.set_rotation(id, 0.0);
    world.set_flip(id, false, false);
    send_sprite_state(interpreter, world.clear_behaviors(id));
    interpreter.shared().patterns->clear_sprite_pattern(id);
}

// BEHAVIOR, PATTERN and PARENT, which only the sprite world and the pattern runtime keep.
void apply_attachments(const ast::SpriteModifiers& modifiers, std::uint16_t id,
                       Interpreter& interpreter) {
    // The results are dropped on purpose: PATTERN and PARENT are still handled whatever BEHAVIOR
    // returned.
    if (modifiers.behavior) (void)apply_behavior_action(*modifiers.behavior, id, interpreter);
    if (modifiers.pattern) (void)apply_pattern_action(*modifiers.pattern, id, interpreter);
    if (modifiers.parent) apply_parent(*modifiers.parent, id, interpreter);
}

// The SetSprite, then the SHADER modifier, which needs the sprite in the engine.
void show_sprite(gfxproto::SetSprite command, const ast::SpriteModifiers& modifiers,
                 Interpreter& interpreter) {
    // The id is copied first because the command is moved away on the next line and the shader
    // still needs it.
    const std::uint16_t id = command.id;
    send_drawing(interpreter, std::move(command));
    // Sending may leave the interpreter having to stop; the shader's operands are then not
    // evaluated.
    if (modifiers.shader && !interpreter.must_stop())
        apply_sprite_shader(*modifiers.shader, id, kKeyword, interpreter);
}

}  // namespace

// Works in three stages: the operands of the look and place are gathered in the command, the world
// is brought in line with it, and the command is sent. An optional field left empty means the
// statement didn't carry that modifier, and the world keeps its value.
void execute(const ast::SetSprite& statement, const ast::Statement&, Interpreter& interpreter) {
    const std::uint16_t id = sprite_id_arg(statement.sprite, interpreter);
    // Ownership comes before the other operands, so a refused statement evaluates nothing but the
    // sprite's id.
    if (!check_sprite_owner(interpreter, id, kKeyword)) return;

    gfxproto::SetSprite command;
    command.id = id;
    command.x = float_of(statement.x, interpreter);
    command.y = float_of(statement.y, interpreter);
    command.texture = image_name_operand(statement.texture, interpreter);
    if (statement.frame)
        command.frame = narrow_unsigned(evaluate_expression(*statement.frame, interpreter));

    const ast::SpriteModifiers& modifiers = *statement.modifiers;
    if (modifiers.alpha) command.alpha = float_of(*modifiers.alpha, interpreter);
    if (modifiers.scale) command.scale = pair_of(*modifiers.scale, interpreter);
    if (modifiers.scale_to) command.scale_to = pair_of(*modifiers.scale_to, interpreter);
    if (modifiers.rotate) {
        command.rotate = float_of(modifiers.rotate->angle, interpreter);
        if (modifiers.rotate->pivot)
            command.rotate_origin = pair_of(*modifiers.rotate->pivot, interpreter);
    }
    if (modifiers.layer) command.layer = layer_of(*modifiers.layer, interpreter);
    if (modifiers.zorder)
        command.z_order = narrow_signed(evaluate_expression(*modifiers.zorder, interpreter));
    if (modifiers.bbox) command.bbox = box_of(*modifiers.bbox, interpreter);
    // The statement's x and y have been evaluated already and are now overwritten: x, y of 10, 20
    // with a LOCATION of 50, 60 places the sprite at 50, 60. This must come before the world is
    // updated below.
    if (modifiers.location) {
        const gfxproto::Vec2F at = pair_of(*modifiers.location, interpreter);
        command.x = at.x;
        command.y = at.y;
    }

    SpriteWorld& world = *interpreter.shared().sprites;
    // update_sprite reports whether the sprite was there, so this one call both updates an
    // existing sprite and decides if one must be created.
    const bool existed =
        world.update_sprite(id, command.x, command.y, command.texture, command.frame);
    if (existed) {
        // Placing a hidden sprite again must not reveal it, so the command repeats the world's
        // flag. If the record can't be read, it counts as hidden.
        command.visible =
            world.read_sprite(id, [](const SpriteRecord& sprite) { return sprite.visible; })
                .value_or(false);
    } else {
        world.create_sprite(id, command.x, command.y, command.texture, command.frame);
        // Just a sprite created here is tracked; one that existed is not registered a second time.
        interpreter.track_scene_sprite(id);
    }
    // RESET has to run after the sprite exists and before the modifiers are written below.
    // Defaults fill just the fields the statement left empty: with RESET and ALPHA 0.5 the world
    // goes to 1.0 here, the command keeps 0.5, and the world is set to 0.5 further down.
    if (modifiers.reset) {
        reset_sprite(id, interpreter);
        if (!command.alpha) command.alpha = 1.0f;
        if (!command.scale) command.scale = gfxproto::Vec2F{1.0f, 1.0f};
        if (!command.rotate) command.rotate = 0.0f;
    }

    command.solid = apply_solidity(modifiers.solidity, id, interpreter).value_or(false);
    // From here the world is fed from the command rather than from the expressions, so no operand
    // is evaluated twice and both sides get the same narrowed numbers.
    if (command.bbox) world.set_bbox(id, widened(*command.bbox));
    if (command.alpha) world.set_alpha(id, *command.alpha);
    if (command.scale) world.set_scale(id, command.scale->x, command.scale->y);
    if (command.rotate) world.set_rotation(id, *command.rotate);
    if (command.rotate_origin)
        world.set_rotate_origin(id, command.rotate_origin->x, command.rotate_origin->y);
    // The two flips are set as a pair: flipping x alone also turns an earlier y flip off.
    if (modifiers.flip_x || modifiers.flip_y)
        world.set_flip(id, modifiers.flip_x, modifiers.flip_y);
    command.flip_x = modifiers.flip_x;
    command.flip_y = modifiers.flip_y;
    if (command.layer) world.set_layer(id, *command.layer);
    apply_world_only(modifiers, id, interpreter);
    apply_attachments(modifiers, id, interpreter);

    // The claim is made once the sprite is sure to exist in the world and before the engine hears
    // of it.
    claim_sprite_for_player(interpreter, id);
    show_sprite(std::move(command), modifiers, interpreter);
    // The children of a sprite placed anew follow it on screen.
    if (existed) send_children_places(interpreter, id);
}

// Starts from a command built out of the sprite's present record and overwrites the fields the
// statement names. Each modifier is evaluated and stored in turn, in the order of this code, not
// the order in which it was written in the statement.
void execute(const ast::SetSpriteModifiers& statement, const ast::Statement&,
             Interpreter& interpreter) {
    const std::uint16_t id = sprite_id_arg(statement.sprite, interpreter);
    if (!check_sprite_owner(interpreter, id, kKeyword)) return;
    SpriteWorld& world = *interpreter.shared().sprites;

    // A child's stored x and y count from its parent, but the engine needs the place on screen.
    // Sending the stored pair would put a child with its own 5, 5 under a parent at 100, 50 at 5,
    // 5 on screen. The record's numbers serve when there is no such place.
    const std::optional<PlacedSprite> shown_at = world.on_screen(id);
    std::optional<gfxproto::SetSprite> seeded =
        world.read_sprite(id, [id, &shown_at](const SpriteRecord& sprite) {
            return sprite_command_of(id, sprite, shown_at ? shown_at->x : sprite.x,
                                     shown_at ? shown_at->y : sprite.y);
        });
    // Unlike the full form, this one never creates a sprite: it has no position or image to create
    // it with. No modifier has been evaluated yet.
    if (!seeded) {
        interpreter.report_runtime_error(
            kKeyword,
            "Sprite " + std::to_string(id) +
                " doesn't exist yet \xE2\x80\x94 you can't modify it with just modifiers",
            "Use `SET SPRITE id, x, y, \"image\"` first to create the sprite, then modify it");
        return;
    }
    gfxproto::SetSprite& command = *seeded;

    const ast::SpriteModifiers& modifiers = *statement.modifiers;
    // The defaults can be written without a check here, because any ALPHA, SCALE, ROTATE or flip
    // below overwrites them.
    if (modifiers.reset) {
        reset_sprite(id, interpreter);
        command.alpha = 1.0f;
        command.scale = gfxproto::Vec2F{1.0f, 1.0f};
        command.rotate = 0.0f;
        command.flip_x = false;
        command.flip_y = false;
    }
    if (modifiers.location) {
        const gfxproto::Vec2F at = pair_of(*modifiers.location, interpreter);
        // The world takes the pair as given, which for a child is relative to its parent. The
        // screen place is asked for again afterwards, since shown_at still holds the old one.
        world.set_position(id, at.x, at.y);
        const std::optional<PlacedSprite> placed = world.on_screen(id);
        command.x = placed ? static_cast<float>(placed->x) : at.x;
        command.y = placed ? static_cast<float>(placed->y) : at.y;
    }
    if (modifiers.alpha) {
        command.alpha = float_of(*modifiers.alpha, interpreter);
        world.set_alpha(id, *command.alpha);
    }
    if (modifiers.scale) {
        command.scale = pair_of(*modifiers.scale, interpreter);
        world.set_scale(id, command.scale->x, command.scale->y);
    }
    // SCALE TO and ZORDER go into the command alone; the world is not told of them here.
    if (modifiers.scale_to) command.scale_to = pair_of(*modifiers.scale_to, interpreter);
    if (modifiers.rotate) {
        command.rotate = float_of(modifiers.rotate->angle, interpreter);
        world.set_rotation(id, *command.rotate);
        // Turning without a pivot leaves the origin as it is, in both the world and the command.
        if (modifiers.rotate->pivot) {
            command.rotate_origin = pair_of(*modifiers.rotate->pivot, interpreter);
            world.set_rotate_origin(id, command.rotate_origin->x, command.rotate_origin->y);
        }
    }
    // As in the full form, naming one flip clears the other; naming neither keeps both as seeded.
    if (modifiers.flip_x || modifiers.flip_y) {
        command.flip_x = modifiers.flip_x;
        command.flip_y = modifiers.flip_y;
        world.set_flip(id, modifiers.flip_x, modifiers.flip_y);
    }
    if (modifiers.layer) {
        command.layer = layer_of(*modifiers.layer, interpreter);
        world.set_layer(id, *command.layer);
    }
    if (modifiers.zorder)
        command.z_order = narrow_signed(evaluate_expression(*modifiers.zorder, interpreter));
    // Without an answer the seeded flag stays, so a statement that changes just the look doesn't
    // alter solidity.
    if (const std::optional<bool> solid = apply_solidity(modifiers.solidity, id, interpreter))
        command.solid = *solid;
    if (modifiers.bbox) {
        command.bbox = box_of(*modifiers.bbox, interpreter);
        world.set_bbox(id, widened(*command.bbox));
    }
    apply_world_only(modifiers, id, interpreter);
    apply_attachments(modifiers, id, interpreter);

    show_sprite(std::move(command), modifiers, interpreter);
    // Children need new places just when the sprite itself was moved by this statement.
    if (modifiers.location) send_children_places(interpreter, id);
}

}  // namespace velto::core

// The sprite statements besides SET SPRITE: ENABLE, DISABLE, HIDE, SHOW and MOVE SPRITE,
// RESERVE SPRITE, SET SPRITE TAG / META / PARENT and SPRITE n RESET. Each changes the sprite
// world and, where the picture must follow, sends one command.
#include "veltocore/eval/walker/execute.hpp"
#include "veltocore/statements/graphics_args.hpp"
#include "veltocore/statements/handlers.hpp"
#include "veltocore/statements/sprite_support.hpp"

namespace velto::core {

namespace {

// The id of a statement that changes the sprite; none when the context may not.
std::optional<std::uint16_t> owned_id(const ast::Expr& operand, std::string_view keyword,
                                      Interpreter& interpreter) {
    const std::uint16_t id = sprite_id_arg(operand, interpreter);
    // The refusal has been dealt with by check_sprite_owner, so callers simply return on an empty
    // result and add no error of their own.
    if (!check_sprite_owner(interpreter, id, keyword)) return std::nullopt;
    return id;
}

// Both checks, for the statements that change only the sprite world.
std::optional<std::uint16_t> existing_id(const ast::Expr& operand, std::string_view keyword,
                                         Interpreter& interpreter) {
    const std::optional<std::uint16_t> id = owned_id(operand, keyword, interpreter);
    // Ownership is tested first and ends the check when it fails, so the existence test is not
    // reached for a sprite the context may not change. The callers get an id just when both pass.
    if (!id || !require_sprite(interpreter, *id, keyword)) return std::nullopt;
    return id;
}

}  // namespace

void execute(const ast::EnableSprite& statement, const ast::Statement&, Interpreter& interpreter) {
    constexpr std::string_view kKeyword = "ENABLE SPRITE";
    const std::optional<std::uint16_t> id = owned_id(statement.sprite, kKeyword, interpreter);
    if (!id) return;
    SpriteWorld& world = *interpreter.shared().sprites;
    // A sprite the world doesn't know gets a bare record at 0, 0 without a frame, so that later
    // statements find one. An existing sprite keeps its record.
    if (!world.has_sprite(*id)) world.create_sprite(*id, 0, 0, "", std::nullopt);
    claim_sprite_for_player(interpreter, *id);
    send_state(interpreter, gfxproto::EnableSprite{*id}, kKeyword);
}

void execute(const ast::DisableSprite& statement, const ast::Statement&, Interpreter& interpreter) {
    constexpr std::string_view kKeyword = "DISABLE SPRITE";
    const std::optional<std::uint16_t> id = owned_id(statement.sprite, kKeyword, interpreter);
    if (!id) return;
    // The world drops the sprite first, then its owner is released if there is a net state, and
    // the engine is told last. A missing sprite is not reported here; the command is sent all the
    // same.
    interpreter.shared().sprites->remove_sprite(*id);
    if (NetState* net = interpreter.net_state()) net->release_sprite(*id);
    send_state(interpreter, gfxproto::DisableSprite{*id}, kKeyword);
}

void execute(const ast::HideSprite& statement, const ast::Statement&, Interpreter& interpreter) {
    // Uses owned_id, not existing_id: hiding a sprite the world lacks raises no error here, and
    // the engine still gets the command. SHOW SPRITE does the same.
    const std::optional<std::uint16_t> id = owned_id(statement.sprite, "HIDE SPRITE", interpreter);
    if (!id) return;
    interpreter.shared().sprites->set_visible(*id, false);
    send_drawing(interpreter, gfxproto::HideSprite{*id});
}

void execute(const ast::ShowSprite& statement, const ast::Statement&, Interpreter& interpreter) {
    const std::optional<std::uint16_t> id = owned_id(statement.sprite, "SHOW SPRITE", interpreter);
    if (!id) return;
    interpreter.shared().sprites->set_visible(*id, true);
    send_drawing(interpreter, gfxproto::ShowSprite{*id});
}

void execute(const ast::MoveSprite& statement, const ast::Statement&, Interpreter& interpreter) {
    const std::optional<std::uint16_t> id = owned_id(statement.sprite, "MOVE SPRITE", interpreter);
    if (!id) return;
    // Narrowed before the world sees them, so the world stores the same rounded numbers that the
    // engine can hold.
    const float x = narrow_float(evaluate_expression(statement.x, interpreter));
    const float y = narrow_float(evaluate_expression(statement.y, interpreter));
    // A child's x, y are counted from its parent; the engine hears where it stands on screen,
    // and where the children that follow it now stand.
    SpriteWorld& world = *interpreter.shared().sprites;
    world.set_position(*id, x, y);
    // Must be read after set_position, or it would give the old places. The first entry is the
    // sprite itself, followed by its children.
    const std::vector<PlacedSprite> family = world.family_on_screen(*id);
    // With no family to place, the statement's own x and y are sent unchanged. With children, the
    // moves for all of them go out together.
    if (family.empty())
        send_drawing(interpreter, gfxproto::MoveSprite{*id, x, y});
    else if (family.size() == 1)  // no children: one command, as for any drawing
        send_drawing(interpreter, gfxproto::MoveSprite{*id, static_cast<float>(family[0].x),
                                                       static_cast<float>(family[0].y)});
    else
        send_drawings(interpreter, moves_to(family));
}

void execute(const ast::ReserveSprite& statement, const ast::Statement&, Interpreter& interpreter) {
    // The slot is empty when the code doesn't run for a player; the reservation is then made
    // without one.
    const std::optional<std::uint8_t> slot = interpreter.player_slot();
    const std::optional<std::uint16_t> id = interpreter.shared().sprites->reserve_sprite(slot);
    // An owner is recorded just when a sprite was found, a player asked for it and there is a net
    // state.
    if (id && slot)
        if (NetState* net = interpreter.net_state()) net->assign_sprite(*id, *slot);
    // The variable is assigned in either case: the reserved id, or -1 when none could be had, so a
    // program can test the result.
    interpreter.assign_variable(statement.variable, Value::from_int(id ? *id : -1));
}

void execute(const ast::SetSpriteTag& statement, const ast::Statement&, Interpreter& interpreter) {
    const std::optional<std::uint16_t> id =
        existing_id(statement.sprite, "SET SPRITE TAG", interpreter);
    // Returning here means the tag expression is not evaluated for a sprite that is refused or
    // missing.
    if (!id) return;
    interpreter.shared().sprites->set_tag(*id, text_operand(statement.tag, interpreter));
}

void execute(const ast::SetSpriteMeta& statement, const ast::Statement&, Interpreter& interpreter) {
    const std::optional<std::uint16_t> id =
        existing_id(statement.sprite, "SET SPRITE META", interpreter);
    if (!id) return;
    SpriteWorld& world = *interpreter.shared().sprites;
    // Without a value the single operand is not a key but the whole metadata: it is passed
    // unconverted, with no key beside it.
    if (!statement.value) {
        world.set_meta(*id, std::nullopt, evaluate_expression(statement.key, interpreter));
        return;
    }
    // The key is made into text in its own statement, so it is evaluated before the value.
    const std::string key = text_operand(statement.key, interpreter);
    world.set_meta(*id, key, evaluate_expression(*statement.value, interpreter));
}

void execute(const ast::SetSpriteParent& statement, const ast::Statement&,
             Interpreter& interpreter) {
    constexpr std::string_view kKeyword = "SET SPRITE PARENT";
    const std::optional<std::uint16_t> id = existing_id(statement.sprite, kKeyword, interpreter);
    if (!id) return;
    // Stays empty when the statement names no parent, and set_parent then detaches the sprite.
    std::optional<std::uint16_t> parent;
    if (statement.parent) {
        parent = sprite_id_arg(*statement.parent, interpreter);
        // The parent has to exist as well; otherwise the sprite keeps the parent it had.
        if (!require_sprite(interpreter, *parent, kKeyword)) return;
    }
    interpreter.shared().sprites->set_parent(*id, parent);
}

void execute(const ast::SpriteReset& statement, const ast::Statement&, Interpreter& interpreter) {
    constexpr std::string_view kKeyword = "SPRITE RESET";
    const std::optional<std::uint16_t> id = owned_id(statement.sprite, kKeyword, interpreter);
    if (!id) return;
    SpriteWorld& world = *interpreter.shared().sprites;
    // A copy taken before anything is reset. It proves that the sprite exists and later supplies
    // the fields of the command that the reset leaves alone.
    const std::optional<SpriteRecord> before = world.get_sprite(*id);
    if (!before) {
        interpreter.report_runtime_error(
            kKeyword,
            "Sprite " + std::to_string(*id) +
                " doesn't exist yet \xE2\x80\x94 you can't reset a sprite that hasn't been "
                "created",
            "Use `SET SPRITE` to create the sprite first");
        return;
    }
    // The world and the pattern runtime are cleared before the command is built, so the place read
    // below is the one after the reset.
    world.reset_motion(*id);
    send_sprite_state(interpreter, world.clear_behaviors(*id));
    interpreter.shared().patterns->clear_sprite_pattern(*id);

    // Alpha and scale stay; rotation and flips were reset.
    const std::optional<PlacedSprite> at = world.on_screen(*id);
    // The copy gives the look, but the position comes from the screen, as a child's own x and y
    // count from its parent. Its rotation and flips are from before the reset, so the lines below
    // must overwrite them or the engine would show the old ones again.
    gfxproto::SetSprite command =
        sprite_command_of(*id, *before, at ? at->x : before->x, at ? at->y : before->y);
    command.rotate = 0.0f;
    command.flip_x = false;
    command.flip_y = false;
    send_drawing(interpreter, std::move(command));
}

}  // namespace velto::core

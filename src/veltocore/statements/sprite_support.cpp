/*
 * Gives the sprite statements their common steps: turning an operand into a sprite id, checking
 * owner and existence, claiming a sprite, and passing changes on to the graphics bus. A handler is
 * expected to resolve the id first and stop when a check returns false, since the check has
 * already reported the error. State lives in the sprite world and the pattern runtime reached
 * through the interpreter's shared data, and one cache of upper-cased literals is kept per thread.
 * Bus send results are discarded here, so a failed send does not undo a change already made in the
 * sprite world.
 */
#include "veltocore/statements/sprite_support.hpp"

#include <array>
#include <functional>
#include <string>

#include "veltobase/unicode_case.hpp"

#include "veltocore/eval/walker/execute.hpp"
#include "veltocore/statements/graphics_args.hpp"

namespace velto::core {

// Ids wrap instead of failing: Integer 65537 becomes 1, and Integer -1 becomes 4294967295 and then
// 65535. Whether the resulting id exists is a separate question, answered by require_sprite.
std::uint16_t sprite_id_arg(const ast::Expr& operand, Interpreter& interpreter) {
    return static_cast<std::uint16_t>(narrow_unsigned(evaluate_expression(operand, interpreter)));
}

bool check_sprite_owner(Interpreter& interpreter, std::uint16_t id, std::string_view keyword) {
    // A null net state means there is no networked run, so each sprite may be changed. The player
    // slot is passed on even when it is empty, which leaves that case to the net state to decide.
    const NetState* net = interpreter.net_state();
    if (net == nullptr || net->may_control_sprite(id, interpreter.player_slot())) return true;
    interpreter.report_runtime_error(
        keyword, "Cannot modify sprite " + std::to_string(id) + ": not owned by this player",
        "Sprites are assigned to players in multiplayer mode. Use ME.SPRITES(n) to access your "
        "sprites.");
    return false;
}

bool require_sprite(Interpreter& interpreter, std::uint16_t id, std::string_view keyword) {
    if (interpreter.shared().sprites->has_sprite(id)) return true;
    interpreter.report_runtime_error(
        keyword, "sprite " + std::to_string(id) + " is not enabled",
        "Use ENABLE SPRITE n (or SET SPRITE n, x, y, ...) before referencing the sprite.");
    return false;
}

// Ownership is recorded in two places. The sprite world is told on each call, but the net state is
// written only while it has no owner for the id, so a second claim does not move the sprite to
// another player there. Without a player slot neither is touched.
void claim_sprite_for_player(Interpreter& interpreter, std::uint16_t id) {
    const std::optional<std::uint8_t> slot = interpreter.player_slot();
    if (!slot) return;
    interpreter.shared().sprites->claim_for_player(id, *slot);
    if (NetState* net = interpreter.net_state(); net && !net->sprite_owner(id))
        net->assign_sprite(id, *slot);
}

void send_shader_changes(GraphicsBus& bus, const SpriteStateChange& change) {
    const std::uint16_t id = change.entry.id;
    // Each pending entry becomes a command of its own carrying a single parameter, so two
    // attachments give two SetSpriteShader commands in list order.
    for (const ShaderParamEntry& entry : change.pending_shader_attachments)
        (void)bus.send(
            gfxproto::SetSpriteShader{id, entry.shader, {{entry.param, entry.value}}, {}});
    for (const ShaderParamEntry& entry : change.pending_shader_params)
        (void)bus.send(gfxproto::UpdateSpriteShaderParams{id, {{entry.param, entry.value}}, 0});
    // Only the number of detachments counts, as the entries are not read: each sends the same
    // command for this id with no shader in it.
    for (std::size_t i = 0; i < change.pending_shader_detachments.size(); ++i)
        (void)bus.send(gfxproto::SetSpriteShader{id, std::nullopt, {}, {}});
}

void send_sprite_state(Interpreter& interpreter, const SpriteStateChange& change) {
    GraphicsBus& bus = interpreter.graphics_bus();
    (void)bus.send(gfxproto::SpriteStateUpdate{{change.entry}});
    send_shader_changes(bus, change);
}

void send_sprite_state(Interpreter& interpreter, const std::optional<SpriteStateChange>& change) {
    if (change) send_sprite_state(interpreter, *change);
}

// The caller supplies the screen position because the record cannot give it for a child. Doubles
// are narrowed to float here, so the engine may show slightly rounded values while the record
// keeps full precision.
gfxproto::SetSprite sprite_command_of(std::uint16_t id, const SpriteRecord& sprite, double screen_x,
                                      double screen_y) {
    gfxproto::SetSprite out;
    out.id = id;
    out.x = static_cast<float>(screen_x);
    out.y = static_cast<float>(screen_y);
    out.texture = sprite.image;
    out.frame = sprite.frame;
    out.alpha = static_cast<float>(sprite.alpha);
    out.scale =
        gfxproto::Vec2F{static_cast<float>(sprite.scale_x), static_cast<float>(sprite.scale_y)};
    out.rotate = static_cast<float>(sprite.rotation);
    out.flip_x = sprite.flip_x;
    out.flip_y = sprite.flip_y;
    out.layer = sprite.layer;
    out.visible = sprite.visible;
    out.solid = sprite.solid;
    return out;
}

std::vector<gfxproto::GfxCommand> moves_to(std::span<const PlacedSprite> places) {
    std::vector<gfxproto::GfxCommand> moves;
    // One command per place, in the order of the list, so reserving the full size avoids any
    // reallocation.
    moves.reserve(places.size());
    for (const PlacedSprite& at : places)
        moves.emplace_back(
            gfxproto::MoveSprite{at.id, static_cast<float>(at.x), static_cast<float>(at.y)});
    return moves;
}

void send_children_places(Interpreter& interpreter, std::uint16_t id) {
    const std::vector<PlacedSprite> family = interpreter.shared().sprites->family_on_screen(id);
    // The first entry is the sprite itself, which is why it is skipped below. This test also
    // covers an empty list, on which subspan(1) would be out of range.
    if (family.size() < 2) return;
    send_drawings(interpreter, moves_to(std::span(family).subspan(1)));
}

double number_value(const Value& value) {
    if (value.is_float()) return value.as_float();
    // Integers beyond 2^53 in magnitude may be rounded, since a double cannot hold all of them.
    if (value.is_integer()) return static_cast<double>(value.as_int());
    return 0;
}

BehaviorParamValues behavior_param_values(std::span<const ast::BehaviorParam> params,
                                          Interpreter& interpreter) {
    // Values are evaluated in source order, including those a later duplicate replaces: with speed
    // = 2 and then speed = 5 both expressions run and 5 is kept.
    BehaviorParamValues values;
    for (const ast::BehaviorParam& param : params)
        values.insert_or_assign(param.name.text(),
                                number_value(evaluate_expression(param.value, interpreter)));
    return values;
}

// The returned name does not prove that the behaviour was attached, because the result of
// attach_behavior is dropped. Both kinds of detach return nullopt. An attach sends nothing from
// here; only a detach forwards its change.
std::optional<std::string> apply_behavior_action(const ast::SpriteBehaviorAction& action,
                                                 std::uint16_t id, Interpreter& interpreter) {
    SpriteWorld& world = *interpreter.shared().sprites;
    using A = ast::SpriteBehaviorAction;
    if (const auto* set = std::get_if<A::Set>(&action.node)) {
        std::string name = evaluate_expression(set->name, interpreter).display();
        (void)world.attach_behavior(id, name, {}, SpriteRandom::for_this_thread());
        return name;
    }
    if (const auto* with = std::get_if<A::SetWithParams>(&action.node)) {
        // The name is evaluated in a statement of its own, so its side effects come before those
        // of the parameters.
        std::string name = evaluate_expression(with->name, interpreter).display();
        (void)world.attach_behavior(id, name, behavior_param_values(with->params, interpreter),
                                    SpriteRandom::for_this_thread());
        return name;
    }
    if (const auto* remove = std::get_if<A::Delete>(&action.node)) {
        send_sprite_state(
            interpreter,
            world.remove_behavior(id, evaluate_expression(remove->name, interpreter).display()));
    } else {
        send_sprite_state(interpreter, world.clear_behaviors(id));
    }
    return std::nullopt;
}

// True tells the caller that a start was asked for, even if the name is unknown. Unlike
// behaviours, no branch sends anything to the graphics bus.
bool apply_pattern_action(const ast::SpritePatternAction& action, std::uint16_t id,
                          Interpreter& interpreter) {
    PatternRuntime& patterns = *interpreter.shared().patterns;
    using A = ast::SpritePatternAction;
    if (const auto* set = std::get_if<A::Set>(&action.node)) {
        patterns.set_sprite_pattern(id, evaluate_expression(set->name, interpreter).display());
        return true;
    }
    if (const auto* with = std::get_if<A::SetWithParams>(&action.node)) {
        const std::string name = evaluate_expression(with->name, interpreter).display();
        patterns.set_sprite_pattern(id, name, behavior_param_values(with->params, interpreter));
        return true;
    }
    patterns.clear_sprite_pattern(id);
    return false;
}

namespace {

// The upper-case texts of the string literals a thread met last, by the literal's node. The
// text is compared too, so a node that a later tree reuses the address of is never confused.
struct UpperCaseSlot {
    // Serves only as a key to compare and is never dereferenced, so it may outlive the node it
    // points to.
    const ast::String* literal = nullptr;
    std::string text;
    std::string upper;
};
constexpr std::size_t kUpperCaseSlots = 32;

// The reference points into the thread's slot, and a later call that lands on the same slot can
// overwrite it. Copy the text before calling again, as image_name_operand does by returning a
// string.
const std::string& upper_case_literal(const ast::String& literal) {
    thread_local std::array<UpperCaseSlot, kUpperCaseSlots> slots;
    // Where the hash is the address itself, nodes aligned to 16 bytes have the same low four bits,
    // and the shift drops them. Addresses 0x1000 and 0x1010 then go to slots 0 and 1; unshifted
    // they would take 0 and 16, and half the slots or more would stay empty.
    const std::size_t at = (std::hash<const void*>{}(&literal) >> 4) % kUpperCaseSlots;
    UpperCaseSlot& slot = slots[at];
    // Two literals that share a slot simply replace each other, which costs a new conversion but
    // never gives a wrong text.
    if (slot.literal != &literal || slot.text != literal.text) {
        slot.literal = &literal;
        slot.text = literal.text;
        slot.upper = unicode::to_upper(literal.text);
    }
    return slot.upper;
}

}  // namespace

// A literal skips the evaluator altogether; any other expression is evaluated and upper-cased on
// each call, because its value can change.
std::string image_name_operand(const ast::Expr& operand, Interpreter& interpreter) {
    if (const auto* literal = std::get_if<ast::String>(&operand.node))
        return upper_case_literal(*literal);
    return unicode::to_upper(evaluate_expression(operand, interpreter).display());
}

}  // namespace velto::core

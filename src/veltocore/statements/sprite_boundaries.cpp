// BOUNDARY ADD, BOUNDARY DELETE, BOUNDARY CLEAR and EMITPARTICLE. Boundaries live only in the
// sprite world, whose tick resolves collisions with them, so nothing is sent for them; a
// particle is a sprite of the particle range and reaches the engine as one SetSprite.
#include "veltobase/unicode_case.hpp"
#include "veltocore/eval/walker/execute.hpp"
#include "veltocore/statements/graphics_args.hpp"
#include "veltocore/statements/handlers.hpp"
#include "veltocore/statements/sprite_support.hpp"

namespace velto::core {

namespace {

// Maps the parser's direction to the sprite world's own enum. The switch has no default, so a
// compiler that checks enums can warn when a direction is added; the return after it serves a
// value outside the four names.
SlopeDirection slope_of(ast::SlopeDirection direction) {
    switch (direction) {
        case ast::SlopeDirection::NorthEast:
            return SlopeDirection::NE;
        case ast::SlopeDirection::NorthWest:
            return SlopeDirection::NW;
        case ast::SlopeDirection::SouthEast:
            return SlopeDirection::SE;
        case ast::SlopeDirection::SouthWest:
            return SlopeDirection::SW;
    }
    return SlopeDirection::NE;
}

// A range component through a 32-bit float, as the boundary has always been placed; a missing
// one is 0.
double corner(const std::vector<std::int64_t>& components, std::size_t at) {
    if (at >= components.size()) return 0;
    // The cast rounds whole numbers that a float can't hold: 16777217 becomes 16777216, and the
    // double then carries the rounded number.
    return static_cast<float>(components[at]);
}

// The counterpart of corner for a particle's position: a missing component is 0 here too, but the
// value stays a double and is not rounded.
double component(const std::vector<double>& components, std::size_t at) {
    return at < components.size() ? components[at] : 0.0;
}

}  // namespace

void execute(const ast::BoundaryAdd& statement, const ast::Statement&, Interpreter& interpreter) {
    constexpr std::string_view kKeyword = "BOUNDARY ADD";
    // Checked before any operand is evaluated, so a statement with both modifiers ends with the
    // error alone and its expressions never run.
    if (statement.enclosure && statement.slope) {
        interpreter.report_runtime_error(
            kKeyword,
            "ENCLOSURE and SLOPE are mutually exclusive \xE2\x80\x94 a boundary can't be both an "
            "enclosure (sprite kept inside) and a slope (sprite kept outside a diagonal "
            "half-plane).",
            "Pick one: SOLID ENCLOSURE for screen-edge containment, or SOLID SLOPE "
            "<NE|NW|SE|SW> for a diagonal wall.");
        return;
    }
    Boundary boundary;
    boundary.name = text_operand(statement.tag, interpreter);
    const Value area = evaluate_expression(statement.area, interpreter);
    // The tag has been evaluated by now, but the sprite world is untouched, so a wrong area leaves
    // the existing boundaries as they were.
    if (!area.is_range()) {
        interpreter.report_runtime_error(
            kKeyword,
            "expected a coordinate range like (x1, y1)-(x2, y2), got " +
                std::string(area.type_name()),
            "Use the Range syntax: BOUNDARY ADD \"tag\", (x1, y1)-(x2, y2) ...");
        return;
    }
    const Range& range = area.as_range();
    // The corners are stored in the order written, not sorted: (10, 20)-(5, 8) gives x1 = 10 and
    // x2 = 5.
    boundary.x1 = corner(range.start, 0);
    boundary.y1 = corner(range.start, 1);
    boundary.x2 = corner(range.end, 0);
    boundary.y2 = corner(range.end, 1);
    // Without LAYER the boundary keeps the layer a fresh Boundary starts with; SLOPE below works
    // the same way.
    if (statement.layer)
        boundary.layer = narrow_unsigned(evaluate_expression(*statement.layer, interpreter));
    boundary.solid = statement.solid;
    boundary.enclosure = statement.enclosure;
    if (statement.slope) boundary.slope = slope_of(*statement.slope);
    interpreter.shared().sprites->add_boundary(std::move(boundary));
}

void execute(const ast::BoundaryDelete& statement, const ast::Statement&,
             Interpreter& interpreter) {
    interpreter.shared().sprites->delete_boundaries(text_operand(statement.tag, interpreter));
}

void execute(const ast::BoundaryClear&, const ast::Statement&, Interpreter& interpreter) {
    interpreter.shared().sprites->clear_boundaries();
}

// Evaluates all operands first, then asks the world for a particle and shows it. The id is known
// only after emit_particle, so the command, the tag and the pattern have to follow it.
void execute(const ast::EmitParticle& statement, const ast::Statement&, Interpreter& interpreter) {
    const Value position = evaluate_expression(statement.position, interpreter);
    if (!position.is_coordinate()) {
        interpreter.report_runtime_error(
            "EMITPARTICLE",
            "expected a coordinate (x, y), got " + std::string(position.type_name()),
            "Use the coordinate syntax: (x, y)");
        return;
    }
    // A coordinate with one component is accepted: its y becomes 0.
    const std::vector<double>& at = position.as_coordinate().components;
    const double x = component(at, 0);
    const double y = component(at, 1);
    const std::string image = image_name_operand(statement.image, interpreter);
    const std::string tag = text_operand(statement.tag, interpreter);
    const std::string pattern = text_operand(statement.pattern, interpreter);
    const std::uint32_t lifetime =
        narrow_unsigned(evaluate_expression(statement.ticks_to_live, interpreter));
    // Without LAYER the particle goes on the current drawing layer. A given layer keeps its low
    // eight bits, so 257 becomes 1.
    const std::uint8_t layer =
        statement.layer
            ? static_cast<std::uint8_t>(evaluate_expression(*statement.layer, interpreter).to_i64())
            : interpreter.drawing().current_layer();
    // Evaluated even when the pattern turns out empty or no particle is given out, so side effects
    // of these expressions don't depend on either.
    BehaviorParamValues params = behavior_param_values(statement.params, interpreter);

    SpriteWorld& world = *interpreter.shared().sprites;
    const std::optional<std::uint16_t> id =
        world.emit_particle(x, y, image, tag, lifetime, statement.solid, layer);
    // No id means no particle: the statement ends without an error, and nothing is sent, tagged or
    // given a pattern.
    if (!id) return;

    gfxproto::SetSprite command;
    command.id = *id;
    // The world was given the doubles; just the engine's copy is narrowed to float.
    command.x = static_cast<float>(x);
    command.y = static_cast<float>(y);
    command.texture = image;
    command.frame = 0;
    command.visible = true;
    command.alpha = 1.0f;
    command.scale = gfxproto::Vec2F{1.0f, 1.0f};
    command.rotate = 0.0f;
    command.layer = layer;
    command.solid = statement.solid;
    send_drawing(interpreter, std::move(command));

    if (!tag.empty()) world.set_tag(*id, tag);
    // The pattern is attached by id, after the sprite has been sent. The parameters are moved
    // because this is their last use.
    if (!pattern.empty())
        interpreter.shared().patterns->set_sprite_pattern(*id, pattern, std::move(params));
}

}  // namespace velto::core

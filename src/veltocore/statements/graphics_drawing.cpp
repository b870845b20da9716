// The screen and drawing statements: SCREEN, SCREEN TEXT, CLS, PSET, PRESET, LINE, CIRCLE,
// POLYGON and the frame brackets BEGIN FRAME / END FRAME. Each drawing statement sends one
// command, inside an automatic frame unless a frame is open; SCREEN and SCREEN TEXT wait for the
// engine's window.
#include <array>
#include <cstdio>

#include "veltobase/unicode_case.hpp"
#include "veltocore/eval/walker/execute.hpp"
#include "veltocore/graphics/polygon_transform.hpp"
#include "veltocore/input/input_state.hpp"
#include "veltocore/statements/graphics_args.hpp"
#include "veltocore/statements/handlers.hpp"

namespace velto::core {

namespace {

// Pairs a mode number with its pixel size; looked up by number, not by position.
struct ScreenMode {
    std::uint32_t mode;
    ScreenSize size;
};

// The numbers have a gap, 3 to 6, so a row's index is not its mode: mode 7 stands at index 3. The
// error text in SCREEN spells out the same numbers and has to be changed together with this table.
constexpr std::array<ScreenMode, 10> kScreenModes{{{0, {640, 400}},
                                                   {1, {320, 200}},
                                                   {2, {640, 200}},
                                                   {7, {320, 200}},
                                                   {8, {640, 200}},
                                                   {9, {640, 350}},
                                                   {10, {640, 350}},
                                                   {11, {640, 480}},
                                                   {12, {640, 480}},
                                                   {13, {320, 200}}}};

// An overload for optional operands beside the shared float_operand, picked by the argument's
// type. The default stands in only for an absent operand; one that is present but not a number
// still gives 0.
float float_operand(const ast::OptExpr& operand, float otherwise, Interpreter& interpreter) {
    return operand ? narrow_float(evaluate_expression(*operand, interpreter)) : otherwise;
}

// After a window exists: the runtime tick of the sprite world starts (once a run), and the
// current layer's cell is the default 8 x 10.
void after_window(Interpreter& interpreter) {
    interpreter.shared().patterns->start_tick_thread(interpreter.fork_helper_context());
    interpreter.drawing().set_text_cell_size(interpreter.drawing().current_layer(), 8, 10);
}

// A linear search over the ten rows; an empty result means the mode is unknown, which the caller
// reports.
std::optional<ScreenSize> screen_mode_size(std::uint32_t mode) {
    for (const ScreenMode& entry : kScreenModes)
        if (entry.mode == mode) return entry.size;
    return std::nullopt;
}

}  // namespace

// The size comes from one of three forms: native, a mode number, or a width and height. The title
// is evaluated first, then the mode or the sizes, then the scales; the native form evaluates
// nothing but the title. The drawing state is changed only after the window was made, so a failed
// SCREEN leaves the recorded size and text cell as they were.
void execute(const ast::Screen& statement, const ast::Statement&, Interpreter& interpreter) {
    constexpr std::string_view kWords = "SCREEN";
    GraphicsBus& bus = interpreter.graphics_bus();
    // Without a title operand the bus's present title is passed on, so changing the mode does not
    // lose a title given earlier.
    std::string title =
        statement.title ? text_operand(*statement.title, interpreter) : bus.window_title();
    ScreenSize size;
    if (statement.native) {
        // The native form passes 0 x 0 and a scale of 1, because the size is not known to the
        // statement; it is read back from the input state after the call has succeeded.
        if (Status made = bus.create_window(0, 0, 1.0f, 1.0f, std::move(title), true); !made) {
            interpreter.report_graphics_error(kWords, made.error());
            return;
        }
        // The engine's own size, as the window request recorded it.
        size = ScreenSize{input_state().screen_width(), input_state().screen_height()};
    } else {
        if (statement.mode) {
            const std::int32_t mode =
                narrow_signed(evaluate_expression(*statement.mode, interpreter));
            // The cast lets a negative mode take part in the search without a test of its own: -1
            // becomes 4294967295, which no row has. The message below prints the signed number, as
            // the program gave it.
            const std::optional<ScreenSize> known =
                screen_mode_size(static_cast<std::uint32_t>(mode));
            if (!known) {
                interpreter.report_runtime_error(
                    kWords, "Unknown screen mode " + std::to_string(mode),
                    "Valid modes: 0, 1, 2, 7, 8, 9, 10, 11, 12, 13 or use SCREEN width, height");
                return;
            }
            size = *known;
        } else {
            // Width and height fall back independently: a width of 1024 with no height gives 1024
            // x 600.
            size.width = statement.width
                             ? narrow_unsigned(evaluate_expression(*statement.width, interpreter))
                             : 800;
            size.height = statement.height
                              ? narrow_unsigned(evaluate_expression(*statement.height, interpreter))
                              : 600;
        }
        // Evaluated after the size, in both the mode form and the width and height form; an
        // unknown mode has returned by now and leaves the scales unevaluated.
        const float scale_x = float_operand(statement.scale_x, 1.0f, interpreter);
        const float scale_y = float_operand(statement.scale_y, 1.0f, interpreter);
        if (Status made = bus.create_window(size.width, size.height, scale_x, scale_y,
                                            std::move(title), false);
            !made) {
            interpreter.report_graphics_error(kWords, made.error());
            return;
        }
    }
    // Recorded before any text is placed in the new window: the recorded width is what
    // text_right_edge gives as the wrapping edge.
    interpreter.drawing().set_screen_size(size.width, size.height);
    after_window(interpreter);
}

// Columns, rows and the scales are evaluated in that order. A column or row operand that is not a
// number becomes 0 without a report here, so what the user sees then depends on the result of the
// window request. No screen size is recorded in the drawing state by this handler.
void execute(const ast::ScreenText& statement, const ast::Statement&, Interpreter& interpreter) {
    const std::uint32_t columns =
        narrow_unsigned(evaluate_expression(statement.columns, interpreter));
    const std::uint32_t rows = narrow_unsigned(evaluate_expression(statement.rows, interpreter));
    const float scale_x = float_operand(statement.scale_x, 1.0f, interpreter);
    const float scale_y = float_operand(statement.scale_y, 1.0f, interpreter);
    if (Status made = interpreter.graphics_bus().create_text_window(columns, rows, scale_x, scale_y,
                                                                    statement.modern);
        !made) {
        interpreter.report_graphics_error("SCREEN TEXT", made.error());
        return;
    }
    after_window(interpreter);
}

// ---- frames

void execute(const ast::BeginFrame&, const ast::Statement&, Interpreter& interpreter) {
    // A game loop that draws in frames never meets the statement budget.
    interpreter.reset_statement_budget();
    // A failed begin is reported under the statement's own words, unlike the automatic frame of
    // send_drawing, which reports as "Auto-frame begin".
    if (Status begun = interpreter.graphics_bus().begin_frame(); !begun)
        interpreter.report_graphics_error("BEGIN FRAME", begun.error());
}

void execute(const ast::EndFrame&, const ast::Statement&, Interpreter& interpreter) {
    // The budget restarts at both brackets and before the bus is called, so it is reset even when
    // the frame call fails.
    interpreter.reset_statement_budget();
    if (Status ended = interpreter.graphics_bus().end_frame(); !ended)
        interpreter.report_graphics_error("END FRAME", ended.error());
}

// ---- drawing

void execute(const ast::Pset& statement, const ast::Statement&, Interpreter& interpreter) {
    // The point is checked before the colour: when it fails, the colour expression is never
    // evaluated and there is one report, not two.
    const std::optional<GfxPoint> point = point_operand(statement.point, "PSET", interpreter);
    if (!point) return;
    // An absent colour is palette index 15, the same default as in LINE and CIRCLE.
    const std::optional<std::int32_t> color =
        color_operand(statement.color, 15, "PSET", interpreter);
    if (!color) return;
    send_drawing(interpreter,
                 gfxproto::Pset{point->x, point->y, *color, interpreter.drawing().current_layer()});
}

void execute(const ast::Preset& statement, const ast::Statement&, Interpreter& interpreter) {
    const std::optional<GfxPoint> point = point_operand(statement.point, "PRESET", interpreter);
    if (!point) return;
    // PRESET is a PSET with the colour fixed at -1, the transparent index, so it needs no colour
    // check.
    send_drawing(interpreter,
                 gfxproto::Pset{point->x, point->y, -1, interpreter.drawing().current_layer()});
}

void execute(const ast::Line& statement, const ast::Statement&, Interpreter& interpreter) {
    const bool ended_before = interpreter.ended();
    // A range has no operand helper as points and colours have, so the handler evaluates it here
    // and makes the same before-and-after test of the ended flag itself.
    const Value range = evaluate_expression(statement.range, interpreter);
    // The range's own expression failed and said so: no second report about what it gave.
    if (!ended_before && interpreter.ended()) return;
    const std::optional<GfxRect> rect = coordinate_range_arg(range, "LINE", interpreter);
    if (!rect) return;
    const std::optional<std::int32_t> color =
        color_operand(statement.color, 15, "LINE", interpreter);
    if (!color) return;
    // The last value is true for both box styles, so an outlined and a filled box differ only in
    // the fill set below.
    gfxproto::Line command{rect->x1, rect->y1, rect->x2,
                           rect->y2, *color,   statement.style != ast::LineStyle::Plain};
    // The filled box takes its fill from the line's colour: colour 4 gives a border and an inside
    // of 4. For the other styles the fill keeps the command's own default.
    if (statement.style == ast::LineStyle::FilledBox) command.fill = *color;
    command.layer = interpreter.drawing().current_layer();
    send_drawing(interpreter, std::move(command));
}

void execute(const ast::Circle& statement, const ast::Statement&, Interpreter& interpreter) {
    constexpr std::string_view kKeyword = "CIRCLE";
    const std::optional<GfxPoint> centre = point_operand(statement.center, kKeyword, interpreter);
    if (!centre) return;
    // Narrowing comes before the sign test, so a Float of -0.5 is truncated to 0 and accepted,
    // while -1.0 is refused. A radius that is not a number becomes 0.
    const std::int32_t radius = narrow_signed(evaluate_expression(statement.radius, interpreter));
    // Tested before the colour and fill are evaluated, so a misplaced -1 gives only this report
    // with its hint about the argument order.
    if (radius < 0) {
        interpreter.report_runtime_error(
            kKeyword, "radius must be non-negative (got " + std::to_string(radius) + ")",
            "Check the argument order: CIRCLE center, radius, color, fill. The -1 transparent "
            "sentinel belongs in the color or fill slot, not radius.");
        return;
    }
    const std::optional<std::int32_t> color =
        color_operand(statement.color, 15, kKeyword, interpreter);
    if (!color) return;
    gfxproto::Circle command{centre->x, centre->y, radius, *color};
    // An absent fill leaves the command's default in place instead of storing -1 here; an explicit
    // -1 goes through the palette check and is stored.
    if (statement.fill) {
        const std::optional<std::int32_t> fill = palette_color_arg(
            evaluate_expression(*statement.fill, interpreter), kKeyword, interpreter);
        if (!fill) return;
        command.fill = *fill;
    }
    command.layer = interpreter.drawing().current_layer();
    send_drawing(interpreter, std::move(command));
}

// ---- POLYGON

namespace {

// Shared by the helpers below, so that their reports carry the statement's keyword.
constexpr std::string_view kPolygon = "POLYGON";

// The points of a variable that must hold a Mutation; none after reporting that it does not.
std::optional<std::vector<gfxproto::Vec2F>> mutation_points(const ast::Name& name,
                                                            std::string_view what,
                                                            Interpreter& interpreter) {
    const Value value = interpreter.get_variable(name);
    if (!value.is_mutation()) {
        interpreter.report_runtime_error(
            kPolygon, std::string(what) + " '" + std::string(name.view()) +
                          "' is not a mutation (got " + std::string(value.type_name()) + ")");
        return std::nullopt;
    }
    std::vector<gfxproto::Vec2F> points;
    // The coordinates are copied into a new vector of floats, so the transforms applied later do
    // not change the program's variable.
    points.reserve(value.as_mutation().coords.size());
    for (const Point2I& point : value.as_mutation().coords)
        points.push_back({static_cast<float>(point.x), static_cast<float>(point.y)});
    return points;
}

// Goes through the integer point check, so fractions written in a coordinate are dropped: (1.7,
// 2.2) gives (1.0, 2.0). An empty result means the failure has been reported.
std::optional<gfxproto::Vec2F> float_point(const ast::Expr& operand, Interpreter& interpreter) {
    const std::optional<GfxPoint> point = point_operand(operand, kPolygon, interpreter);
    if (!point) return std::nullopt;
    return gfxproto::Vec2F{static_cast<float>(point->x), static_cast<float>(point->y)};
}

gfxproto::Vec2F float_pair(const ast::ExprPair& pair, Interpreter& interpreter) {
    // Unlike float_point this keeps fractions, so a scale of (0.5, 2) stays as written. The first
    // operand is evaluated before the second, and neither can fail: one that is not a number gives
    // 0.
    const float first = narrow_float(evaluate_expression(pair.first, interpreter));
    return {first, narrow_float(evaluate_expression(pair.second, interpreter))};
}

// The operands of a group of transforms, evaluated in the order the transforms run.
PointTransforms transforms_of(const ast::OptBox<ast::ExprPair>& scale,
                              const ast::OptBox<ast::ExprPair>& scale_to,
                              const ast::OptBox<ast::Rotation>& rotate,
                              const ast::OptBox<ast::ExprPair>& offset, Interpreter& interpreter) {
    // A clause that is absent from the statement leaves its field as PointTransforms initialises
    // it, so only written clauses are evaluated.
    PointTransforms out;
    if (scale) out.scale = float_pair(*scale, interpreter);
    if (scale_to) out.scale_to = float_pair(*scale_to, interpreter);
    if (rotate) {
        // The angle is in degrees and is evaluated before the pivot. Without a pivot the origin
        // keeps its initial state.
        PointTransforms::Rotation rotation;
        rotation.degrees = narrow_float(evaluate_expression(rotate->angle, interpreter));
        if (rotate->pivot) rotation.origin = float_pair(*rotate->pivot, interpreter);
        out.rotate = rotation;
    }
    if (offset) out.offset = float_pair(*offset, interpreter);
    return out;
}

// Gives the vertices from a variable or from a list written in the statement. On the first failure
// the whole list is dropped, never returned in part; an empty source is not a failure and gives an
// empty vector.
std::optional<std::vector<gfxproto::Vertex>> polygon_vertices(const ast::VertexSource& source,
                                                              Interpreter& interpreter) {
    std::vector<gfxproto::Vertex> vertices;
    if (const auto* variable = std::get_if<ast::VertexSource::VariableName>(&source.node)) {
        std::optional<std::vector<gfxproto::Vec2F>> points =
            mutation_points(variable->name, "Variable", interpreter);
        if (!points) return std::nullopt;
        vertices.reserve(points->size());
        // A variable supplies positions only; the texture coordinates keep their initial values
        // until apply_uv sets them.
        for (const gfxproto::Vec2F& p : *points) vertices.push_back({p.x, p.y});
        return vertices;
    }
    // std::get throws when the source holds another alternative, so a new kind of vertex source
    // needs a branch of its own before this line.
    const auto& list = std::get<ast::VertexSource::List>(source.node).vertices;
    vertices.reserve(list.size());
    for (const ast::PolygonVertex& vertex : list) {
        const std::optional<gfxproto::Vec2F> position = float_point(vertex.position, interpreter);
        if (!position) return std::nullopt;
        gfxproto::Vertex out{position->x, position->y};
        // Position and texture coordinate are evaluated vertex by vertex, in the order written. A
        // coordinate given here can still be replaced by a UV clause.
        if (vertex.uv) {
            const std::optional<gfxproto::Vec2F> uv = float_point(*vertex.uv, interpreter);
            if (!uv) return std::nullopt;
            out.u = uv->x;
            out.v = uv->y;
        }
        vertices.push_back(out);
    }
    return vertices;
}

// UV: the texture coordinates, transformed, given to the first vertices in order.
bool apply_uv(const ast::PolygonUv& uv, std::vector<gfxproto::Vertex>& vertices,
              Interpreter& interpreter) {
    // Collected completely before any transform operand is evaluated, and kept apart from the
    // vertices so that a failure returns false with them untouched.
    std::vector<gfxproto::Vec2F> coords;
    if (const auto* variable = std::get_if<ast::UvSource::VariableName>(&uv.source.node)) {
        std::optional<std::vector<gfxproto::Vec2F>> points =
            mutation_points(variable->name, "UV variable", interpreter);
        if (!points) return false;
        coords = std::move(*points);
    } else {
        for (const ast::Expr& coord : std::get<ast::UvSource::List>(uv.source.node).coords) {
            const std::optional<gfxproto::Vec2F> point = float_point(coord, interpreter);
            if (!point) return false;
            coords.push_back(*point);
        }
    }
    // Works on the whole list, including coordinates that no vertex will take.
    transform_points(std::span<gfxproto::Vec2F>(coords),
                     transforms_of(uv.scale, uv.scale_to, uv.rotate, uv.offset, interpreter));
    // Paired by index up to the shorter list. With 4 vertices and 3 coordinates the fourth vertex
    // keeps the u and v it had; with 3 vertices and 5 coordinates the last two are unused.
    for (std::size_t i = 0; i < vertices.size() && i < coords.size(); ++i) {
        vertices[i].u = coords[i].x;
        vertices[i].v = coords[i].y;
    }
    return true;
}

}  // namespace

// Operands are evaluated in a fixed order: vertices, the UV clause with its transforms, the
// polygon's transforms, colour, fill, texture. That order shows when expressions have side
// effects. A failed check returns at once, and since the command is sent last, nothing has been
// drawn by then.
void execute(const ast::Polygon& statement, const ast::Statement&, Interpreter& interpreter) {
    std::optional<std::vector<gfxproto::Vertex>> vertices =
        polygon_vertices(statement.vertices, interpreter);
    if (!vertices) return;
    const ast::PolygonModifiers& modifiers = statement.modifiers;
    if (modifiers.uv && !apply_uv(*modifiers.uv, *vertices, interpreter)) return;
    // Runs after apply_uv, so the UV clause has its own transforms and the polygon's transforms
    // are a separate, later group.
    transform_points(std::span<gfxproto::Vertex>(*vertices),
                     transforms_of(modifiers.scale, modifiers.scale_to, modifiers.rotate,
                                   modifiers.offset, interpreter));
    // The colour is a required operand here, so there is no default of 15 as in the other shapes.
    const std::optional<std::int32_t> color =
        palette_color_arg(evaluate_expression(statement.color, interpreter), kPolygon, interpreter);
    if (!color) return;
    // The vertices are moved into the command; the local optional must not be read after this
    // line.
    gfxproto::Polygon command{std::move(*vertices), *color};
    if (statement.fill) {
        const std::optional<std::int32_t> fill = palette_color_arg(
            evaluate_expression(*statement.fill, interpreter), kPolygon, interpreter);
        if (!fill) return;
        command.fill = *fill;
    }
    // The operand's display text is upper-cased, so the name does not depend on how it was typed:
    // "brick" and "Brick" are both sent as "BRICK".
    if (statement.texture)
        command.texture = unicode::to_upper(text_operand(*statement.texture, interpreter));
    command.layer = interpreter.drawing().current_layer();
    send_drawing(interpreter, std::move(command));
}

// ---- CLS

namespace {

// Either effect or custom_shader is set, never both: effect for a built-in transition,
// custom_shader for one given by name. The name is filled in both cases.
struct ClsTransition {
    std::optional<gfxproto::TransitionKind> effect;
    std::optional<std::string> custom_shader;
    std::string name;  // as the input state records it
};

// Chooses by the type held in the variant. Anything not listed falls to the last branch, which
// reads a name member: a new built-in effect without one fails to compile, and one that has it
// would be taken for a custom shader until it gets its own branch.
ClsTransition cls_transition(const ast::ClsEffect& effect) {
    using K = gfxproto::TransitionKind;
    return std::visit(
        [](const auto& e) -> ClsTransition {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, ast::ClsEffect::FadeEffect>)
                return {K::Fade, std::nullopt, "FADE"};
            else if constexpr (std::is_same_v<E, ast::ClsEffect::MeltEffect>)
                return {K::Melt, std::nullopt, "MELT"};
            else if constexpr (std::is_same_v<E, ast::ClsEffect::BlockEffect>)
                return {K::Block, std::nullopt, "BLOCK"};
            else if constexpr (std::is_same_v<E, ast::ClsEffect::DissolveEffect>)
                return {K::Dissolve, std::nullopt, "DISSOLVE"};
            else if constexpr (std::is_same_v<E, ast::ClsEffect::WipeXEffect>)
                return {K::WipeX, std::nullopt, "WIPEX"};
            else if constexpr (std::is_same_v<E, ast::ClsEffect::WipeYEffect>)
                return {K::WipeY, std::nullopt, "WIPEY"};
            else
                return {std::nullopt, e.name, e.name};
        },
        effect.node);
}

}  // namespace

void execute(const ast::Cls& statement, const ast::Statement&, Interpreter& interpreter) {
    // Tested before any operand is evaluated, so without a window the colour, effect and speed
    // have no effect at all and their expressions do not run.
    if (!interpreter.graphics_bus().is_screen_initialized()) {
        // No window yet: the terminal is cleared instead.
        std::fputs("\x1b[2J\x1b[H", stdout);
        // The sequence has no newline, so a buffered stdout could hold it back; the flush makes
        // the clearing show at once.
        std::fflush(stdout);
        return;
    }
    gfxproto::Cls command;
    if (statement.color) {
        const std::optional<std::int32_t> color = palette_color_arg(
            evaluate_expression(*statement.color, interpreter), "CLS", interpreter);
        // Returns before the text state is reset, so a CLS with a bad colour leaves the cursor and
        // the recorded transition alone.
        if (!color) return;
        command.color = *color;
    }
    const std::uint8_t layer = interpreter.drawing().current_layer();
    // Only the current layer's text state is reset; the same layer number is used for the
    // transition and the command below.
    interpreter.drawing().reset_text_state(layer);
    if (statement.effect) {
        ClsTransition transition = cls_transition(*statement.effect);
        // Recorded before the command is sent, and therefore also when the send fails. A CLS
        // without an effect does not touch the record here.
        input_state().set_layer_transition(layer, transition.name);
        command.effect = transition.effect;
        command.custom_shader = std::move(transition.custom_shader);
    }
    // A missing speed leaves the command's default. A Float is truncated, so 2.9 gives 2, and a
    // value that is not a number gives 0.
    if (statement.speed)
        command.speed = static_cast<std::uint32_t>(
            narrow_signed(evaluate_expression(*statement.speed, interpreter)));
    // The target is a plain name in the statement, not an expression, so nothing is evaluated. It
    // is upper-cased just as POLYGON does with its texture, so "buf" is "BUF" in both.
    if (statement.toimage) command.target_image = unicode::to_upper(*statement.toimage);
    command.layer = layer;
    send_drawing(interpreter, std::move(command));
}

}  // namespace velto::core

/*
 * Turns evaluated operands into the fixed-width fields of graphics commands and hands finished
 * commands to the graphics bus. An operand function evaluates an expression and passes the value
 * to a check or a narrowing; a check reports a bad value and returns an empty optional, while a
 * narrowing turns a wrong type into 0 without a report. Text placement reads the current layer's
 * cursor from the interpreter's drawing state and then advances it, so it belongs once to each
 * printed command. The drawing senders open a frame only when none is open and close only the
 * frame they opened.
 */
#include "veltocore/statements/graphics_args.hpp"

#include <cmath>
#include <limits>
#include <span>

#include "veltocore/eval/walker/execute.hpp"

namespace velto::core {

// ---- narrowing

std::int32_t narrow_signed(std::int64_t value) {
    // The step through unsigned keeps the low 32 bits by modular arithmetic: 4294967297 gives 1,
    // and 2147483648 gives -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

std::int32_t narrow_signed(double value) {
    // NaN compares false with both limits below and would reach the cast, which is undefined for
    // it.
    if (std::isnan(value)) return 0;
    // Both limits are tested before the cast because converting an out-of-range double to an
    // integer is undefined. Values between them are truncated toward zero, so -3.7 gives -3.
    if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

std::int32_t narrow_signed(const Value& value) {
    // The two numeric types differ once they leave the range: 3000000000 as an Integer wraps to
    // -1294967296, as a Float it stops at 2147483647.
    if (value.is_integer()) return narrow_signed(value.as_int());
    if (value.is_float()) return narrow_signed(value.as_float());
    return 0;
}

std::uint32_t narrow_unsigned(const Value& value) {
    // A negative Integer wraps, so -1 gives 4294967295, whereas the Float -1.0 gives 0 below.
    if (value.is_integer()) return static_cast<std::uint32_t>(value.as_int());
    if (value.is_float()) {
        const double v = value.as_float();
        if (!(v > 0)) return 0;  // NaN too
        if (v >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
        return static_cast<std::uint32_t>(v);
    }
    return 0;
}

float narrow_float(const Value& value) {
    // A float holds 24 significant bits, so large Integers are rounded: 16777217 becomes 16777216.
    if (value.is_integer()) return static_cast<float>(value.as_int());
    if (value.is_float()) return static_cast<float>(value.as_float());
    return 0.0f;
}

// ---- the argument checks

namespace {

// Components after the second are ignored; missing ones are 0.
GfxPoint point_of(std::span<const double> components) {
    GfxPoint point;
    if (!components.empty()) point.x = narrow_signed(components[0]);
    if (components.size() > 1) point.y = narrow_signed(components[1]);
    return point;
}

}  // namespace

std::optional<GfxPoint> coordinate_arg(const Value& value, std::string_view keyword,
                                       Interpreter& interpreter) {
    // The number of components is not an error here: a single component 5 gives the point (5, 0).
    // The range check below is stricter.
    if (value.is_coordinate()) return point_of(value.as_coordinate().components);
    interpreter.report_runtime_error(
        keyword, "expected a coordinate (x, y), got " + std::string(value.type_name()),
        "Use the coordinate syntax: (x, y) \u2014 e.g. PSET (10, 20), 15");
    return std::nullopt;
}

std::optional<GfxRect> coordinate_range_arg(const Value& value, std::string_view keyword,
                                            Interpreter& interpreter) {
    if (!value.is_range()) {
        interpreter.report_runtime_error(
            keyword,
            "expected a coordinate range like (x1, y1)-(x2, y2), got " +
                std::string(value.type_name()),
            "Use the range syntax: (x1, y1)-(x2, y2)");
        return std::nullopt;
    }
    const Range& range = value.as_range();
    // Components 0 and 1 of both sides are indexed below, so each side must have them; a third
    // component is ignored. The corners keep the order they were written in: (10, 10)-(0, 0) still
    // has x1 = 10.
    if (range.start.size() < 2 || range.end.size() < 2) {
        interpreter.report_runtime_error(keyword,
                                         "range must have at least 2 components per side, got " +
                                             std::to_string(range.start.size()) + "-D start and " +
                                             std::to_string(range.end.size()) + "-D end",
                                         "Use the 2-D range syntax: (x1, y1)-(x2, y2)");
        return std::nullopt;
    }
    return GfxRect{narrow_signed(range.start[0]), narrow_signed(range.start[1]),
                   narrow_signed(range.end[0]), narrow_signed(range.end[1])};
}

std::optional<std::int32_t> palette_color_arg(const Value& value, std::string_view keyword,
                                              Interpreter& interpreter) {
    // The type is tested before narrowing because narrow_signed gives 0 for a non-number, and 0 is
    // a valid palette index.
    if (!value.is_integer() && !value.is_float()) {
        interpreter.report_runtime_error(keyword,
                                         "color must be a numeric palette index (-1 to 255), got " +
                                             std::string(value.type_name()),
                                         "Use a palette index 0\u2013255, or -1 for transparent.");
        return std::nullopt;
    }
    // The range is tested on the narrowed number, so fractions are dropped first: 255.9 passes as
    // 255 and -0.5 as 0.
    const std::int32_t color = narrow_signed(value);
    if (color < -1 || color > 255) {
        interpreter.report_runtime_error(
            keyword, "color index out of range: " + std::to_string(color) + " (valid: -1..=255)",
            "Use 0\u2013255 for palette indices, or -1 for transparent.");
        return std::nullopt;
    }
    return color;
}

std::optional<GfxPoint> point_operand(const ast::Expr& operand, std::string_view keyword,
                                      Interpreter& interpreter) {
    if (const auto* literal = std::get_if<ast::CoordLiteral>(&operand.node)) {
        // As the evaluator builds the coordinate: each component as a number, in order.
        double components[2] = {0, 0};
        // Counts the components stored, at most two. The loop runs on past them, so a third
        // component's expression is still evaluated and its side effects happen, but its number is
        // dropped.
        std::size_t count = 0;
        for (const ast::Expr& component : literal->components) {
            const double v = evaluate_expression(component, interpreter).to_f64();
            if (count < 2) components[count++] = v;
        }
        return point_of(std::span<const double>(components, count));
    }
    // Sampled before the evaluation so that only a change from running to ended counts as the
    // operand's failure. If the interpreter had already ended, the value is checked and reported
    // as usual.
    const bool ended_before = interpreter.ended();
    const Value value = evaluate_expression(operand, interpreter);
    // The operand's own expression failed and said so: no second report about what it gave.
    if (!ended_before && interpreter.ended()) return std::nullopt;
    return coordinate_arg(value, keyword, interpreter);
}

std::optional<std::int32_t> color_operand(const ast::OptExpr& operand, std::int32_t otherwise,
                                          std::string_view keyword, Interpreter& interpreter) {
    // The default is returned without the palette check, so the caller must pass a valid index. An
    // empty result therefore means failure, not an absent operand.
    if (!operand) return otherwise;
    const bool ended_before = interpreter.ended();
    const Value value = evaluate_expression(*operand, interpreter);
    if (!ended_before && interpreter.ended()) return std::nullopt;  // reported already
    return palette_color_arg(value, keyword, interpreter);
}

std::uint32_t unsigned_operand(const ast::Expr& operand, Interpreter& interpreter) {
    return narrow_unsigned(evaluate_expression(operand, interpreter));
}

float float_operand(const ast::Expr& operand, Interpreter& interpreter) {
    return narrow_float(evaluate_expression(operand, interpreter));
}

std::string text_operand(const ast::Expr& operand, Interpreter& interpreter) {
    std::string text;
    evaluate_expression(operand, interpreter).fmt_display(text);
    return text;
}

// ---- printed text

std::int32_t text_position(std::int32_t origin, std::int32_t cursor) {
    // Added as unsigned because signed overflow is undefined: 2147483647 + 1 gives -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(origin) +
                                     static_cast<std::uint32_t>(cursor));
}

std::int32_t text_right_edge(const Interpreter& interpreter) {
    // The width is unsigned and the edge signed; a width above 2147483647 is held there, since a
    // plain cast would make the edge negative.
    const std::uint32_t width = interpreter.drawing().screen_size().first;
    return width > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())
               ? std::numeric_limits<std::int32_t>::max()
               : static_cast<std::int32_t>(width);
}

gfxproto::Print styled_print(Interpreter& interpreter) {
    const DrawingState& drawing = interpreter.drawing();
    // Only the font and colours are filled in; the text and its flags are the caller's to set, the
    // position and layer come from place_text.
    gfxproto::Print command;
    command.font_name = drawing.current_font_name();
    command.font_size = drawing.current_font_size();
    command.fg_color = static_cast<std::int32_t>(drawing.foreground_color());
    command.bg_color = drawing.background_color();
    return command;
}

// The command's text, word_wrap and no_newline must be set before this call, because the cursor is
// advanced by them.
void place_text(gfxproto::Print& command, Interpreter& interpreter) {
    DrawingState& drawing = interpreter.drawing();
    const std::uint8_t layer = drawing.current_layer();
    // A copy taken before the cursor moves: the command gets the position where the text starts,
    // and the next text continues after it.
    const LayerTextState state = drawing.text_state(layer);
    command.x = text_position(state.origin_x, state.cursor_x);
    command.y = text_position(state.origin_y, state.cursor_y);
    (void)drawing.advance_text_cursor(layer, command.text, state.char_width, state.line_height,
                                      text_right_edge(interpreter), command.word_wrap,
                                      !command.no_newline);
    command.layer = layer;
    if (state.window) {
        command.window_x1 = state.window->x1;
        command.window_y1 = state.window->y1;
        command.window_x2 = state.window->x2;
        command.window_y2 = state.window->y2;
    }
}

// ---- sending

void send_drawing(Interpreter& interpreter, gfxproto::GfxCommand command) {
    GraphicsBus& bus = interpreter.graphics_bus();
    // Remembered before a frame is begun, so that end_frame is called only for a frame opened here
    // and a frame the program opened stays open.
    const bool framed = bus.in_frame();
    if (!framed) {
        if (Status begun = bus.begin_frame(); !begun) {
            interpreter.report_graphics_error("Auto-frame begin", begun.error());
            return;
        }
    }
    // A failed send does not return early: the frame begun above must still be ended.
    if (Status sent = bus.send(std::move(command)); !sent)
        interpreter.report_graphics_error("Draw", sent.error());
    if (!framed) {
        if (Status ended = bus.end_frame(); !ended)
            interpreter.report_graphics_error("Auto-frame end", ended.error());
    }
}

void send_drawings(Interpreter& interpreter, std::vector<gfxproto::GfxCommand> commands) {
    GraphicsBus& bus = interpreter.graphics_bus();
    const bool framed = bus.in_frame();
    if (!framed) {
        if (Status begun = bus.begin_frame(); !begun) {
            interpreter.report_graphics_error("Auto-frame begin", begun.error());
            return;
        }
    }
    // A command that fails is reported and the rest are still sent, so one call can give several
    // reports.
    for (gfxproto::GfxCommand& command : commands)
        if (Status sent = bus.send(std::move(command)); !sent)
            interpreter.report_graphics_error("Draw", sent.error());
    if (!framed) {
        if (Status ended = bus.end_frame(); !ended)
            interpreter.report_graphics_error("Auto-frame end", ended.error());
    }
}

bool send_state(Interpreter& interpreter, gfxproto::GfxCommand command, std::string_view words) {
    if (Status sent = interpreter.graphics_bus().send(std::move(command)); !sent) {
        interpreter.report_graphics_error(words, sent.error());
        return false;
    }
    return true;
}

}  // namespace velto::core

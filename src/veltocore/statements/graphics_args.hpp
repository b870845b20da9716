// What every graphics statement handler shares: narrowing numbers to the engine's 32-bit fields,
// the three argument checks (a point, a rectangle, a palette colour), and the two ways a handler
// sends its one command (drawing inside an automatic frame, engine state without one).
//
// A check that fails reports a runtime error under the statement's keyword and gives nothing;
// the handler then returns without sending anything.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veltocore/ast/expr.hpp"
#include "veltocore/eval/state/interpreter.hpp"
#include "veltocore/value/value.hpp"
#include "veltogfx_protocol/gfx_command.hpp"

namespace velto::core {

struct GfxPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const GfxPoint&) const = default;
};

struct GfxRect {
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    std::int32_t x2 = 0;
    std::int32_t y2 = 0;
    bool operator==(const GfxRect&) const = default;
};

// ---- narrowing; a value that is neither Integer nor Float gives 0
// An Integer keeps its low 32 bits; a Float is truncated and clamped, NaN 0.
[[nodiscard]] std::int32_t narrow_signed(const Value& value);
[[nodiscard]] std::int32_t narrow_signed(double value);
[[nodiscard]] std::int32_t narrow_signed(std::int64_t value);
[[nodiscard]] std::uint32_t narrow_unsigned(const Value& value);
[[nodiscard]] float narrow_float(const Value& value);

// ---- the argument checks
[[nodiscard]] std::optional<GfxPoint> coordinate_arg(const Value& value, std::string_view keyword,
                                                     Interpreter& interpreter);
[[nodiscard]] std::optional<GfxRect> coordinate_range_arg(const Value& value,
                                                          std::string_view keyword,
                                                          Interpreter& interpreter);
[[nodiscard]] std::optional<std::int32_t> palette_color_arg(const Value& value,
                                                            std::string_view keyword,
                                                            Interpreter& interpreter);

// coordinate_arg of the operand's value. A coordinate written in place, (x, y), is read without
// building the Coordinate value: its components are evaluated in order all the same.
[[nodiscard]] std::optional<GfxPoint> point_operand(const ast::Expr& operand,
                                                    std::string_view keyword,
                                                    Interpreter& interpreter);
// palette_color_arg of the operand, or `otherwise` when it is absent.
[[nodiscard]] std::optional<std::int32_t> color_operand(const ast::OptExpr& operand,
                                                        std::int32_t otherwise,
                                                        std::string_view keyword,
                                                        Interpreter& interpreter);

// The operand's value narrowed to an unsigned or a float field.
[[nodiscard]] std::uint32_t unsigned_operand(const ast::Expr& operand, Interpreter& interpreter);
[[nodiscard]] float float_operand(const ast::Expr& operand, Interpreter& interpreter);

// The text form of the operand's value (as PRINT shows it).
[[nodiscard]] std::string text_operand(const ast::Expr& operand, Interpreter& interpreter);

// ---- printed text (PRINT, INPUT and GPRINT)
// Where text goes on the screen: origin + cursor, wrapping as the engine's numbers do.
[[nodiscard]] std::int32_t text_position(std::int32_t origin, std::int32_t cursor);
// The right edge of text outside a text window: the recorded screen width.
[[nodiscard]] std::int32_t text_right_edge(const Interpreter& interpreter);
// A Print in the interpreter's font and colours.
[[nodiscard]] gfxproto::Print styled_print(Interpreter& interpreter);
// Places the command's text at the current layer's cursor (origin + cursor) with its text
// window, and moves the cursor past the text (word wrap and line break as the command asks),
// the screen's width being the right edge outside a window.
void place_text(gfxproto::Print& command, Interpreter& interpreter);

// ---- sending
// A drawing command: inside an automatic frame unless a frame is open. Failures are reported
// as "Auto-frame begin" (then nothing is sent), "Draw" and "Auto-frame end".
void send_drawing(Interpreter& interpreter, gfxproto::GfxCommand command);
// Drawing commands in order, inside one automatic frame unless a frame is open; failures are
// reported as send_drawing reports them.
void send_drawings(Interpreter& interpreter, std::vector<gfxproto::GfxCommand> commands);
// A command that sets engine state: no frame; a failed send is reported with `words`. True when
// it was sent.
bool send_state(Interpreter& interpreter, gfxproto::GfxCommand command, std::string_view words);

}  // namespace velto::core

// The text and colour statements of the window: COLOR, LOCATE, WINDOW, GPRINT, LOADFONT,
// SETFONT, FONT RESET and PALETTE. Text placement is kept on the interpreter side (each layer's
// cursor, origin, cell and text window); LOCATE and WINDOW only change it, GPRINT reads it and
// sends the engine the position of its text.
#include <array>
#include <cmath>
#include <limits>

#include "veltocore/eval/walker/execute.hpp"
#include "veltocore/files/host_files.hpp"
#include "veltocore/input/input_state.hpp"
#include "veltocore/statements/graphics_args.hpp"
#include "veltocore/statements/handlers.hpp"
#include "veltogfx_protocol/font_cells.hpp"

namespace velto::core {

namespace {

// A missing operand gives nullopt without evaluating anything, so LOCATE can tell a part that was
// left out from an explicit 0.
std::optional<std::int32_t> signed_operand(const ast::OptExpr& operand, Interpreter& interpreter) {
    if (!operand) return std::nullopt;
    return narrow_signed(evaluate_expression(*operand, interpreter));
}

// Used by FONT RESET, and by a SETFONT without a name while no font name is stored yet.
constexpr std::string_view kResetFont = "IBM BIOS";

// SETFONT and FONT RESET: the engine's answer is awaited; only an Error is reported.
void set_engine_font(Interpreter& interpreter, std::string name, std::uint32_t size,
                     std::string_view words) {
    // The command takes a copy of the name, because the name is needed again below for the cell
    // width and the stored font.
    Result<gfxproto::GfxEvent> reply =
        interpreter.graphics_bus().send_and_wait(gfxproto::SetFont{name, size});
    // Neither outcome returns early: the stored font and cell size below follow the requested font
    // even after an error was reported.
    if (reply)
        if (const auto* error = std::get_if<gfxproto::event::Error>(&*reply))
            interpreter.report_graphics_error(words, error->message);
    const float points = static_cast<float>(size);
    // Must be worked out before the next statement moves the name away, since the width factor
    // depends on the font name.
    const std::int32_t width = gfxproto::cell_pixels(points * gfxproto::cell_width_factor(name));
    interpreter.drawing().set_font(std::move(name), points);
    // The cell size is set for the current layer only, while the font is stored without a layer.
    interpreter.drawing().set_text_cell_size(
        interpreter.drawing().current_layer(), width,
        gfxproto::cell_pixels(points * gfxproto::kDefaultLineHeightFactor));
}

// PALETTE's colour conversion: an Integer's low 32 bits, a Float truncated and clamped.
std::uint32_t palette_word(const Value& value) {
    // Any other kind of value counts as opaque black.
    if (value.is_integer() || value.is_float()) return narrow_unsigned(value);
    return 0xFF000000;
}

}  // namespace

void execute(const ast::GfxColor& statement, const ast::Statement&, Interpreter& interpreter) {
    const std::int32_t foreground =
        narrow_signed(evaluate_expression(statement.foreground, interpreter));
    // Stays empty both when the operand is missing and when it is -1, so COLOR 15, -1 ends like
    // COLOR 15. A value that is not a number becomes 0, which is a colour and not "none".
    std::optional<std::int32_t> background;
    if (statement.background) {
        const Value value = evaluate_expression(*statement.background, interpreter);
        if (!value.is_integer() && !value.is_float())
            background = 0;
        else if (const std::int32_t color = narrow_signed(value); color != -1)
            background = color;
    }
    // The interpreter's own colours and the engine's text colour are set from the same pair and
    // have to stay in step. The cast keeps the bits: a foreground of -1 is stored as 0xFFFFFFFF.
    interpreter.drawing().set_colors(static_cast<std::uint32_t>(foreground), background);
    send_state(interpreter, gfxproto::SetTextColor{foreground, background}, "COLOR");
}

// All four operands are evaluated before any state changes, so an operand that reads the text
// position still sees the old one.
void execute(const ast::GfxLocate& statement, const ast::Statement&, Interpreter& interpreter) {
    const std::optional<std::int32_t> row = signed_operand(statement.row, interpreter);
    const std::optional<std::int32_t> column = signed_operand(statement.col, interpreter);
    const std::optional<std::int32_t> origin_x = signed_operand(statement.origin_x, interpreter);
    const std::optional<std::int32_t> origin_y = signed_operand(statement.origin_y, interpreter);
    DrawingState& drawing = interpreter.drawing();
    const std::uint8_t layer = drawing.current_layer();
    if (origin_x || origin_y) drawing.set_text_origin(layer, origin_x, origin_y);
    // With only an origin given, the cursor is not located anew.
    if (!row && !column) return;
    const LayerTextState state = drawing.text_state(layer);
    if (statement.relative)
        drawing.locate_relative(layer, row, column, state.char_width, state.line_height);
    else
        drawing.locate(layer, row, column, state.char_width, state.line_height);
}

// Without an area the empty window is stored for the current layer, replacing the one set before;
// an area that cannot be used leaves the old window in place.
void execute(const ast::GfxWindow& statement, const ast::Statement&, Interpreter& interpreter) {
    std::optional<TextWindow> window;
    if (statement.area) {
        const std::optional<GfxRect> area = coordinate_range_arg(
            evaluate_expression(*statement.area, interpreter), "WINDOW", interpreter);
        if (!area) return;
        window = TextWindow{area->x1, area->y1, area->x2, area->y2};
    }
    interpreter.drawing().set_text_window(interpreter.drawing().current_layer(), window);
}

// The items' display texts are joined with nothing between them, and the rate is evaluated after
// the last item.
void execute(const ast::GfxPrint& statement, const ast::Statement&, Interpreter& interpreter) {
    std::string text;
    for (const ast::Expr& item : statement.items)
        evaluate_expression(item, interpreter).fmt_display(text);
    std::optional<std::uint32_t> rate;
    if (statement.rate)
        rate = static_cast<std::uint32_t>(
            narrow_signed(evaluate_expression(*statement.rate, interpreter)));
    // An item that failed was reported and ends the run: nothing of the text is drawn.
    if (interpreter.must_stop()) return;
    // Starts from the current style; the fields set below are what this statement adds, and the
    // command must be complete before it is placed and moved to the engine.
    gfxproto::Print command = styled_print(interpreter);
    command.text = std::move(text);
    command.rate = rate;
    // Tests whether a rate was given, not its value, so a rate of 0 also counts. Empty text has
    // nothing to type out and leaves the flag alone. The check reads the command's text because
    // the local string has been moved from.
    if (rate && !command.text.empty()) input_state().set_typing(true);
    command.no_newline = statement.trailing_separator;
    command.word_wrap = statement.words;
    place_text(command, interpreter);
    send_state(interpreter, std::move(command), "GPRINT");
}

// Hands the font data to the engine under a name and leaves the interpreter's current font as it
// is; SETFONT selects one.
void execute(const ast::LoadFont& statement, const ast::Statement&, Interpreter& interpreter) {
    constexpr std::string_view kKeyword = "LOADFONT";
    const std::string path = text_operand(statement.path, interpreter);
    std::string name = text_operand(statement.name, interpreter);
    // The file is read on the interpreter side and passed on as base64 text, so an unreadable file
    // is a runtime error here and the engine is never asked.
    Result<std::string> data = interpreter.file_access().read_base64(path);
    if (!data) {
        interpreter.report_runtime_error(kKeyword, cannot_read_message(path, data.error()),
                                         "Check that the font file path is correct");
        return;
    }
    if (Status loaded = interpreter.graphics_bus().load_font(std::move(name), std::move(*data));
        !loaded)
        interpreter.report_graphics_error(kKeyword, loaded.error());
}

void execute(const ast::SetFont& statement, const ast::Statement&, Interpreter& interpreter) {
    std::string name;
    if (statement.name) {
        name = text_operand(*statement.name, interpreter);
    } else {
        // SETFONT with only a size keeps the current font and changes its size.
        name = interpreter.drawing().current_font_name();
        if (name.empty()) name = kResetFont;
    }
    const std::uint32_t size = narrow_unsigned(evaluate_expression(statement.size, interpreter));
    set_engine_font(interpreter, std::move(name), size, "SETFONT");
}

// Takes the same path as SETFONT, so the current layer's cell size is worked out anew for size 8.
void execute(const ast::FontReset&, const ast::Statement&, Interpreter& interpreter) {
    set_engine_font(interpreter, std::string(kResetFont), 8, "FONT");
}

// The index and the number of components are checked before any component is evaluated, so a
// rejected statement never runs the component expressions.
void execute(const ast::Palette& statement, const ast::Statement&, Interpreter& interpreter) {
    constexpr std::string_view kKeyword = "PALETTE";
    const Value index_value = evaluate_expression(statement.index, interpreter);
    // An index that is not a number stays 0 and addresses the first entry.
    std::uint32_t index = 0;
    if (index_value.is_integer() || index_value.is_float())
        index = static_cast<std::uint32_t>(narrow_signed(index_value));
    // One comparison also catches negative indexes: -1 has become 4294967295, which is the number
    // the message shows.
    if (index > 255) {
        interpreter.report_runtime_error(kKeyword,
                                         "Index must be 0-255, got " + std::to_string(index));
        return;
    }
    const std::size_t count = statement.components.size();
    if (count != 1 && count != 3 && count != 4) {
        interpreter.report_runtime_error(
            kKeyword, "Expected 1, 3, or 4 color components, got " + std::to_string(count),
            "Use PALETTE index, r, g, b or PALETTE index, rgb_value");
        return;
    }
    // The fourth part is alpha, and its preset 255 makes the three-component form opaque. The
    // count check above keeps the loop inside the four parts.
    std::array<std::uint32_t, 4> parts{0, 0, 0, 255};
    for (std::size_t i = 0; i < count; ++i)
        parts[i] = palette_word(evaluate_expression(statement.components[i], interpreter));
    std::uint32_t color = 0;
    // For example 0x00FF8000 becomes 0xFFFF8000, while 0x80FF8000 stays as it is. A single value
    // therefore cannot ask for alpha 0; that takes the form with four components.
    if (count == 1) {
        // A plain RGB value is opaque; a larger one carries its own alpha.
        color = parts[0] < 0x01000000 ? parts[0] | 0xFF000000 : parts[0];
    } else {
        color = argb(parts[0], parts[1], parts[2], parts[3]);
    }
    // Loses nothing, as the index is at most 255 here.
    const auto entry = static_cast<std::uint8_t>(index);
    // The palette held on the bus and the engine's own get the same entry and colour; changing
    // only one would let them drift apart.
    interpreter.graphics_bus().palette().set_color(entry, color);
    send_state(interpreter, set_palette_command(entry, color), kKeyword);
}

}  // namespace velto::core

// PRINT and INPUT (through the graphics channel: the host shows them in the window, or on the
// terminal when there is none) and RANDOMIZE.
#include <chrono>
#include <cmath>
#include <limits>
#include <set>

#include "veltocore/eval/walker/execute.hpp"
#include "veltocore/input/input_state.hpp"
#include "veltocore/statements/graphics_args.hpp"
#include "veltocore/statements/handlers.hpp"
#include "veltoerror/text.hpp"

namespace velto::core {

namespace {

// Puts one space between items and none at the ends: the items 1 and "a" give "1 a", and no items
// give an empty text.
std::string joined_display(std::span<const ast::Expr> items, Interpreter& interpreter) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += ' ';
        evaluate_expression(items[i], interpreter).fmt_display(text);
    }
    return text;
}

std::uint32_t rate_value(const Value& rate) {
    if (rate.is_integer()) return static_cast<std::uint32_t>(rate.as_int());
    if (rate.is_float()) {
        const double v = rate.as_float();
        // Written as a negated comparison so that NaN, which fails every comparison, ends as 0
        // together with zero and negative rates.
        if (!(v > 0)) return 0;
        if (v >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
        // The fraction is cut off: 12.9 becomes 12 and 0.5 becomes 0.
        return static_cast<std::uint32_t>(v);
    }
    return 0;
}

std::uint32_t glyph_font_size(float size) {
    if (!(size > 0)) return 0;
    // As a float this constant rounds up to 4294967296. The next smaller float is 4294967040, so
    // whatever passes the test fits the cast.
    if (size >= 4294967295.0f) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(size);
}

// The distinct characters of the text outside printable ASCII, which the engine may have to
// add to its glyph atlas.
std::string glyphs_to_ensure(std::string_view text) {
    // The views point into the caller's text, which outlives this set, so no character is copied
    // just to be compared.
    std::set<std::string_view> seen;
    std::string out;
    for (std::size_t pos = 0; pos < text.size();) {
        // Steps over UTF-8 continuation bytes, those of the form 10xxxxxx, to keep a character
        // whole: é is the bytes C3 A9 and is taken as one piece.
        std::size_t next = pos + 1;
        while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
            ++next;
        const std::string_view c = text.substr(pos, next - pos);
        const auto lead = static_cast<unsigned char>(c[0]);
        // The first byte decides: control characters, 127 and all multi-byte characters qualify.
        // The insert runs only for those and succeeds once per character, so "aéé→" gives "é→" in
        // order of first appearance.
        if ((lead < 32 || lead > 126) && seen.insert(c).second) out += c;
        pos = next;
    }
    return out;
}

}  // namespace

// Tries the narrowest type first: " 42 " becomes the Integer 42, "4.5" a Float and " abc " the
// text "abc". Trying the Float first would turn whole numbers into Floats.
Value input_answer_value(std::string_view text) {
    const std::string_view trimmed = velto::error::trim_white_space(text);
    if (const std::optional<std::int64_t> integer = parse_integer_text(trimmed))
        return Value::from_int(*integer);
    if (const std::optional<double> number = parse_number_text(trimmed))
        return Value::from_float(*number);
    return Value::from_text(trimmed);
}

std::vector<std::string> evaluate_to_strings(std::span<const ast::Expr> expressions,
                                             Interpreter& interpreter) {
    std::vector<std::string> out;
    out.reserve(expressions.size());
    for (const ast::Expr& expression : expressions)
        out.push_back(evaluate_expression(expression, interpreter).display());
    return out;
}

// Evaluates the whole line before anything is sent, then adds the style, prepares glyphs and
// position if there is a screen, and sends the command last.
void execute(const ast::Print& statement, const ast::Statement&, Interpreter& interpreter) {
    std::string text = joined_display(statement.items, interpreter);
    std::optional<std::uint32_t> rate;
    if (statement.rate) rate = rate_value(evaluate_expression(*statement.rate, interpreter));
    // An item that failed was reported and ends the run: nothing of the line is shown.
    if (interpreter.must_stop()) return;
    gfxproto::Print command = styled_print(interpreter);
    command.text = std::move(text);
    GraphicsBus& graphics = interpreter.graphics_bus();
    command.no_newline = statement.trailing_separator;
    // Without a screen the text goes out with no glyph request, typing rate, word wrap or
    // position.
    if (graphics.is_screen_initialized()) {
        if (!command.text.empty()) {
            std::string glyphs = glyphs_to_ensure(command.text);
            // Waits for the answer so that the glyph request is dealt with before the text is
            // sent. The result is ignored: the line is printed even if the request fails.
            if (!glyphs.empty())
                (void)graphics.send_and_wait(gfxproto::EnsureGlyphs{
                    std::move(glyphs), command.font_name, glyph_font_size(command.font_size)});
        }
        // Depends on a rate having been written, not on its size, so a rate of 0 also sets the
        // typing state.
        if (rate) input_state().set_typing(true);
        command.rate = rate;
        command.word_wrap = statement.words;
        // Comes after the rate and the word wrap are set, so it receives the command with those
        // fields filled.
        place_text(command, interpreter);
    }
    if (Status sent = graphics.send(std::move(command)); !sent)
        interpreter.report_runtime_error("PRINT", sent.error());
}

void execute(const ast::Input& statement, const ast::Statement&, Interpreter& interpreter) {
    interpreter.reset_statement_budget();
    GraphicsBus& graphics = interpreter.graphics_bus();
    const bool screen = graphics.is_screen_initialized();
    const std::uint8_t layer = interpreter.drawing().current_layer();
    // Taken before the wait and used again after it, so the cursor advances by the same character
    // width and line height that placed the prompt.
    const LayerTextState state = interpreter.drawing().text_state(layer);

    gfxproto::StartLineInput request;
    request.prompt = statement.prompt;
    request.cursor_char = statement.cursor;
    if (screen) {
        request.x = text_position(state.origin_x, state.cursor_x);
        request.y = text_position(state.origin_y, state.cursor_y);
    }
    request.layer = layer;
    request.font_name = interpreter.drawing().current_font_name();
    request.font_size = interpreter.drawing().current_font_size();
    request.fg_color = static_cast<std::int32_t>(interpreter.drawing().foreground_color());
    request.bg_color = interpreter.drawing().background_color();

    // The line may take a while to type; the runtime tick has its turns meanwhile.
    Result<gfxproto::GfxEvent> reply = [&] {
        // Lives only as long as the lambda, so the turn is given up just for the wait and is over
        // before the interpreter is touched again below.
        TurnTaking::Away away(interpreter.shared().turns);
        return graphics.send_and_wait(std::move(request));
    }();
    // A failed request, like an unexpected event further down, ends the statement and leaves the
    // variables as they were.
    if (!reply) return;
    if (const auto* error = std::get_if<gfxproto::event::Error>(&*reply)) {
        interpreter.report_runtime_error("INPUT", error->message,
                                         "The input system encountered an error");
        return;
    }
    const auto* complete = std::get_if<gfxproto::event::LineInputComplete>(&*reply);
    if (!complete) return;
    // Moves the cursor past the prompt and the typed answer together, as both now stand on the
    // screen.
    if (screen)
        (void)interpreter.drawing().advance_text_cursor(
            layer, statement.prompt.value_or("") + complete->text, state.char_width,
            state.line_height, text_right_edge(interpreter), false, true);
    // Shares the answer out by commas, one piece per variable: "1,2,3" for two variables assigns 1
    // and 2 and drops the 3. The view refers to text inside the reply, which must therefore
    // outlive the loop.
    std::string_view rest = complete->text;
    for (const ast::Name& variable : statement.variables) {
        std::string_view part;
        // A null view marks the answer as used up, set when no comma was left. The remaining
        // variables are still assigned, each from an empty piece.
        if (rest.data() != nullptr) {
            const std::size_t comma = rest.find(',');
            part = rest.substr(0, comma);
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
        interpreter.assign_variable(variable.view(), variable.hash(), input_answer_value(part));
    }
}

// The same seed operand always leads to the same seed. Integers keep their bits, so -1 becomes
// 18446744073709551615; Floats lose their fraction, and zero, negative or NaN Floats and all other
// types give 0.
void execute(const ast::Randomize& statement, const ast::Statement&, Interpreter& interpreter) {
    std::uint64_t seed = 0;
    if (statement.seed) {
        const Value value = evaluate_expression(*statement.seed, interpreter);
        if (value.is_integer()) {
            seed = static_cast<std::uint64_t>(value.as_int());
        } else if (value.is_float()) {
            const double v = value.as_float();
            // The constant rounds to 2^64 as a double, so this catches exactly the large values
            // that the cast below could not represent.
            if (v >= 18446744073709551615.0)
                seed = std::numeric_limits<std::uint64_t>::max();
            else if (v > 0)
                seed = static_cast<std::uint64_t>(v);
        }
    } else {
        // With no operand the wall clock in nanoseconds is the seed, so separate runs normally
        // differ.
        const auto since = std::chrono::system_clock::now().time_since_epoch();
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
        seed = ns > 0 ? static_cast<std::uint64_t>(ns) : 0;
    }
    interpreter.seed_random(seed);
}

}  // namespace velto::core

/*
 * Builds a keyword, a message and a hint for each kind of error from the names and numbers the
 * caller passes in. Two local helpers do the shared work: one sets a name between two pieces of
 * text, the other turns a list into comma-separated text. The functions share no state and can be
 * called in any order. Each result owns its strings, so the views and spans passed in need to live
 * only for the call. Some of the messages contain phrases that runtime_error_tip looks for, so
 * changing their wording can change the tip chosen when no hint is passed along.
 */
#include "veltoerror/runtime_messages.hpp"

#include "veltoerror/friendly_texts.hpp"

namespace velto::error {
namespace {

// Formats each item and puts ", " between them: 3 and 7 give "3, 7", one item gives no separator,
// and an empty range gives an empty string. The format callable must return something that can be
// appended to a string.
template <typename Range, typename Format>
std::string joined(const Range& items, Format format) {
    std::string out;
    bool first = true;
    for (const auto& item : items) {
        if (!first) out += ", ";
        first = false;
        out += format(item);
    }
    return out;
}

// Adds no quotes of its own: callers that want the name quoted put the marks at the end of
// `before` and the start of `after`.
std::string quoted_in_message(std::string_view before, std::string_view name,
                              std::string_view after) {
    return std::string(before) + std::string(name) + std::string(after);
}

}  // namespace

RuntimeErrorText graphics_error(std::string_view operation, std::string_view detail) {
    RuntimeErrorText text{
        std::string(operation),
        quoted_in_message("Graphics error in ", operation, ": ") + std::string(detail),
        std::nullopt};
    std::string friendly = friendly_graphics_message(operation, detail);
    // The hint is set only when the friendly text differs from the detail, since the message
    // already ends with the detail. Otherwise it stays empty and the tip can come from the message
    // and keyword rules.
    if (friendly != detail) text.hint = std::move(friendly);
    return text;
}

RuntimeErrorText constant_assignment(std::string_view name) {
    return {"CONST", quoted_in_message("Cannot assign to constant '", name, "'"),
            "Constants are set in stone! If you need a value that changes, use a regular variable "
            "instead."};
}

RuntimeErrorText shader_create_error(std::string_view name, std::string_view detail) {
    return {"SHADER",
            quoted_in_message("Failed to create shader '", name, "': ") + std::string(detail),
            "This may be a bug in the shader compiler. Please report this issue."};
}

RuntimeErrorText shader_compile_error(std::string_view name, std::string_view detail) {
    return {"SHADER",
            quoted_in_message("Shader compilation failed for '", name, "': ") + std::string(detail),
            "Check your SHADER block for syntax errors. Make sure all variables are defined and "
            "functions exist."};
}

RuntimeErrorText shader_not_found(std::string_view keyword, std::string_view name,
                                  std::span<const std::string> known_shaders) {
    // The hint depends on what exists: with no shaders it shows how to define one, otherwise it
    // lists the known names in the order given, as in "Available shaders: glow, blur".
    std::string hint =
        known_shaders.empty()
            ? "Define a shader first with: SHADER \"Name\" ... END SHADER"
            : "Available shaders: " + joined(known_shaders, [](const std::string& s) { return s; });
    return {std::string(keyword), quoted_in_message("Shader '", name, "' not found"),
            std::move(hint)};
}

RuntimeErrorText statement_budget_exceeded(std::uint64_t counter, std::uint64_t yield_mark) {
    // The subtraction is unsigned, so a mark above the counter would wrap to a huge number without
    // this test. A counter of 1500 and a mark of 500 report 1000.
    const std::uint64_t since = counter > yield_mark ? counter - yield_mark : 0;
    return {"YIELD",
            "Program executed too many statements without yielding (" + std::to_string(since) +
                " stmts since last yield)",
            "Add `YIELD` inside your main loop: `DO ... YIELD ... LOOP` or use `CALL RENDER` for a "
            "game loop."};
}

RuntimeErrorText array_bounds(std::string_view name, std::span<const std::int64_t> indices,
                              std::optional<std::span<const std::size_t>> sizes) {
    std::string message = quoted_in_message("Array index out of bounds: ", name, "(") +
                          joined(indices, [](std::int64_t i) { return std::to_string(i); }) + ")";
    // Without known sizes the message ends after the indices. An engaged but empty span still adds
    // the phrase, with empty parentheses.
    if (sizes)
        message +=
            " - valid bounds are (" +
            joined(*sizes,
                   [](std::size_t size) { return std::to_string(size == 0 ? 0 : size - 1); }) +
            ")";
    return {"", std::move(message),
            "You can check array size with `UBOUND()` first: `IF i <= UBOUND(arr) THEN value = "
            "arr(i)`"};
}

RuntimeErrorText argument_count(std::string_view name, std::span<const std::string> parameter_names,
                                std::size_t argument_count) {
    // The expected count comes from the name list, so the number and the printed signature can't
    // disagree. A routine without parameters shows as "name()".
    const std::size_t expected = parameter_names.size();
    const std::string signature = std::string(name) + "(" +
                                  joined(parameter_names, [](const std::string& p) { return p; }) +
                                  ")";
    return {"",
            quoted_in_message("Wrong number of arguments for '", name, "': expected ") +
                std::to_string(expected) + ", got " + std::to_string(argument_count) +
                "\n  Expected signature: " + signature,
            "Check the function signature above - it shows exactly what " +
                std::to_string(expected) + (expected == 1 ? " argument is" : " arguments are") +
                " needed!"};
}

RuntimeErrorText undefined_routine(std::string_view name) {
    return {"FUNCTION", quoted_in_message("Undefined function or subroutine: '", name, "'"),
            "Define your function before calling it, or use `DECLARE` to tell me it's coming "
            "later!"};
}

}  // namespace velto::error

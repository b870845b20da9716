// The Markdown explanation of a runtime error and its tip table.
#include <array>

#include "veltobase/unicode_case.hpp"
#include "veltoerror/friendly_texts.hpp"
#include "veltoerror/text.hpp"
#include "veltoerror/text_pieces.hpp"

namespace velto::error {

using detail::contains;

namespace {

struct KeywordTip {
    std::string_view keyword;  // upper case
    std::string_view tip;
};

// The size must equal the number of rows. A larger one would add rows with an empty keyword, and
// an error without a keyword would then match such a row and get an empty tip.
const std::array<KeywordTip, 8> kKeywordTips{{
    {"IF", "IF statements need matching THEN and END IF. Check your conditional structure."},
    {"DIM", "DIM declares arrays. Use `DIM arrayName(size)` or `DIM arrayName(start TO end)`."},
    {"FOR", "FOR loops need matching NEXT statements. Check your loop structure."},
    {"PRINT", "PRINT displays text on the screen. Make sure you have a screen initialized first."},
    {"INPUT", "INPUT waits for user input. Make sure your program flow reaches this point."},
    {"WHILE", "WHILE loops need matching WEND. Make sure the loop can eventually exit."},
    {"SCREEN",
     "Try `SCREEN 320, 200` for a classic resolution, or check the documentation for valid "
     "screen modes."},
    {"SPRITE", "Sprites need to be enabled with `ENABLE SPRITE n` before use."},
}};

}  // namespace

// Picks the first rule that fits: tests on the message come before the keyword table, so a
// division by zero inside a PRINT gets the divisor tip, not the PRINT one. The returned view
// points at a string literal, so it stays valid after the arguments are gone.
std::string_view runtime_error_tip(std::string_view keyword, std::string_view message) {
    if (message == "Division by zero")
        return "Make sure the divisor isn't zero before dividing. You can check with `IF x <> 0 "
               "THEN`.";
    if (contains(message, "out of bounds") || contains(message, "Array index"))
        return "Array indices start at 1 by default. Check that your index is within the array's "
               "declared size.";
    if (contains(message, "Undefined function"))
        return "Check that you've spelled the function name correctly, and that it's defined "
               "before you call it.";
    // Must stay ahead of the graphics test below, whose "not available" also occurs in this
    // message and would answer it with advice about SCREEN.
    if (message == "Audio not available")
        return "Sound needs a sound device: check your computer's sound settings, and that a "
               "device is connected and not in use by another program.";
    if (contains(message, "Graphics not initialized") || contains(message, "not available"))
        return "Most graphics commands need `SCREEN` to be called first to set up the display.";
    // The table is compared in upper case, so "print" finds the PRINT row. An empty keyword
    // matches no row and falls through to the general advice.
    const std::string upper = unicode::to_upper(keyword);
    for (const auto& row : kKeywordTips)
        if (upper == row.keyword) return row.tip;
    return "Double-check the command syntax in the documentation, or try simplifying your code to "
           "isolate the issue.";
}

std::string explain_runtime_error(std::string_view keyword, std::string_view message,
                                  std::optional<std::string_view> hint,
                                  std::optional<std::string_view> file, std::uint64_t line,
                                  std::uint64_t column) {
    std::string out = "## Velto-tan here!\n\n";
    if (line != 0) {
        out += "**Location:** ";
        if (file) out += detail::code(*file) + " ";
        out += "line " + std::to_string(line) + ", column " + std::to_string(column) + "\n\n";
    }
    out += friendly_message(keyword, message);
    out += "\n\n---\n\n**Velto-tan's Tip:** ";
    // A hint that is present wins even when it is empty; the tip rules run only without one.
    out += hint ? *hint : runtime_error_tip(keyword, message);
    out += "\n\nPress **F1** for help\n";
    return out;
}

std::string plain_text(std::string_view markdown) {
    std::string text(markdown);
    // Each pass works on the result of the one before. Backticks stay, and "## " goes only
    // together with its space, so a lone "#" in a message is kept.
    for (std::string_view mark : {"## ", "**", "---"}) text = remove_every(text, mark);
    // The trimmed view points into the local text, so it is copied into a new string before that
    // text is destroyed.
    return std::string(trim_white_space(text));
}

}  // namespace velto::error

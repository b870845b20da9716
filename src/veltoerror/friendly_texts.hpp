// The friendly error texts: Velto-tan's explanations of runtime, graphics, parse and IMPORT
// errors, in Markdown. Pure text functions without state; safe on any thread. The texts are data
// and exact byte for byte.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velto::error {

// The source of one line of the preprocessed text: its file and its line there (0 = unknown).
struct SourceLine {
    std::string file;
    std::size_t line = 0;
};

// Looks up a 1-based line of the preprocessed text; none when it lies beyond the map. An empty
// function stands for "no line map".
using LineLookup = std::function<std::optional<SourceLine>(std::size_t line)>;

// A raw runtime-error message in the mascot's words; the message itself when no rule fits. The
// keyword is used only for the native-function rule.
[[nodiscard]] std::string friendly_message(std::string_view keyword, std::string_view message);

// A failed graphics operation in the mascot's words.
[[nodiscard]] std::string friendly_graphics_message(std::string_view operation,
                                                    std::string_view detail);

// The full Markdown explanation of a parse error, read from the parser's six-line display (its
// "--> L:C" and "= expected ..." lines), with the display folded into a <details> block. With a
// line map, the location and the display's line numbers are those of the file the user wrote.
[[nodiscard]] std::string friendly_parse_error(std::string_view error_text,
                                               const LineLookup& line_map = {});

// A parse that met the end of the file inside a block: the block's opening words, the words
// that close it, and where it opened in the file the user wrote.
struct UnclosedBlock {
    std::string opener;  // "FOR", "SELECT CASE"
    std::string closer;  // "NEXT", "END SELECT"
    std::optional<std::string> file;
    std::uint64_t line = 0;
    std::uint64_t column = 0;
};

// The explanation of such a parse error, placed where the block opened and naming it, with the
// parser's display folded in as friendly_parse_error does.
[[nodiscard]] std::string friendly_unclosed_block(std::string_view error_text,
                                                  const LineLookup& line_map,
                                                  const UnclosedBlock& block);

// A preprocessor (IMPORT) error in the mascot's words.
[[nodiscard]] std::string friendly_import_error(std::string_view message);

// The tip of a runtime error without a hint: message rules first, then the keyword upper-cased.
[[nodiscard]] std::string_view runtime_error_tip(std::string_view keyword,
                                                 std::string_view message);

// The Markdown explanation of a runtime error: heading, location (when line is not 0), the
// friendly message, a rule, the tip (the hint when given) and the help line.
[[nodiscard]] std::string explain_runtime_error(std::string_view keyword, std::string_view message,
                                                std::optional<std::string_view> hint,
                                                std::optional<std::string_view> file,
                                                std::uint64_t line, std::uint64_t column);

// The text a terminal shows of an explanation: every "## ", then every "**", then every "---"
// removed, and the result trimmed.
[[nodiscard]] std::string plain_text(std::string_view markdown);

}  // namespace velto::error

// The blocks a source leaves open: a light scan of its statements by their leading words, for
// telling a parse that failed at the end of the text which block never closed. It follows the
// grammar's block forms (FOR ... NEXT in every kind, WHILE ... WEND, DO ... LOOP, a multi-line
// IF ... END IF, SELECT CASE ... END SELECT, SUB, FUNCTION) and steps over the bodies of
// SHADER, BEHAVIOR and PATTERN blocks, whose lines are not statements. It knows no expressions:
// it is asked only once the parser has refused the text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velto::core {

struct OpenBlock {
    std::string opener;      // the words that opened it, as the language spells them: "FOR", "IF"
    std::string closer;      // what would close it: "NEXT", "END IF"
    std::size_t line = 0;    // where it opened, from 1, in the scanned text
    std::size_t column = 0;  // in characters, from 1
};

// The innermost block still open at the end of `text`; none when every block it opened closed.
[[nodiscard]] std::optional<OpenBlock> innermost_open_block(std::string_view text);

}  // namespace velto::core

// The scan for the block a source leaves open: each block form, nesting, and the lines that only
// look like blocks (single-line IF, strings, comments, the bodies of SHADER and PATTERN blocks).
#include "veltocore/grammar/open_blocks.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velto::core {
namespace {

// One row of the table: a source text and the block that the scan must report for it.
struct Case {
    // Shown when the row fails, so it should tell the rows apart.
    const char* name;
    std::string text;
    // The innermost open block as "OPENER/CLOSER@line:column"; empty when none is open.
    std::string open;
};

// Turns the scan's result into the form of Case::open. No block becomes the empty string, so rows
// with and without an open block go through the same comparison.
std::string shown(const std::optional<OpenBlock>& block) {
    if (!block) return "";
    return block->opener + "/" + block->closer + "@" + std::to_string(block->line) + ":" +
           std::to_string(block->column);
}

// A closer may end a block further out and take the open inner ones with it: in FOR, IF, NEXT the
// NEXT closes the FOR, and the unfinished IF is not reported. A keyword used as an assignment
// target, as in DO = 1, opens nothing. Positions are 1-based and columns count characters, not
// bytes: in the row that starts with the two-byte \xC3\xA9, WHILE is at column 8, where a byte
// count would give 9.
TEST(OpenBlocks, TheInnermostBlockLeftOpen) {
    const std::vector<Case> cases = {
        {"closed loops", "FOR I = 1 TO 3\n  PRINT I\nNEXT I\nWHILE X\nWEND\nDO\nLOOP UNTIL X\n",
         ""},
        {"for", "PRINT 1\nFOR I = 1 TO 3\n  PRINT I\n", "FOR/NEXT@2:1"},
        {"while", "WHILE 1\n    PRINT \"forever\"\n", "WHILE/WEND@1:1"},
        {"do with a condition", "  do while x < 3\n", "DO/LOOP@1:3"},
        {"block if", "IF X > 1 THEN\n  PRINT 1\nELSE\n  PRINT 2\n", "IF/END IF@1:1"},
        {"block if with a comment", "IF X THEN ' the big case\n  PRINT 1\n", "IF/END IF@1:1"},
        {"closed if", "IF X THEN\nELSEIF Y THEN\nEND IF\nIF Z THEN\nENDIF\n", ""},
        {"single-line if opens nothing", "IF X THEN PRINT 1\nIF Y THEN Z = 1 ELSE Z = 2\n", ""},
        {"select", "SELECT CASE X\nCASE 1\n  PRINT 1\n", "SELECT CASE/END SELECT@1:1"},
        {"sub and function", "SUB A\nEND SUB\nFUNCTION F(X)\n  RETURN X\n",
         "FUNCTION/END FUNCTION@3:1"},
        {"innermost of two", "FOR I = 1 TO 2\n  WHILE X\n", "WHILE/WEND@2:3"},
        {"inner closed, outer open", "FOR I = 1 TO 2\n  WHILE X\n  WEND\n", "FOR/NEXT@1:1"},
        {"a closer for an outer block", "FOR I = 1 TO 2\n  IF X THEN\nNEXT\n", ""},
        {"statements after colons", "X = 1: FOR I = 1 TO 2: PRINT I\n", "FOR/NEXT@1:8"},
        {"a whole loop on one line", "FOR I = 1 TO 2: PRINT I: NEXT\n", ""},
        {"multi-line if on one line", "IF X THEN: PRINT 1: END IF\n", ""},
        {"words in strings and comments", "PRINT \"FOR: WHILE\" ' DO\nREM IF X THEN\n", ""},
        {"a colon in a string", "PRINT \"a:b\": WHILE X\n", "WHILE/WEND@1:14"},
        {"shader bodies are not statements",
         "SHADER \"s\"\n  WHEN DRAWING\n    SET COLOR = IMAGE\n  END WHEN\nEND SHADER\n", ""},
        {"an open shader", "SHADER \"s\"\n  USE NUMBER n DEFAULT 1\n", "SHADER/END SHADER@1:1"},
        {"pattern steps named like loops", "PATTERN \"p\"\n  LOOP\nEND PATTERN\nDO\n",
         "DO/LOOP@4:1"},
        {"lone carriage returns end lines", "A = 1\rFOR I = 1 TO 2\r", "FOR/NEXT@2:1"},
        {"columns count characters", "\xC3\xA9 = 1: WHILE X\n", "WHILE/WEND@1:8"},
        {"assignments to names like keywords", "DO = 1\nFORMAT = 2\nSUB = 3\nWHILE = 4\n", ""},
    };
    // EXPECT_EQ does not stop the loop, so one run reports all the rows that differ, each with its
    // name.
    for (const Case& c : cases) EXPECT_EQ(shown(innermost_open_block(c.text)), c.open) << c.name;
}

}  // namespace
}  // namespace velto::core

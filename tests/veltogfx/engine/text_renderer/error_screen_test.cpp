// The error screen's text: paragraphs wrapped at words to the screen's columns, blank runs folded,
// and the help key's line left out.
#include <gtest/gtest.h>

#include "veltogfx/engine/text_renderer/dialogs.hpp"

namespace velto::gfx {
namespace {

TEST(ErrorScreenLines, WrapAtWordsFoldBlankRunsAndDropTheHelpLine) {
    struct Case {
        const char* text;
        std::size_t columns;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"Velto-tan here!\n\nWhoops! You tried to divide by zero\n\n\n\nTip: x\n\nPress F1 for "
         "help",
         16,
         {"Velto-tan here!", "", "Whoops! You", "tried to divide", "by zero", "", "Tip: x"}},
        // A word longer than a line is cut; spaces between words do not start a line.
        {"abcdefghij  xy", 4, {"abcd", "efgh", "ij", "xy"}},
        // Characters, not bytes, count.
        {"\xc3\xa9\xc3\xa9\xc3\xa9 ab", 3, {"\xc3\xa9\xc3\xa9\xc3\xa9", "ab"}},
        {"\n\nonly\n\n", 10, {"only"}},
    };
    for (const Case& c : cases) EXPECT_EQ(error_screen_lines(c.text, c.columns), c.lines) << c.text;
}

}  // namespace
}  // namespace velto::gfx

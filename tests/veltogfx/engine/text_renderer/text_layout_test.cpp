// Text layout in cells: the pen after a text (the cursor update) and the runs of character and
// word wrapping, on a fake font whose glyphs advance by the size (a space by half of it).
#include "veltogfx/engine/text_renderer/text_layout.hpp"

#include <gtest/gtest.h>

#include "font_fixtures.hpp"

namespace velto::gfx {
namespace {

using testing::bytes_of;

// The pen moves by whole cells and wraps as soon as it reaches the right edge, not when the next
// character fails to fit. In the first case "a" goes from 10 to 14 and "b" from 14 to 18, the
// edge, so "c" starts at 10 on the next line and ends at 14.
TEST(TextEndPositionTest, CellSteps) {
    struct Case {
        std::string name;
        std::string text;
        std::int32_t x, y;
        TextWindow window;
        // Added to the window's left edge at a line feed: 10 + 6 = 16, and "cd" then ends at 16 +
        // 2 * 4 = 24.
        std::int32_t origin_x;
        bool word_wrap;
        TextPosition end;
    };
    // Cells of 4 x 10 throughout.
    const std::vector<Case> cases{
        {"b reaches the right edge and wraps", "abc", 10, 0, {10, 0, 18, 99}, 0, false, {14, 10}},
        {"a line feed returns to the window's left plus the origin",
         "ab\ncd",
         30,
         5,
         {10, 0, 100, 99},
         6,
         false,
         {24, 15}},
        {"a tab is one cell", "\ta", 0, 0, {0, 0, 100, 99}, 0, false, {8, 0}},
        {"a word that does not fit starts the next line",
         "aa bbb",
         0,
         0,
         {0, 0, 20, 99},
         0,
         true,
         {12, 10}},
        {"without word wrap the word is split", "aa bbb", 0, 0, {0, 0, 20, 99}, 0, false, {4, 10}},
        {"a word wider than the window is split by cells",
         "abcdefghij",
         0,
         0,
         {0, 0, 20, 99},
         0,
         true,
         {0, 20}},
        {"multi-byte characters are one cell each",
         "\u00e9\u4e00",
         0,
         0,
         {0, 0, 100, 99},
         0,
         false,
         {8, 0}},
        {"other spaces end words", "aa\u3000bbb", 0, 0, {0, 0, 20, 99}, 0, true, {12, 10}},
        {"nothing looks at y2", "ab", 0, 500, {0, 0, 4, 10}, 0, false, {0, 520}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text_end_position(c.text, c.x, c.y, c.window, c.origin_x, 4, 10, c.word_wrap),
                  c.end)
            << c.name;
}

struct TextLayoutTest : ::testing::Test {
    TextLayoutTest() { text.register_font_source("Fake", bytes_of("fake"), 0.6f); }
    // Must stay above the renderer: members are built in declaration order, and the renderer's
    // constructor takes this stream.
    std::ostringstream log;
    TextRenderer text{testing::fake_facility(), log};
};

TEST_F(TextLayoutTest, CharacterWrappingTestsTheCellButMovesByTheMeasuredWidth) {
    // Glyphs advance 6 in cells of 4: "c" starts at 12, and 12 + 4 > 12 wraps it.
    const TextMeasure measure{text, "Fake", 6, 0.6f};
    // "b" at 6 stays because 6 + 4 is within 12, although its glyph is 6 wide. The line feed after
    // "c" adds one cell height and gives "d" its y of 20.
    EXPECT_EQ(layout_chars("abc\nd", 0, 0, {0, 0, 12, 99}, 0, 4, 10, measure),
              (std::vector<TextRun>{{"a", 0, 0}, {"b", 6, 0}, {"c", 0, 10}, {"d", 0, 20}}));
    // A missing font measures in cells of the width factor.
    const TextMeasure missing{text, "Nowhere", 10, 0.5f};
    // Each character takes 10 * 0.5 = 5 pixels, so "b" lands at 2 + 5 = 7.
    EXPECT_EQ(layout_chars("\u00e9b", 2, 0, {0, 0, 100, 99}, 2, 4, 10, missing),
              (std::vector<TextRun>{{"\u00e9", 2, 0}, {"b", 7, 0}}));
}

// Words move by their measured width, and spaces between them take up room without being part of a
// run: "ab" is 16 wide, the space 4, so "cd" starts at 20. Unlike the cursor update above, which
// splits an oversized word by cells, this layout keeps it in one run and puts no empty line before
// it.
TEST_F(TextLayoutTest, WordWrapping) {
    struct Case {
        std::string name;
        std::string text;
        TextWindow window;
        std::vector<TextRun> runs;
    };
    // Glyphs advance 8, cells are 4 x 10.
    const std::vector<Case> cases{
        {"the space at the edge is dropped",
         "hello world",
         {0, 0, 40, 100},
         {{"hello", 0, 0}, {"world", 0, 10}}},
        {"words that fit share the line", "ab cd", {0, 0, 100, 100}, {{"ab", 0, 0}, {"cd", 20, 0}}},
        {"a line feed and double spaces",
         "ab\n  cd",
         {0, 0, 100, 100},
         {{"ab", 0, 0}, {"cd", 8, 10}}},
        {"a tab belongs to its word", "a\tb c", {0, 0, 100, 100}, {{"a\tb", 0, 0}, {"c", 28, 0}}},
        {"a word longer than the window stays whole at the left",
         "abcdefghijkl",
         {0, 0, 20, 100},
         {{"abcdefghijkl", 0, 0}}},
    };
    const TextMeasure measure{text, "Fake", 8, 0.6f};
    for (const Case& c : cases)
        EXPECT_EQ(layout_words(c.text, 0, 0, c.window, 0, 4, 10, measure), c.runs) << c.name;
}

}  // namespace
}  // namespace velto::gfx

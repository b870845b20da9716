// How printed text moves a layer's text cursor, and the other cursor operations.
#include <gtest/gtest.h>

#include <functional>

#include "veltocore/eval/state/interpreter.hpp"

namespace velto::core {
namespace {

// One text written to a fresh layer. An empty setup leaves the layer at its defaults, and right is
// the edge used when the layer has no text window.
struct AdvanceCase {
    std::string name;
    std::function<void(Interpreter&)> setup;
    std::string text;
    std::int32_t right = 0;
    bool wrap = false;
    bool newline = false;
    std::pair<std::int32_t, std::int32_t> position;  // returned: origin + cursor
};

class AdvanceTextCursor : public ::testing::TestWithParam<AdvanceCase> {};

TEST_P(AdvanceTextCursor, MovesTheCursorByTheLayoutRules) {
    auto interpreter = Interpreter::create({});
    // Calling an empty std::function throws, so cases without a setup skip it.
    if (GetParam().setup) GetParam().setup(*interpreter);
    const auto& c = GetParam();
    EXPECT_EQ(interpreter->drawing().advance_text_cursor(2, c.text, 8, 10, c.right, c.wrap, c.newline),
              c.position);
    // The stored state is read back separately, because the returned position and the origin plus
    // cursor kept for the layer must agree.
    const LayerTextState state = interpreter->drawing().text_state(2);
    EXPECT_EQ(std::pair(state.origin_x + state.cursor_x, state.origin_y + state.cursor_y),
              c.position);
}

// Text starts at x = 14, the origin 10 plus the window's left edge 4. The nullopt leaves the
// vertical origin as it was.
void window_with_origin(Interpreter& in) {
    in.drawing().set_text_origin(2, 10, std::nullopt);
    in.drawing().set_text_window(2, TextWindow{4, 0, 100, 50});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdvanceTextCursor,
    ::testing::Values(
        // B ends at the right edge and wraps; C is placed on the new line.
        AdvanceCase{"wraps_at_the_right_edge", {}, "ABC", 16, false, false, {8, 10}},
        AdvanceCase{"newline_after_text", {}, "ABC", 640, false, true, {0, 10}},
        AdvanceCase{"word_moves_to_the_next_line", {}, "hello world", 80, true, false, {40, 10}},
        AdvanceCase{"without_wrap_words_split", {}, "hello world", 80, false, false, {8, 10}},
        // Wider than a whole line: not moved, broken by the per-character wrap instead.
        AdvanceCase{"long_word_is_broken", {}, "a bcdefghijkl", 80, true, false, {24, 10}},
        AdvanceCase{"line_feed_returns_to_the_left", {}, "ab\ncd", 640, false, false, {16, 10}},
        // The origin shifts the window's left edge, not its right one.
        AdvanceCase{"line_feed_in_a_window_with_origin",
                    window_with_origin,
                    "a\nb",
                    640,
                    false,
                    false,
                    {22, 10}},
        AdvanceCase{"window_right_edge_is_not_shifted",
                    window_with_origin,
                    "abcdefghijk",
                    640,
                    false,
                    false,
                    {14, 10}},
        AdvanceCase{"empty_text_with_newline", window_with_origin, "", 640, false, true, {14, 10}},
        AdvanceCase{
            "multibyte_characters_take_one_cell", {}, "\u00e9\u2603", 640, false, false, {16, 0}},
        AdvanceCase{"zero_right_edge_ends_every_character", {}, "ab", 0, false, false, {0, 20}}),
    [](const auto& info) { return info.param.name; });

TEST(TextLayout, LocateWindowAndLayers) {
    auto interpreter = Interpreter::create({});
    Interpreter& in = *interpreter;
    // Reading a layer that was never written to gives the default state.
    const LayerTextState fresh = in.drawing().text_state(9);
    EXPECT_EQ(std::tuple(fresh.cursor_x, fresh.cursor_y, fresh.char_width, fresh.line_height),
              std::tuple(0, 0, 8, 10));
    EXPECT_FALSE(fresh.window.has_value());

    // Row comes before column and both count from 1: x = (5 - 1) * 8 = 32 and y = (3 - 1) * 10 =
    // 20.
    in.drawing().locate(0, 3, 5, 8, 10);
    EXPECT_EQ(std::pair(in.drawing().text_state(0).cursor_x, in.drawing().text_state(0).cursor_y), std::pair(32, 20));
    // A missing column keeps the current x, so only y changes.
    in.drawing().locate(0, 1, std::nullopt, 8, 10);
    EXPECT_EQ(std::pair(in.drawing().text_state(0).cursor_x, in.drawing().text_state(0).cursor_y), std::pair(32, 0));
    // Relative moves are in cells, again row first: 32 - 8 = 24 and 0 + 2 * 10 = 20.
    in.drawing().locate_relative(0, 2, -1, 8, 10);
    EXPECT_EQ(std::pair(in.drawing().text_state(0).cursor_x, in.drawing().text_state(0).cursor_y), std::pair(24, 20));

    // Setting a window moves the cursor to its top left corner.
    in.drawing().set_text_window(0, TextWindow{40, 50, 200, 100});
    EXPECT_EQ(std::pair(in.drawing().text_state(0).cursor_x, in.drawing().text_state(0).cursor_y), std::pair(40, 50));
    in.drawing().locate(0, 2, 2, 8, 10);
    // Removing the window does not send the cursor home: it stands at (8, 10), the cell for row 2,
    // column 2.
    in.drawing().set_text_window(0, std::nullopt);
    EXPECT_EQ(std::pair(in.drawing().text_state(0).cursor_x, in.drawing().text_state(0).cursor_y), std::pair(8, 10));
    in.drawing().reset_text_state(0);
    EXPECT_EQ(in.drawing().text_state(0).cursor_x, 0);

    // An image target is never saved, so leaving it returns to the last ordinary layer.
    in.drawing().set_current_layer(3);
    in.drawing().save_current_layer();
    in.drawing().set_current_layer(100);
    // This second save happens on layer 100, an image target, and must leave the saved value at 3.
    in.drawing().save_current_layer();
    EXPECT_EQ(in.drawing().saved_layer(), 3);

    in.drawing().locate(1, 2, 2, 8, 10);
    // Taken while layer 100 is current and layer 1 has its cursor at x = 8. Both are changed
    // before the restore, so the checks below fail if either is left out of the snapshot. Unlike
    // the saved layer, the snapshot does bring back an image target.
    const DrawingStateSnapshot snapshot = in.drawing().snapshot_drawing_state();
    in.drawing().set_current_layer(4);
    in.drawing().reset_text_state(1);
    in.drawing().restore_drawing_state(snapshot);
    EXPECT_EQ(in.drawing().current_layer(), 100);
    EXPECT_EQ(in.drawing().text_state(1).cursor_x, 8);
}

}  // namespace
}  // namespace velto::core

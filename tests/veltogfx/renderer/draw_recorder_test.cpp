// What the recording canvas records for each call.
#include <gtest/gtest.h>

#include "veltogfx/renderer/draw_recorder.hpp"

namespace velto::gfx {
namespace {

// The rect cases set no colour, so their expected operations carry the recorder's initial one,
// which is this.
constexpr ColorF kWhite{1.0f, 1.0f, 1.0f, 1.0f};

// The recorder writes into `ops` and not into storage of its own, so the list is complete once the
// routine returns.
std::vector<DrawOp> record(const std::function<void(Canvas&)>& routine) {
    std::vector<DrawOp> ops;
    DrawRecorder recorder(ops);
    routine(recorder);
    return ops;
}

struct RectCase {
    std::uint32_t width, height;
    std::vector<DrawOp> expected;
};

TEST(DrawRecorder, RectIsAnOutlineOfFillRects) {
    // Worked for 3 x 4 at (2, 3): the top is row 3, the bottom row 3 + 4 - 1 = 6, and the sides
    // start at row 4 with 4 - 2 = 2 rows, the right one at column 2 + 3 - 1 = 4. No pixel is
    // covered twice, which would show with a translucent colour.
    const RectCase cases[] = {
        {0, 5, {}},
        {4, 0, {}},
        {4, 1, {draw_op::FillRect{2, 3, 4, 1, kWhite}}},
        {4, 2, {draw_op::FillRect{2, 3, 4, 1, kWhite}, draw_op::FillRect{2, 4, 4, 1, kWhite}}},
        // Width 1: top, bottom and left, no right edge over the left one.
        {1,
         5,
         {draw_op::FillRect{2, 3, 1, 1, kWhite}, draw_op::FillRect{2, 7, 1, 1, kWhite},
          draw_op::FillRect{2, 4, 1, 3, kWhite}}},
        {3,
         4,
         {draw_op::FillRect{2, 3, 3, 1, kWhite}, draw_op::FillRect{2, 6, 3, 1, kWhite},
          draw_op::FillRect{2, 4, 1, 2, kWhite}, draw_op::FillRect{4, 4, 1, 2, kWhite}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(record([&](Canvas& canvas) { canvas.rect(2, 3, c.width, c.height); }), c.expected)
            << c.width << "x" << c.height;
    }
}

TEST(DrawRecorder, OperationsCarryTheCurrentColourAndBlendFlag) {
    const auto ops = record([](Canvas& canvas) {
        canvas.pixel(1, 1);  // opaque white before any colour
        // Setting the colour or the blend flag adds no operation; it only shows in later ones. 51
        // / 255 gives the 0.2 below.
        canvas.set_color(255, 0, 51, 0);
        canvas.clear();
        canvas.set_blend(false);
        canvas.draw_texture(TextureHandle{4}, std::nullopt, {0, 0, 2, 2});
        canvas.clear_rect(0, 0, 1, 1);
        // Two points enclose no area, yet the recorder keeps the call as it came.
        canvas.fill_polygon({{0, 0}, {1, 0}});
    });
    const ColorF red{1.0f, 0.0f, 0.2f, 0.0f};
    const std::vector<DrawOp> expected = {
        draw_op::Pixel{1, 1, kWhite},
        draw_op::Clear{red},
        draw_op::TextureRect{false, std::nullopt, TextureHandle{4}, {0, 0, 2, 2}},
        draw_op::ClearRect{0, 0, 1, 1},
        draw_op::FillPolygon{red, {{0, 0}, {1, 0}}},
    };
    EXPECT_EQ(ops, expected);
}

}  // namespace
}  // namespace velto::gfx

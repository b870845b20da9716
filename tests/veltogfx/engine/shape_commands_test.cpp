// Line, Circle and Polygon on the engine: what their transparent parts erase and what their
// opaque parts draw, at once and inside frames, the order of queued shapes against the pixel
// batch and across layers, and shapes far larger than the screen.
#include <cstdint>
#include <string>
#include <vector>

#include "engine_fixture.hpp"

namespace velto::gfx::test {
namespace {

// A table of shape commands with expected pixels runs once directly and once between BeginFrame
// and EndFrame, and three more tests cover queue order, layer grouping and extreme coordinates.
// Layers are painted red first, so a pixel that reads kRed was left alone, kClear was erased, and
// another colour was drawn. In the commands -1 is the transparent colour and other values index
// the palette.
constexpr Rgba kWhite{255, 255, 255, 255};
// Has to differ from the fixture's kRed, or a filled pixel would pass for an untouched one.
constexpr Rgba kPaletteRed{170, 0, 0, 255};  // palette entry 4

struct PixelCheck {
    std::uint32_t x, y;
    Rgba expected;
};

// The checks sample telling pixels on, inside and just outside the shape, not its whole area.
struct ShapeCase {
    const char* name;
    GfxCommand command;
    std::vector<PixelCheck> checks;
};

// An empty fill leaves the interior as it was, while a fill of -1 erases it.
gfxproto::Line line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                    std::int32_t color, bool box = false,
                    std::optional<std::int32_t> fill = std::nullopt) {
    return gfxproto::Line{x1, y1, x2, y2, color, box, fill, std::nullopt};
}

gfxproto::Circle circle(std::int32_t x, std::int32_t y, std::int32_t r, std::int32_t color,
                        std::optional<std::int32_t> fill = std::nullopt) {
    return gfxproto::Circle{x, y, r, color, fill, std::nullopt};
}

gfxproto::Polygon polygon(std::vector<gfxproto::Vertex> vertices, std::int32_t color,
                          std::optional<std::int32_t> fill = std::nullopt) {
    return gfxproto::Polygon{std::move(vertices), color, fill, std::nullopt, std::nullopt};
}

// Covers columns 1 to 5 and rows 1 to 4, edges included, so (3, 2) is interior and (3, 1) and (3,
// 4) lie on edges. polygon() takes its vertices by value, so each case works on a copy.
const std::vector<gfxproto::Vertex> kSquare{{1, 1}, {5, 1}, {5, 4}, {1, 4}};

// Each shape on a red layer; the outcome must not depend on whether a frame is open.
std::vector<ShapeCase> shape_cases() {
    // Erasing comes before drawing whichever part is transparent, so an opaque fill also covers
    // the erased border, as at (1, 1). The line from (0, 0) to (3, 1) has y = 1/3 at x = 1 and 2/3
    // at x = 2, hence pixels (1, 0) and (2, 1). One box gives its corners in reverse and must come
    // out the same.
    return {
        {"line erased",
         line(0, 0, 3, 1, -1),
         {{0, 0, kClear}, {1, 0, kClear}, {2, 1, kClear}, {3, 1, kClear}, {0, 1, kRed}}},
        {"line drawn", line(0, 0, 3, 1, 15), {{0, 0, kWhite}, {2, 1, kWhite}, {2, 0, kRed}}},
        {"box border erased",
         line(5, 4, 1, 1, -1, true),
         {{1, 1, kClear}, {5, 4, kClear}, {1, 3, kClear}, {3, 2, kRed}, {6, 4, kRed}}},
        {"box border drawn", line(1, 1, 5, 4, 15, true), {{3, 1, kWhite}, {3, 2, kRed}}},
        {"box erased, border drawn",
         line(1, 1, 5, 4, 15, true, -1),
         {{3, 2, kClear}, {1, 1, kWhite}, {5, 3, kWhite}, {0, 0, kRed}}},
        {"box and border erased",
         line(1, 1, 5, 4, -1, true, -1),
         {{3, 2, kClear}, {1, 1, kClear}, {6, 1, kRed}}},
        {"border erased, box filled over it",
         line(1, 1, 5, 4, -1, true, 4),
         {{1, 1, kPaletteRed}, {3, 2, kPaletteRed}, {6, 1, kRed}}},
        {"box filled, border drawn",
         line(1, 1, 5, 4, 15, true, 4),
         {{3, 2, kPaletteRed}, {1, 1, kWhite}}},
        {"ring erased", circle(3, 3, 2, -1), {{5, 3, kClear}, {3, 1, kClear}, {3, 3, kRed}}},
        {"ring drawn", circle(3, 3, 2, 15), {{5, 3, kWhite}, {3, 3, kRed}}},
        {"disc erased, ring drawn", circle(3, 3, 2, 15, -1), {{3, 3, kClear}, {5, 3, kWhite}}},
        {"disc and ring erased",
         circle(3, 3, 2, -1, -1),
         {{3, 3, kClear}, {5, 3, kClear}, {0, 0, kRed}}},
        {"ring erased, disc drawn over it",
         circle(3, 3, 2, -1, 4),
         {{5, 3, kPaletteRed}, {3, 3, kPaletteRed}}},
        {"edges erased", polygon(kSquare, -1), {{3, 1, kClear}, {3, 2, kRed}}},
        {"edges drawn", polygon(kSquare, 15), {{3, 1, kWhite}, {5, 2, kWhite}, {3, 2, kRed}}},
        {"interior erased, edges drawn",
         polygon(kSquare, 15, -1),
         {{3, 2, kClear}, {3, 1, kWhite}}},
        {"interior and edges erased",
         polygon(kSquare, -1, -1),
         {{3, 2, kClear}, {3, 1, kClear}, {3, 4, kClear}, {0, 0, kRed}}},
        {"two vertices draw nothing", polygon({{0, 0}, {5, 5}}, -1), {{0, 0, kRed}}},
    };
}

TEST_F(EngineTest, ShapesEraseTheirTransparentPartsAndDrawTheRest) {
    for (const bool in_frame : {false, true}) {
        for (const ShapeCase& shape : shape_cases()) {
            SCOPED_TRACE(std::string(shape.name) + (in_frame ? " in a frame" : " at once"));
            // Repainting before BeginFrame removes what the previous case left and keeps the
            // background out of the frame under test.
            paint(0, kRed);
            if (in_frame) run(gfxproto::BeginFrame{});
            run(shape.command);
            if (in_frame) run(gfxproto::EndFrame{});
            for (const PixelCheck& check : shape.checks)
                EXPECT_EQ(front_pixel(0, check.x, check.y), check.expected)
                    << check.x << "," << check.y;
        }
    }
}

TEST_F(EngineTest, QueuedShapesKeepTheirPlaceAmongPixelWrites) {
    paint(0, kRed);
    run(gfxproto::BeginFrame{});
    run(gfxproto::Pset{0, 0, 4, std::nullopt});  // flushed before the line covers it
    run(line(0, 0, 7, 0, 15));
    run(gfxproto::Pset{1, 0, 4, std::nullopt});     // written at EndFrame after the line
    run(gfxproto::SetPalette{15, 0, 255, 0, 255});  // the queued line keeps its white
    // Nothing queued in the frame shows on the front before EndFrame.
    EXPECT_EQ(front_pixel(0, 0, 0), kRed);
    run(gfxproto::EndFrame{});
    // White shows both that the line covers the earlier Pset and that its colour was looked up
    // when it was queued, not at EndFrame.
    EXPECT_EQ(front_pixel(0, 0, 0), kWhite);
    EXPECT_EQ(front_pixel(0, 1, 0), (Rgba{170, 0, 0, 255}));
}

TEST_F(EngineTest, EndFrameDrawsEachLayersShapesInOneCanvasInOrderOfFirstUse) {
    for (const LayerId layer : {1, 2}) paint(layer, kRed);
    run(gfxproto::BeginFrame{});
    // Works on a copy of the line and sets the layer that line() leaves empty.
    auto on = [](gfxproto::Line shape, LayerId layer) {
        shape.layer = layer;
        return shape;
    };
    run(on(line(0, 0, 7, 0, 15), 2));
    run(on(line(0, 1, 7, 1, 15), 1));
    run(on(line(0, 2, 7, 2, 15), 2));
    // Counted after queueing, so the difference is what EndFrame itself draws: three lines on two
    // layers give two drawings.
    const std::size_t before = renderer->drawings().size();
    run(gfxproto::EndFrame{});
    const auto& drawings = renderer->drawings();
    ASSERT_EQ(drawings.size() - before, 2u);
    // Layer 2 comes first because it was used first, not because of its number.
    EXPECT_EQ(drawings[before].target, engine->layers().front_texture(2));
    EXPECT_EQ(drawings[before + 1].target, engine->layers().front_texture(1));
    EXPECT_EQ(front_pixel(2, 3, 2), kWhite);
    EXPECT_EQ(front_pixel(1, 3, 1), kWhite);
}

TEST_F(EngineTest, ShapesFarLargerThanTheScreenCostWhatTheScreenCosts) {
    paint(0, kRed);
    const std::int32_t huge = 1 << 30;
    for (const bool in_frame : {false, true}) {
        if (in_frame) run(gfxproto::BeginFrame{});
        run(circle(4, 3, huge, -1, -1));
        // The span is 4294967295, which does not fit a signed 32-bit difference.
        run(line(INT32_MIN, 2, INT32_MAX, 2, -1));
        run(line(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, -1, true, -1));
        // The ring's right edge is at -huge + 7 + huge = 7 in row 3, and at this radius it is
        // almost a vertical line on screen, so (0, 0) stays erased.
        run(circle(-huge + 7, 3, huge, 15));
        if (in_frame) run(gfxproto::EndFrame{});
    }
    EXPECT_EQ(front_pixel(0, 7, 3), kWhite);
    EXPECT_EQ(front_pixel(0, 0, 0), kClear);
}

}  // namespace
}  // namespace velto::gfx::test

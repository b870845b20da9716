// Pset in and out of frames, the pixel batch's order across layers and SetPalette.
#include "engine_fixture.hpp"

namespace velto::gfx::test {
namespace {

gfxproto::Pset pset(std::int32_t x, std::int32_t y, std::int32_t color,
                    std::optional<std::uint8_t> layer = std::nullopt) {
    return gfxproto::Pset{x, y, color, layer};
}

TEST_F(EngineTest, PsetOutsideAFrameBlendsAndShowsAtOnce) {
    paint(0, kRed);
    run(pset(1, 1, 1));   // palette blue (0, 0, 170)
    run(pset(2, 1, -1));  // transparent: blended, so nothing changes
    run(pset(99, 1, 1));  // outside the layer: nothing
    EXPECT_EQ(front_pixel(0, 1, 1), (Rgba{0, 0, 170, 255}));
    EXPECT_EQ(front_pixel(0, 2, 1), kRed);
}

TEST_F(EngineTest, PixelBatchReplacesAndLooksColoursUpWhenFlushed) {
    paint(0, kRed);
    paint(2, kRed);
    run(gfxproto::BeginFrame{});
    run(pset(0, 0, 5));
    run(pset(1, 0, -1));  // inside a frame a transparent colour erases
    run(pset(2, 0, 5, 2));
    run(pset(2, 0, 15, 2));  // later writes of the same pixel win
    run(pset(3, 0, 4));
    run(gfxproto::SetPalette{5, 0, 255, 0, 255});
    EXPECT_EQ(calls_starting("write_pixel"), 0u);
    run(gfxproto::EndFrame{});
    EXPECT_EQ(calls_starting("write_pixel"), 5u);
    EXPECT_EQ(front_pixel(0, 0, 0), kGreen);
    EXPECT_EQ(front_pixel(0, 1, 0), kClear);
    EXPECT_EQ(front_pixel(0, 3, 0), (Rgba{170, 0, 0, 255}));
    EXPECT_EQ(front_pixel(2, 2, 0), (Rgba{255, 255, 255, 255}));
    // The palette change stays for later drawing too.
    run(pset(4, 0, 5));
    EXPECT_EQ(front_pixel(0, 4, 0), kGreen);
}

TEST_F(EngineTest, EveryEndFrameFlushesTheBatchNestedOrNot) {
    run(gfxproto::BeginFrame{});
    run(pset(0, 0, 15));
    run(gfxproto::BeginFrame{});
    run(pset(1, 0, 15));
    run(gfxproto::EndFrame{});
    EXPECT_EQ(calls_starting("write_pixel"), 2u);
    run(pset(2, 0, 15));
    run(gfxproto::EndFrame{});
    EXPECT_EQ(calls_starting("write_pixel"), 3u);
}

TEST_F(EngineTest, RowsOfBatchedPixelsLandAsTheirSingleWritesWould) {
    paint(0, kRed);
    run(gfxproto::BeginFrame{});
    for (std::int32_t x = -3; x < 12; ++x) run(pset(x, 2, x == 4 ? -1 : 15));  // across both edges
    for (std::int32_t x = 0; x < 8; ++x) run(pset(x, 9, 15));                  // below the layer
    run(pset(5, 2, 1));  // a later write of a pixel in the row wins
    for (std::int32_t x = 0; x < 3; ++x) run(pset(x, 3, 15));
    run(gfxproto::EndFrame{});
    for (std::uint32_t x = 0; x < kWidth; ++x) {
        const Rgba row2 = x == 4   ? kClear
                          : x == 5 ? Rgba{0, 0, 170, 255}
                                   : Rgba{255, 255, 255, 255};
        EXPECT_EQ(front_pixel(0, x, 2), row2) << x;
        EXPECT_EQ(front_pixel(0, x, 3), (x < 3 ? Rgba{255, 255, 255, 255} : kRed)) << x;
        EXPECT_EQ(front_pixel(0, x, 1), kRed) << x;
    }
}

// Inside a frame shapes wait for its end while pixels wait in their batch; the picture still
// keeps the order the program drew in.
TEST_F(EngineTest, AFrameKeepsTheProgramsOrderBetweenShapesPixelsAndClears) {
    const auto box = [](std::int32_t color) {
        return gfxproto::GfxCommand{gfxproto::Line{0, 0, 3, 3, color, true, color, std::nullopt}};
    };
    const gfxproto::GfxCommand star{pset(1, 1, 15)};
    const gfxproto::GfxCommand clear{gfxproto::Cls{4, std::nullopt}};
    constexpr Rgba kBlue{0, 0, 170, 255};
    constexpr Rgba kPaletteGreen{0, 170, 0, 255};
    constexpr Rgba kPaletteRed{170, 0, 0, 255};
    constexpr Rgba kWhite{255, 255, 255, 255};
    struct Case {
        const char* name;
        std::vector<gfxproto::GfxCommand> frame;
        Rgba at_1_1;
        Rgba at_3_3;
    };
    const Case cases[] = {
        {"a pixel over a queued box", {box(1), star}, kWhite, kBlue},
        {"a box over a pixel", {star, box(2)}, kPaletteGreen, kPaletteGreen},
        {"box, pixel, box", {box(1), star, box(2)}, kPaletteGreen, kPaletteGreen},
        {"a clear wipes the box queued before it", {box(1), clear}, kPaletteRed, kPaletteRed},
        {"a clear wipes the pixel before it", {box(1), star, clear}, kPaletteRed, kPaletteRed},
        {"a pixel after a clear stays", {box(1), clear, star}, kWhite, kPaletteRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        paint(0, kRed);
        run(gfxproto::BeginFrame{});
        for (const gfxproto::GfxCommand& command : c.frame) run(command);
        run(gfxproto::EndFrame{});
        EXPECT_EQ(front_pixel(0, 1, 1), c.at_1_1);
        EXPECT_EQ(front_pixel(0, 3, 3), c.at_3_3);
    }
}

}  // namespace
}  // namespace velto::gfx::test

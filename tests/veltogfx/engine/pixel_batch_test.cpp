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

}  // namespace
}  // namespace velto::gfx::test

// The engines the executable makes (engine_factory.cpp) behind the real host loop: with a
// display the first window request makes a GfxEngine on the GPU renderer, which answers window
// requests with the logical size and its failures with Error replies; without a display no
// engine is offered and the run stays on the terminal.
#include <gtest/gtest.h>

#include <string>

#include "../veltocore/start/host_loop_rig.hpp"
#include "../veltogfx/display_required.hpp"
#include "engine_factory.hpp"
#include "veltogfx/engine/gfx_engine.hpp"

namespace velto::core::testing {
namespace {

LoopRig rig_with_player_engines() {
    LoopRig rig;
    rig.create_graphics_engine =
        player::player_services("", player::linked_engine_backends).create_graphics_engine;
    return rig;
}

TEST(PlayerEngines, WithADisplayTheWindowIsOpenedByTheGraphicsEngine) {
    VELTO_REQUIRE_DISPLAY();
    LoopRig rig = rig_with_player_engines();
    GfxEvent window, text_window, refused;
    rig.run([&](ProgramEnds& ends) {
        window = answered(ends.graphics->send_blocking(
            gfxproto::CreateWindow{.title = "Factory", .width = 320, .height = 240}));
        text_window = answered(
            ends.graphics->send_blocking(gfxproto::CreateTextWindow{.columns = 40, .rows = 25}));
        // An engine failure comes back to the program as the request's answer.
        refused = answered(ends.graphics->send_blocking(gfxproto::VideoFrame{
            .data = std::vector<std::uint8_t>(15), .layer = 0, .width = 2, .height = 2}));
    });
    auto* engine = dynamic_cast<gfx::GfxEngine*>(rig.engine_slot.get());
    ASSERT_NE(engine, nullptr);
    EXPECT_TRUE(engine->renderer().has_window());
    // The host scales the screen into its 640 x 480 window; the answer is the logical size.
    EXPECT_EQ(window, GfxEvent(ev::Ready{320u, 240u, false, std::nullopt}));
    EXPECT_EQ(text_window, GfxEvent(ev::Ready{320u, 250u, false, std::nullopt}));
    ASSERT_TRUE(std::holds_alternative<ev::Error>(refused));
    EXPECT_EQ(std::get<ev::Error>(refused).operation, "VideoFrame");
    EXPECT_EQ(std::get<ev::Error>(refused).message,
              "Video frame data size mismatch: expected 16 bytes (2x2x4), got 15");
}

TEST(PlayerEngines, WithoutADisplayNoEngineIsMadeAndTheTerminalServes) {
    gfx::test::UnsetEnv display("DISPLAY");
    gfx::test::UnsetEnv wayland("WAYLAND_DISPLAY");
    LoopRig rig = rig_with_player_engines();
    GfxEvent window, later;
    ::testing::internal::CaptureStderr();
    rig.run([&](ProgramEnds& ends) {
        window = answered(ends.graphics->send_blocking(
            gfxproto::CreateWindow{.title = "Factory", .width = 320, .height = 240}));
        (void)ends.graphics->send(gfxproto::Print{.text = "on the terminal"});
        later = answered(ends.graphics->send_blocking(gfxproto::SetFont{.name = "x"}));
    });
    const std::string err = ::testing::internal::GetCapturedStderr();
    // No engine is offered at all, so the default screen of every terminal run costs no error
    // lines: the window request is refused like every other graphics request.
    EXPECT_EQ(player::player_services("", player::linked_engine_backends).create_graphics_engine,
              nullptr);
    EXPECT_EQ(err.find("[native] Failed to create GfxEngine"), std::string::npos) << err;
    EXPECT_EQ(rig.engine_slot, nullptr);
    ASSERT_TRUE(std::holds_alternative<ev::Error>(window));
    EXPECT_EQ(std::get<ev::Error>(window).message, "Graphics engine not initialized");
    EXPECT_EQ(rig.console.out, "on the terminal\n");
    ASSERT_TRUE(std::holds_alternative<ev::Error>(later));
    EXPECT_EQ(std::get<ev::Error>(later).message, "Graphics engine not initialized");
}

}  // namespace
}  // namespace velto::core::testing

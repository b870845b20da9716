// The null graphics engine answers as an engine with no screen: it accepts every command, draws
// nothing and gives no input of its own.
#include <gtest/gtest.h>

#include "veltogfx/null/null_graphics_engine.hpp"

namespace velto::gfx {
namespace {

namespace ev = gfxproto::event;

TEST(NullGraphicsEngine, AWindowRequestIsReadyAtTheSizeAskedFor) {
    NullGraphicsEngine engine;
    gfxproto::CreateWindow window;
    window.width = 320;
    window.height = 200;
    const GraphicsEngine::Outcome outcome = engine.handle_command(window);
    ASSERT_TRUE(outcome.reply.has_value());
    const auto* ready = std::get_if<ev::Ready>(&*outcome.reply);
    ASSERT_NE(ready, nullptr);
    EXPECT_EQ(ready->width, 320u);
    EXPECT_EQ(ready->height, 200u);
    EXPECT_EQ(ready->is_mobile, false);
    EXPECT_TRUE(outcome.events.empty());
}

TEST(NullGraphicsEngine, EveryOtherCommandIsAcknowledgedAndDrawsNothing) {
    NullGraphicsEngine engine;
    for (GfxCommand command : {GfxCommand(gfxproto::Cls{}), GfxCommand(gfxproto::Print{}),
                               GfxCommand(gfxproto::Shutdown{})}) {
        const GraphicsEngine::Outcome outcome = engine.handle_command(std::move(command));
        ASSERT_TRUE(outcome.reply.has_value());
        EXPECT_TRUE(std::holds_alternative<ev::Ack>(*outcome.reply));
    }
    engine.render_frame();
    engine.present();
    engine.collect_pixel_reads();
    EXPECT_TRUE(engine.take_pending_events().empty());
    EXPECT_TRUE(engine.poll_events().empty());
}

TEST(NullGraphicsEngine, FramesNestAndCloseDownToZero) {
    NullGraphicsEngine engine;
    (void)engine.handle_command(gfxproto::BeginFrame{});
    (void)engine.handle_command(gfxproto::BeginFrame{});
    EXPECT_EQ(engine.frame_depth(), 2u);
    (void)engine.handle_command(gfxproto::EndFrame{});
    (void)engine.handle_command(gfxproto::EndFrame{});
    (void)engine.handle_command(gfxproto::EndFrame{});
    EXPECT_EQ(engine.frame_depth(), 0u);
}

TEST(NullGraphicsEngine, ALineInputGetsAnEmptyLineAtTheNextPoll) {
    NullGraphicsEngine engine;
    (void)engine.handle_command(gfxproto::StartLineInput{});
    const std::vector<GfxEvent> events = engine.poll_events();
    ASSERT_EQ(events.size(), 1u);
    const auto* complete = std::get_if<ev::LineInputComplete>(&events[0]);
    ASSERT_NE(complete, nullptr);
    EXPECT_EQ(complete->text, "");
    EXPECT_TRUE(engine.poll_events().empty());
}

TEST(NullGraphicsEngine, NobodyDeclinesTheExitQuestionOrLogsIn) {
    NullGraphicsEngine engine;
    EXPECT_TRUE(engine.confirm_exit_dialog());
    EXPECT_FALSE(engine.show_login_dialog().has_value());
    EXPECT_EQ(engine.take_profile_report(), "");
}

}  // namespace
}  // namespace velto::gfx

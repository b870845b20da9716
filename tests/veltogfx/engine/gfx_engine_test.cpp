// The engine's turn, window creation, frames, Batch, VideoFrame, Shutdown and the dispatch of
// every command kind, on the software renderer.
#include <gtest/gtest.h>

#include <utility>

#include "engine/engine_fixture.hpp"
#include "veltobase/log.hpp"
#include "veltoerror/friendly_texts.hpp"
#include "veltogfx/engine/commands.hpp"

namespace velto::gfx::test {
namespace {

// Sends commands to a GfxEngine that sits on the software renderer and checks three things: the
// outcome's reply, the events that come with it, and what the renderer recorded or shows. Most
// tests draw into the hidden side of a layer and read its front side, so whether a swap has taken
// place decides what they see. Batches and the profiler are tested on the same path, since a batch
// sends its members through the engine too. State carries over from one command to the next within
// a test, which makes the order of the calls part of each case.
constexpr std::string_view kDriversHint = "Check that your graphics drivers are up to date";

// Reports a wrong reply with ADD_FAILURE, because the ASSERT macros cannot be used in a function
// that returns a value. The empty Error lets the test go on to its own checks, where std::get on
// another alternative would throw. A plain GfxEvent converts to the optional, so members of
// outcome.events can be passed as well.
ev::Error error_of(const std::optional<GfxEvent>& reply) {
    if (!reply || !std::holds_alternative<ev::Error>(*reply)) {
        ADD_FAILURE() << "not an Error reply";
        return {};
    }
    return std::get<ev::Error>(*reply);
}

// The byte count is passed apart from the size so that a test can build frames that do not match:
// 2 x 2 pixels need 16 bytes, and 15 makes a bad frame. Every byte gets the same value, so each
// pixel of a good frame reads {7, 7, 7, 7} by default.
gfxproto::VideoFrame video_frame(std::uint32_t layer, std::uint32_t width, std::uint32_t height,
                                 std::size_t bytes, std::uint8_t value = 7) {
    gfxproto::VideoFrame frame;
    frame.layer = layer;
    frame.width = width;
    frame.height = height;
    frame.data.assign(bytes, value);
    return frame;
}

// A Batch is itself a GfxCommand, so the result can be a member of another batch.
gfxproto::Batch batch_of(std::vector<GfxCommand> members) {
    gfxproto::Batch batch;
    batch.commands = std::move(members);
    return batch;
}

// ---- window creation

struct WindowCase {
    // Becomes the last part of the test's name, so it must be unique in the suite and hold only
    // letters, digits and underscores.
    const char* name;
    GfxCommand command;
    // The whole text the renderer records, with six decimals for each scale and the result after
    // the arrow; a change in that format breaks these cases.
    std::string renderer_call;
    // The logical size, before scaling: 320 x 240 at a scale of 2 by 1.5 is still answered as 320
    // x 240.
    std::uint32_t width, height;
};

class WindowCreation : public ::testing::TestWithParam<WindowCase> {};

TEST_P(WindowCreation, OpensTheWindowAndAnswersTheLogicalSize) {
    auto owned = std::make_unique<SoftwareRenderer>();
    // Taken before the pointer is moved away. Moving a unique_ptr leaves the renderer where it is,
    // so the reference holds for as long as the engine lives.
    SoftwareRenderer& renderer = *owned;
    GfxEngine engine(std::move(owned));
    const GraphicsEngine::Outcome outcome = engine.handle_command(GetParam().command);
    // Has to stop the test here, since the next check dereferences the reply.
    ASSERT_TRUE(outcome.reply);
    EXPECT_EQ(*outcome.reply,
              GfxEvent(ev::Ready{GetParam().width, GetParam().height, false, std::nullopt}));
    // Creating the window must be the first thing the renderer is asked to do; the calls after it
    // are not compared.
    EXPECT_EQ(renderer.calls().front(), GetParam().renderer_call);
    EXPECT_EQ(engine.screen_width(), GetParam().width);
    EXPECT_EQ(engine.screen_height(), GetParam().height);
    // Layer 0 is made at the new size.
    const auto screen = engine.layers().front_texture(0);
    ASSERT_TRUE(screen);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(renderer.texture_info(*screen), (Size{GetParam().width, GetParam().height}));
}

// The two scales differ, 2 and 1.5, so swapped axes would show in the recorded call.
gfxproto::CreateWindow game_window(std::uint32_t width, std::uint32_t height) {
    gfxproto::CreateWindow window = window_command(width, height, 2, 1.5f, "My Game", true);
    window.native = true;  // ignored
    return window;
}

// The size is in character cells: 80 x 30 cells become a window of 640 x 300 pixels.
gfxproto::CreateTextWindow text_window(std::uint32_t columns, std::uint32_t rows) {
    gfxproto::CreateTextWindow window;
    window.columns = columns;
    window.rows = rows;
    window.scale_x = 2;
    window.scale_y = 2;
    window.modern = true;  // ignored
    return window;
}

INSTANTIATE_TEST_SUITE_P(
    Engine, WindowCreation,
    ::testing::Values(
        WindowCase{"window", game_window(320, 240),
                   "create_window(320, 240, 2.000000, 1.500000, \"My Game\", true) -> ok", 320,
                   240},
        // Text cells are 8 x 10 pixels, so all 25 rows of a 40 x 25 screen show.
        WindowCase{"text_40x25", text_window(40, 25),
                   "create_window(320, 250, 2.000000, 2.000000, \"VeltoGFX Text Mode\", false) "
                   "-> ok",
                   320, 250},
        WindowCase{"text_80x30", text_window(80, 30),
                   "create_window(640, 300, 2.000000, 2.000000, \"VeltoGFX Text Mode\", false) "
                   "-> ok",
                   640, 300}),
    [](const auto& info) { return info.param.name; });

TEST(EngineWindow, FailedCreationAnswersTheErrorAndKeepsTheScreenSize) {
    auto owned = std::make_unique<SoftwareRenderer>();
    SoftwareRenderer& renderer = *owned;
    GfxEngine engine(std::move(owned));
    // Arms a single failure and must come before the command. The same window command succeeds
    // further down without anything being reset.
    renderer.fail_next_create_window("no adapter found");
    ev::Error error = error_of(engine.handle_command(game_window(320, 240)).reply);
    EXPECT_EQ(error.message, "no adapter found");
    EXPECT_EQ(error.friendly_message,
              error::friendly_graphics_message("CreateWindow", "no adapter found"));
    EXPECT_EQ(error.operation, "CreateWindow");
    EXPECT_EQ(error.hint, kDriversHint);
    // 800 x 600 is what the engine reports before any window exists, so a failed first window
    // leaves these values and makes no layer 0.
    EXPECT_EQ(engine.screen_width(), 800u);
    EXPECT_EQ(engine.screen_height(), 600u);
    EXPECT_FALSE(engine.layers().front_texture(0));

    // A window that works comes first, so that the second failure has a size other than the
    // default to keep: 320 x 240 instead of 800 x 600.
    ASSERT_TRUE(engine.handle_command(game_window(320, 240)).reply);
    renderer.fail_next_create_window("lost");
    // A text window reports its failure under CreateWindow too, not under a name of its own.
    EXPECT_EQ(error_of(engine.handle_command(text_window(10, 10)).reply).operation, "CreateWindow");
    EXPECT_EQ(engine.screen_width(), 320u);
    EXPECT_EQ(engine.screen_height(), 240u);
}

TEST_F(EngineTest, WindowTitleIsPassedOnWithoutReply) {
    gfxproto::SetWindowTitle title;
    title.title = "Level 2";
    EXPECT_FALSE(run(title).reply);
    // Compares the whole list, so any further renderer call caused by a title change would fail
    // the test.
    EXPECT_EQ(renderer->calls(), std::vector<std::string>{"set_window_title(\"Level 2\")"});
}

// ---- frames

TEST_F(EngineTest, NestedFramesSwapOnlyAtTheOutermostEnd) {
    ASSERT_FALSE(run(gfxproto::BeginFrame{}).reply);
    ASSERT_FALSE(run(gfxproto::BeginFrame{}).reply);
    EXPECT_EQ(engine->frame_depth(), 2u);
    plot(0, 1, 1, kRed);
    run(gfxproto::EndFrame{});
    EXPECT_EQ(engine->frame_depth(), 1u);
    EXPECT_TRUE(engine->layers().frame_open());
    EXPECT_EQ(front_pixel(0, 1, 1), kClear);  // nothing swapped yet
    run(gfxproto::EndFrame{});
    EXPECT_EQ(engine->frame_depth(), 0u);
    EXPECT_FALSE(engine->layers().frame_open());
    EXPECT_EQ(front_pixel(0, 1, 1), kRed);
}

TEST_F(EngineTest, NestedBeginFrameKeepsWhatTheOpenFrameDrew) {
    run(gfxproto::BeginFrame{});
    plot(0, 2, 2, kGreen);
    // Counted after the first BeginFrame and the plot, so that only copies made by the nested
    // BeginFrame could change the number.
    const std::size_t blits = calls_starting("blit(");
    run(gfxproto::BeginFrame{});
    EXPECT_EQ(calls_starting("blit("), blits);  // the shown picture is not copied over it again
    run(gfxproto::EndFrame{});
    run(gfxproto::EndFrame{});
    // Had the nested BeginFrame copied the shown picture again, the green pixel would have been
    // overwritten and would read as clear.
    EXPECT_EQ(front_pixel(0, 2, 2), kGreen);
}

TEST_F(EngineTest, EndFrameWithoutOpenFrameStaysClosedAndStillSwaps) {
    // Layer 100 is not shown at once when drawn outside a frame.
    const auto target = engine->draw_target_for(100);
    ASSERT_TRUE(target);
    fill(*target, kBlue);
    // There is no BeginFrame to match. The depth has to stay at 0 and must not drop below it, and
    // the hidden side of layer 100 still comes to the front.
    run(gfxproto::EndFrame{});
    EXPECT_EQ(engine->frame_depth(), 0u);
    EXPECT_EQ(front_pixel(100, 0, 0), kBlue);
}

TEST_F(EngineTest, DrawingInAFrameContinuesOnWhatIsShown) {
    run(gfxproto::BeginFrame{});
    plot(0, 0, 0, kRed);
    plot(0, 1, 0, kGreen);
    run(gfxproto::EndFrame{});
    EXPECT_EQ(front_pixel(0, 0, 0), kRed);
    EXPECT_EQ(front_pixel(0, 1, 0), kGreen);
    // From here the test depends on the new frame starting from the shown picture. Only blue is
    // drawn in it, so red and green can survive the second swap only if they were carried over to
    // the hidden side.
    run(gfxproto::BeginFrame{});
    plot(0, 2, 0, kBlue);
    run(gfxproto::EndFrame{});
    EXPECT_EQ(front_pixel(0, 0, 0), kRed);
    EXPECT_EQ(front_pixel(0, 1, 0), kGreen);
    EXPECT_EQ(front_pixel(0, 2, 0), kBlue);
}

TEST_F(EngineTest, DrawingOutsideAFrameShowsAtOnceOnlyBelowTheImageSlots) {
    paint(3, kRed);
    EXPECT_EQ(front_pixel(3, 0, 0), kRed);
    // The same paint as on layer 3, but a layer in the image slot range waits for a swap and so
    // still reads as clear.
    paint(120, kRed);
    EXPECT_EQ(front_pixel(120, 0, 0), kClear);
    // Inside a frame the low layers wait as well: layer 3 keeps showing the red from before
    // although green has been drawn.
    run(gfxproto::BeginFrame{});
    paint(3, kGreen);
    EXPECT_EQ(front_pixel(3, 0, 0), kRed);
}

// ---- events and replies

TEST_F(EngineTest, EventsQueuedByACommandComeBackWithItsReplyAndLeaveNothingPending) {
    const gfxproto::CreateTexture texture{"HERO", 1, 1, 0};
    const GraphicsEngine::Outcome outcome =
        run(batch_of({texture, video_frame(0, 2, 2, 15), video_frame(0, 1, 1, 3)}));
    EXPECT_EQ(error_of(outcome.reply).message,
              "Video frame data size mismatch: expected 16 bytes (2x2x4), got 15");
    // Three members gave three answers. The first error, from the 2 x 2 frame, became the reply,
    // which leaves the loaded texture and the second error as events in member order.
    ASSERT_EQ(outcome.events.size(), 2u);
    EXPECT_EQ(outcome.events[0], GfxEvent(ev::ResourceLoaded{"HERO", 1, 1}));
    EXPECT_EQ(error_of(outcome.events[1]).message,
              "Video frame data size mismatch: expected 4 bytes (1x1x4), got 3");
    // The outcome has already taken these events out of the queue, so they cannot be delivered a
    // second time.
    EXPECT_TRUE(engine->take_pending_events().empty());
}

// Window input is turned into events at the poll, in the order it arrived, and a second poll finds
// nothing left.
TEST_F(EngineTest, CloseButtonBecomesWindowClosedAtThePoll) {
    renderer->push_window_event(input::CloseRequested{});
    renderer->push_window_event(input::MouseMove{3, 4});
    EXPECT_EQ(engine->poll_events(),
              (std::vector<GfxEvent>{ev::WindowClosed{}, ev::MouseMove{3, 4}}));
    EXPECT_TRUE(engine->poll_events().empty());
}

// With no finished read waiting, collecting must leave the queue empty and not add a blank answer.
TEST_F(EngineTest, ARendererWithoutPixelReadsQueuesNothing) {
    engine->collect_pixel_reads();
    EXPECT_TRUE(engine->take_pending_events().empty());
}

// Each read is given as an id, a size, and either pixels or an error text. The error event carries
// only the operation and the text, so the log line is the one place here where the id of the
// failed read, 8, can be seen.
TEST_F(EngineTest, FinishedPixelReadsBecomeEventsInOrderAndFailuresAreLogged) {
    renderer->push_pixel_read({7, 1, 1, Pixels{1, 2, 3, 4}});
    renderer->push_pixel_read({8, 2, 2, std::string("lost the device")});
    // Has to exist before the poll, because the failure is logged while the poll collects the
    // reads.
    log::Capture capture;
    const std::vector<GfxEvent> events = engine->poll_events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], GfxEvent(ev::PixelsReady{7, 1, 1, Pixels{1, 2, 3, 4}}));
    EXPECT_EQ(events[1], graphics_error_event("ReadPixels", "lost the device"));
    EXPECT_EQ(capture.take(),
              (std::vector<log::CapturedLine>{
                  {log::Stream::err,
                   "[veltogfx::engine] Error: Async pixel read 8 failed: lost the device\n"}}));
}

TEST(EngineErrors, ErrorEventCarriesTheFriendlyTextAndOptionalHint) {
    const GfxEvent with_hint = graphics_error_event("LoadTexture", "Failed to load texture 'A'",
                                                    std::string_view("Check the file"));
    EXPECT_EQ(with_hint, GfxEvent(ev::Error{"Failed to load texture 'A'",
                                            error::friendly_graphics_message(
                                                "LoadTexture", "Failed to load texture 'A'"),
                                            "LoadTexture", "Check the file"}));
    const GfxEvent without = graphics_error_event("ReadPixels", "gone");
    // Leaving out the third argument gives no hint at all, which is not the same as an empty one.
    EXPECT_EQ(std::get<ev::Error>(without).hint, std::nullopt);
    EXPECT_EQ(std::get<ev::Error>(without).operation, "ReadPixels");
}

// ---- Batch

struct BatchCase {
    const char* name;
    std::vector<GfxCommand> members;
    // Empty means that the batch must give no reply at all.
    std::optional<std::string> reply_error;  // the message of the Error reply
    // Kind names in the order in which the events must arrive.
    std::vector<std::string> event_kinds;
};

// Uses WithParamInterface because EngineTest already brings the test base class; TestWithParam
// would bring it in a second time.
class BatchReplies : public EngineTest, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(BatchReplies, FirstErrorIsTheReplyAndEveryOtherReplyAnEvent) {
    const GraphicsEngine::Outcome outcome = run(batch_of(GetParam().members));
    if (GetParam().reply_error) {
        EXPECT_EQ(error_of(outcome.reply).message, *GetParam().reply_error);
    } else {
        // Without an error there is no reply even when members did answer; their answers are found
        // among the events.
        EXPECT_FALSE(outcome.reply);
    }
    std::vector<std::string> kinds;
    for (const GfxEvent& event : outcome.events) kinds.emplace_back(event.kind_name());
    EXPECT_EQ(kinds, GetParam().event_kinds);
}

// A command that answers ResourceLoaded.
gfxproto::CreateTexture load(std::string name) {
    return {std::move(name), 1, 1, 0};
}

// 2 x 2 pixels at four bytes each need 16 bytes, and the frames that use this text carry 15.
const std::string kMismatch16 = "Video frame data size mismatch: expected 16 bytes (2x2x4), got 15";

// In the nested case the inner batch replies with its 2 x 2 error and passes on ResourceLoaded as
// an event. For the outer batch that reply is the first error, so it becomes the reply of the
// whole, and the 1 x 1 error that follows becomes an event after ResourceLoaded. EmitParticle
// answers nothing and so adds no event in its case.
INSTANTIATE_TEST_SUITE_P(
    Engine, BatchReplies,
    ::testing::Values(
        BatchCase{"empty", {}, std::nullopt, {}},
        BatchCase{"all_succeed",
                  {load("A"), gfxproto::CreateShader{}},
                  std::nullopt,
                  {"ResourceLoaded", "Ack"}},
        BatchCase{"second_and_third_fail",
                  {gfxproto::EmitParticle{}, video_frame(0, 2, 2, 15), video_frame(0, 1, 1, 3)},
                  kMismatch16,
                  {"Error"}},
        // A failed member does not stop the members after it.
        BatchCase{"failure_then_success",
                  {video_frame(0, 2, 2, 15), load("B")},
                  kMismatch16,
                  {"ResourceLoaded"}},
        BatchCase{"nested",
                  {batch_of({video_frame(0, 2, 2, 15), load("C")}), video_frame(0, 1, 1, 3)},
                  kMismatch16,
                  {"ResourceLoaded", "Error"}}),
    [](const auto& info) { return info.param.name; });

// Batch is counted three times: the outer one, the empty one inside it, and the empty one run
// afterwards. EmitParticle is counted twice and is listed first although the outer batch began
// earlier, since that batch ends only after its members.
TEST_F(EngineTest, BatchIsTimedAsAWholeAndMemberByMember) {
    // Named so that it lasts to the end of the test; an unnamed temporary would be gone before the
    // first command.
    ProfilingOn profiling;
    engine->profiler_begin_frame();
    run(batch_of({gfxproto::EmitParticle{}, batch_of({}), gfxproto::EmitParticle{}}));
    run(batch_of({}));
    const FrameStats frame = engine->profiler().end_frame();
    ASSERT_EQ(frame.operations.size(), 2u);
    EXPECT_EQ(frame.operations[0].name, "EmitParticle");
    EXPECT_EQ(frame.operations[0].milliseconds.size(), 2u);
    EXPECT_EQ(frame.operations[1].name, "Batch");
    EXPECT_EQ(frame.operations[1].milliseconds.size(), 3u);
}

// ---- every kind

template <std::size_t... Kinds>
std::vector<GfxCommand> one_of_each_kind(std::index_sequence<Kinds...>) {
    // Expands to one command per index, each built without arguments, so a kind added to
    // GfxCommand is covered without a change here.
    return {GfxCommand(std::in_place_index<Kinds>)...};
}

TEST_F(EngineTest, EveryKindIsTimedUnderItsOwnName) {
    ProfilingOn profiling;
    const std::vector<GfxCommand> commands =
        one_of_each_kind(std::make_index_sequence<GfxCommand::kind_count>());
    // Shader updates fail, untimed, for a sprite or layer without a shader: give them one.
    ASSERT_TRUE(renderer->create_shader("timed", "", {}, {}, {}).ok());
    for (const GfxCommand& command : commands) {
        // Set again on every round, since a command run earlier in the loop may have taken the
        // shader away.
        ASSERT_TRUE(renderer->set_sprite_shader(0, "timed", {}, {}).ok());
        ASSERT_TRUE(renderer->set_layer_shader(0, "timed", {}, {}).ok());
        // What the kind before left waiting (a CLS's clear) is drawn, and timed, outside.
        engine->flush_all_text();
        // Starts only after the preparation above, so that the profile holds nothing but the one
        // command.
        engine->profiler_begin_frame();
        (void)run(command);
        const FrameStats frame = engine->profiler().end_frame();
        // Stops the test before operations[0] is read from an empty list, and names the kind that
        // failed.
        ASSERT_EQ(frame.operations.size(), 1u) << command.kind_name();
        EXPECT_EQ(frame.operations[0].name, command.kind_name());
        // This holds for Batch too, because the one built here is empty and has no members to
        // time.
        EXPECT_EQ(frame.operations[0].milliseconds.size(), 1u);
    }
}

TEST_F(EngineTest, KindsWithoutEffectChangeNothingAndReplyNothing) {
    ProfilingOn profiling;
    const std::vector<GfxCommand> commands = {
        gfxproto::SetSpriteBehavior{},     gfxproto::DeleteSpriteBehavior{},
        gfxproto::ClearSpriteBehaviors{},  gfxproto::DefineBehavior{},
        gfxproto::DefinePattern{},         gfxproto::SetSpritePattern{},
        gfxproto::DeleteSpritePattern{},   gfxproto::EmitParticle{},
        gfxproto::AddBoundary{},           gfxproto::DeleteBoundary{},
        gfxproto::ClearBoundaries{},       gfxproto::SetMutationBehavior{},
        gfxproto::RegisterMutationCoords{}};
    for (const GfxCommand& command : commands) {
        SCOPED_TRACE(command.kind_name());
        engine->profiler_begin_frame();
        const GraphicsEngine::Outcome outcome = run(command);
        EXPECT_FALSE(outcome.reply);
        EXPECT_TRUE(outcome.events.empty());
        // A missing reply alone would not prove that nothing happened; the renderer must not have
        // been called either.
        EXPECT_TRUE(renderer->take_calls().empty());
        const FrameStats frame = engine->profiler().end_frame();
        // These commands are still timed under their own names, even though they do nothing.
        ASSERT_EQ(frame.operations.size(), 1u);
        EXPECT_EQ(frame.operations[0].name, command.kind_name());
    }
}

// Both commands answer with an error, yet only CreateWindow appears in the profile.
TEST_F(EngineTest, FailedVideoFrameIsNotTimedButOtherFailuresAre) {
    ProfilingOn profiling;
    engine->profiler_begin_frame();
    ASSERT_TRUE(run(video_frame(0, 2, 2, 15)).reply);
    renderer->fail_next_create_window("gone");
    ASSERT_TRUE(run(game_window(4, 4)).reply);
    const FrameStats frame = engine->profiler().end_frame();
    ASSERT_EQ(frame.operations.size(), 1u);
    EXPECT_EQ(frame.operations[0].name, "CreateWindow");
}

// ---- VideoFrame

TEST_F(EngineTest, VideoFrameSizeMismatchIsRefusedWithBothCounts) {
    struct Case {
        std::uint32_t width, height;
        std::size_t bytes;
        std::string message;
    };
    // The last case also guards against 32-bit arithmetic: 2147483648 x 2 x 4 would wrap to 0
    // there and so match the empty data.
    const Case cases[] = {
        {2, 2, 15, kMismatch16},
        {2, 2, 17, "Video frame data size mismatch: expected 16 bytes (2x2x4), got 17"},
        // The product needs more than 64 bits; it is a mismatch, not a wrapped small number.
        {4294967295u, 4294967295u, 0,
         "Video frame data size mismatch: expected 73786976260478468100 bytes "
         "(4294967295x4294967295x4), got 0"},
        {1u << 31, 2, 0,
         "Video frame data size mismatch: expected 17179869184 bytes (2147483648x2x4), got 0"},
    };
    for (const Case& c : cases) {
        const ev::Error error = error_of(run(video_frame(5, c.width, c.height, c.bytes)).reply);
        EXPECT_EQ(error.message, c.message);
        EXPECT_EQ(error.operation, "VideoFrame");
        EXPECT_EQ(error.hint, std::nullopt);
    }
    // Layers are made on first use, so a missing layer 5 shows that the size is checked before the
    // layer is touched.
    EXPECT_FALSE(engine->layers().params(5));  // nothing changed
}

TEST_F(EngineTest, VideoFrameWritesWhatFitsIntoTheLayer) {
    struct Case {
        const char* name;
        std::uint32_t width, height;
        Rgba inside, outside;  // a pixel the frame covers, and (7, 5), which it may not
    };
    const Rgba frame_color{7, 7, 7, 7};
    // The layer is 8 x 6, so (7, 5) is its last pixel. The frame called wider_only is 11 x 2: it
    // reaches past the right edge but covers rows 0 and 1 only, so (7, 5) stays clear. In the wide
    // cases a row of the data is longer than a row of the layer.
    const Case cases[] = {
        {"same_size", kWidth, kHeight, frame_color, frame_color},
        {"smaller", 2, 3, frame_color, kClear},
        {"wider_and_taller", kWidth + 5, kHeight + 2, frame_color, frame_color},
        {"wider_only", kWidth + 3, 2, frame_color, kClear},
    };
    // Each case gets a layer of its own, 10 to 13, so that pixels of an earlier case cannot pass
    // for those of a later one.
    LayerId layer = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A layer that does not exist is made at the screen size.
        EXPECT_FALSE(
            run(video_frame(layer, c.width, c.height, std::size_t{c.width} * c.height * 4)).reply);
        ASSERT_TRUE(engine->layers().params(layer));
        EXPECT_EQ(engine->layers().params(layer)->width, kWidth);
        // The frame was written to the hidden side, and front_pixel reads the shown one, so a swap
        // has to come between them.
        engine->layers().swap_and_prepare(*renderer);
        EXPECT_EQ(front_pixel(layer, 1, 1), c.inside);
        EXPECT_EQ(front_pixel(layer, 7, 5), c.outside);
        ++layer;
    }
}

TEST_F(EngineTest, VideoFrameForALayerIdBeyondTheLayersDoesNothing) {
    // 256 does not wrap round to layer 0.
    EXPECT_FALSE(run(video_frame(256, 1, 1, 4)).reply);
    // A missing reply does not tell whether pixels were written, so both upload calls are counted.
    EXPECT_EQ(calls_starting("update_texture"), 0u);
    EXPECT_EQ(calls_starting("write_texture_region"), 0u);
}

// ---- Shutdown

TEST_F(EngineTest, ShutdownLeavesLayerZeroNoImagesAndTheDefaultFont) {
    // Everything that Shutdown resets is first moved away from its default: a second layer, a
    // saved scene, a stored and uploaded image, and another font.
    gfxproto::CreateLayer layer;
    layer.id = 4;
    layer.width = 3;
    layer.height = 3;
    run(layer);
    run(gfxproto::SceneSnapshot{});
    engine->textures().insert_pixels(*renderer, "HERO", ImageData{Pixels(16, 1), 2, 2, {}, {}, {}});
    ASSERT_TRUE(engine->textures().ensure_sprite_texture(*renderer, "HERO"));
    engine->set_current_font("Liberation Mono", 12.0f);

    EXPECT_FALSE(run(gfxproto::Shutdown{}).reply);
    EXPECT_FALSE(engine->layers().params(4));
    ASSERT_TRUE(engine->layers().params(0));
    // Compares all the parameters at once, so layer 0 has to be back at its defaults and not
    // merely exist.
    EXPECT_EQ(*engine->layers().params(0),
              (LayerParams{kWidth, kHeight, 1.0f, 0, 0, false, false}));
    EXPECT_TRUE(engine->textures().image_names().empty());
    EXPECT_EQ(engine->current_font_name(), "IBM EGA 8x8");
    EXPECT_EQ(engine->current_font_size(), 8.0f);
    // The snapshot taken above must be gone as well, leaving a single scene.
    EXPECT_EQ(engine->layers().scene_depth(), 1u);
    // The screen size is not reset: it stays that of the window and does not return to 800 x 600.
    EXPECT_EQ(engine->screen_width(), kWidth);
}

}  // namespace
}  // namespace velto::gfx::test

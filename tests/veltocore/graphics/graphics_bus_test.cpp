// The graphics bus on a scripted host: frames, window creation and the default screen.
#include "veltocore/graphics/graphics_bus.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "memory_files.hpp"
#include "scripted_host.hpp"
#include "veltocore/input/input_state.hpp"

namespace velto::core::testing {
namespace {

namespace ev = gfxproto::event;
using Reply = ScriptedGraphicsHost::Reply;

// Drives a GraphicsBus against a ScriptedGraphicsHost and checks three things: what each call
// returns, what the bus then reports about itself, and which commands reached the host. A test
// queues the host's replies before it makes the blocking call, since that call waits for its
// answer. Table tests build a new host and bus per row, so an initialized screen or a leftover
// reply can't leak into the next row. The screen size lives in the process-wide input state, which
// is why the fixture clears it on both sides of a test.
class BusTest : public ::testing::Test {
  protected:
    BusTest() { clear_input(); }
    ~BusTest() override { clear_input(); }
    // The size is zeroed explicitly after the reset, so a test that never sets one starts from 0 x
    // 0 whatever ran before it.
    static void clear_input() {
        reset_input_state();
        input_state().set_screen_size(0, 0);
    }
    static ScreenSize input_size() {
        return {input_state().screen_width(), input_state().screen_height()};
    }

    // Declaration order matters: bus is built from host.channel() and files, so both must come
    // before it. It is also destroyed first, while they still exist.
    ScriptedGraphicsHost host;
    std::shared_ptr<MemoryFiles> files = std::make_shared<MemoryFiles>();
    GraphicsBus bus{host.channel(), files};
};

// ---- frames

TEST_F(BusTest, OnlyTheOutermostFrameReachesTheEngine) {
    // Marks the screen ready without a window request, so no CreateWindow shows up in the exact
    // list of kinds at the end.
    bus.mark_screen_initialized();
    EXPECT_TRUE(bus.begin_frame().ok());
    // Nesting is only counted: this call takes the depth from 1 to 2 and sends nothing. The first
    // end_frame goes back to 1, still silently, and the second reaches 0 and sends the one
    // EndFrame.
    EXPECT_TRUE(bus.begin_frame().ok());
    EXPECT_TRUE(bus.in_frame());
    EXPECT_TRUE(bus.send(gfxproto::Pset{1, 2, 3, 0}).ok());
    EXPECT_TRUE(bus.end_frame().ok());
    EXPECT_TRUE(bus.in_frame());
    EXPECT_TRUE(bus.end_frame().ok());
    EXPECT_FALSE(bus.in_frame());
    // At depth 0 an end is refused instead of counting below zero, and the list below shows that
    // it sent nothing.
    const Status third = bus.end_frame();
    ASSERT_FALSE(third.ok());
    EXPECT_EQ(third.error(), "Not in a frame");
    EXPECT_EQ(host.kinds(), (std::vector<std::string>{"BeginFrame", "Pset", "EndFrame"}));
}

TEST_F(BusTest, NoFrameBeforeAScreenAndAFailedSendKeepsTheDepth) {
    const Status early = bus.begin_frame();
    ASSERT_FALSE(early.ok());
    EXPECT_EQ(early.error(), "Screen not initialized");
    EXPECT_EQ(bus.frame_depth(), 0);

    bus.mark_screen_initialized();
    host.close();
    // The depth rises to 1 although the send fails, and the matching end_frame brings it back to 0
    // although its send fails too. A caller that pairs its calls regardless of errors therefore
    // stays balanced.
    const Status begun = bus.begin_frame();
    ASSERT_FALSE(begun.ok());
    EXPECT_EQ(begun.error(), "GfxChannel send failed: channel closed");
    EXPECT_EQ(bus.frame_depth(), 1);
    const Status ended = bus.end_frame();
    EXPECT_EQ(ended.error(), "GfxChannel send failed: channel closed");
    EXPECT_EQ(bus.frame_depth(), 0);
}

// Two threads drawing in automatic frames: every command arrives, and the engine never sees an
// EndFrame before its BeginFrame and ends with as many of each.
TEST_F(BusTest, ConcurrentAutomaticFramesStayBalanced) {
    bus.mark_screen_initialized();
    constexpr int kEach = 2000;
    auto draw = [&](std::int32_t color) {
        for (int i = 0; i < kEach; ++i) {
            // Asking and then beginning are two separate steps, so the other thread can slip in
            // between. Both may find no frame and nest to depth 2, or one may draw inside the
            // other's frame. Either is accepted: the test asks for balance and a full count, not
            // for one frame per Pset.
            const bool framed = bus.in_frame();
            if (!framed) {
                // A failed ASSERT only returns from this lambda, so it stops one thread's loop and
                // not the test; the missing commands then show up in the count.
                ASSERT_TRUE(bus.begin_frame().ok());
            }
            ASSERT_TRUE(bus.send(gfxproto::Pset{i, 0, color, 0}).ok());
            if (!framed) {
                ASSERT_TRUE(bus.end_frame().ok());
            }
        }
    };
    std::thread first(draw, 1);
    std::thread second(draw, 2);
    first.join();
    second.join();
    // Replays the commands in the order of arrival. The depth is checked after each one because
    // the final sum can't show order: an EndFrame followed by a BeginFrame also adds up to 0.
    int depth = 0;
    int drawn = 0;
    for (const gfxproto::GfxCommand& command : host.commands()) {
        if (std::holds_alternative<gfxproto::BeginFrame>(command)) ++depth;
        if (std::holds_alternative<gfxproto::EndFrame>(command)) --depth;
        if (std::holds_alternative<gfxproto::Pset>(command)) ++drawn;
        ASSERT_GE(depth, 0);
    }
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(drawn, 2 * kEach);
    EXPECT_EQ(bus.frame_depth(), 0);
}

// ---- windows

struct WindowCase {
    const char* label;
    ScreenSize requested;
    Reply reply;
    std::string error;    // empty: success
    ScreenSize recorded;  // the input state's screen size afterwards (it starts at 7 x 9)
    // Defaulted so that only the mobile row has to name it.
    bool mobile = false;
};

TEST_F(BusTest, CreateWindowJudgesTheReplyAndRecordsTheEnginesSize) {
    // The reply's size counts only when it has both parts: 320 x 200 answered with a lone width of
    // 800 records 320 x 200. Without a full reply size the requested one is recorded, and a
    // request of 0 x 0 or a failure leaves the old size alone.
    const std::vector<WindowCase> cases{
        {"size from the reply", {640, 480}, ev::Ready{800, 600}, "", {800, 600}},
        {"no reply size", {640, 480}, ev::Ready{}, "", {640, 480}},
        {"only a width", {320, 200}, ev::Ready{800, std::nullopt}, "", {320, 200}},
        {"native, no size anywhere", {0, 0}, ev::Ready{}, "", {7, 9}},
        {"mobile", {640, 480}, ev::Ready{std::nullopt, std::nullopt, true}, "", {640, 480}, true},
        {"engine error", {640, 480}, ev::Error{"no display"}, "no display", {7, 9}},
        {"closed window",
         {640, 480},
         ev::WindowClosed{},
         "Unexpected response to CreateWindow: WindowClosed",
         {7, 9}},
        {"dropped reply",
         {640, 480},
         ScriptedGraphicsHost::Drop{},
         "GfxChannel recv response failed: reply dropped",
         {7, 9}},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.label);
        ScriptedGraphicsHost fresh;
        GraphicsBus window_bus(fresh.channel(), files);
        // 7 x 9 occurs in no request or reply, so finding it afterwards proves that nothing was
        // written.
        input_state().set_screen_size(7, 9);
        fresh.reply_next<gfxproto::CreateWindow>(c.reply);
        const Status made = window_bus.create_window(c.requested.width, c.requested.height, 2.0f,
                                                     3.0f, "Game", false);
        EXPECT_EQ(made.ok() ? "" : made.error(), c.error);
        // An empty error marks a success row, so a failed request must leave the screen
        // uninitialized.
        EXPECT_EQ(window_bus.is_screen_initialized(), c.error.empty());
        EXPECT_EQ(input_size(), c.recorded);
        EXPECT_EQ(window_bus.is_mobile(), c.mobile);
        const auto sent = fresh.sent<gfxproto::CreateWindow>();
        ASSERT_EQ(sent.size(), 1u);
        // The two scales differ, 2 and 3, so swapping them on the way would be noticed.
        EXPECT_EQ(sent[0], (gfxproto::CreateWindow{"Game", c.requested.width, c.requested.height,
                                                   2.0f, 3.0f, false, false}));
    }
}

TEST_F(BusTest, TheManifestOfAReadyReplacesTheAssetCache) {
    // A key from before the window, to tell replacing from merging: a merge would leave three
    // keys, not two.
    bus.asset_cache().insert("old");
    gfxproto::CacheManifest manifest{{"abc", {}}, {"def", {}}};
    host.reply_next<gfxproto::CreateWindow>(ev::Ready{1, 1, std::nullopt, manifest});
    ASSERT_TRUE(bus.create_window(1, 1, 1, 1, "T", false).ok());
    EXPECT_EQ(bus.asset_cache().keys().size(), 2u);
    EXPECT_TRUE(bus.asset_cache().contains("abc"));
    EXPECT_FALSE(bus.asset_cache().contains("old"));
}

TEST_F(BusTest, ATextWindowKeepsTheScreenSizeAndSetsTheTitle) {
    struct Case {
        Reply reply;
        std::string error;
    };
    // The 1000 x 1000 in the first reply must not reach the input state. WindowClosed has a
    // message of its own here, while create_window reports it as an unexpected response.
    const std::vector<Case> cases{
        {ev::Ready{1000, 1000, true}, ""},
        {ev::Error{"no font"}, "no font"},
        {ev::WindowClosed{}, "Window closed"},
        {ev::Ack{}, "Unexpected response to CreateTextWindow: Ack"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        ScriptedGraphicsHost fresh;
        GraphicsBus text_bus(fresh.channel(), files);
        input_state().set_screen_size(7, 9);
        fresh.reply_next<gfxproto::CreateTextWindow>(c.reply);
        const Status made = text_bus.create_text_window(80, 25, 1.5f, 2.0f, true);
        EXPECT_EQ(made.ok() ? "" : made.error(), c.error);
        EXPECT_EQ(input_size(), (ScreenSize{7, 9}));
        std::vector<std::string> expected{"CreateTextWindow"};
        // The title goes out as a second command, and only once the window request has succeeded.
        if (c.error.empty()) expected.push_back("SetWindowTitle");
        EXPECT_EQ(fresh.kinds(), expected);
        EXPECT_EQ(text_bus.is_mobile(), c.error.empty());
        if (c.error.empty()) {
            EXPECT_EQ(fresh.sent<gfxproto::SetWindowTitle>()[0].title, "VeltoBASIC");
            EXPECT_EQ(fresh.sent<gfxproto::CreateTextWindow>()[0],
                      (gfxproto::CreateTextWindow{80, 25, 1.5f, 2.0f, true}));
        }
    }
}

// The default screen takes any reply, so a run without a window goes on; it records the size.
TEST_F(BusTest, TheDefaultScreenTakesAnyReplyAndRecordsItsSize) {
    struct Case {
        Reply reply;
        ScreenSize size;
    };
    const std::vector<Case> cases{
        {ev::Error{"Graphics engine not initialized"}, {640, 480}},
        {ev::Ready{}, {640, 480}},
        {ev::Ready{1024, 768}, {1024, 768}},
        {ev::WindowClosed{}, {640, 480}},
    };
    for (const Case& c : cases) {
        ScriptedGraphicsHost fresh;
        GraphicsBus default_bus(fresh.channel(), files);
        fresh.reply_next<gfxproto::CreateWindow>(c.reply);
        // The Result fails for channel trouble alone; the optional inside it tells whether this
        // call set up the screen, and is empty when there already was one.
        const Result<std::optional<ScreenSize>> screen = default_bus.init_default_screen();
        ASSERT_TRUE(screen.ok());
        EXPECT_EQ(*screen, std::optional<ScreenSize>(c.size));
        EXPECT_EQ(input_size(), c.size);
        EXPECT_TRUE(default_bus.is_screen_initialized());
        EXPECT_EQ(fresh.sent<gfxproto::CreateWindow>()[0],
                  (gfxproto::CreateWindow{"VeltoBASIC", 640, 480, 1.0f, 1.0f, false, false}));
        // Once there is a screen nothing more is asked.
        EXPECT_EQ(*default_bus.init_default_screen(), std::nullopt);
        EXPECT_EQ(fresh.sent<gfxproto::CreateWindow>().size(), 1u);
    }
}

TEST_F(BusTest, TheDefaultScreenFailsOnlyWithTheChannel) {
    // A closed channel differs from an Error reply: no answer can come, so the call fails and the
    // screen stays uninitialized.
    host.close();
    const Result<std::optional<ScreenSize>> screen = bus.init_default_screen();
    ASSERT_FALSE(screen.ok());
    EXPECT_EQ(screen.error(), "GfxChannel send_blocking failed: channel closed");
    EXPECT_FALSE(bus.is_screen_initialized());
}

TEST(BusWithoutChannel, DropsCommandsRefusesRequestsAndHasADefaultScreen) {
    GraphicsBus bus(nullptr, nullptr);
    EXPECT_TRUE(bus.send(gfxproto::Pset{}).ok());
    EXPECT_EQ(bus.create_window(1, 1, 1, 1, "T", false).error(),
              "GfxChannel send_blocking failed: no engine is attached");
    // Gives a size only because the refused create_window above left the screen uninitialized;
    // otherwise the answer would be nullopt. Having no channel counts as running without a window,
    // unlike a channel that was closed.
    EXPECT_EQ(*bus.init_default_screen(), (std::optional<ScreenSize>(ScreenSize{640, 480})));
    EXPECT_TRUE(bus.is_screen_initialized());
}

TEST_F(BusTest, NameTablesAnswerWithoutTheEngine) {
    // A name without a recorded count has one frame.
    EXPECT_EQ(bus.frame_count("HERO"), 1u);
    bus.register_resource("HERO");
    bus.set_frame_count("HERO", 4);
    EXPECT_TRUE(bus.resource_exists("HERO"));
    EXPECT_FALSE(bus.resource_exists("hero"));
    EXPECT_EQ(bus.frame_count("HERO"), 4u);
    // Forgetting an unknown name is harmless. Forgetting a known one drops its registration and
    // its frame count together, so 4 falls back to 1.
    bus.forget_image("NEVER");
    bus.forget_image("HERO");
    EXPECT_FALSE(bus.resource_exists("HERO"));
    EXPECT_EQ(bus.frame_count("HERO"), 1u);
    EXPECT_TRUE(host.commands().empty());
}

}  // namespace
}  // namespace velto::core::testing

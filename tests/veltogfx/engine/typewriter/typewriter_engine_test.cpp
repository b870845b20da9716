// The typewriter stepped by the engine's frames: the typing events, each character drawn when it
// is revealed, and the text cursor moved to where the typing ended.
#include <gtest/gtest.h>

#include "engine/typewriter/typing_fixture.hpp"
#include "veltogfx/engine/typewriter/text_runs.hpp"

namespace velto::gfx::test {
namespace {

// Builds a job that leaves the pen, origin, layer and newline at their defaults. The window is the
// fixture's whole 64 x 32 screen, and `rate` is the milliseconds between characters.
TypedPrint print_job(std::string text, std::uint32_t rate) {
    TypedPrint print;
    print.text = std::move(text);
    print.font_name = "F";
    print.font_size = 8;
    print.width_factor = 0.6f;
    print.line_height_factor = 1.25f;
    print.background = kBackground;
    print.window = {0, 0, 64, 32};
    print.rate = rate;
    return print;
}

TEST_F(TypingTest, FramesRevealTheTextAtItsRateBetweenTypingEvents) {
    at_ms(0);
    engine->typing().queue_print(print_job("AB", 100));
    // Measured through the engine because the drawn width comes from the font. The later `2 * one`
    // relies on A and B being equally wide in "F".
    const std::int32_t one = text_run_width(*engine, "A", "F", 8);
    ASSERT_GT(one, 0);

    EXPECT_EQ(frame_at(0), event_texts({ev::TypingStarted{}}));
    EXPECT_EQ(filled_width(0), 0u);
    // One millisecond short of the rate, so the frame must leave the row blank; the frame at 100
    // then reveals A.
    EXPECT_EQ(frame_at(99), std::vector<std::string>{});
    EXPECT_EQ(filled_width(0), 0u);
    EXPECT_EQ(frame_at(100), std::vector<std::string>{});
    EXPECT_EQ(filled_width(0), std::uint32_t(one));
    // The second character goes where the first one's drawing ended.
    EXPECT_EQ(frame_at(199), std::vector<std::string>{});
    EXPECT_EQ(frame_at(200), std::vector<std::string>{});
    EXPECT_EQ(filled_width(0), std::uint32_t(2 * one));
    // The job is used up in this frame, but that gives no event. The finish comes with the next
    // frame that finds the queue empty, here a millisecond later.
    EXPECT_EQ(frame_at(300), std::vector<std::string>{});
    EXPECT_EQ(frame_at(301), event_texts({ev::TypingFinished{}}));
    EXPECT_EQ(frame_at(500), std::vector<std::string>{});
}

TEST_F(TypingTest, ShutdownDropsWhatIsStillToType) {
    at_ms(0);
    engine->typing().queue_print(print_job("ABCD", 100));
    EXPECT_EQ(frame_at(0), event_texts({ev::TypingStarted{}}));
    (void)frame_at(100);
    engine->shutdown();
    EXPECT_FALSE(engine->typing().typewriter().typing());
    // Dropped text ends without a TypingFinished event, and the A drawn at 100 is gone from the
    // layer too.
    EXPECT_EQ(frame_at(500), std::vector<std::string>{});
    EXPECT_EQ(filled_width(0), 0u);
    // A print after the shutdown is typed as a first one.
    engine->typing().queue_print(print_job("E", 100));
    // A start event comes only when typing begins from idle, so seeing it again proves that the
    // shutdown also reset that state.
    EXPECT_EQ(frame_at(600), event_texts({ev::TypingStarted{}}));
}

TEST_F(TypingTest, PrintWithARateIsTypedInsteadOfDrawnAtOnce) {
    gfxproto::Print print;
    print.text = "Hi";
    print.rate = 50;
    print.font_name = "F";
    print.font_size = 8;
    print.bg_color = kBackground;
    at_ms(0);
    // The command only queues the text. Its start event waits for the next rendered frame, so the
    // reply carries none.
    EXPECT_TRUE(run(std::move(print)).events.empty());
    EXPECT_EQ(filled_width(0), 0u);
    EXPECT_EQ(frame_at(0), event_texts({ev::TypingStarted{}}));
    (void)frame_at(50);
    EXPECT_EQ(filled_width(0), std::uint32_t(text_run_width(*engine, "H", "F", 8)));
    // A rate of 0 prints at once.
    gfxproto::Print now;
    now.text = "Now";
    now.rate = 0;
    // Row 20 keeps clear of "Hi", which is still being typed on row 0. No frame is rendered before
    // the pixel is read.
    now.y = 20;
    now.font_name = "F";
    now.font_size = 8;
    now.bg_color = kBackground;
    (void)run(std::move(now));
    EXPECT_EQ(front_pixel(0, 0, 20), palette_colour(kBackground));
}

TEST_F(TypingTest, FinishedJobMovesTheCursorToWhereTheTypingEnded) {
    // The current font's cell is 8 x 10. The window starts at (10, 15) and the origin is (2, 5),
    // so cells count from (12, 20).
    struct Case {
        const char* name;
        std::string text;
        std::int32_t pen_x, pen_y;
        bool newline;
        std::int32_t row, column;
    };
    // Cells are found by dividing the pen's offset and rounding down: (30 - 12) / 8 gives column 2
    // and (45 - 20) / 10 gives row 2. The line feed adds 8 x 1.25 = 10 to y, so (55 - 20) / 10
    // gives row 3.
    const std::vector<Case> cases = {
        {"without newline: the cell the pen is in", "", 30, 45, false, 2, 2},
        {"with newline: the start of the next row", "", 30, 45, true, 3, 0},
        {"a line feed moves down to the left edge", "\n", 30, 45, false, 3, 0},
        {"a pen above the window gives a negative row", "", 12, 0, false, -2, 0},
    };
    for (const Case& c : cases) {
        TypedPrint job = print_job(c.text, 10);
        job.window = {10, 15, 64, 32};
        job.origin_x = 2;
        job.origin_y = 5;
        job.x = c.pen_x;
        job.y = c.pen_y;
        job.newline = c.newline;
        job.layer = 3;
        at_ms(0);
        engine->typing().queue_print(std::move(job));
        // Five frames at rate 10 cover the start, the line feed, the end of the job and the
        // finish, so the next case can set the clock back to 0 with nothing queued.
        for (int ms = 0; ms <= 40; ms += 10) (void)frame_at(ms);
        const TextState& state = engine->text_state(3);
        EXPECT_EQ(state.row, c.row) << c.name;
        EXPECT_EQ(state.column, c.column) << c.name;
    }
}

}  // namespace
}  // namespace velto::gfx::test

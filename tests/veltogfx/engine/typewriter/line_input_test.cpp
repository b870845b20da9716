// The engine's line input: where StartLineInput opens it, what keys and typed text do to it, the
// blinking cursor, the echo of a submitted line, cancelling, and the order of a turn's events.
#include <gtest/gtest.h>

#include "engine/typewriter/typing_fixture.hpp"
#include "veltogfx/engine/typewriter/text_runs.hpp"
#include "veltogfx/font_freetype/freetype_fonts.hpp"

namespace velto::gfx::test {
namespace {

namespace in = input;

gfxproto::StartLineInput line_at(std::optional<std::int32_t> x, std::optional<std::int32_t> y,
                                 std::optional<std::string> prompt = std::nullopt) {
    gfxproto::StartLineInput start;
    start.prompt = std::move(prompt);
    start.x = x;
    start.y = y;
    start.font_name = "F";
    start.font_size = 8;
    start.fg_color = 15;
    start.bg_color = kBackground;
    return start;
}

class EngineLineInput : public TypingTest {
  protected:
    LineInput& line() { return engine->typing().line_input(); }
    std::int32_t width_of(std::string_view text) { return text_run_width(*engine, text, "F", 8); }
};

TEST_F(EngineLineInput, OpensAfterItsPromptOrAtTheLayersCursor) {
    EXPECT_FALSE(run(line_at(2, 3, "Hi")).reply);
    EXPECT_EQ(renderer->calls().front(), "enable_text_input()");
    EXPECT_TRUE(line().active());
    EXPECT_EQ(line().place().x, 2 + width_of("Hi"));
    EXPECT_EQ(line().place().y, 3);
    EXPECT_EQ(front_pixel(0, 2, 3), palette_colour(kBackground));

    // Without a prompt nothing is drawn before the line opens; without a place it opens at the
    // layer's cursor, in cells of the current font (8 x 10).
    engine->text_state(0).row = 2;
    engine->text_state(0).column = 3;
    (void)renderer->take_calls();
    EXPECT_FALSE(run(line_at(std::nullopt, std::nullopt, "")).reply);
    // Nothing drawn; what lies under the line is kept to wipe it with.
    const std::vector<std::string> calls = renderer->take_calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "enable_text_input()");
    EXPECT_EQ(
        std::count_if(calls.begin(), calls.end(),
                      [](const std::string& call) { return call.starts_with("draw_to_texture"); }),
        0);
    EXPECT_TRUE(calls.back().starts_with("copy_texture_region(")) << calls.back();
    EXPECT_EQ(line().place().x, 24);
    EXPECT_EQ(line().place().y, 20);
}

TEST_F(EngineLineInput, KeysEditTheLineUntilEnterOrEscape) {
    struct Case {
        const char* name;
        std::vector<WindowInputEvent> records;
        std::vector<GfxEvent> events;
    };
    const std::vector<Case> cases = {
        {"three typed, one taken back, Enter",
         {in::KeyDown{"a", 4, 0}, in::TextInput{"a"}, in::KeyDown{"b", 5, 0}, in::TextInput{"b"},
          in::KeyDown{"c", 6, 0}, in::TextInput{"c"}, in::KeyDown{"Backspace", 42, 0},
          in::KeyDown{"Enter", 40, 0}, in::TextInput{"\r"}},
         {ev::LineInputComplete{"ab"}}},
        {"Backspace takes a whole character",
         {in::TextInput{"\xC3\xA9\xE2\x82\xAC"}, in::KeyDown{"Backspace", 42, 0},
          in::KeyDown{"Return", 40, 0}},
         {ev::LineInputComplete{"\xC3\xA9"}}},
        {"Backspace on an empty line does nothing",
         {in::KeyDown{"Backspace", 42, 0}, in::TextInput{"x"}, in::KeyDown{"KpEnter", 88, 0}},
         {ev::LineInputComplete{"x"}}},
        {"the line's events come after the turn's other events",
         {in::TextInput{"q"}, in::KeyDown{"Enter", 40, 0}, in::MouseMove{3, 4}},
         {ev::MouseMove{3, 4}, ev::LineInputComplete{"q"}}},
        {"Escape gives up without a key event",
         {in::TextInput{"abc"}, in::KeyDown{"Escape", 41, 0}},
         {ev::LineInputCancelled{}}},
        {"other keys are taken, not passed on",
         {in::KeyDown{"Left", 80, 0}, in::KeyDown{"F1", 58, 0}, in::KeyDown{"Enter", 40, 0}},
         {ev::LineInputComplete{""}}},
    };
    for (const Case& c : cases) {
        (void)run(line_at(0, 0));
        (void)renderer->take_calls();
        EXPECT_EQ(turn(c.records), event_texts(c.events)) << c.name;
        EXPECT_FALSE(line().active()) << c.name;
        EXPECT_EQ(calls_starting("disable_text_input()"), 1u) << c.name;
        EXPECT_TRUE(engine->window_input().held_keys.empty()) << c.name;
    }
    // With no line open, keys are keys again and typed text is nobody's.
    EXPECT_EQ(turn({in::KeyDown{"a", 4, 0}, in::TextInput{"a"}}),
              event_texts({ev::KeyDown{"a", 4, 0}}));
    EXPECT_EQ(line().buffer(), "");
}

// The strip is wiped back to what the layer held under the line when it opened (its ground),
// not to transparent pixels, so the line keeps a coloured layer's colour around its text.
TEST_F(EngineLineInput, LineIsRedrawnOverItsWidestStripAndEchoedOnce) {
    paint(0, kRed);
    gfxproto::StartLineInput start = line_at(0, 0);
    start.bg_color.reset();
    (void)run(start);
    (void)turn({in::TextInput{"abc"}});
    (void)frame_at(0);
    EXPECT_EQ(line().display_text(), "abc_");
    const std::uint32_t widest = std::uint32_t(width_of("abc_"));
    const std::uint32_t row_width = run_of(kRed, 0);
    EXPECT_GT(row_width, widest) << "the strip's top row is the ground's red, right across";
    EXPECT_EQ(run_of(kClear, 0), 0u);
    // Taking a character back leaves nothing of the longer line: the ground comes back.
    (void)turn({in::KeyDown{"Backspace", 42, 0}});
    (void)frame_at(10);
    EXPECT_EQ(line().display_text(), "ab_");
    EXPECT_EQ(front_pixel(0, std::uint32_t(width_of("ab_")) + 1, 4), kRed);

    // The echo wipes the same strip to the ground and draws the text without the cursor.
    paint(0, kBlue);
    (void)renderer->take_calls();
    EXPECT_EQ(turn({in::KeyDown{"Enter", 40, 0}}), event_texts({ev::LineInputComplete{"ab"}}));
    EXPECT_EQ(calls_starting("draw_to_texture"), 1u);
    EXPECT_EQ(run_of(kRed, 0), widest);
    // The closed line is not drawn again.
    (void)renderer->take_calls();
    (void)frame_at(20);
    EXPECT_EQ(calls_starting("draw_to_texture"), 0u);
}

TEST_F(EngineLineInput, CursorBlinksEveryHalfSecondAtTheNextFrame) {
    at_ms(0);
    (void)run(line_at(0, 0));
    (void)turn({in::TextInput{"ab"}});
    struct Frame {
        int ms;
        bool visible;
    };
    for (const Frame f : std::vector<Frame>{{0, true},
                                            {499, true},
                                            {520, false},
                                            {1000, false},
                                            {1020, true},
                                            {1519, true},
                                            {1520, false}}) {
        (void)frame_at(f.ms);
        EXPECT_EQ(line().cursor_visible(), f.visible) << f.ms;
        EXPECT_EQ(line().display_text(), f.visible ? "ab_" : "ab") << f.ms;
    }
    // The hidden cursor's place is still wiped.
    EXPECT_EQ(filled_width(0), std::uint32_t(width_of("ab_")));
}

TEST_F(EngineLineInput, CancelClosesAnOpenLineOnly) {
    (void)run(line_at(0, 0));
    (void)turn({in::TextInput{"ab"}});
    (void)frame_at(0);
    (void)renderer->take_calls();
    GraphicsEngine::Outcome cancelled = run(gfxproto::CancelLineInput{});
    EXPECT_FALSE(cancelled.reply);
    EXPECT_EQ(calls_starting("disable_text_input()"), 1u);
    EXPECT_EQ(calls_starting("draw_to_texture"), 0u);
    EXPECT_EQ(event_texts(cancelled.events), event_texts({ev::LineInputCancelled{}}));
    // What was drawn last stays.
    EXPECT_EQ(filled_width(0), std::uint32_t(width_of("ab_")));

    EXPECT_TRUE(run(gfxproto::CancelLineInput{}).events.empty());
}

TEST_F(EngineLineInput, ANewStartReplacesTheOpenLine) {
    (void)run(line_at(0, 0));
    (void)turn({in::TextInput{"old"}});
    (void)run(line_at(0, 10));
    EXPECT_EQ(turn({in::TextInput{"new"}, in::KeyDown{"Enter", 40, 0}}),
              event_texts({ev::LineInputComplete{"new"}}));
}

TEST_F(EngineLineInput, LineShowsAtOnceInsideAFrame) {
    (void)run(gfxproto::BeginFrame{});
    (void)run(line_at(0, 0));
    (void)turn({in::TextInput{"ab"}});
    (void)frame_at(0);
    EXPECT_EQ(filled_width(0), std::uint32_t(width_of("ab_")));
    // The echo, over the strip the line had, shows at once too: with what else the frame drew.
    paint(0, kRed);
    EXPECT_EQ(turn({in::KeyDown{"Enter", 40, 0}}), event_texts({ev::LineInputComplete{"ab"}}));
    EXPECT_EQ(filled_width(0), std::uint32_t(width_of("ab_")));
    EXPECT_EQ(front_pixel(0, std::uint32_t(width_of("ab_")), 0), kRed);
    (void)run(gfxproto::EndFrame{});
}

// In the built-in 8 x 8 font the cursor "_" hangs below the font size: the strip wipes that deep
// too, so the hidden cursor leaves no underscore behind, nor does the line after Enter.
class EngineLineInputInTheDefaultFont : public TypingTest {
  protected:
    EngineLineInputInTheDefaultFont() {
        auto owned = std::make_unique<SoftwareRenderer>();
        renderer = owned.get();
        engine = std::make_unique<GfxEngine>(
            std::move(owned), nullptr, nullptr,
            FontBackend{freetype_font_facility(), builtin_font_files()});
        EXPECT_TRUE(run(window_command(kScreenWidth, kScreenHeight, 1, 1)).reply);
        engine->typing().set_clock([this] { return now; });
    }

    // Foreground pixels in the cell of 8 columns from x, rows 0 to 15, and the lowest of their
    // rows (-1 when there are none).
    std::pair<int, int> ink_in_cell(std::uint32_t x) {
        int count = 0, lowest = -1;
        for (std::uint32_t y = 0; y < 16; ++y)
            for (std::uint32_t dx = 0; dx < 8; ++dx)
                if (front_pixel(0, x + dx, y) == palette_colour(15)) {
                    ++count;
                    lowest = int(y);
                }
        return {count, lowest};
    }
};

TEST_F(EngineLineInputInTheDefaultFont, HiddenCursorAndEnteredLineLeaveNoUnderscore) {
    gfxproto::StartLineInput start = line_at(0, 0);
    start.font_name = "IBM EGA 8x8";
    start.bg_color.reset();
    at_ms(0);
    (void)run(start);
    (void)turn({in::TextInput{"ab"}});
    (void)frame_at(0);
    const std::uint32_t cursor_x = std::uint32_t(text_run_width(*engine, "ab", "IBM EGA 8x8", 8));
    const auto [shown, lowest] = ink_in_cell(cursor_x);
    ASSERT_GT(shown, 0) << "the cursor shows";
    ASSERT_GE(lowest, 8) << "the cursor hangs below the font size";
    struct Step {
        const char* name;
        int ms;
        std::vector<WindowInputEvent> keys;
        int cursor_ink;  // 0: none left in the cursor's cell; -1: some
    };
    for (const Step& step : std::vector<Step>{{"hidden", 520, {}, 0},
                                              {"shown again", 1020, {}, -1},
                                              {"entered", 1030, {in::KeyDown{"Enter", 40, 0}}, 0},
                                              {"a frame later", 1600, {}, 0}}) {
        if (!step.keys.empty()) (void)turn(step.keys);
        (void)frame_at(step.ms);
        const int ink = ink_in_cell(cursor_x).first;
        if (step.cursor_ink == 0)
            EXPECT_EQ(ink, 0) << step.name;
        else
            EXPECT_GT(ink, 0) << step.name;
        EXPECT_GT(ink_in_cell(0).first, 0) << step.name << ": the typed text stays";
    }
}

}  // namespace
}  // namespace velto::gfx::test

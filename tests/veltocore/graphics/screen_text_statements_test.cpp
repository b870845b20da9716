// SCREEN, SCREEN TEXT and the text statements as programs on a scripted host: what they ask of
// the engine and the text state they leave.
#include <gtest/gtest.h>

#include "graphics_fixture.hpp"
#include "memory_files.hpp"

namespace velto::core::testing {
namespace {

using Size = std::pair<std::uint32_t, std::uint32_t>;

// ---- SCREEN

struct ScreenCase {
    const char* source;
    // Compared as a whole, so the title and the trailing values a statement leaves out are checked
    // as well.
    gfxproto::CreateWindow request;
    // What the drawing state must hold afterwards.
    Size recorded;
};

TEST_F(GraphicsTest, ScreenAsksForItsSizeAndRecordsIt) {
    // Sizes lose their fraction, 1024.7 to 1024, and a negative one becomes 0 instead of wrapping
    // round. A text in third place is taken as the title, and the two numbers that could stand
    // before it stay at 1.
    const std::vector<ScreenCase> cases{
        {"SCREEN 13", {"VeltoBASIC", 320, 200, 1, 1, false, false}, {320, 200}},
        {"SCREEN 0", {"VeltoBASIC", 640, 400, 1, 1, false, false}, {640, 400}},
        {"SCREEN 1024.7, 600", {"VeltoBASIC", 1024, 600, 1, 1, false, false}, {1024, 600}},
        {"SCREEN -5, 600", {"VeltoBASIC", 0, 600, 1, 1, false, false}, {0, 600}},
        {"SCREEN 640, 480, 2, 3, \"Quest\"", {"Quest", 640, 480, 2, 3, false, false}, {640, 480}},
        {"SCREEN 320, 200, \"T\"", {"T", 320, 200, 1, 1, false, false}, {320, 200}},
    };
    for (const ScreenCase& c : cases) {
        SCOPED_TRACE(c.source);
        host.forget();
        interpreter.reset();
        // As a block, without the run's default screen and its end.
        run_block(c.source);
        const auto windows = host.sent<gfxproto::CreateWindow>();
        ASSERT_EQ(windows.size(), 1u);
        EXPECT_EQ(windows[0], c.request);
        EXPECT_EQ(in().drawing().screen_size(), c.recorded);
        // A SCREEN that succeeds sets this flag; the tests of unknown and refused screens below
        // check that it stays clear.
        EXPECT_TRUE(in().shared().patterns->tick_started.load());
        EXPECT_TRUE(reports().empty());
    }
}

TEST_F(GraphicsTest, UnknownScreenModesOpenNothing) {
    for (const char* source : {"SCREEN 3", "SCREEN -1"}) {
        host.forget();
        interpreter.reset();
        // Gives each source its own reports, since the comparison below expects exactly one.
        sink = std::make_shared<RecordingSystemSink>();
        run_block(source);
        EXPECT_TRUE(host.sent<gfxproto::CreateWindow>().empty());
        // Skips the seven characters of "SCREEN " to leave the mode as it was written, such as
        // "-1".
        EXPECT_EQ(reports(), std::vector<std::string>{
                                 "SCREEN: Unknown screen mode " + std::string(source + 7) +
                                 " | Valid modes: 0, 1, 2, 7, 8, 9, 10, 11, 12, 13 or use SCREEN "
                                 "width, height"});
        EXPECT_FALSE(in().shared().patterns->tick_started.load());
    }
}

// The request carries a size of 0 by 0 and the native flag, so the real size can only come from
// the host's answer. It has to reach the drawing state and the input state alike.
TEST_F(GraphicsTest, ScreenNativeRecordsTheEnginesSize) {
    host.reply_next<gfxproto::CreateWindow>(ev::Ready{});  // the default screen
    host.reply_next<gfxproto::CreateWindow>(ev::Ready{1920, 1080, true});
    const auto windows = draw_of<gfxproto::CreateWindow>("SCREEN NATIVE");
    // Two windows were answered but only one is listed, because the result leaves out the default
    // screen.
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0], (gfxproto::CreateWindow{"VeltoBASIC", 0, 0, 1, 1, true, false}));
    EXPECT_EQ(in().drawing().screen_size(), (Size{1920, 1080}));
    EXPECT_EQ(input_state().screen_width(), 1920u);
    EXPECT_TRUE(in().graphics_bus().is_mobile());
}

// The first answer is used up by the default screen, so the error meets SCREEN 13. The 640 by 480
// of the default screen then stays recorded.
TEST_F(GraphicsTest, ARefusedScreenIsReportedAndRecordsNothing) {
    host.reply_next<gfxproto::CreateWindow>(ev::Ready{});
    host.reply_next<gfxproto::CreateWindow>(ev::Error{"no display"});
    run("SCREEN 13");
    EXPECT_EQ(messages(), std::vector<std::string>{"Graphics error in SCREEN: no display"});
    EXPECT_EQ(in().drawing().screen_size(), (Size{640, 480}));
    EXPECT_FALSE(in().shared().patterns->tick_started.load());
}

TEST_F(GraphicsTest, AScreenResetsTheCellAndATextScreenKeepsTheSize) {
    // The font is set anew before each screen, so each of them has a changed cell to put back to 8
    // by 10.
    run("SETFONT \"Arial\", 20\nSCREEN 13\nSETFONT \"Arial\", 20\nSCREEN TEXT 80, 25 WITH MODERN");
    const LayerTextState state = in().drawing().text_state(0);
    EXPECT_EQ(state.char_width, 8);
    EXPECT_EQ(state.line_height, 10);
    // The 80 by 25 of the text screen counts characters and must not replace the pixel size left
    // by SCREEN 13.
    EXPECT_EQ(in().drawing().screen_size(), (Size{320, 200}));
    EXPECT_EQ(input_state().screen_width(), 320u);
    EXPECT_EQ(host.sent<gfxproto::CreateTextWindow>(),
              (std::vector<gfxproto::CreateTextWindow>{{80, 25, 1, 1, true}}));
    // The text window request has no title in it, so the title travels as a command of its own.
    EXPECT_EQ(host.sent<gfxproto::SetWindowTitle>().size(), 1u);
}

TEST_F(GraphicsTest, TheDefaultScreenRecordsItsSizeWithoutAScreenStatement) {
    run("X = 1");
    EXPECT_EQ(in().drawing().screen_size(), (Size{640, 480}));
    EXPECT_EQ(input_state().screen_width(), 640u);
    EXPECT_EQ(input_state().screen_height(), 480u);
    // The host's answer is not judged: a refusal leaves the run going.
    interpreter.reset();
    // Queued for the default screen of the next run; the program must still reach its assignment
    // and report nothing.
    host.reply_next<gfxproto::CreateWindow>(ev::Error{"Graphics engine not initialized"});
    run("Y = 2");
    EXPECT_EQ(global("Y"), "2");
    EXPECT_TRUE(reports().empty());
}

// ---- text placement

TEST_F(GraphicsTest, LocateMovesTheCursorByCells) {
    struct Case {
        const char* source;
        std::int32_t x, y, origin_x, origin_y;
    };
    // Row comes first and both count from 1, in cells of 8 by 10: LOCATE 3, 5 gives x = 4 * 8 = 32
    // and y = 2 * 10 = 20. A part left out keeps its old position. RELATIVE adds rows, so y = 10 +
    // 2 * 10 = 30. The origin is stored beside the cursor without moving it. The last case has a
    // cell of 16 by 20, hence 2 * 16 and 1 * 20.
    const Case cases[] = {
        {"LOCATE 3, 5", 32, 20, 0, 0},
        {"LOCATE 3, 5\nLOCATE , 2", 8, 20, 0, 0},
        {"LOCATE 3, 5\nLOCATE 1", 32, 0, 0, 0},
        {"LOCATE 2, 2\nLOCATE RELATIVE 2", 8, 30, 0, 0},
        {"LOCATE 1, 1 ORIGIN(4, 6)", 0, 0, 4, 6},
        {"SETFONT \"Press Start 2P\", 16\nLOCATE 2, 3", 32, 20, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        interpreter.reset();
        run(c.source);
        const LayerTextState state = in().drawing().text_state(0);
        EXPECT_EQ(state.cursor_x, c.x);
        EXPECT_EQ(state.cursor_y, c.y);
        EXPECT_EQ(state.origin_x, c.origin_x);
        EXPECT_EQ(state.origin_y, c.origin_y);
    }
}

TEST_F(GraphicsTest, GprintPlacesItsTextAndMovesTheCursor) {
    const auto prints = draw_of<gfxproto::Print>(
        "GPRINT \"A\"; 1\nLOCATE 3, 5\nGPRINT \"X\";\nGPRINT \"Y\"\n"
        "WINDOW (100, 10)-(200, 50)\nGPRINT \"in\"\nWINDOW RESET\n"
        "COLOR 4, 1\nSETFONT \"Silkscreen\", 16\nGPRINT WORDS \"w\"");
    ASSERT_EQ(prints.size(), 5u);
    // The items are joined without a space, also before the number.
    EXPECT_EQ(prints[0].text, "A1");
    EXPECT_EQ(std::pair(prints[0].x, prints[0].y), std::pair(std::optional(0), std::optional(0)));
    EXPECT_EQ(std::pair(prints[1].x, prints[1].y), std::pair(std::optional(32), std::optional(20)));
    // The semicolon at the end keeps the cursor on the line, so the next print starts one cell
    // further on, at 32 + 8 = 40.
    EXPECT_TRUE(prints[1].no_newline);
    EXPECT_EQ(std::pair(prints[2].x, prints[2].y), std::pair(std::optional(40), std::optional(20)));
    // A text window moves the cursor to its corner.
    EXPECT_EQ(std::pair(prints[3].x, prints[3].y),
              std::pair(std::optional(100), std::optional(10)));
    EXPECT_EQ(prints[3].window_x1, 100);
    EXPECT_EQ(prints[3].window_y2, 50);
    // After WINDOW RESET the prints carry no window corners any more.
    EXPECT_EQ(prints[4].window_x1, std::nullopt);
    EXPECT_TRUE(prints[4].word_wrap);
    EXPECT_EQ(prints[4].font_name, "Silkscreen");
    EXPECT_EQ(prints[4].font_size, 16.0f);
    EXPECT_EQ(prints[4].fg_color, 4);
    EXPECT_EQ(prints[4].bg_color, 1);
    for (const auto& print : prints) EXPECT_EQ(print.layer, 0);
}

// A print at a rate is sent even when its text is empty, but only real text marks the input state
// as typing. The order matters: the empty case is checked while nothing has set that state yet.
TEST_F(GraphicsTest, GprintSetsTypingOnlyForTextAtARate) {
    auto prints = draw_of<gfxproto::Print>("GPRINT RATE(5) \"\"");
    EXPECT_FALSE(input_state().is_typing());
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(prints[0].rate, 5u);
    host.forget();
    interpreter.reset();
    prints = draw_of<gfxproto::Print>("GPRINT RATE(-1) \"Hi\"");
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_TRUE(input_state().is_typing());
    // The rate is unsigned, so -1 wraps to the largest 32-bit value.
    EXPECT_EQ(prints[0].rate, 4294967295u);
}

TEST_F(GraphicsTest, ColorSetsTheTextColoursAndTellsTheEngine) {
    struct Case {
        const char* source;
        std::uint32_t fg;
        std::optional<std::int32_t> bg;
    };
    // A background of -1 means none, and a text counts as colour 0. COLOR 5 without a second value
    // also clears the 3 set before it. The values are not limited to 0 to 255, as 300 shows.
    const Case cases[] = {
        {"COLOR 14, -1", 14, std::nullopt},
        {"COLOR 14, \"x\"", 14, 0},
        {"COLOR 2, 3\nCOLOR 5", 5, std::nullopt},
        {"COLOR 300, 7", 300, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        interpreter.reset();
        host.forget();
        const auto colors = draw_of<gfxproto::SetTextColor>(c.source);
        ASSERT_FALSE(colors.empty());
        // Only the last command is compared, as one of the cases sends two.
        EXPECT_EQ(colors.back(), (gfxproto::SetTextColor{static_cast<std::int32_t>(c.fg), c.bg}));
        EXPECT_EQ(in().drawing().foreground_color(), c.fg);
        EXPECT_EQ(in().drawing().background_color(), c.bg);
    }
    // State commands go without a frame.
    EXPECT_EQ(kinds_of("COLOR 1"), std::vector<std::string>{"SetTextColor"});
}

// Resetting when no window is set is allowed. A WINDOW that is given a plain number fails with an
// error about the type of its argument.
TEST_F(GraphicsTest, WindowResetWithoutAWindowLeavesNone) {
    run("WINDOW RESET");
    EXPECT_FALSE(in().drawing().text_state(0).window.has_value());
    interpreter.reset();
    run("WINDOW 5");
    EXPECT_EQ(messages(), std::vector<std::string>{
                              "expected a coordinate range like (x1, y1)-(x2, y2), got FLOAT"});
}

// ---- fonts

TEST_F(GraphicsTest, SetfontSizesTheCellByTheFont) {
    struct Case {
        const char* source;
        gfxproto::SetFont request;
        std::int32_t width, height;
    };
    // The line height is the size and a quarter more: 16 gives 20, 8 gives 10 and 12 gives 15. The
    // pixel fonts have cells as wide as their size, while Arial at 16 gets 9. CURRENT keeps the
    // name and changes only the size, and FONT RESET goes to IBM BIOS at 8, which is not the font
    // a new run starts with.
    const Case cases[] = {
        {"SETFONT \"Press Start 2P\", 16", {"Press Start 2P", 16}, 16, 20},
        {"SETFONT \"IBM EGA 8x8\", 8", {"IBM EGA 8x8", 8}, 8, 10},
        {"SETFONT \"Arial\", 16", {"Arial", 16}, 9, 20},
        {"SETFONT CURRENT, 12", {"IBM EGA 8x8", 12}, 12, 15},
        {"SETFONT \"Arial\", 10\nFONT RESET", {"IBM BIOS", 8}, 8, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        interpreter.reset();
        host.forget();
        const auto fonts = draw_of<gfxproto::SetFont>(c.source);
        ASSERT_FALSE(fonts.empty());
        EXPECT_EQ(fonts.back(), c.request);
        EXPECT_EQ(in().drawing().current_font_name(), c.request.name);
        EXPECT_EQ(in().drawing().current_font_size(), static_cast<float>(c.request.size));
        EXPECT_EQ(in().drawing().text_state(0).char_width, c.width);
        EXPECT_EQ(in().drawing().text_state(0).line_height, c.height);
    }
}

TEST_F(GraphicsTest, SetfontReportsOnlyTheEnginesError) {
    // With an empty name there is no current font to keep, so SETFONT CURRENT falls back to IBM
    // BIOS.
    in().drawing().set_font("", 8);
    // An answer that is not an error is accepted whatever it says; only the second statement leads
    // to a report.
    host.reply_next<gfxproto::SetFont>(ev::ResourceLoaded{"odd"});
    host.reply_next<gfxproto::SetFont>(ev::Error{"Font 'Comic' not found"});
    const auto fonts = draw_of<gfxproto::SetFont>("SETFONT CURRENT, 12\nSETFONT \"Comic\", 9");
    EXPECT_EQ(fonts, (std::vector<gfxproto::SetFont>{{"IBM BIOS", 12}, {"Comic", 9}}));
    EXPECT_EQ(messages(),
              std::vector<std::string>{"Graphics error in SETFONT: Font 'Comic' not found"});
    // The font is taken all the same.
    EXPECT_EQ(in().drawing().current_font_name(), "Comic");
}

// The font file is read by the interpreter and its content goes to the engine inside the command,
// as Base64. Two failures are kept apart: one the engine answers with and one from reading the
// file, where nothing is sent.
TEST_F(GraphicsTest, LoadfontUploadsTheFileOrReportsItCannotBeRead) {
    auto files = std::make_shared<MemoryFiles>();
    files->put("fonts/pixel.ttf", "font bytes");
    InterpreterOptions options;
    options.system = sink;
    options.graphics_channel = channel;
    options.file_access = files;
    interpreter = Interpreter::create(std::move(options));
    // The answers are used in the order of the statements, so "Pixel" loads and "Again" is
    // refused.
    host.reply_next<gfxproto::LoadFont>(ev::ResourceLoaded{"Pixel"});
    host.reply_next<gfxproto::LoadFont>(ev::Error{"not a font"});
    const auto loads = draw_of<gfxproto::LoadFont>(
        "LOADFONT \"fonts/pixel.ttf\", \"Pixel\"\nLOADFONT \"fonts/pixel.ttf\", \"Again\"");
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0].name, "Pixel");
    EXPECT_EQ(loads[0].data, "Zm9udCBieXRlcw==");
    EXPECT_EQ(messages(), std::vector<std::string>{"Graphics error in LOADFONT: not a font"});

    // A new sink leaves the engine's refusal from above out of the next check.
    sink = std::make_shared<RecordingSystemSink>();
    // The options were moved into the first interpreter, so they are filled in again from the
    // start.
    options = {};
    options.system = sink;
    options.graphics_channel = channel;
    options.file_access = files;
    interpreter = Interpreter::create(std::move(options));
    host.forget();
    EXPECT_TRUE(draw_of<gfxproto::LoadFont>("LOADFONT \"missing.ttf\", \"X\"").empty());
    EXPECT_EQ(reports(), std::vector<std::string>{"LOADFONT: Cannot read 'missing.ttf': No such "
                                                  "file | Check that the font file path is "
                                                  "correct"});
}

// The image name is not upper-cased, unlike the names in the GAMEPAD statements. OFF is sent as
// the same command with all its fields left at their defaults.
TEST_F(GraphicsTest, SetCursorSendsTheImageAsWrittenAndItsHotspot) {
    EXPECT_EQ(draw_of<gfxproto::SetCursor>("SET CURSOR \"arrow\", 3, 4\nSET CURSOR OFF"),
              (std::vector<gfxproto::SetCursor>{{"arrow", 3, 4}, {}}));
}

}  // namespace
}  // namespace velto::core::testing

// PALETTE and the GAMEPAD statements as programs on a scripted host.
#include <gtest/gtest.h>

#include "graphics_fixture.hpp"
#include "memory_files.hpp"

namespace velto::core::testing {
namespace {

// One value after the index is a packed colour, three are red, green and blue, and four add alpha.
// Components keep their low eight bits: 300 becomes 44 (0x2C) and 256 becomes 0, which gives
// 0x802C0001 with alpha 128. Fractions are cut off and a text counts as 0, even as the index.
TEST_F(GraphicsTest, PaletteSetsOneEntryAndTellsTheEngine) {
    struct Case {
        const char* source;
        std::uint8_t index;
        std::uint32_t color;
    };
    const Case cases[] = {
        {"PALETTE 1, 255, 0, 0", 1, 0xFFFF0000},
        {"PALETTE 1, 2164195328", 1, 0x80FF0000},  // 0x80FF0000 keeps its alpha
        {"PALETTE 1, 65280", 1, 0xFF00FF00},       // 0xFF00 becomes opaque
        {"PALETTE 2, 300, 256, 1, 128", 2, 0x802C0001},
        {"PALETTE 3, 1, 2, \"x\"", 3, 0xFF010200},
        {"PALETTE 255.9, 7", 255, 0xFF000007},
        {"PALETTE \"x\", 1, 2, 3", 0, 0xFF010203},
        {"PALETTE 4, \"x\"", 4, 0xFF000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        // The palette lives in the interpreter, so dropping it keeps one case's colours out of the
        // next.
        interpreter.reset();
        host.forget();
        const auto sent = draw_of<gfxproto::SetPalette>(c.source);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], set_palette_command(c.index, c.color));
        EXPECT_EQ(in().graphics_bus().palette().color(c.index), c.color);
        EXPECT_TRUE(reports().empty());
    }
    // A palette change goes out bare, without a frame around it.
    EXPECT_EQ(kinds_of("PALETTE 1, 0"), std::vector<std::string>{"SetPalette"});
}

// The index is read as unsigned, so -1 turns into 4294967295 and fails the same upper limit as
// 256. The component count leaves out the index: PALETTE 1, 2, 3 has two.
TEST_F(GraphicsTest, PaletteRefusesABadIndexOrComponentCount) {
    struct Case {
        const char* source;
        std::string report;
    };
    const std::vector<Case> cases{
        {"PALETTE 256, 0", "PALETTE: Index must be 0-255, got 256"},
        {"PALETTE -1, 0", "PALETTE: Index must be 0-255, got 4294967295"},
        {"PALETTE 1, 2, 3",
         "PALETTE: Expected 1, 3, or 4 color components, got 2 | Use PALETTE index, r, g, b or "
         "PALETTE index, rgb_value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        interpreter.reset();
        // A new sink must be in place before the next interpreter is made, or the reports of
        // earlier cases would be counted too.
        sink = std::make_shared<RecordingSystemSink>();
        host.forget();
        EXPECT_TRUE(draw_of<gfxproto::SetPalette>(c.source).empty());
        EXPECT_EQ(reports(), std::vector<std::string>{c.report});
        // Entry 1 still has its default colour, so a refused statement changes nothing.
        EXPECT_EQ(in().graphics_bus().palette().color(1), 0xFF0000AAu);
    }
}

// The palette file comes back at every window; entries it does not cover keep their change.
TEST_F(GraphicsTest, ASecondScreenPutsThePaletteFileBack) {
    auto files = std::make_shared<MemoryFiles>();
    // Covers entry 0 only, which leaves entry 5 as the one the file does not touch.
    files->put("default.vbp", R"j({"colors": ["#102030"]})j");
    InterpreterOptions options;
    options.system = sink;
    options.graphics_channel = channel;
    options.file_access = files;
    interpreter = Interpreter::create(std::move(options));
    // The run opens its default screen first, so the file is applied before the PALETTE lines and
    // again at SCREEN 13. Only the second time can it undo the change to entry 0.
    run("PALETTE 0, 1, 1, 1\nPALETTE 5, 9, 9, 9\nSCREEN 13");
    EXPECT_EQ(in().graphics_bus().palette().color(0), 0xFF102030u);
    EXPECT_EQ(in().graphics_bus().palette().color(5), 0xFF090909u);
    // default screen, two PALETTEs, SCREEN 13
    EXPECT_EQ(host.sent<gfxproto::SetPalette>().size(), 4u);
}

// Button and key names are upper-cased, also beyond ASCII, and a number serves as a name. Alpha
// and positions are held within 0 to 1, so 1.5 and 1.2 both become 1, and a numeric text is read
// as its number.
TEST_F(GraphicsTest, GamepadStatementsSendOneNormalisedCommandEach) {
    using namespace gfxproto;
    struct Case {
        const char* source;
        GfxCommand command;
    };
    const std::vector<Case> cases{
        {"GAMEPAD ON", VirtualGamepadVisible{true}},
        {"GAMEPAD OFF", VirtualGamepadVisible{false}},
        {"GAMEPAD MAP \"a\", \"space\"", GamepadMapButton{"A", "SPACE"}},
        {"GAMEPAD SETIMAGE 1, \"pad\"", GamepadSetButtonImage{"1", "PAD"}},
        {"GAMEPAD ALPHA 1.5", GamepadSetAlpha{1.0f}},
        {"GAMEPAD ALPHA -2", GamepadSetAlpha{0.0f}},
        {"GAMEPAD ALPHA \"0.25\"", GamepadSetAlpha{0.25f}},
        {"GAMEPAD RESET", GamepadResetMappings{}},
        {"GAMEPAD PHYSICAL ON", PhysicalGamepadEnabled{true}},
        {"GAMEPAD PHYSICAL OFF", PhysicalGamepadEnabled{false}},
        {"GAMEPAD DPAD JOYSTICK", GamepadDpadMode{"joystick"}},
        {"GAMEPAD DPAD BUTTONS", GamepadDpadMode{"buttons"}},
        {"GAMEPAD DPAD DRAG", GamepadDpadMode{"drag"}},
        {"GAMEPAD BUTTON \"\u00e9\" ON", GamepadSetButtonEnabled{"\u00c9", true}},
        {"GAMEPAD BUTTON \"b\" OFF", GamepadSetButtonEnabled{"B", false}},
        {"GAMEPAD BUTTON \"A\" AT 0.9, 1.2", GamepadSetButtonPosition{"A", 0.9f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        host.forget();
        interpreter.reset();
        // Comparing the whole command list also shows that no frame is opened.
        EXPECT_EQ(draw(c.source), std::vector<GfxCommand>{c.command});
    }
}

// The report carries the full words of the statement, DPAD DRAG included, and not just GAMEPAD.
TEST_F(GraphicsTest, AFailedGamepadSendIsReportedWithTheStatementsWords) {
    host.close();
    run_block("GAMEPAD DPAD DRAG");
    EXPECT_EQ(reports().size(), 1u);
    EXPECT_EQ(messages(),
              std::vector<std::string>{
                  "Graphics error in GAMEPAD DPAD DRAG: GfxChannel send failed: channel closed"});
    EXPECT_EQ(sink->reports()[0].keyword, "GAMEPAD DPAD DRAG");
}

}  // namespace
}  // namespace velto::core::testing

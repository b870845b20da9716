// The interpreter's palette: its defaults, the colour texts and structure of palette files, and
// how the bus applies `default.vbp` when a window is made.
#include "veltocore/graphics/palette.hpp"

#include <gtest/gtest.h>

#include "memory_files.hpp"
#include "scripted_host.hpp"
#include "veltocore/graphics/graphics_bus.hpp"
#include "veltocore/graphics/palette_file.hpp"
#include "veltocore/input/input_state.hpp"

namespace velto::core::testing {
namespace {

namespace ev = gfxproto::event;

// The entries are picked around the places where the table changes character: 215 is still a
// strong colour, 216 is black again and 217 a dark grey.
TEST(PaletteDefaults, AreTheBuiltInTableAsArgb) {
    const Palette palette;
    EXPECT_EQ(palette.color(6), 0xFFAA5500u);
    EXPECT_EQ(palette.color(15), 0xFFFFFFFFu);
    EXPECT_EQ(palette.color(16), 0xFF000000u);
    EXPECT_EQ(palette.color(21), 0xFF555555u);
    EXPECT_EQ(palette.color(33), 0xFF000033u);
    EXPECT_EQ(palette.color(215), 0xFFFF0099u);
    EXPECT_EQ(palette.color(216), 0xFF000000u);
    EXPECT_EQ(palette.color(217), 0xFF060606u);
    EXPECT_EQ(palette.color(255), 0xFFFFFFFFu);
    // The command carries alpha last, while the packed value has it in the top byte.
    EXPECT_EQ(set_palette_command(9, 0x80FF1020u),
              (gfxproto::SetPalette{9, 0xFF, 0x10, 0x20, 0x80}));
}

// Text that fits no format gives opaque black, and a single unreadable component gives 0 for that
// component alone. Nothing here is an error, so a bad entry cannot stop a palette from loading.
TEST(PaletteColorText, EveryFormatAndItsUnreadableParts) {
    struct Case {
        const char* text;
        std::uint32_t color;
    };
    // Short hex doubles each character, so "#F0A" reads as FF, 00, AA. In rgba an alpha with a
    // point is a fraction: 0.5 * 255 = 127.5 becomes 0x80, and 1.7 is held at 1. Without a point
    // it is a byte, so 4 gives 0x04, and 300, being no byte, gives full alpha. A colour part of
    // 300 becomes 0 and not 255. A missing closing bracket and extra parts are accepted, capital
    // RGB is not.
    const Case cases[] = {
        {"#F0A", 0xFFFF00AA},
        {"#f0a", 0xFFFF00AA},
        {"#ff8800", 0xFFFF8800},
        {"#FF000080", 0x80FF0000},
        {"#12345", 0xFF000000},
        {"#", 0xFF000000},
        {"#+F0", 0xFF00FF00},     // "++" is no byte
        {"#+F+F+F", 0xFF0F0F0F},  // a pair may be a sign and a digit
        {"#-F0000", 0xFF000000},
        {"#GG1020", 0xFF001020},
        {"#FF0000GG", 0xFFFF0000},  // alpha that cannot be read is opaque
        {"rgba(255, 0, 0, 0.5)", 0x80FF0000},
        {"rgba(255, 0, 0, 300)", 0xFFFF0000},
        {"rgba(1, 2, 3, 1.7)", 0xFF010203},
        {"rgba(1, 2, 3, -0.5)", 0x00010203},
        {"rgba(1, 2, 3, 0.0)", 0x00010203},
        {"rgba(1, 2, 3, 1e999.)", 0xFF010203},
        {"rgba(1, 2, 3, x.5)", 0xFF010203},
        {"rgba(1, 2, 3, 4, 5)", 0x04010203},
        {"rgba(255, 0)", 0xFF000000},
        {"rgb(300, 10, 20)", 0xFF000A14},
        {"rgb( +1 , 2 , 3 )", 0xFF010203},
        {"rgb(1, 2, 3", 0xFF010203},
        {"rgb(-1, 2, 3)", 0xFF000203},
        {"rgb(1, 2)", 0xFF000000},
        {"RGB(1, 2, 3)", 0xFF000000},
        {"red", 0xFF000000},
        {"", 0xFF000000},
    };
    for (const Case& c : cases) EXPECT_EQ(palette_color_from_text(c.text), c.color) << c.text;
}

TEST(PaletteFile, KeepsTheFirst256ElementsOfTheColorsArray) {
    struct Case {
        std::string text;
        std::vector<std::uint32_t> colors;
    };
    // An element that is no text becomes black and is not skipped, so the ones after it keep their
    // index. Of two "colors" keys the last counts, one inside another object does not, and an
    // empty array is a valid file.
    const std::vector<Case> cases{
        {R"j({"colors": ["#F00", 5, null, ["#FFF"], {"a": 1}, "rgb(0,0,255)"]})j",
         {0xFFFF0000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF0000FF}},
        {R"j({"other": {"colors": 1}, "colors": ["#000"], "name": "x"})j", {0xFF000000}},
        {R"j({"colors": 1, "colors": ["#FFF"]})j", {0xFFFFFFFF}},
        {R"j({"colors": []})j", {}},
    };
    for (const Case& c : cases) {
        const Result<std::vector<std::uint32_t>> colors = read_palette_colors(c.text);
        // The value may only be read from a result that succeeded, so a failure ends the test
        // here.
        ASSERT_TRUE(colors.ok()) << c.text << ": " << colors.error();
        EXPECT_EQ(*colors, c.colors) << c.text;
    }
    // Builds 300 colours to go past the 256 entries a palette has; the rest is dropped without an
    // error.
    std::string many = R"j({"colors": [)j";
    for (int i = 0; i < 300; ++i) many += std::string(i ? "," : "") + "\"#FFFFFF\"";
    many += "]}";
    EXPECT_EQ(read_palette_colors(many)->size(), 256u);
}

// Valid JSON without an array under "colors" gets a fixed message. Text that does not parse,
// including anything left over after the closing brace, gets the parser's message behind a fixed
// start.
TEST(PaletteFile, RefusesTextThatIsNoPaletteFile) {
    for (const char* text :
         {R"j(["#FFF"])j", R"j({"colors": "#FFF"})j", "{}", R"j({"colors": {}})j", "5"})
        EXPECT_EQ(read_palette_colors(text).error(), "Palette file must have a 'colors' array")
            << text;
    // Searching backwards from position 0 can match only at the start, so this compares the
    // prefix.
    for (const char* text : {"", "{", R"j({"colors": [}"]})j", R"({"colors": []} x)"})
        EXPECT_EQ(read_palette_colors(text).error().rfind("Failed to parse palette JSON: ", 0), 0u)
            << text;
}

class DefaultPaletteFile : public ::testing::Test {
  protected:
    // The input state is not a member of the fixture, so each test resets it to begin alike.
    DefaultPaletteFile() { reset_input_state(); }

    // Makes a window on a fresh host; gives the warning lines and what the host got.
    std::string make_window() {
        ::testing::internal::CaptureStderr();
        // The window is made between starting and ending the capture, as the warnings are expected
        // on standard error.
        const Status made = bus.create_window(64, 64, 1, 1, "T", false);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(made.ok());
        return err;
    }

    ScriptedGraphicsHost host;
    std::shared_ptr<MemoryFiles> files = std::make_shared<MemoryFiles>();
    // Built from the two members above, so it must stay declared after them.
    GraphicsBus bus{host.channel(), files};
};

// The file's colours are laid over whatever the palette holds at that moment. At the second window
// entry 0 goes back to the file's colour, while entry 2, which the file does not reach, keeps the
// new one.
TEST_F(DefaultPaletteFile, IsAppliedAtEveryWindowOverTheCurrentColours) {
    files->put("default.vbp", R"j({"colors": ["#010203", "rgba(4, 5, 6, 0.5)"]})j");
    EXPECT_EQ(make_window(), "");
    EXPECT_EQ(bus.palette().color(0), 0xFF010203u);
    EXPECT_EQ(bus.palette().color(1), 0x80040506u);
    EXPECT_EQ(host.sent<gfxproto::SetPalette>(),
              (std::vector<gfxproto::SetPalette>{{0, 1, 2, 3, 255}, {1, 4, 5, 6, 128}}));
    bus.palette().set_color(0, 0xFFFFFFFF);
    bus.palette().set_color(2, 0xFFABCDEF);
    (void)make_window();
    EXPECT_EQ(bus.palette().color(0), 0xFF010203u);
    EXPECT_EQ(bus.palette().color(2), 0xFFABCDEFu);
}

// A file that is refused is not applied in part: the defaults remain and the engine gets no
// palette command.
TEST_F(DefaultPaletteFile, AFaultyFileIsOneWarningAndTheWindowStillOpens) {
    files->put("default.vbp", R"j(["#FFF"])j");
    EXPECT_EQ(make_window(),
              "[GraphicsBus] Warning: Failed to load default.vbp: Palette file must have a "
              "'colors' array\n");
    EXPECT_TRUE(bus.is_screen_initialized());
    EXPECT_EQ(bus.palette().color(0), 0xFF000000u);
    EXPECT_TRUE(host.sent<gfxproto::SetPalette>().empty());
}

// A missing default file is passed over silently when a window is made, but asking for a file by
// name returns the error.
TEST_F(DefaultPaletteFile, WithoutOneNothingChanges) {
    EXPECT_EQ(make_window(), "");
    EXPECT_TRUE(host.sent<gfxproto::SetPalette>().empty());
    EXPECT_EQ(bus.load_palette_file("missing.vbp").error(),
              "Failed to read palette file 'missing.vbp': No such file");
}

}  // namespace
}  // namespace velto::core::testing

// Text printed by a game in a real window under a virtual display: PRINT and GPRINT draw the
// 8 x 8 font's exact glyph pixels in their colours and cells (narrow glyphs at their place in the
// cell, as the console font the 8 x 8 font is made from has them), another font shows too, and
// all 25 rows of a SCREEN TEXT window are on screen. These need the real engines.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <zlib.h>

#include "play_sandbox.hpp"
#include "player_process.hpp"
#include "window_game.hpp"
#include "x_window.hpp"

namespace {

namespace fs = std::filesystem;
using velto::testing::Picture;
using velto::testing::Rgb;
using velto::testing::XWindowId;

constexpr Rgb kYellow{0xFF, 0xFF, 0x55};      // palette 14
constexpr Rgb kLightRed{0xFF, 0x55, 0x55};    // palette 12
constexpr Rgb kLightGreen{0x55, 0xFF, 0x55};  // palette 10

// The first two cells of the first two text rows (16 x 18 window pixels): "AB" in yellow ("y")
// from PRINT in the default font, "AB" in light red ("r") from GPRINT in "IBM BIOS"; "." is the
// black the window is cleared to.
constexpr std::string_view kReference[] = {
    "................",  //
    "..yyy...yyyyyy..",  //
    ".yy.yy...yy..yy.",  //
    "yy...yy..yy..yy.",  //
    "yyyyyyy..yyyyy..",  //
    "yy...yy..yy..yy.",  //
    "yy...yy..yy..yy.",  //
    "yy...yy.yyyyyy..",  //
    "................",  //
    "................",  //
    "................",  //
    "..rrr...rrrrrr..",  //
    ".rr.rr...rr..rr.",  //
    "rr...rr..rr..rr.",  //
    "rrrrrrr..rrrrr..",  //
    "rr...rr..rr..rr.",  //
    "rr...rr..rr..rr.",  //
    "rr...rr.rrrrrr..",  //
};

char letter_of(Rgb colour) {
    if (colour == kYellow) return 'y';
    if (colour == kLightRed) return 'r';
    if (colour == Rgb{}) return '.';
    return '?';
}

std::vector<std::string> cells_of(const Picture& picture) {
    std::vector<std::string> rows;
    if (picture.width < 16 || picture.height < 18) return rows;
    for (int y = 0; y < 18; ++y) {
        std::string row;
        for (int x = 0; x < 16; ++x) row += letter_of(picture.at(x, y));
        rows.push_back(row);
    }
    return rows;
}

class WindowText : public velto::testing::WindowGameOnEachBackend {
  protected:
    // Runs the program in a window and returns its picture once `ready` holds (or the last one
    // taken), then closes the window.
    template <typename Ready>
    Picture play(std::string_view name, std::string_view program, Ready ready) {
        const fs::path game = sandbox.root() / "games" / std::string(name);
        fs::create_directories(game);
        std::ofstream(game / "main.bas") << program;
        velto::testing::ProcessOptions options = gpu_options();
        options.limit = std::chrono::seconds(60);
        const velto::testing::StartedProcess started = sandbox.start(game, options);
        const std::optional<XWindowId> window = window_of(started);
        Picture picture;
        if (window) {
            picture = picture_when(*window, ready);
            x.request_close(*window);
        }
        const velto::testing::ProcessRun run = velto::testing::wait_process(started);
        EXPECT_FALSE(run.timed_out);
        EXPECT_EQ(run.signal, 0) << run.err;
        return picture;
    }
};

VELTO_ON_EACH_PLAYER_BACKEND(WindowText);

bool has_colour(const Picture& picture, int x0, int y0, int x1, int y1, Rgb colour) {
    for (int y = y0; y < y1 && y < picture.height; ++y)
        for (int x = x0; x < x1 && x < picture.width; ++x)
            if (picture.at(x, y) == colour) return true;
    return false;
}

TEST_P(WindowText, PrintAndGprintDrawExactGlyphsInTheirColoursAndFonts) {
    const std::vector<std::string> reference(std::begin(kReference), std::end(kReference));
    auto done = [&](const Picture& picture) {
        return cells_of(picture) == reference && has_colour(picture, 0, 20, 64, 44, kLightGreen);
    };
    const Picture picture = play("printing",
                                 "SCREEN 640, 480, 1, 1, \"Printing\"\n"
                                 "COLOR 14\n"
                                 "PRINT \"AB\"\n"
                                 "SETFONT \"IBM BIOS\", 8\n"
                                 "COLOR 12\n"
                                 "GPRINT \"AB\"\n"
                                 "SETFONT \"Liberation Mono\", 16\n"
                                 "COLOR 10\n"
                                 "GPRINT \"Hi\"\n"
                                 "DELAY 60000\n",
                                 done);
    EXPECT_EQ(cells_of(picture), reference);
    EXPECT_TRUE(has_colour(picture, 0, 20, 64, 44, kLightGreen))
        << "the Liberation Mono line is missing";
}

// The 8 x 8 rows of each character in the console font that the built-in 8 x 8 fonts are made
// from (a PSF1 file: 256 or 512 glyphs, then a Unicode table); empty when it cannot be read.
std::map<char32_t, std::array<std::uint8_t, 8>> console_font_glyphs(const char* path) {
    std::map<char32_t, std::array<std::uint8_t, 8>> glyphs;
    gzFile file = gzopen(path, "rb");
    if (file == nullptr) return glyphs;
    std::vector<std::uint8_t> data;
    std::uint8_t buffer[4096];
    for (int got; (got = gzread(file, buffer, sizeof buffer)) > 0;)
        data.insert(data.end(), buffer, buffer + got);
    gzclose(file);
    if (data.size() < 4 || data[0] != 0x36 || data[1] != 0x04 || data[3] != 8) return glyphs;
    const std::size_t count = (data[2] & 1) ? 512 : 256;
    std::size_t at = 4 + count * 8;
    if (!(data[2] & 2) || data.size() < at) return glyphs;
    for (std::size_t index = 0; index < count; ++index) {
        bool in_sequence = false;
        while (at + 1 < data.size()) {
            const unsigned value = data[at] | data[at + 1] << 8;
            at += 2;
            if (value == 0xFFFF) break;
            if (value == 0xFFFE) in_sequence = true;
            if (in_sequence || glyphs.contains(value)) continue;
            std::array<std::uint8_t, 8> rows{};
            std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(4 + index * 8), 8, rows.begin());
            glyphs[value] = rows;
        }
    }
    return glyphs;
}

// "I", "l", "1" and "!" are narrower than their cells: each must sit where the console font has
// it, not against the glyph before it ("LI VES" for "LIVES"), through PRINT and GPRINT alike.
TEST_P(WindowText, NarrowGlyphsSitAtTheirPlaceInTheirCells) {
    const auto font = console_font_glyphs("/usr/share/consolefonts/Lat15-VGA8.psf.gz");
    ASSERT_FALSE(font.empty()) << "the console font cannot be read";
    const std::string lines[] = {"LIl1!", "1!IlL"};
    // White where the console font has a pixel, black elsewhere; row 0 of a glyph lies one pixel
    // below the top of its line (the font's ascent is 7 of its 8 rows), lines are 10 apart.
    std::vector<std::string> expected;
    for (int line = 0; line < 2; ++line) {
        for (int y = 0; y < 10; ++y) {
            std::string row;
            for (char c : lines[line]) {
                const std::array<std::uint8_t, 8>& rows = font.at(static_cast<char32_t>(c));
                for (int column = 0; column < 8; ++column)
                    row += (y >= 1 && y <= 8 && (rows[y - 1] & (0x80 >> column))) ? '#' : '.';
            }
            expected.push_back(row);
        }
    }
    const auto drawn = [](const Picture& picture) {
        std::vector<std::string> rows;
        for (int y = 0; y < 20 && y < picture.height; ++y) {
            std::string row;
            for (int x = 0; x < 40 && x < picture.width; ++x)
                row += picture.at(x, y) == Rgb{0xFF, 0xFF, 0xFF} ? '#' : '.';
            rows.push_back(row);
        }
        return rows;
    };
    const Picture picture = play("narrow", "PRINT \"LIl1!\"\nGPRINT \"1!IlL\"\nDELAY 60000\n",
                                 [&](const Picture& shown) { return drawn(shown) == expected; });
    const std::vector<std::string> shown = drawn(picture);
    for (std::size_t y = 0; y < expected.size(); ++y)
        EXPECT_EQ(y < shown.size() ? shown[y] : "", expected[y]) << "row " << y;
}

// The bottom row of an 80 x 25 text screen: its "A" must show as whole as the top row's.
TEST_P(WindowText, TheTwentyFifthRowOfATextScreenIsShown) {
    struct Band {
        int top, bottom;  // picture rows holding yellow ink, inclusive
    };
    auto bands_of = [](const Picture& picture) {
        std::vector<Band> bands;
        for (int y = 0; y < picture.height; ++y) {
            if (!has_colour(picture, 0, y, picture.width, y + 1, kYellow)) continue;
            if (!bands.empty() && bands.back().bottom == y - 1)
                bands.back().bottom = y;
            else
                bands.push_back({y, y});
        }
        return bands;
    };
    // Two glyphs of the same height (one picture row may differ when the scale is fractional).
    auto both_rows = [&](const Picture& picture) {
        const std::vector<Band> bands = bands_of(picture);
        if (bands.size() != 2) return false;
        const int first = bands[0].bottom - bands[0].top;
        const int last = bands[1].bottom - bands[1].top;
        return first > 0 && last >= first - 1 && last <= first + 1;
    };
    const Picture picture = play("text_screen",
                                 "SCREEN TEXT 80, 25\n"
                                 "COLOR 14\n"
                                 "LOCATE 1, 1\n"
                                 "PRINT \"A\";\n"
                                 "LOCATE 25, 1\n"
                                 "PRINT \"A\";\n"
                                 "DELAY 60000\n",
                                 both_rows);
    const std::vector<Band> bands = bands_of(picture);
    ASSERT_TRUE(both_rows(picture)) << bands.size() << " bands of ink";
    // Rows 1 and 25 are 240 text pixels apart; the glyph is 7 text pixels high.
    const double scale = (bands[0].bottom - bands[0].top + 1) / 7.0;
    EXPECT_NEAR(bands[1].top - bands[0].top, 240 * scale, 2 * scale);
}

}  // namespace

// The font registry: built-in fonts and their glyphs, cells, lazy parsing, loading fonts sent by
// a game (hostile bytes included) and the ASCII glyph cache.
#include "veltogfx/engine/text_renderer/text_renderer.hpp"

#include <gtest/gtest.h>
#include <woff2/encode.h>

#include <cmath>
#include <limits>

#include "font_fixtures.hpp"
#include "veltocache/base64.hpp"

namespace velto::gfx {
namespace {

using testing::bitmap_rows;
using testing::BuiltinFonts;
using testing::bytes_of;

TEST(TextRendererTest, BuiltInFontsRegisterAndTheDefaultIsParsedAtOnce) {
    BuiltinFonts fonts;
    EXPECT_EQ(fonts.log.str(), "[veltogfx] Default font loaded, 2 built-in fonts registered\n");
    EXPECT_NE(fonts.text.font("IBM EGA 8x8"), nullptr);
    // Lazy fonts count as present from the start, but there is no parsed face until something
    // needs one. Code that asks for the face directly must expect a null pointer.
    for (std::string_view lazy : {"IBM BIOS", "Liberation Mono"}) {
        EXPECT_TRUE(fonts.text.has_font(lazy)) << lazy;
        EXPECT_EQ(fonts.text.font(lazy), nullptr) << lazy;
    }
    // Names are matched with their case.
    EXPECT_FALSE(fonts.text.has_font("ibm bios"));
}

// At 8 pixels the 8 x 8 fonts rasterise to exactly their console bitmaps, cropped to the ink.
TEST(TextRendererTest, EightByEightGlyphsAreTheConsoleBitmaps) {
    struct Case {
        std::string_view font;
        char32_t c;
        std::string rows;
        // Offsets of the cropped bitmap from the pen and the baseline. The -1 of "g" means that
        // its last row lies one pixel below the baseline.
        std::int32_t left, bottom;
    };
    const std::vector<Case> cases{
        {"IBM EGA 8x8", U'A', "..###..|.##.##.|##...##|#######|##...##|##...##|##...##", 0, 0},
        {"IBM EGA 8x8", U'g', ".###.##|##..##.|##..##.|.#####.|....##.|#####..", 0, -1},
        {"IBM BIOS", U'A', "..###..|.##.##.|##...##|#######|##...##|##...##|##...##", 0, 0},
    };
    BuiltinFonts fonts;
    for (const Case& c : cases) {
        const std::optional<RasterGlyph> glyph = fonts.text.ascii_glyph(c.font, c.c, 8.0f);
        ASSERT_TRUE(glyph) << c.font;
        EXPECT_EQ(bitmap_rows(*glyph), c.rows) << c.font;
        EXPECT_EQ(glyph->left, c.left);
        EXPECT_EQ(glyph->bottom, c.bottom);
        EXPECT_EQ(glyph->advance, 8.0f);
    }
    // Asking for a glyph was enough to load the second font.
    EXPECT_NE(fonts.log.str().find("[veltogfx] Loading font: IBM BIOS\n"), std::string::npos);
}

TEST(TextRendererTest, CellSizes) {
    struct Case {
        std::string_view font;
        float size;
        CellSize cell;
    };
    // The height is 1.25 times the size and the width is the size times a factor, 1 for the
    // full-cell fonts and otherwise 0.6, both cut to whole pixels: 16 * 0.6 = 9.6 gives 9, and 9.9
    // * 1.25 = 12.375 gives 12. NaN and negative sizes give an empty cell, and huge ones stop at
    // the largest 32-bit integer.
    const std::vector<Case> cases{
        {"IBM EGA 8x8", 8, {8, 10}},
        {"IBM BIOS", 8, {8, 10}},
        {"Liberation Mono", 20, {12, 25}},
        {"Anything Else", 16, {9, 20}},
        {"Press Start 2P", 16, {16, 20}},
        {"Silkscreen", 9.9f, {9, 12}},
        {"IBM EGA 8x8", std::numeric_limits<float>::quiet_NaN(), {0, 0}},
        {"IBM EGA 8x8", -8, {0, 0}},
        {"IBM EGA 8x8", 1e30f, {2147483647, 2147483647}},
    };
    BuiltinFonts fonts;
    for (const Case& c : cases)
        EXPECT_EQ(fonts.text.cell_size(c.font, c.size), c.cell) << c.font << " " << c.size;
}

TEST(TextRendererTest, PixelSizeRoundsHalfAwayFromZeroAndSaturates) {
    const std::vector<std::pair<float, std::uint32_t>> cases{
        {8.0f, 8},
        {8.5f, 9},
        {8.49f, 8},
        {0.4f, 0},
        {-3.0f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {1e20f, 4294967295u},
    };
    // Sizes outside the range have to be clamped before the conversion, since casting a float that
    // does not fit the integer type is undefined in C++.
    for (const auto& [size, pixels] : cases) EXPECT_EQ(pixel_size_of(size), pixels) << size;
}

// The buffer starts at the largest size the encoder may need. The length goes in as the capacity
// and comes back as the bytes written, so the string is cut to it.
std::string woff2_of(std::span<const std::uint8_t> ttf) {
    std::string out(woff2::MaxWOFF2CompressedSize(ttf.data(), ttf.size()), '\0');
    std::size_t length = out.size();
    EXPECT_TRUE(woff2::ConvertTTFToWOFF2(ttf.data(), ttf.size(),
                                         reinterpret_cast<std::uint8_t*>(out.data()), &length));
    out.resize(length);
    return out;
}

std::string base64_text(std::string_view bytes) {
    return cache::base64_encode(bytes_of(bytes));
}

TEST(TextRendererTest, LoadFontErrors) {
    const BuiltinFontFiles files = builtin_font_files();
    std::string woff2 = woff2_of(files.ega_8x8);
    // The field is big-endian and starts at byte 16, so 0x7f there claims nearly 2 GiB. The size
    // has to be refused from the header, before memory is set aside for it.
    std::string oversized = woff2;
    // totalSfntSize of the header: more than any font may unpack to.
    oversized[16] = '\x7f';
    std::string cut = woff2.substr(0, woff2.size() / 2);
    struct Case {
        std::string name;
        std::string data;
        std::string error_start;
    };
    const std::vector<Case> cases{
        {"not base64", "abc", "Base64 decode error: "},
        {"not canonical", "QQ==QQ==", "Base64 decode error: "},
        {"woff1", base64_text("wOFF\0\1\0\0"),
         "WOFF1 fonts not yet supported, please use WOFF2 or TTF"},
        {"woff2 garbage", base64_text("wOF2garbage"), "WOFF2 decode error: "},
        {"woff2 cut short", base64_text(cut), "WOFF2 decode error: "},
        {"woff2 oversized", base64_text(oversized),
         "WOFF2 decode error: the unpacked font would be larger than 64 MiB"},
        {"garbage", base64_text("this is no font at all"), "Font parse error: "},
        {"empty", "", "Font parse error: "},
        {"three bytes", base64_text("\0\1\0"), "Font parse error: "},
    };
    BuiltinFonts fonts;
    for (const Case& c : cases) {
        // Every case loads under the same name, so the check after the loop covers them all: no
        // failed load may register the font.
        const Result<void> loaded = fonts.text.load_font("Game Font", c.data);
        ASSERT_FALSE(loaded) << c.name;
        EXPECT_EQ(loaded.error().substr(0, c.error_start.size()), c.error_start)
            << c.name << ": " << loaded.error();
    }
    EXPECT_FALSE(fonts.text.has_font("Game Font"));
}

TEST(TextRendererTest, LoadFontTakesTrueTypeAndWoff2AndResetsTheCell) {
    const BuiltinFontFiles files = builtin_font_files();
    const std::string ttf(files.liberation_mono.begin(), files.liberation_mono.end());
    BuiltinFonts fonts;
    ASSERT_TRUE(fonts.text.load_font("Mono", base64_text(ttf)));
    ASSERT_TRUE(fonts.text.load_font("Packed", base64_text(woff2_of(files.ega_8x8))));
    EXPECT_EQ(fonts.text.cell_size("Mono", 20), (CellSize{12, 25}));
    // The built-in 8 x 8 file went through WOFF2 and back, so its "A" must match the bitmap of the
    // original pixel for pixel.
    const std::optional<RasterGlyph> packed = fonts.text.ascii_glyph("Packed", U'A', 8);
    ASSERT_TRUE(packed);
    EXPECT_EQ(bitmap_rows(*packed), "..###..|.##.##.|##...##|#######|##...##|##...##|##...##");
    // A game's font under a full-cell name keeps full cells, so engine and program cursors agree.
    ASSERT_TRUE(fonts.text.load_font("Press Start 2P", base64_text(ttf)));
    EXPECT_EQ(fonts.text.cell_size("Press Start 2P", 16), (CellSize{16, 20}));
}

// A failed parse is not remembered, so each use tries again and logs both lines again. The name
// stays registered, so the font still counts as present although it yields no glyphs.
TEST(TextRendererTest, BrokenLazyFontWarnsAtEveryUseAndStillCounts) {
    std::ostringstream log;
    TextRenderer text(testing::fake_facility(), log);
    text.register_font_source("Broken", bytes_of("junk"), 0.6f);
    text.ensure_font_loaded("Broken");
    text.ensure_font_loaded("Broken");
    EXPECT_EQ(log.str(),
              "[veltogfx] Loading font: Broken\n"
              "[veltogfx] WARNING: Failed to load font 'Broken': not a fake font\n"
              "[veltogfx] Loading font: Broken\n"
              "[veltogfx] WARNING: Failed to load font 'Broken': not a fake font\n");
    EXPECT_TRUE(text.has_font("Broken"));
    EXPECT_FALSE(text.ascii_glyph("Broken", U'A', 8));

    text.register_font_source("Fine", bytes_of("fake"), 0.6f);
    text.ensure_font_loaded("Fine");
    text.ensure_font_loaded("Fine");
    // The first and the last occurrence are at the same place, so the second call did not load the
    // font again.
    EXPECT_EQ(log.str().find("[veltogfx] Loading font: Fine\n"),
              log.str().rfind("[veltogfx] Loading font: Fine\n"));
}

TEST(TextRendererTest, AsciiGlyphsAreRasterisedOncePerPixelSize) {
    std::ostringstream log;
    TextRenderer text(testing::fake_facility(), log);
    text.register_font_source("Fake", bytes_of("fake"), 0.6f);
    // The counter is static and shared by all fake faces, so it is cleared before counting.
    testing::FakeFace::rasterised = 0;
    const std::optional<RasterGlyph> first = text.ascii_glyph("Fake", U'A', 8.0f);
    ASSERT_TRUE(first);
    // Same pixel size: the glyph rasterised first is kept, advance and all.
    EXPECT_EQ(text.ascii_glyph("Fake", U'A', 8.4f), first);
    EXPECT_EQ(testing::FakeFace::rasterised, 1);
    // 8.6 rounds to 9 pixels and is rasterised anew, but the advance follows the requested size
    // and not the rounded one.
    EXPECT_EQ(text.ascii_glyph("Fake", U'A', 8.6f)->advance, 8.6f);
    EXPECT_EQ(testing::FakeFace::rasterised, 2);
    // The cache covers only 0x20 to 0x7e. Characters next to that range and beyond it get no
    // glyph, and neither they nor an unknown font cause any rasterising.
    for (char32_t outside : {U'\x1f', U'\x7f', U'\u00e9'})
        EXPECT_FALSE(text.ascii_glyph("Fake", outside, 8)) << std::uint32_t(outside);
    EXPECT_FALSE(text.ascii_glyph("Nowhere", U'A', 8));
    EXPECT_EQ(testing::FakeFace::rasterised, 2);
}

TEST(TextRendererTest, MeasureText) {
    BuiltinFonts fonts;
    EXPECT_EQ(fonts.text.measure_text("Hi!", "IBM EGA 8x8", 8, 1.0f), 24);
    // Characters the font lacks advance as its glyph 0 does; multi-byte characters count once.
    EXPECT_EQ(fonts.text.measure_text("\u4e00", "IBM EGA 8x8", 8, 1.0f), 8);
    // Only a font that is not there is measured by the width factor: five characters * 10 * 0.6 =
    // 30. Counting bytes would give six, because the accented letter takes two in UTF-8.
    EXPECT_EQ(fonts.text.measure_text("h\u00e9llo", "No Such Font", 10, 0.6f), 30);
    EXPECT_EQ(fonts.text.measure_text("", "IBM EGA 8x8", 8, 1.0f), 0);
}

}  // namespace
}  // namespace velto::gfx

// Shelf packing of atlas pages and the glyphs the atlas packs and keeps.
#include "veltogfx/engine/text_renderer/glyph_atlas.hpp"

#include <gtest/gtest.h>

#include "font_fixtures.hpp"
#include "veltogfx/renderer/recording_renderer.hpp"

namespace velto::gfx {
namespace {

TEST(AtlasPageTest, ShelfPackingWithAOnePixelGap) {
    struct Step {
        std::uint32_t width, height;
        std::optional<AtlasPlace> place;
    };
    const std::vector<Step> steps{
        {8, 10, AtlasPlace{0, 0}},
        {8, 10, AtlasPlace{9, 0}},
        {8, 12, AtlasPlace{0, 11}},    // taller than the first shelf: a new one below
        {8, 4, AtlasPlace{18, 0}},     // lower glyphs fill the first shelf that fits
        {504, 10, AtlasPlace{0, 24}},  // 27 + 505 > 512 on the first shelf, 9 + 505 on the second
        {511, 487, std::nullopt},      // 24 + 11 + 488 > 512
        {511, 476, AtlasPlace{0, 35}},
        {100, 20, std::nullopt},  // no shelf high enough with room, none below
        {512, 1, std::nullopt},
    };
    AtlasPage page;
    for (const Step& step : steps)
        EXPECT_EQ(page.allocate(step.width, step.height), step.place)
            << step.width << "x" << step.height;
    EXPECT_EQ(page.shelves.front(), (AtlasShelf{0, 11, 27}));
}

TEST(AtlasPageTest, HugeGlyphsDoNotWrapAround) {
    AtlasPage page;
    EXPECT_FALSE(page.allocate(0xFFFFFFFFu, 1));
    EXPECT_FALSE(page.allocate(1, 0xFFFFFFFFu));
    EXPECT_TRUE(page.shelves.empty());
}

struct GlyphAtlasTest : ::testing::Test {
    GlyphAtlasTest() { (void)renderer.create_window(64, 64, 1, 1, "atlas", false); }
    testing::BuiltinFonts fonts;
    RecordingRenderer renderer;
    GlyphAtlas atlas;
};

TEST_F(GlyphAtlasTest, GlyphsArePackedOnceAsWhiteWithCoverageAlpha) {
    const std::optional<AtlasGlyph> a = atlas.glyph(U'A', "IBM EGA 8x8", 8, fonts.text, renderer);
    ASSERT_TRUE(a);
    ASSERT_EQ(atlas.pages().size(), 1u);
    EXPECT_EQ(*a, (AtlasGlyph{atlas.pages()[0].texture, 0, 0, 7, 7, 0, 0, 8}));
    const auto* page = renderer.texture(a->texture);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->size, (Size{512, 512}));
    EXPECT_TRUE(page->blend);
    auto pixel = [&](std::uint32_t x, std::uint32_t y) {
        const std::size_t at = (std::size_t{y} * 512 + x) * 4;
        return std::vector<std::uint8_t>(page->pixels.begin() + at, page->pixels.begin() + at + 4);
    };
    EXPECT_EQ(pixel(2, 0), (std::vector<std::uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(pixel(0, 0), (std::vector<std::uint8_t>{255, 255, 255, 0}));
    EXPECT_EQ(pixel(7, 0), (std::vector<std::uint8_t>{0, 0, 0, 0}));  // the gap stays blank

    (void)renderer.take_calls();
    EXPECT_EQ(atlas.glyph(U'A', "IBM EGA 8x8", 8.3f, fonts.text, renderer), a);
    EXPECT_TRUE(renderer.calls().empty());
    const std::optional<AtlasGlyph> b = atlas.glyph(U'B', "IBM EGA 8x8", 8, fonts.text, renderer);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->texture, a->texture);
    EXPECT_EQ(b->x, 8u);
}

TEST_F(GlyphAtlasTest, BlankAndMissingCharacters) {
    // Blank characters are stored without a texture and only move the pen.
    for (char32_t blank : {U' ', U'\t', U'\n'}) {
        const std::optional<AtlasGlyph> glyph =
            atlas.glyph(blank, "IBM EGA 8x8", 8, fonts.text, renderer);
        ASSERT_TRUE(glyph) << std::uint32_t(blank);
        EXPECT_EQ(glyph->texture, TextureHandle{});
        EXPECT_EQ(glyph->advance, 8.0f);
    }
    EXPECT_TRUE(atlas.pages().empty());
    // A character the font lacks, or a font that is not there, is missing: the caller falls back.
    EXPECT_FALSE(atlas.glyph(U'\u4e00', "IBM EGA 8x8", 8, fonts.text, renderer));
    EXPECT_FALSE(atlas.glyph(U'A', "No Such Font", 8, fonts.text, renderer));
    // Characters beyond ASCII that the font has are packed too.
    EXPECT_TRUE(atlas.glyph(U'\u00e9', "IBM EGA 8x8", 8, fonts.text, renderer));
}

TEST_F(GlyphAtlasTest, AGlyphWiderThanAPageIsMissingAndNotStored) {
    std::ostringstream log;
    TextRenderer text(testing::fake_facility(), log);
    text.register_font_source("Wide", testing::bytes_of("fake-wide"), 0.6f);
    EXPECT_FALSE(atlas.glyph(U'\u00e9', "Wide", 8, text, renderer));
    EXPECT_EQ(atlas.pages().size(), 1u);
    EXPECT_FALSE(atlas.glyph(U'\u00e9', "Wide", 8, text, renderer));
    EXPECT_EQ(atlas.pages().size(), 2u);
}

TEST_F(GlyphAtlasTest, WarmedSetsAreKeptPerFontAndSize) {
    EXPECT_FALSE(atlas.is_warmed("IBM BIOS", 16));
    atlas.mark_warmed("IBM BIOS", 16);
    EXPECT_TRUE(atlas.is_warmed("IBM BIOS", 16));
    EXPECT_FALSE(atlas.is_warmed("IBM BIOS", 8));
    EXPECT_FALSE(atlas.is_warmed("IBM EGA 8x8", 16));
}

}  // namespace
}  // namespace velto::gfx

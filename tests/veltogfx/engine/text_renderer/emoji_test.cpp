// Colour emoji: the strikes asked in order, pictures resampled to exactly the size asked, misses
// looked up again (never cached) while the font is parsed only once, and the real emoji font.
#include <gtest/gtest.h>

#include <sstream>

#include "font_fixtures.hpp"

namespace velto::gfx {
namespace {

// A face with colour pictures only in the strikes it is given; it records what is asked.
struct StrikeFace final : FontFace {
    static inline std::vector<std::uint32_t> asked_strikes;
    static inline int lookups = 0;
    static inline std::vector<std::uint32_t> strikes;  // ppem values that have pictures
    static inline std::uint32_t picture_width = 4;
    static inline std::uint32_t picture_height = 2;

    std::uint32_t glyph_index(char32_t c) const override {
        ++lookups;
        return c == U'\U0001F600' || c == U'\U0001F680' ? 7 : 0;
    }
    RasterGlyph rasterise(std::uint32_t, float) const override { return {}; }
    std::optional<ColourBitmap> colour_glyph(std::uint32_t glyph,
                                             std::uint32_t ppem) const override {
        asked_strikes.push_back(ppem);
        if (glyph != 7 || std::find(strikes.begin(), strikes.end(), ppem) == strikes.end())
            return std::nullopt;
        ColourBitmap out{picture_width, picture_height, {}};
        for (std::uint32_t i = 0; i < picture_width * picture_height; ++i)
            out.rgba.insert(out.rgba.end(), {200, 100, 50, 255});
        return out;
    }
};

int emoji_parses = 0;
Result<std::unique_ptr<FontFace>> parse_strike_face(std::span<const std::uint8_t> bytes) {
    ++emoji_parses;
    if (std::string(bytes.begin(), bytes.end()) != "emoji") return make_error("not an emoji font");
    return std::unique_ptr<FontFace>(std::make_unique<StrikeFace>());
}

struct EmojiFixture {
    explicit EmojiFixture(std::string_view source, std::vector<std::uint32_t> strikes = {109}) {
        StrikeFace::asked_strikes.clear();
        StrikeFace::lookups = 0;
        StrikeFace::strikes = std::move(strikes);
        emoji_parses = 0;
        bytes = std::string(source);
        text.set_emoji_source(testing::bytes_of(bytes));
    }
    std::string bytes;
    std::ostringstream log;
    TextRenderer text{FontFacility{&parse_strike_face, &testing::unpack_fake}, log};
};

TEST(EmojiTest, StrikesAreAskedLargestFirstAndTheFirstPictureIsUsed) {
    struct Case {
        std::vector<std::uint32_t> strikes;
        std::vector<std::uint32_t> asked;
        bool found;
    };
    const Case cases[] = {
        {{136, 109, 72}, {136}, true},
        {{109, 72}, {136, 109}, true},
        {{72}, {136, 109, 72}, true},
        {{96}, {136, 109, 72}, false},
    };
    for (const Case& c : cases) {
        EmojiFixture fixture("emoji", c.strikes);
        EXPECT_EQ(fixture.text.emoji_glyph(U'\U0001F600', 0).has_value(), c.found);
        EXPECT_EQ(StrikeFace::asked_strikes, c.asked);
    }
}

TEST(EmojiTest, PicturesAreResampledToExactlyThePixelSize) {
    EmojiFixture fixture("emoji");
    // Pixel size 0 keeps the strike's own picture, even when it is not square.
    const auto own = fixture.text.emoji_glyph(U'\U0001F600', 0);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->width, 4u);
    EXPECT_EQ(own->height, 2u);
    for (const std::uint32_t size : {16u, 3u, 1u}) {
        const auto image = fixture.text.emoji_glyph(U'\U0001F600', size);
        ASSERT_TRUE(image) << size;
        EXPECT_EQ(image->width, size);
        EXPECT_EQ(image->height, size);
        ASSERT_EQ(image->pixels.size(), std::size_t{size} * size * 4);
        // One flat colour stays that colour.
        EXPECT_EQ(image->pixels[0], 200);
        EXPECT_EQ(image->pixels[1], 100);
        EXPECT_EQ(image->pixels[2], 50);
        EXPECT_EQ(image->pixels[3], 255);
    }
    // Found pictures are kept: asking again asks the font nothing.
    const int lookups = StrikeFace::lookups;
    EXPECT_TRUE(fixture.text.emoji_glyph(U'\U0001F600', 16));
    EXPECT_EQ(StrikeFace::lookups, lookups);
}

TEST(EmojiTest, MissesAreNotCachedAndTheFontIsParsedOnce) {
    EmojiFixture fixture("emoji", {});
    // A code point with a glyph but no picture, and one without a glyph: looked up every time.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(fixture.text.emoji_glyph(U'\U0001F680', 16));
        EXPECT_FALSE(fixture.text.emoji_glyph(U'x', 16));
    }
    EXPECT_EQ(StrikeFace::lookups, 6);
    EXPECT_EQ(emoji_parses, 1);
    // Once pictures appear (as they would after a failed decode), the same key is found.
    StrikeFace::strikes = {109};
    EXPECT_TRUE(fixture.text.emoji_glyph(U'\U0001F680', 16));
    EXPECT_EQ(fixture.log.str(),
              "[veltogfx] Lazy-loading emoji font...\n[veltogfx] Emoji font loaded successfully\n");
}

TEST(EmojiTest, AFontThatFailsToParseIsNotTriedAgain) {
    EmojiFixture fixture("broken");
    EXPECT_FALSE(fixture.text.emoji_glyph(U'\U0001F600', 16));
    EXPECT_FALSE(fixture.text.emoji_glyph(U'\U0001F600', 16));
    EXPECT_EQ(emoji_parses, 1);
    EXPECT_EQ(fixture.log.str(),
              "[veltogfx] Lazy-loading emoji font...\n"
              "[veltogfx] WARNING: Failed to load emoji font: not an emoji font\n");
}

TEST(EmojiTest, SizesNoGlyphMayHaveGiveNothing) {
    EmojiFixture fixture("emoji");
    EXPECT_FALSE(fixture.text.emoji_glyph(U'\U0001F600', 100000));
}

// The embedded font: its one strike is 109 pixels per em, and its pictures come back in colour.
TEST(EmojiTest, TheBuiltInEmojiFont) {
    testing::BuiltinFonts fonts;
    const auto own = fonts.text.emoji_glyph(U'\U0001F600', 0);  // grinning face
    ASSERT_TRUE(own);
    EXPECT_GE(own->width, 100u);
    EXPECT_GE(own->height, 100u);
    const auto small = fonts.text.emoji_glyph(U'\U0001F600', 16);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width, 16u);
    EXPECT_EQ(small->height, 16u);
    // The face is yellow in the middle: red and green well above blue, opaque.
    const std::uint8_t* middle = &small->pixels[(8 * 16 + 8) * 4];
    EXPECT_GT(middle[0], 150);
    EXPECT_GT(middle[1], 100);
    EXPECT_LT(middle[2], 100);
    EXPECT_EQ(middle[3], 255);
    EXPECT_FALSE(fonts.text.emoji_glyph(U'A', 16));  // no colour picture for a letter
}

}  // namespace
}  // namespace velto::gfx

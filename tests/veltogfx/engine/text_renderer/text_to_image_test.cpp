// Text rendered into RGBA pixels: geometry, colours and the sizes that make no image.
#include <gtest/gtest.h>

#include "font_fixtures.hpp"

namespace velto::gfx {
namespace {

constexpr std::uint32_t kRed = 0xFF0000FF;  // bytes from the low one: red, green, blue, alpha
constexpr std::uint32_t kBlue = 0xFFFF0000;

// One letter per pixel: R red, B blue, G green, "." transparent black, "?" anything else.
std::string picture(const TextImage& image) {
    std::string out;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        if (y > 0) out += '|';
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const std::uint8_t* p = &image.pixels[(std::size_t{y} * image.width + x) * 4];
            const auto is = [&](int r, int g, int b, int a) {
                return p[0] == r && p[1] == g && p[2] == b && p[3] == a;
            };
            out += is(255, 0, 0, 255)   ? 'R'
                   : is(0, 0, 255, 255) ? 'B'
                   : is(0, 255, 0, 255) ? 'G'
                   : is(0, 0, 0, 0)     ? '.'
                                        : '?';
        }
    }
    return out;
}

constexpr std::string_view kRedAOnBlue =
    "BBBBBBBB|BBRRRBBB|BRRBRRBB|RRBBBRRB|RRRRRRRB|RRBBBRRB|RRBBBRRB|RRBBBRRB";

TEST(TextToImageTest, GlyphsSitOnTheBaselineInTheForegroundOverTheBackground) {
    testing::BuiltinFonts fonts;
    for (std::string_view font : {"IBM EGA 8x8", "No Such Font"}) {
        const std::optional<TextImage> image = fonts.text.text_to_image("A", font, 8, kRed, kBlue);
        ASSERT_TRUE(image) << font;
        EXPECT_EQ(picture(*image), kRedAOnBlue) << font;
    }
    // A descender makes the image deeper; untouched pixels stay transparent.
    const std::optional<TextImage> deep =
        fonts.text.text_to_image("Ag", "IBM EGA 8x8", 8, kRed, std::nullopt);
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->width, 16u);
    EXPECT_EQ(deep->height, 9u);
    EXPECT_EQ(picture(*deep).substr(0, 33), "................|..RRR...........");
}

TEST(TextToImageTest, TextsThatMakeNoImage) {
    std::ostringstream log;
    TextRenderer text(testing::fake_facility(), log);
    text.register_font_source("Fake", testing::bytes_of("fake"), 0.6f);
    EXPECT_FALSE(text.text_to_image("", "Fake", 8, kRed, std::nullopt));
    EXPECT_FALSE(text.text_to_image(" ", "Fake", 1, kRed, std::nullopt));  // advance 0.5 -> 0
    // A size from a program that would need gigabytes is refused, not allocated.
    EXPECT_FALSE(text.text_to_image("AB", "Fake", 1e9f, kRed, kBlue));
    // Without any font at all the text advances half a cell and draws nothing.
    TextRenderer empty(testing::fake_facility(), log);
    const std::optional<TextImage> blank = empty.text_to_image("ab", "Fake", 8, kRed, kBlue);
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->width, 8u);
    std::string background = "BBBBBBBB";
    for (int row = 1; row < 8; ++row) background += "|BBBBBBBB";
    EXPECT_EQ(picture(*blank), background);
}

TEST(RenderTextRgbaTest, StraightColourWithCoverageAlphaBelowTheLineGap) {
    testing::BuiltinFonts fonts;
    const FontFace* ega = fonts.text.font("IBM EGA 8x8");
    ASSERT_NE(ega, nullptr);
    const TextImage image = render_text_rgba(*ega, "A", 8, 0x0000FF00);
    EXPECT_EQ(picture(image),
              "........|........|..GGG...|.GG.GG..|GG...GG.|GGGGGGG.|GG...GG.|GG...GG.|"
              "GG...GG.|........|........|........");
    EXPECT_TRUE(render_text_rgba(*ega, "A", 1e9f, 0).pixels.empty());
}

}  // namespace
}  // namespace velto::gfx

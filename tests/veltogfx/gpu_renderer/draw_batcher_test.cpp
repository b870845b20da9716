// How recorded operations become ranges: runs of one colour or one texture and blend flag merge,
// clears and tinted glyphs stand alone, unknown textures and short polygons draw nothing. Pure
// CPU work on a texture table made by hand.
#include <gtest/gtest.h>

#include "veltogfx/gpu_renderer/draw_batcher.hpp"

namespace velto::gfx::gpu_renderer {
namespace {

// Hands short lists of operations to DrawBatcher and compares the draw list, the number of
// colours, the vertices and the indices it gives back. Textures exist only as size records in a
// table, so no device is needed. The last test calls build_textured_quads directly to look at the
// coordinates of split and plain textures.
constexpr ColorF kRed{1, 0, 0, 1};
constexpr ColorF kBlue{0, 0, 1, 1};
constexpr ColorF kClear{0, 0, 0, 0};
constexpr TextureHandle kPlain{1};
constexpr TextureHandle kOther{2};
constexpr TextureHandle kSplit{5};  // pieces 3 (0..63) and 4 (64..99) of a 100 x 10 image
constexpr TextureHandle kUnknown{77};

TextureTable table() {
    TextureTable t;
    t.textures[kPlain] = TextureRecord{.width = 10, .height = 10};
    t.textures[kOther] = TextureRecord{.width = 10, .height = 10};
    t.textures[TextureHandle{3}] = TextureRecord{.width = 64, .height = 10};
    t.textures[TextureHandle{4}] = TextureRecord{.width = 36, .height = 10};
    // The pieces refer to handles 3 and 4, which also have records of their own above with
    // matching sizes. Each piece gives its place in the whole image: the second starts at x = 64
    // and is 36 wide, which makes 100.
    t.split_textures[kSplit] = SplitTextureRecord{
        .pieces = {{TextureHandle{3}, 0, 0, 64, 10}, {TextureHandle{4}, 64, 0, 36, 10}},
        .width = 100,
        .height = 10};
    return t;
}

draw_op::FillRect fill(ColorF color) {
    return {0, 0, 2, 2, color};
}

draw_op::TextureRect rect_of(TextureHandle texture, bool blend = true) {
    return {blend, std::nullopt, texture, {0, 0, 4, 4}};
}

// `colors` is the expected number of entries in the colour table, where a colour used again is
// stored once. A full clear carries its colour itself and adds no entry, but a cleared rectangle
// does add one.
struct BatchCase {
    const char* name;
    std::vector<DrawOp> ops;
    std::vector<DrawListEntry> expected;
    std::size_t colors;
};

TEST(DrawBatcher, MergesRunsAndSplitsAtClears) {
    using namespace draw_entry;
    // Ranges hold a first index and an index count. A rectangle, line, glyph or textured rectangle
    // takes 6 indices, so three rects and a line give 24; a fan of 5 points has 3 triangles, so 9.
    // The last number of a coloured range is its place in the colour table: red, blue, red gives
    // 0, 1, 0. Coloured ranges count in one index list, textured and tinted ranges together in
    // another, which is why a textured run goes on at 6 after a fill but at 12 after a glyph.
    const BatchCase cases[] = {
        {"nothing recorded", {}, {}, 0},
        {"three rects and a line in one colour",
         {fill(kRed), fill(kRed), fill(kRed), draw_op::Line{0, 0, 5, 3, kRed}},
         {ColoredRange{0, 24, 0}},
         1},
        {"red, blue, red",
         {fill(kRed), fill(kBlue), fill(kRed)},
         {ColoredRange{0, 6, 0}, ColoredRange{6, 6, 1}, ColoredRange{12, 6, 0}},
         2},
        {"clear, fill, clear",
         {draw_op::Clear{kBlue}, fill(kRed), draw_op::Clear{kRed}},
         {Clear{kBlue}, ColoredRange{0, 6, 0}, Clear{kRed}},
         1},
        {"a cleared rectangle between two fills",
         {fill(kRed), draw_op::ClearRect{1, 1, 2, 2}, fill(kRed)},
         {ColoredRange{0, 6, 0}, ClearRange{6, 6, 1}, ColoredRange{12, 6, 0}},
         2},
        {"quads of one texture merge, another blend flag splits",
         {rect_of(kPlain), rect_of(kPlain), rect_of(kPlain, false)},
         {TexturedRange{true, 0, 12, kPlain}, TexturedRange{false, 12, 6, kPlain}},
         0},
        {"an unknown texture draws nothing and does not split the next run",
         {rect_of(kUnknown), rect_of(kOther)},
         {TexturedRange{true, 0, 6, kOther}},
         0},
        {"a colour between textures closes the textured run",
         {rect_of(kPlain), fill(kRed), rect_of(kPlain)},
         {TexturedRange{true, 0, 6, kPlain}, ColoredRange{0, 6, 0},
          TexturedRange{true, 6, 6, kPlain}},
         1},
        {"polygons under three points draw nothing and keep the colour run",
         {fill(kRed), draw_op::FillPolygon{kBlue, {{0, 0}, {1, 1}}}, fill(kRed)},
         {ColoredRange{0, 12, 0}},
         1},
        {"a polygon is a fan",
         {draw_op::FillPolygon{kRed, {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 2}}}},
         {ColoredRange{0, 9, 0}},
         1},
        {"a textured polygon needs one coordinate per point",
         {draw_op::TexturedPolygon{true, kPlain, {{0, 0}, {4, 0}, {4, 4}}, {{0, 0}, {1, 0}}}},
         {},
         0},
        {"tinted glyphs of one page and colour are one range, another colour splits",
         {draw_op::TintedGlyph{std::nullopt, kPlain, {0, 0, 2, 2}, kRed, kClear},
          draw_op::TintedGlyph{std::nullopt, kPlain, {2, 0, 2, 2}, kRed, kClear},
          draw_op::TintedGlyph{std::nullopt, kPlain, {4, 0, 2, 2}, kBlue, kClear},
          draw_op::TintedGlyph{std::nullopt, kOther, {6, 0, 2, 2}, kBlue, kClear}},
         {TintedRange{0, 12, kPlain, kRed, kClear}, TintedRange{12, 6, kPlain, kBlue, kClear},
          TintedRange{18, 6, kOther, kBlue, kClear}},
         0},
        {"a tinted glyph splits the textured runs around it",
         {rect_of(kPlain), draw_op::TintedGlyph{std::nullopt, kPlain, {0, 0, 2, 2}, kRed, kClear},
          draw_op::TintedGlyph{std::nullopt, kUnknown, {0, 0, 2, 2}, kRed, kClear},
          rect_of(kPlain)},
         {TexturedRange{true, 0, 6, kPlain}, TintedRange{6, 6, kPlain, kRed, kClear},
          TexturedRange{true, 12, 6, kPlain}},
         0},
        {"a split texture draws the pieces its source touches",
         {draw_op::TextureRect{true, SourceRect{10, 0, 20, 10}, kSplit, {0, 0, 20, 10}},
          draw_op::TextureRect{true, std::nullopt, kSplit, {0, 0, 100, 10}}},
         {TexturedRange{true, 0, 12, TextureHandle{3}},
          TexturedRange{true, 12, 6, TextureHandle{4}}},
         0},
    };
    const TextureTable textures = table();
    // One batcher serves all cases, so the expected offsets starting at 0 also show that nothing
    // is carried over from the batch before.
    DrawBatcher batcher;
    for (const BatchCase& c : cases) {
        const BatchOutput& out = batcher.batch(c.ops, {10, 10}, textures);
        EXPECT_EQ(out.draw_list, c.expected) << c.name;
        EXPECT_EQ(out.colors.size(), c.colors) << c.name;
    }
}

TEST(DrawBatcher, QuadsRunTopLeftFirstInClipSpace) {
    const TextureTable textures = table();
    DrawBatcher batcher;
    const std::vector<DrawOp> ops = {
        draw_op::FillRect{2, 4, 3, 1, kRed},
        draw_op::TextureRect{true, SourceRect{5, 0, 5, 10}, kPlain, {0, 0, 10, 10}},
    };
    const BatchOutput& out = batcher.batch(ops, {10, 10}, textures);
    // Pixels become clip space with y turned upwards. In a 10 x 10 target, x = 2 gives 2 / 10 * 2
    // - 1 = -0.6 and y = 4 gives 1 - 4 / 10 * 2 = 0.2. The far corner at (5, 5) gives (0, 0).
    const std::vector<ColoredVertex> colored = {
        {-0.6f, 0.2f}, {0.0f, 0.2f}, {-0.6f, 0.0f}, {0.0f, 0.0f}};
    ASSERT_EQ(out.colored_vertices.size(), colored.size());
    for (std::size_t i = 0; i < colored.size(); ++i) {
        EXPECT_NEAR(out.colored_vertices[i].x, colored[i].x, 1e-6f) << i;
        EXPECT_NEAR(out.colored_vertices[i].y, colored[i].y, 1e-6f) << i;
    }
    // Vertices run top left, top right, bottom left, bottom right, and the two triangles share the
    // edge between 1 and 2.
    EXPECT_EQ(out.colored_indices, (std::vector<std::uint32_t>{0, 2, 1, 1, 2, 3}));
    // The target rectangle covers everything, hence -1 and 1. The source starts at 5 of 10 texels,
    // so u runs from 0.5 to 1. These values are exact in binary, so they can be compared without a
    // tolerance.
    const std::vector<TexturedVertex> textured = {
        {-1, 1, 0.5f, 0}, {1, 1, 1, 0}, {-1, -1, 0.5f, 1}, {1, -1, 1, 1}};
    EXPECT_EQ(out.textured_vertices, textured);
}

TEST(BuildTexturedQuads, PiecesOfASplitTextureKeepTheCornersOrientation) {
    const TextureTable textures = table();
    std::vector<TexturedQuad> quads;
    // Flipped horizontally: u runs from right to left in each piece.
    const Corners corners{{{0, 0}, {100, 0}, {0, 10}, {100, 10}}};
    const Corners flipped{{{1, 0}, {0, 0}, {1, 1}, {0, 1}}};
    build_textured_quads(kSplit, std::nullopt, corners, flipped, 100, 10, textures, quads);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].texture, TextureHandle{3});
    EXPECT_EQ(quads[1].texture, TextureHandle{4});
    // u counts within the piece and not within the whole image, so it reaches 1 and 0 even though
    // this piece is only 64 of 100 texels wide.
    EXPECT_EQ(quads[0].vertices[0].u, 1.0f);
    EXPECT_EQ(quads[0].vertices[1].u, 0.0f);
    // In clip space that is 0.64 * 2 - 1 = 0.28.
    EXPECT_FLOAT_EQ(quads[1].vertices[0].x, 0.28f);  // 64 of 100 across
    // Emptied first, so that the check below sees only what the call with the unknown texture
    // adds.
    quads.clear();
    build_textured_quads(kUnknown, std::nullopt, corners, flipped, 100, 10, textures, quads);
    EXPECT_TRUE(quads.empty());
    // A plain texture maps the coordinates into its source rectangle.
    build_textured_quads(kPlain, SourceRect{5, 0, 5, 10}, corners, flipped, 100, 10, textures,
                         quads);
    ASSERT_EQ(quads.size(), 1u);
    // The source covers texels 5 to 10 of 10, so coordinate 1 becomes (5 + 5) / 10 = 1 and
    // coordinate 0 becomes 5 / 10 = 0.5.
    EXPECT_EQ(quads[0].vertices[0].u, 1.0f);
    EXPECT_EQ(quads[0].vertices[1].u, 0.5f);
}

}  // namespace
}  // namespace velto::gfx::gpu_renderer

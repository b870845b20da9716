// Drawing into textures on the GPU: the passes, pipelines and ranges of a call on the trace, and
// the exact pixels a drawing leaves.
#include "renderer_fixture.hpp"

namespace velto::gfx::test {
namespace {

using gpu::testing::TraceOp;
using Texel = std::array<std::uint8_t, 4>;

// Draws through a Canvas into small textures, then checks either the trace of the call or the
// pixels read back. The trace tests look at how operations are grouped into passes, pipelines and
// index ranges; the pixel tests compare colours worked out by hand. A second fixture lowers the
// texture size limit so that a wide image is stored in pieces.
class Drawing : public GpuRendererTest {
  protected:
    // The passes, pipelines and draws that `routine` makes in an 8 x 8 target.
    std::vector<std::string> trace_of(const std::function<void(Canvas&)>& routine) {
        // `this->` is needed because the new variable hides the method of the same name, even
        // within its own initializer. The target is made before tracing starts, so making it
        // leaves no lines in the result.
        const TextureHandle target = this->target(8, 8);
        gpu::testing::start_trace();
        draw(target, routine);
        // Only these kinds of entry are kept, so the expected lists need no lines for bind groups,
        // buffers or the ends of passes.
        return trace_lines({TraceOp::begin_pass, TraceOp::set_pipeline, TraceOp::draw_indexed,
                            TraceOp::copy_texture_to_texture, TraceOp::submit});
    }
};
VELTO_ON_EACH_GPU_BACKEND(Drawing);

struct TraceCase {
    const char* name;
    std::function<void(Canvas&)> routine;
    std::vector<std::string> expected;
};

TEST_P(Drawing, EachCallIsOneSubmissionWithPassesSplitOnlyAtClears) {
    const TextureHandle texture = this->texture(2, 2, pattern(2, 2));
    const std::string draws = "begin_pass dtt_draws target=render_target load";
    const std::string clear = "begin_pass clear_pass target=render_target clear";
    // A routine that draws nothing must not even submit, so its list is empty. A clear is a pass
    // of its own without draws, and a fill after it opens a new pass that loads what the clear
    // left.
    const TraceCase cases[] = {
        {"nothing recorded", [](Canvas&) {}, {}},
        {"three rects and a line in one colour",
         [](Canvas& c) {
             c.fill_rect(0, 0, 2, 2);
             c.fill_rect(2, 2, 2, 2);
             c.fill_rect(4, 4, 2, 2);
             c.line(0, 7, 7, 7);
         },
         {draws, "set_pipeline colored_pipeline_blend", "draw_indexed first=0 count=24", "submit"}},
        {"clear, fill, clear",
         [](Canvas& c) {
             c.clear();
             c.fill_rect(0, 0, 1, 1);
             c.clear();
         },
         {clear, draws, "set_pipeline colored_pipeline_blend", "draw_indexed first=0 count=6",
          clear, "submit"}},
        {"a cleared rectangle writes without blending",
         [](Canvas& c) {
             c.fill_rect(0, 0, 4, 4);
             // The rectangle is written as transparent black. Blended, a source with alpha 0 would
             // leave the fill underneath as it was, so this range needs the pipeline without
             // blending, and the next fill has to switch back.
             c.clear_rect(1, 1, 2, 2);
             c.fill_rect(0, 0, 1, 1);
         },
         {draws, "set_pipeline colored_pipeline_blend", "draw_indexed first=0 count=6",
          "set_pipeline colored_pipeline", "draw_indexed first=6 count=6",
          "set_pipeline colored_pipeline_blend", "draw_indexed first=12 count=6", "submit"}},
        {"a texture without blending",
         [&](Canvas& c) {
             c.set_blend(false);
             c.draw_texture(texture, std::nullopt, {0, 0, 2, 2});
         },
         {draws, "set_pipeline textured_pipeline_noblend", "draw_indexed first=0 count=6",
          "submit"}},
        {"an unknown texture draws nothing",
         [](Canvas& c) {
             c.draw_texture(TextureHandle{424242}, std::nullopt, {0, 0, 2, 2});
         },
         {}},
    };
    for (const TraceCase& c : cases) EXPECT_EQ(trace_of(c.routine), c.expected) << c.name;
}

TEST_P(Drawing, ASmallDrawingReadsBackExactly) {
    const TextureHandle image = texture(2, 2, pattern(2, 2));
    const TextureHandle target = this->target(8, 6);
    draw(target, [&](Canvas& c) {
        c.set_color(0, 0, 255, 255);
        // Clears to the current colour, so set_color must come first.
        c.clear();
        c.set_color(255, 0, 0, 255);
        c.fill_rect(1, 1, 3, 2);
        c.set_color(0, 255, 0, 255);
        c.pixel(6, 4);
        // Runs from right to left and still covers both end texels, x = 0 to 3.
        c.line(3, 5, 0, 5);
        c.set_color(255, 255, 255, 255);
        // An outline only: the texel in the middle, (6, 1), stays blue.
        c.rect(5, 0, 3, 3);
        // Unlike clear(), this ignores the current colour and leaves transparent black.
        c.clear_rect(0, 0, 1, 1);
        c.draw_texture(image, std::nullopt, {4, 4, 2, 2});
        c.set_color(255, 0, 0, 128);
        c.fill_rect(0, 3, 1, 1);
    });
    const Texel blue{0, 0, 255, 255}, red{255, 0, 0, 255}, green{0, 255, 0, 255},
        white{255, 255, 255, 255};
    std::vector<Texel> expected(8 * 6, blue);
    auto at = [&](std::uint32_t x, std::uint32_t y) -> Texel& { return expected[y * 8 + x]; };
    for (std::uint32_t y = 1; y <= 2; ++y) {
        for (std::uint32_t x = 1; x <= 3; ++x) at(x, y) = red;
    }
    at(6, 4) = green;
    for (std::uint32_t x = 0; x <= 3; ++x) at(x, 5) = green;
    for (std::uint32_t x = 5; x <= 7; ++x) at(x, 0) = at(x, 2) = white;
    at(5, 1) = at(7, 1) = white;
    at(0, 0) = {0, 0, 0, 0};
    // The image is drawn at its own size, so its four texels arrive unchanged.
    at(4, 4) = {0, 0, 0, 255};
    at(5, 4) = {1, 0, 1, 255};
    at(4, 5) = {0, 1, 1, 255};
    at(5, 5) = {1, 1, 0, 255};
    // Red gets 255 * 128 / 255 = 128 and blue keeps 255 * 127 / 255 = 127. Alpha adds up the same
    // way, 128 + 127 = 255, so the target stays opaque.
    at(0, 3) = {128, 0, 127, 255};  // half-transparent red over blue
    const Bytes pixels = read(target);
    for (std::uint32_t y = 0; y < 6; ++y) {
        for (std::uint32_t x = 0; x < 8; ++x) {
            EXPECT_EQ(texel(pixels, 8, x, y), at(x, y)) << "at " << x << ", " << y;
        }
    }
}

TEST_P(Drawing, LinesCoverTheirEndTexels) {
    struct Case {
        std::int32_t x0, y0, x1, y1;
        std::vector<std::pair<std::uint32_t, std::uint32_t>>
            covered;  // all of them, if axis-aligned
        bool exact;
    };
    const Case cases[] = {
        {3, 3, 3, 3, {{3, 3}}, true},
        {5, 2, 1, 2, {{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}}, true},
        {6, 1, 6, 3, {{6, 1}, {6, 2}, {6, 3}}, true},
        {0, 0, 7, 5, {{0, 0}, {7, 5}}, false},
    };
    for (const Case& c : cases) {
        // A new target for each line, so that the count of lit texels belongs to this line alone.
        // No colour is set either: white below is the colour a canvas starts with.
        const TextureHandle target = this->target(8, 8);
        draw(target, [&](Canvas& canvas) { canvas.line(c.x0, c.y0, c.x1, c.y1); });
        const Bytes pixels = read(target);
        std::size_t lit = 0;
        // Starts at byte 3 and steps by 4, so it looks only at alpha. This relies on a new target
        // being transparent.
        for (std::size_t i = 3; i < pixels.size(); i += 4) lit += pixels[i] != 0 ? 1 : 0;
        for (const auto& [x, y] : c.covered) {
            EXPECT_EQ(texel(pixels, 8, x, y), (Texel{255, 255, 255, 255}))
                << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1 << " at " << x << "," << y;
        }
        // For the slanted line only the two ends are fixed; which texels it takes in between is
        // left open.
        if (c.exact) {
            EXPECT_EQ(lit, c.covered.size());
        }
    }
}

TEST_P(Drawing, BlendFlagAndTextureAlphaDecideWhatATextureWrites) {
    const TextureHandle texel_image = texture(1, 1, {10, 20, 30, 128});
    const TextureHandle opaque = texture(1, 1, {40, 50, 60, 255});
    // 51 of 255 is exactly 0.2.
    renderer_->set_texture_alpha(opaque, 51);
    struct Case {
        TextureHandle image;
        bool blend;
        Texel expected;
    };
    // In the last case red is 0.2 * 40 + 0.8 * 255 = 212, and green and blue are 0.2 * 50 = 10 and
    // 0.2 * 60 = 12.
    const Case cases[] = {
        {texel_image, false, {10, 20, 30, 128}},  // written as it is, alpha included
        {opaque, false, {40, 50, 60, 51}},        // the texture's alpha scales the sample
        {opaque, true, {212, 10, 12, 255}},       // 20 % of it over opaque red
    };
    for (const Case& c : cases) {
        const TextureHandle target = this->target(1, 1);
        draw(target, [&](Canvas& canvas) {
            canvas.set_color(255, 0, 0, 255);
            canvas.clear();
            canvas.set_blend(c.blend);
            canvas.draw_texture(c.image, std::nullopt, {0, 0, 1, 1});
        });
        const Bytes pixels = read(target);
        const Texel got = texel(pixels, 1, 0, 0);
        for (std::size_t i = 0; i < 4; ++i) {
            // One step either way is allowed for rounding in the blend.
            EXPECT_NEAR(got[i], c.expected[i], 1) << "blend " << c.blend << " channel " << i;
        }
    }
}

TEST_P(Drawing, TintedGlyphsMixBackgroundToForegroundByCoverage) {
    // Both texels are white and differ only in alpha, which is the coverage: 255 gives the
    // foreground, red, and 0 gives the background, blue.
    const TextureHandle glyph = texture(2, 1, {255, 255, 255, 255, 255, 255, 255, 0});
    const TextureHandle target = this->target(2, 1);
    draw(target, [&](Canvas& c) {
        c.draw_tinted_glyph(glyph, std::nullopt, {0, 0, 2, 1}, {1, 0, 0, 1}, {0, 0, 1, 1});
    });
    EXPECT_EQ(read(target), (Bytes{255, 0, 0, 255, 0, 0, 255, 255}));
}

TEST_P(Drawing, GlyphsOfOneColourAreOneDrawAndEachDrawingKeepsItsColours) {
    const TextureHandle page = texture(2, 1, {255, 255, 255, 255, 255, 255, 255, 255});
    const auto glyphs = [&](ColorF first, ColorF second) {
        // Captures by copy because the routine runs after `glyphs` has returned, when its colour
        // parameters are gone.
        return [=](Canvas& c) {
            c.draw_tinted_glyph(page, SourceRect{0, 0, 1, 1}, {0, 0, 1, 1}, first, {0, 0, 0, 0});
            c.draw_tinted_glyph(page, SourceRect{1, 0, 1, 1}, {1, 0, 1, 1}, first, {0, 0, 0, 0});
            c.draw_tinted_glyph(page, SourceRect{0, 0, 1, 1}, {2, 0, 1, 1}, second, {0, 0, 0, 0});
        };
    };
    const ColorF red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1};
    const std::vector<std::string> trace = trace_of(glyphs(red, blue));
    // The first two glyphs share a page and a colour and merge into 12 indices. The third differs
    // only in colour and gets its own range, for which the pipeline is set again.
    EXPECT_EQ(trace,
              (std::vector<std::string>{
                  "begin_pass dtt_draws target=render_target load",
                  "set_pipeline tinted_text_pipeline", "draw_indexed first=0 count=12",
                  "set_pipeline tinted_text_pipeline", "draw_indexed first=12 count=6", "submit"}));
    // Drawings one after the other each show their own colours.
    const TextureHandle one = target(3, 1);
    const TextureHandle two = target(3, 1);
    // Taken as a starting point because the traced drawing above has already been counted.
    const DrawCounts before = renderer_->draw_counts();
    draw(one, glyphs(red, blue));
    // Both drawings are made before either is read, so colours of the second that leaked into the
    // first would show.
    draw(two, glyphs(green, red));
    EXPECT_EQ(read(one), (Bytes{255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255}));
    EXPECT_EQ(read(two), (Bytes{0, 255, 0, 255, 0, 255, 0, 255, 255, 0, 0, 255}));
    const DrawCounts after = renderer_->draw_counts();
    // Two drawings of two ranges each make 4 draw calls, and two times three glyphs make 6 batched
    // operations.
    EXPECT_EQ(after.draw_calls - before.draw_calls, 4u);
    EXPECT_EQ(after.batched - before.batched, 6u);
}

TEST_P(Drawing, QuadsFollowTheirTextureCoordinates) {
    const TextureHandle image = texture(2, 1, {1, 1, 1, 255, 2, 2, 2, 255});
    const TextureHandle target = this->target(2, 1);
    draw(target, [&](Canvas& c) {
        c.set_blend(false);
        // Flipped along x.
        c.draw_texture_quad(image, std::nullopt, {{{0, 0}, {2, 0}, {0, 1}, {2, 1}}},
                            {{{1, 0}, {0, 0}, {1, 1}, {0, 1}}});
    });
    // The left corners have u = 1, so the right texel, 2, comes out on the left.
    EXPECT_EQ(read(target), (Bytes{2, 2, 2, 255, 1, 1, 1, 255}));
}

TEST_P(Drawing, ATargetDrawnIntoItselfReadsItsOwnEarlierPixels) {
    const TextureHandle target = this->target(4, 1);
    const Bytes start = {1, 0, 0, 255, 2, 0, 0, 255, 3, 0, 0, 255, 4, 0, 0, 255};
    // 16 is the length of a row in bytes: 4 texels of 4 bytes.
    ASSERT_TRUE(renderer_->update_texture(target, start, 16).ok());
    gpu::testing::start_trace();
    draw(target, [&](Canvas& c) {
        c.set_blend(false);
        c.draw_texture(target, SourceRect{0, 0, 2, 1}, {2, 0, 2, 1});
    });
    const auto lines = trace_lines({TraceOp::copy_texture_to_texture});
    // A texture cannot be sampled reliably while it is being drawn into, so the target is copied
    // first and the copy is sampled.
    EXPECT_EQ(lines,
              (std::vector<std::string>{"copy_texture_to_texture render_target to=dtt_self_copy"}));
    // Texels 0 and 1 land on 2 and 3, and the left half stays as it was.
    EXPECT_EQ(read(target), (Bytes{1, 0, 0, 255, 2, 0, 0, 255, 1, 0, 0, 255, 2, 0, 0, 255}));
}

class SplitDrawing : public GpuRendererTest {
  public:
    // With this limit an image 100 texels wide is stored as pieces of 64 and 36. It is set in the
    // constructor because gtest runs that before SetUp().
    SplitDrawing() { max_texture_size_ = 64; }
};
VELTO_ON_EACH_GPU_BACKEND(SplitDrawing);

TEST_P(SplitDrawing, SplitTexturesDrawPieceByPiece) {
    const Bytes image = pattern(100, 4);
    const TextureHandle split = texture(100, 4, image);
    const TextureHandle target = this->target(60, 4);
    gpu::testing::start_trace();
    draw(target, [&](Canvas& c) {
        c.set_blend(false);
        c.draw_texture(split, std::nullopt, {0, 0, 60, 4});              // scaled, both pieces
        c.draw_texture(split, SourceRect{70, 0, 20, 4}, {0, 0, 20, 4});  // inside piece two
    });
    // The first drawing gives one quad for each piece. The second reads texels 70 to 89, all in
    // piece two, so its quad merges with the one before it: 6 indices, then 6 + 6 = 12.
    EXPECT_EQ(trace_lines({TraceOp::draw_indexed}),
              (std::vector<std::string>{"draw_indexed first=0 count=6",
                                        "draw_indexed first=6 count=12"}));
    const Bytes pixels = read(target);
    // Only the first 20 columns are compared. The second drawing wrote them last and unscaled, so
    // column x holds image column 70 + x exactly.
    for (std::uint32_t x = 0; x < 20; ++x) {
        EXPECT_EQ(texel(pixels, 60, x, 1), texel(image, 100, 70 + x, 1)) << x;
    }
    // A split texture can be drawn from but not into. The call fails through its status, even with
    // a routine that draws nothing.
    const Status split_target = renderer_->draw_to_texture(split, [](Canvas&) {});
    ASSERT_FALSE(split_target.ok());
    EXPECT_EQ(split_target.error(), "Target texture not found");
}

}  // namespace
}  // namespace velto::gfx::test

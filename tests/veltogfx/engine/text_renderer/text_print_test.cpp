// Text on layers through the engine's commands, on the software renderer with the built-in fonts:
// prints and their cursors, text windows, deferred prints at the end of a frame, PrintAt, erase
// strips, the font commands and the mouse cursor's image.
#include <gtest/gtest.h>

#include "../engine_fixture.hpp"
#include "veltobase/log.hpp"
#include "veltocache/base64.hpp"
#include "veltogfx/engine/text_renderer/text_draw.hpp"
#include "veltogfx/font_freetype/freetype_fonts.hpp"

namespace velto::gfx::test {
namespace {

// The 8 x 8 font's "A" in its cell at size 8: the glyph sits one row below the cell's top.
constexpr std::string_view kCellA =
    "........|..###...|.##.##..|##...##.|#######.|##...##.|##...##.|##...##.";

constexpr std::string_view kBlankCell =
    "........|........|........|........|........|........|........|........";

// Each test gets a new engine with a 64 x 48 window on a software renderer, whose pixels and
// recorded calls can be read back. Text outside a frame is batched, so a test that counts calls
// has to mind what is still waiting and what an earlier picture has already flushed.
class TextEngineTest : public ::testing::Test {
  protected:
    static constexpr std::uint32_t kWidth = 64;
    static constexpr std::uint32_t kHeight = 48;

    // The raw pointer is taken before the renderer moves into the engine. The window command comes
    // before anything is drawn, and the calls it records are dropped so that tests count only
    // their own.
    TextEngineTest() {
        auto owned = std::make_unique<SoftwareRenderer>();
        renderer = owned.get();
        engine = std::make_unique<GfxEngine>(
            std::move(owned), nullptr, nullptr,
            FontBackend{freetype_font_facility(), builtin_font_files()});
        EXPECT_TRUE(engine->handle_command(window_command(kWidth, kHeight, 1, 1)).reply);
        (void)renderer->take_calls();
    }

    GraphicsEngine::Outcome run(GfxCommand command) {
        return engine->handle_command(std::move(command));
    }

    // Leaves the position unset, so the print starts at the layer's cursor. Tests that need a
    // fixed place set x and y themselves.
    static gfxproto::Print print(std::string text, std::int32_t fg = 15) {
        gfxproto::Print p;
        p.text = std::move(text);
        p.font_name = "IBM EGA 8x8";
        p.font_size = 8;
        p.fg_color = fg;
        return p;
    }

    static gfxproto::PrintAt print_at(std::int32_t x, std::int32_t y, std::string text,
                                      std::int32_t fg, std::optional<std::int32_t> bg = {}) {
        gfxproto::PrintAt p;
        p.x = x;
        p.y = y;
        p.text = std::move(text);
        p.font_name = "IBM EGA 8x8";
        p.font_size = 8;
        p.fg_color = fg;
        p.bg_color = bg;
        return p;
    }

    // Unpacks the palette entry into the channel order that the renderer's pixels have, so the two
    // can be compared directly.
    Rgba color(std::int32_t index) {
        const std::uint32_t rgba = engine->palette().lookup(index);
        return {red_of(rgba), green_of(rgba), blue_of(rgba), alpha_of(rgba)};
    }

    // As the next frame shows it: the layer's batched text drawn first.
    Rgba shown(std::uint32_t x, std::uint32_t y, LayerId layer = 0) {
        engine->flush_text(layer);
        const auto texture = engine->layers().front_texture(layer);
        // A layer without a texture reads as all zeros, which a picture shows as transparent.
        if (!texture) return {};
        return renderer->pixel(*texture, x, y).value_or(Rgba{});
    }

    // The shown pixels of a rectangle, rows joined by "|": "#" the foreground, "o" the
    // background, "." transparent, "?" anything else.
    std::string picture(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height,
                        Rgba fg, Rgba bg = {1, 2, 3, 4}) {
        std::string out;
        for (std::uint32_t row = 0; row < height; ++row) {
            if (row > 0) out += '|';
            for (std::uint32_t column = 0; column < width; ++column) {
                const Rgba p = shown(x + column, y + row);
                // The order of the tests matters: a pixel equal to the foreground or the
                // background gets that mark even if its alpha is 0. With the default background,
                // "o" stands only for exactly {1, 2, 3, 4}.
                out += p == fg ? '#' : p == bg ? 'o' : p[3] == 0 ? '.' : '?';
            }
        }
        return out;
    }

    // Counts the calls recorded since the last take_calls. Searching backwards from position 0 can
    // only match at the start, so this is a prefix test.
    std::size_t calls_starting(std::string_view prefix) const {
        std::size_t count = 0;
        for (const std::string& call : renderer->calls()) count += call.rfind(prefix, 0) == 0;
        return count;
    }

    // Returns a reference, so it cannot tell whether a layer has a text state at all. Tests about
    // that ask find_text_state, which gives a null pointer when there is none.
    const TextState& state(LayerId layer = 0) { return engine->text_state(layer); }

    // Not owned: the engine holds the renderer, so this pointer is good only as long as the engine
    // lives.
    SoftwareRenderer* renderer = nullptr;
    std::unique_ptr<GfxEngine> engine;
};

TEST_F(TextEngineTest, PrintDrawsTheGlyphsInItsColourAndMovesTheCursor) {
    struct Case {
        bool no_newline;
        std::int32_t row, column;
    };
    // Two glyphs of 8 leave the pen at x 16. The closing newline turns that into row 1, column 0;
    // without it the cursor stays on row 0 at column 16 / 8 = 2.
    for (const Case c : {Case{false, 1, 0}, Case{true, 0, 2}}) {
        // Puts the cursor back at the top left and empties the layer, so the second case does not
        // start where the first one ended.
        engine->reset_layers();
        gfxproto::Print p = print("AA", 4);
        p.no_newline = c.no_newline;
        EXPECT_FALSE(run(p).reply);
        EXPECT_EQ(picture(0, 0, 8, 8, color(4)), kCellA);
        EXPECT_EQ(picture(8, 0, 8, 8, color(4)), kCellA);
        EXPECT_EQ(state().row, c.row) << c.no_newline;
        EXPECT_EQ(state().column, c.column) << c.no_newline;
    }
    // The next print starts at the cursor: the second row is 10 pixels down.
    run(print("A\nA", 2));
    // The second case left the cursor at column 2, hence x 16. The line feed goes back to the left
    // edge, not to the column where the print began.
    EXPECT_EQ(picture(16, 0, 8, 8, color(2)), kCellA);
    EXPECT_EQ(picture(0, 10, 8, 8, color(2)), kCellA);
    EXPECT_EQ(state().row, 2);
}

TEST_F(TextEngineTest, ABackgroundFillsTheRunAndATransparentForegroundDrawsNoInk) {
    gfxproto::Print p = print("A", 4);
    p.bg_color = 1;
    p.x = 8;
    p.y = 8;
    run(p);
    // The background fills the whole 8 x 8 run, including the blank row above the glyph, and the
    // ink is drawn over it.
    EXPECT_EQ(picture(8, 8, 8, 8, color(4), color(1)),
              "oooooooo|oo###ooo|o##o##oo|##ooo##o|#######o|##ooo##o|##ooo##o|##ooo##o");
    EXPECT_EQ(shown(8, 16), kClear);  // the fill is the font size high
    // An explicit position leaves the cursor where the print ended.
    EXPECT_EQ(state().row, 1);
    // The print began at y 8, and its newline took the pen to 18; with rows of 10 that is row 1,
    // and the pen is at the left edge.
    EXPECT_EQ(state().column, 0);

    // A colour of -1 means no ink, but the background is still filled.
    p = print("A", -1);
    p.bg_color = 1;
    p.x = 0;
    p.y = 0;
    run(p);
    // The first print covered columns and rows 8 to 15, so these pixels come from the second print
    // alone.
    EXPECT_EQ(picture(0, 0, 8, 8, color(4), color(1)),
              "oooooooo|oooooooo|oooooooo|oooooooo|oooooooo|oooooooo|oooooooo|oooooooo");
}

TEST_F(TextEngineTest, TextWindowsOriginsAndLocate) {
    gfxproto::SetTextWindow window;
    window.x1 = 16;
    window.y1 = 4;
    window.x2 = 40;
    window.y2 = 40;
    gfxproto::Locate locate;
    locate.row = 1;
    locate.col = 2;
    // Moves the cursor away from the top left before the window is set; otherwise the reset by the
    // window could not be seen.
    run(locate);
    run(window);
    EXPECT_EQ(state().row, 0);  // a new window starts at its top-left
    EXPECT_EQ(state().column, 0);
    gfxproto::Locate origin;
    origin.origin_x = 8;
    // Only the origin is given here, so the row and column keep their values.
    run(origin);
    // Left edge 16 + 8; the third character reaches the right edge at 40 and wraps.
    run(print("AAAA"));
    EXPECT_EQ(picture(24, 4, 8, 8, color(15)), kCellA);
    EXPECT_EQ(picture(32, 4, 8, 8, color(15)), kCellA);
    EXPECT_EQ(picture(24, 14, 8, 8, color(15)), kCellA);
    EXPECT_EQ(picture(32, 14, 8, 8, color(15)), kCellA);
    // The last character reached the edge too: the pen is on row 2, the newline makes it 3.
    EXPECT_EQ(state().row, 3);
    EXPECT_EQ(state().window, (TextWindow{16, 4, 40, 40}));

    // A Locate without a row changes the column and leaves the row at 3.
    gfxproto::Locate column_only;
    column_only.col = 1;
    run(column_only);
    EXPECT_EQ(state().row, 3);
    EXPECT_EQ(state().column, 1);
    // Dropping the window keeps the cursor and the origin, unlike setting a new one, which sends
    // the cursor to the top left.
    run(gfxproto::ResetTextWindow{});
    EXPECT_FALSE(state().window);
    EXPECT_EQ(state().row, 3);
    EXPECT_EQ(state().column, 1);
    EXPECT_EQ(state().origin_x, 8);

    // A window given with the print wins over the layer's; its missing edges are the screen's.
    gfxproto::Locate home;
    home.row = 0;
    home.col = 0;
    run(home);
    gfxproto::Print own = print("A\nA");
    // The line starts at 56 and the screen ends at 64, so the first "A" fits exactly. Drawing
    // wraps only in front of a character that does not fit, so the line feed moves down a single
    // line and the second "A" is at y 10, not 20.
    own.window_x1 = 48;
    run(own);
    EXPECT_EQ(picture(56, 0, 8, 8, color(15)), kCellA);   // 48 + the origin 8
    EXPECT_EQ(picture(56, 10, 8, 8, color(15)), kCellA);  // the line feed returns there
}

// "AA " ends at 24 and "AAA" needs 24 more, which passes the window's edge at 40, so the whole
// word goes to y 10. The print is tried both batched and deferred to the frame's end, because both
// ways must give the same picture and cursor.
TEST_F(TextEngineTest, WordWrappedPrintsMoveWholeWordsToTheNextLine) {
    for (const bool in_frame : {false, true}) {
        engine->reset_layers();
        run(gfxproto::SetTextWindow{0, 0, 40, 48, std::nullopt});
        gfxproto::Print p = print("AA AAA");
        p.word_wrap = true;
        if (in_frame) run(gfxproto::BeginFrame{});
        run(p);
        if (in_frame) run(gfxproto::EndFrame{});
        EXPECT_EQ(picture(8, 0, 8, 8, color(15)), kCellA) << in_frame;
        // Split by characters, the word would have its first "A" here, since 24 + 8 is within 40.
        EXPECT_EQ(picture(24, 0, 8, 8, color(15)), kBlankCell) << in_frame;
        // The third "A" of the moved word, at 2 * 8. The pen ends on row 1 and the closing newline
        // makes it row 2.
        EXPECT_EQ(picture(16, 10, 8, 8, color(15)), kCellA) << in_frame;
        EXPECT_EQ(state().row, 2) << in_frame;
    }
}

TEST_F(TextEngineTest, LocateFlagsAndTextColourAreRecordedOnTheCurrentLayer) {
    gfxproto::Locate locate;
    locate.cursor = 1;
    // The state of the named layer changes, and layer 0 keeps its cursor flag off.
    locate.layer = 3;
    run(locate);
    EXPECT_TRUE(state(3).cursor);
    EXPECT_FALSE(state(0).cursor);
    run(gfxproto::SetTextColor{7, 2});
    EXPECT_EQ(state().foreground, 7u);
    EXPECT_EQ(state().background, 2u);
    // The foreground is unsigned, so -1 is kept as 0xFFFFFFFF. Leaving out the background removes
    // the 2 set before instead of keeping it.
    run(gfxproto::SetTextColor{-1, std::nullopt});
    EXPECT_EQ(state().foreground, 0xFFFFFFFFu);
    EXPECT_FALSE(state().background);
}

// Cls moves the cursor home but keeps the origin and the window. Resetting the layers or shutting
// down removes the whole state, so the lookup finds nothing afterwards.
TEST_F(TextEngineTest, ClsResetsTheCursorAndLayerResetsDropTheTextStates) {
    gfxproto::SetTextWindow window{8, 8, 40, 40, std::nullopt};
    run(window);
    gfxproto::Locate locate;
    locate.row = 3;
    locate.col = 2;
    locate.origin_y = 5;
    run(locate);
    run(gfxproto::Cls{});
    EXPECT_EQ(state().row, 0);
    EXPECT_EQ(state().column, 0);
    EXPECT_EQ(state().origin_y, 5);
    EXPECT_TRUE(state().window);

    // The unary plus turns each lambda into a plain function pointer. Without it the two would
    // have different types and the loop could not deduce one for the list. Shutdown comes last, as
    // the loop sends commands to the engine after the first reset.
    for (auto reset :
         {+[](GfxEngine& e) { e.reset_layers(); }, +[](GfxEngine& e) { e.shutdown(); }}) {
        // Builds the text state again, so that each reset has something to drop.
        run(window);
        run(locate);
        reset(*engine);
        EXPECT_EQ(engine->find_text_state(0), nullptr);
    }
}

TEST_F(TextEngineTest, APrintInAFrameIsDrawnAtTheEndInOneDrawingWithTheShapes) {
    run(gfxproto::BeginFrame{});
    gfxproto::Line line;
    line.x1 = 0;
    line.y1 = 1;
    line.x2 = 63;
    line.y2 = 1;
    line.color = 1;
    run(line);
    run(print("A", 4));
    (void)renderer->take_calls();
    // Neither the line nor the glyph is on the layer before the frame ends. The picture flushes
    // batched text, and even that does not bring out a print queued in the frame.
    EXPECT_EQ(picture(0, 0, 8, 2, color(4)), "........|........");
    EXPECT_EQ(state().row, 1);  // the cursor moves when the print is executed
    run(gfxproto::EndFrame{});
    // The line and the print share a single drawing. Counted before the next picture, whose flush
    // could add calls of its own.
    EXPECT_EQ(calls_starting("draw_to_texture"), 1u);
    // The text is drawn over the line that was queued before it.
    EXPECT_EQ(picture(0, 1, 8, 1, color(4), color(1)), "oo###ooo");
    // A picture row takes 8 characters and a separator, so 18 skips the first two rows, which the
    // line touches or which lie above it.
    EXPECT_EQ(picture(0, 2, 8, 6, color(4)), kCellA.substr(18));
}

TEST_F(TextEngineTest, DeferredPrintsUseTheCellOfTheFontCurrentAtTheFrameEnd) {
    run(gfxproto::BeginFrame{});
    gfxproto::Print p = print("AAA");
    gfxproto::SetTextWindow narrow{0, 0, 20, 40, std::nullopt};
    run(narrow);
    run(p);
    // Cells of 12 from here: the second "A" at 8 still fits, the third at 16 does not.
    ASSERT_EQ(run(gfxproto::SetFont{"Liberation Mono", 20}).reply, (GfxEvent{ev::Ready{}}));
    run(gfxproto::EndFrame{});
    EXPECT_EQ(picture(0, 0, 8, 8, color(15)), kCellA);
    EXPECT_EQ(picture(8, 0, 8, 8, color(15)), kCellA);
    // The third "A" wraps because 16 + 12 passes 20. The line height is also the new cell's, 20 *
    // 1.25 = 25, while the glyphs keep the print's own font and size. With the 8 pixel font's cell
    // the third "A" would be at y 10.
    EXPECT_EQ(picture(0, 25, 8, 8, color(15)), kCellA);
}

TEST_F(TextEngineTest, PrintAtInAFrameLandsBeforeTheQueuedPrints) {
    run(gfxproto::BeginFrame{});
    run(print("A", 4));
    // Sent second but drawn first: its ink in colour 2 disappears under the print's identical
    // glyph, and only its background shows. In the other order its fill would cover the print, and
    // the ink would read as "?".
    run(print_at(0, 0, "A", 2, 1));
    run(gfxproto::EndFrame{});
    EXPECT_EQ(picture(0, 0, 8, 8, color(4), color(1)),
              "oooooooo|oo###ooo|o##o##oo|##ooo##o|#######o|##ooo##o|##ooo##o|##ooo##o");
    EXPECT_EQ(state().row, 1);  // only the print moved the cursor
}

TEST_F(TextEngineTest, PrintAtDrawsOneRunWithoutWrappingOrCursor) {
    run(print_at(60, 20, "AA", 4));
    // Only four columns are left before the screen's edge at 64, so the picture is the left half
    // of the first "A". The second one is cut off and does not move to a new line.
    EXPECT_EQ(picture(60, 20, 4, 8, color(4)),
              std::string(kCellA).substr(0, 4) + "|..##|.##.|##..|####|##..|##..|##..");
    // PrintAt takes its place and font from the command and leaves no text state behind on the
    // layer.
    EXPECT_EQ(engine->find_text_state(0), nullptr);
    (void)renderer->take_calls();
    run(print_at(0, 0, "", 4, 1));
    EXPECT_EQ(calls_starting("draw_to_texture"), 0u);
}

// ---- text batched outside a frame

TEST_F(TextEngineTest, PrintsOutsideAFrameTouchNoRendererUntilTheirLayerIsDrawn) {
    run(print("AB"));  // packs the glyphs
    // Draws the warm-up print now, so that neither its glyph uploads nor its drawing are counted
    // below.
    engine->flush_all_text();
    gfxproto::Locate home;
    home.row = 0;
    home.col = 0;
    run(home);
    (void)renderer->take_calls();
    // With the cursor back home, the four prints land at y 0, 10, 20 and 30.
    for (int line = 0; line < 4; ++line) {
        run(print("AB", 4));
        gfxproto::SetSprite sprite;  // sprites and the scroll leave the batch waiting
        sprite.id = 1;
        run(sprite);
        run(gfxproto::SetScroll{0, 0, 0});
    }
    gfxproto::PrintAt at = print_at(32, 0, "A", 2);
    run(at);
    // Everything so far has only been queued: the sprite and scroll commands did not force the
    // text out, and the glyphs were already in the atlas.
    EXPECT_EQ(renderer->calls(), std::vector<std::string>{});
    engine->render_frame();
    // All four prints and the PrintAt go to the layer in a single drawing.
    EXPECT_EQ(calls_starting("draw_to_texture"), 1u);
    EXPECT_EQ(picture(0, 30, 8, 8, color(4)), kCellA);
    EXPECT_EQ(picture(32, 0, 8, 8, color(2)), kCellA);
    // Nothing is left to draw: the next frame draws no text.
    (void)renderer->take_calls();
    engine->render_frame();
    EXPECT_EQ(calls_starting("draw_to_texture"), 0u);
}

// Batched text must be drawn before anything else reaches the same layer; otherwise a later line
// would end up under an earlier print. Each case is judged by the one row where the line and the
// glyph overlap.
TEST_F(TextEngineTest, BatchedTextKeepsItsPlaceAmongTheLayersOtherDrawings) {
    gfxproto::Line line;  // across the glyph's second row
    line.x1 = 0;
    line.y1 = 1;
    line.x2 = 63;
    line.y2 = 1;
    line.color = 1;
    gfxproto::Print text = print("A", 4);
    text.x = 0;
    text.y = 0;
    // In these rows "o" is the line's colour and "#" the text's. A line drawn last hides the ink
    // completely, while text drawn last shows its three pixels.
    constexpr std::string_view kLineOver = "oooooooo";
    constexpr std::string_view kTextOver = "oo###ooo";
    struct Case {
        std::string name;
        std::vector<GfxCommand> commands;
        std::string_view row;
    };
    const std::vector<Case> cases{
        {"a line after the print", {text, line}, kLineOver},
        {"a print after the line", {line, text}, kTextOver},
        {"a sprite between them", {text, gfxproto::SetSprite{}, line}, kLineOver},
        {"a frame after the print starts from it",
         {text, gfxproto::BeginFrame{}, line, gfxproto::EndFrame{}},
         kLineOver},
        {"a print in a frame after the line",
         {line, gfxproto::BeginFrame{}, text, gfxproto::EndFrame{}},
         kTextOver},
    };
    for (const Case& c : cases) {
        // Without this the drawings of one case would still be on the layer in the next.
        engine->reset_layers();
        for (const GfxCommand& command : c.commands) run(command);
        EXPECT_EQ(picture(0, 1, 8, 1, color(4), color(1)), c.row) << c.name;
    }
}

TEST_F(TextEngineTest, WhatReadsOrClearsALayerSeesItsBatchedText) {
    gfxproto::Print text = print("A", 4);
    text.x = 0;
    text.y = 0;
    run(text);
    // The image has to be copied after the batched print is drawn; otherwise the grabbed pixels
    // would lack the text.
    ASSERT_EQ(run(gfxproto::GetImage{0, 0, 8, 8, "GRAB", std::nullopt}).reply,
              (GfxEvent{ev::ResourceLoaded{"GRAB", 8u, 8u}}));
    const auto grabbed = engine->textures().sprite_texture("GRAB");
    ASSERT_TRUE(grabbed);
    // Column 2 of row 1 is the first inked pixel of the "A".
    EXPECT_EQ(renderer->pixel(*grabbed, 2, 1), color(4));

    run(text);
    run(gfxproto::Cls{});
    const std::string cleared =
        "oooooooo|oooooooo|oooooooo|oooooooo|oooooooo|oooooooo|oooooooo|oooooooo";
    // Text drawn after the clear would show up as "#", so the clear has to come after the print
    // that was sent before it.
    EXPECT_EQ(picture(0, 0, 8, 8, color(4), color(0)), cleared);
    // Layers that go take their batched text with them.
    run(text);
    engine->reset_layers();
    // The reset drops the waiting text without drawing it, so it cannot turn up on the fresh
    // layer.
    EXPECT_FALSE(engine->text_batch().any_pending());
    EXPECT_EQ(picture(0, 0, 8, 8, color(4)), kBlankCell);
}

// A clear waits for the text that follows it and shares its drawing. Whatever else comes next gets
// a drawing of its own, and the order of the commands still decides what is seen.
TEST_F(TextEngineTest, AClearIsDrawnWithThePrintsBatchedAfterIt) {
    run(print("AB"));  // packs the glyphs
    engine->flush_all_text();
    gfxproto::Cls cls;
    cls.color = 2;
    gfxproto::Print text = print("A", 4);
    text.x = 0;
    text.y = 0;
    gfxproto::Line line;  // across the cell's second row
    line.x1 = 0;
    line.y1 = 1;
    line.x2 = 7;
    line.y2 = 1;
    line.color = 1;
    const std::string a_on_two =
        "oooooooo|oo###ooo|o##o##oo|##ooo##o|#######o|##ooo##o|##ooo##o|##ooo##o";
    const std::string only_two =
        "oooooooo|oooooooo|oooooooo|oooooooo|oooooooo|oooooooo|oooooooo|oooooooo";
    const std::string line_on_two =
        "oooooooo|########|oooooooo|oooooooo|oooooooo|oooooooo|oooooooo|oooooooo";
    struct Case {
        std::string name;
        std::vector<GfxCommand> commands;
        std::size_t drawings;  // into layers, up to the frame
        std::int32_t ink;      // the colour drawn over the clear's
        std::string picture;
    };
    // The first case needs one drawing because the print joins the waiting clear. In the second,
    // the print is already batched when the clear arrives, so it is drawn first and the clear
    // separately, which makes two.
    const std::vector<Case> cases{
        {"a clear, then a print", {cls, text}, 1, 4, a_on_two},
        {"a print, then a clear", {text, cls}, 2, 4, only_two},
        {"a clear, then a line", {cls, line}, 2, 1, line_on_two},
        {"a clear in a frame of its own, then a print",
         {gfxproto::BeginFrame{}, cls, gfxproto::EndFrame{}, text},
         1,
         4,
         a_on_two},
        {"a clear and a print in a frame (drawn at once, after the clear)",
         {gfxproto::BeginFrame{}, cls, text, gfxproto::EndFrame{}},
         2,
         4,
         a_on_two},
    };
    for (const Case& c : cases) {
        // The reset goes before the calls are dropped, so what it records is not counted for the
        // case.
        engine->reset_layers();
        (void)renderer->take_calls();
        for (const GfxCommand& command : c.commands) run(command);
        // Draws whatever is still waiting, so a clear that nothing followed is counted too.
        engine->render_frame();
        EXPECT_EQ(calls_starting("draw_to_texture"), c.drawings) << c.name;
        EXPECT_EQ(picture(0, 0, 8, 8, color(c.ink), color(2)), c.picture) << c.name;
    }
}

TEST_F(TextEngineTest, EraseStripsClearUnderTheRun) {
    // The strip is as wide as the wider of the text and the minimum: "AA" measures 16 and ignores
    // a minimum of 4, while "A" measures 8 and is widened to 20.
    struct Case {
        std::string text;
        std::int32_t minimum_width;
        std::uint32_t cleared;  // width of the cleared strip
    };
    for (const Case& c : {Case{"", 30, 30}, Case{"AA", 4, 16}, Case{"A", 20, 20}}) {
        // Fills the layer with opaque red, so erased pixels stand out from untouched ones.
        engine->draw_on_layer(0, [](Canvas& canvas) {
            canvas.set_color(255, 0, 0, 255);
            canvas.clear();
        });
        // The result is the advance of the text, 8 per character, and not the width of the strip:
        // an empty text returns 0 even though 30 pixels are cleared.
        EXPECT_EQ(render_text_run(*engine, 0, c.text, 0, 0, 0xFF00FF00u, std::nullopt,
                                  "IBM EGA 8x8", 8, true, c.minimum_width),
                  std::int32_t(c.text.size() * 8));
        // The last column of the strip holds no ink in any case, as the "A" leaves column 7 of its
        // cell blank. The next column and row 8 must still be red, which pins the strip to the
        // font size in height.
        EXPECT_EQ(shown(c.cleared - 1, 0), kClear) << c.text;
        EXPECT_EQ(shown(c.cleared - 1, 7), kClear) << c.text;
        EXPECT_EQ(shown(c.cleared, 0), kRed) << c.text;
        EXPECT_EQ(shown(0, 8), kRed) << c.text;
    }
    // Without erase an empty text draws nothing at all.
    (void)renderer->take_calls();
    EXPECT_EQ(render_text_run(*engine, 0, "", 0, 0, 0, std::nullopt, "IBM EGA 8x8", 8, false, 30),
              0);
    EXPECT_EQ(calls_starting("draw_to_texture"), 0u);
}

TEST_F(TextEngineTest, GlyphQuadsAndTheHalfSizeGapOfMissingCharacters) {
    std::vector<GlyphQuad> quads;
    const QuadLayout layout = layout_glyph_quads(*engine, "A \u4e00g", "IBM EGA 8x8", 8, quads);
    // "A" 8, the space 8 without a quad, the missing character half the size, "g" 8.
    EXPECT_EQ(layout.advance, 28);
    EXPECT_EQ(layout.height, 8u);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].dx, 0);
    // The baseline is 8 below the top and the "A" is 7 rows high, so its quad starts at 8 - 7 = 1.
    EXPECT_EQ(quads[0].dy, 1);
    // The space and the missing character have no quads but still move the pen: 8 + 8 + 4 = 20.
    EXPECT_EQ(quads[1].dx, 20);
    EXPECT_EQ(quads[1].dy, 3);  // "g" reaches one row below the baseline at 8
    EXPECT_FALSE(quads[1].emoji);
    // A font that is not there draws nothing and leaves half the size per character.
    quads.clear();
    // Two characters at half of size 10 give 2 * 5 = 10.
    EXPECT_EQ(layout_glyph_quads(*engine, "AB", "No Such Font", 10, quads).advance, 10);
    EXPECT_TRUE(quads.empty());
}

// Cells are cut to whole pixels, so at size 1 the font's cell is 0 wide. The pen then stays at x 0
// for any text, and turning it into a column must not divide by that width.
TEST_F(TextEngineTest, ACellWidthOfZeroCountsColumnsInStepsOfOne) {
    ASSERT_EQ(run(gfxproto::SetFont{"Liberation Mono", 1}).reply, (GfxEvent{ev::Ready{}}));
    gfxproto::Print p = print("ab");
    p.no_newline = true;
    run(p);
    EXPECT_EQ(state().column, 0);
    EXPECT_EQ(state().row, 0);
}

TEST_F(TextEngineTest, SetCursorImagesAndTheSystemCursor) {
    // An image of 32 x 32 pixels with 4 bytes each, which gives the 4096 bytes in the calls below.
    engine->textures().insert_pixels(
        *renderer, "ARROW",
        ImageData{Pixels(32 * 32 * 4, 255), 32, 32, std::nullopt, std::nullopt, std::nullopt});
    (void)renderer->take_calls();
    // A missing hotspot coordinate defaults to the middle of the image, 32 / 2 = 16, separately
    // for x and y, as the next command with only x shows.
    run(gfxproto::SetCursor{"ARROW", std::nullopt, std::nullopt});
    run(gfxproto::SetCursor{"ARROW", 3, std::nullopt});
    // An unknown image makes no renderer call, so the cursor stays as it was. A command without a
    // name goes back to the system cursor. Four commands therefore record three calls.
    run(gfxproto::SetCursor{"MISSING", 1, 1});
    run(gfxproto::SetCursor{});
    EXPECT_EQ(renderer->take_calls(),
              (std::vector<std::string>{"set_cursor_image(4096 bytes, 32, 32, 16, 16) -> ok",
                                        "set_cursor_image(4096 bytes, 32, 32, 3, 16) -> ok",
                                        "reset_cursor()"}));
}

// ---- font commands

std::string base64_of(std::span<const std::uint8_t> bytes) {
    return cache::base64_encode(bytes);
}

TEST_F(TextEngineTest, LoadFontReplies) {
    const BuiltinFontFiles files = builtin_font_files();
    const std::string woff1 = base64_of(std::vector<std::uint8_t>{'w', 'O', 'F', 'F', 0, 1});
    struct Case {
        std::string name;
        gfxproto::LoadFont command;
        GfxEvent reply;
    };
    const std::string hint = "The font file may be corrupted or in an unsupported format";
    auto error = [](std::string message, std::optional<std::string> hint) {
        return GfxEvent{graphics_error_event("LoadFont", message, hint)};
    };
    // The cases share one engine and depend on their order: "Mono" is known without data in the
    // fourth only because the first loaded it. A font that is already there wins over the hash; an
    // unknown one with a hash answers with a cache miss, and one with neither is an error.
    const std::vector<Case> cases{
        {"a TrueType file",
         {"Mono", base64_of(files.liberation_mono), std::nullopt, std::nullopt},
         ev::ResourceLoaded{"Mono", 0u, 0u}},
        {"WOFF1",
         {"Old", woff1, std::nullopt, std::nullopt},
         error("Failed to load font 'Old': WOFF1 fonts not yet supported, please use WOFF2 or TTF",
               hint)},
        {"a built-in font without data",
         {"Liberation Mono", std::nullopt, std::nullopt, 0},
         ev::ResourceLoaded{"Liberation Mono", 0u, 0u}},
        {"a loaded font without data",
         {"Mono", std::nullopt, "abc", std::nullopt},
         ev::ResourceLoaded{"Mono", 0u, 0u}},
        {"an unknown font with its hash",
         {"New", std::nullopt, "abc", std::nullopt},
         ev::CacheMiss{"abc"}},
        {"an unknown font without anything",
         {"New", std::nullopt, std::nullopt, std::nullopt},
         error("No font data provided for 'New'", "Provide the font data with LOADFONT")},
    };
    log::Capture capture;
    for (const Case& c : cases) EXPECT_EQ(run(c.command).reply, c.reply) << c.name;
    // Naming a built-in font does not parse it.
    EXPECT_TRUE(capture.take().empty());

    // The space and the exclamation mark are outside the base64 alphabet, so decoding fails before
    // any font is parsed. Only the start of the message is compared.
    const auto bad = run(gfxproto::LoadFont{"Bad", "not base64!", std::nullopt, std::nullopt});
    const auto* failed = std::get_if<ev::Error>(&*bad.reply);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->message.rfind("Failed to load font 'Bad': Base64 decode error: ", 0), 0u)
        << failed->message;
    EXPECT_EQ(failed->operation, "LoadFont");
    // A failed load must not leave the name registered.
    EXPECT_FALSE(engine->text().has_font("Bad"));
}

TEST_F(TextEngineTest, SetFontLoadsLazilyAndWarmsTheAtlasOncePerFontAndSize) {
    log::Capture capture;
    EXPECT_EQ(run(gfxproto::SetFont{"IBM BIOS", 16}).reply, (GfxEvent{ev::Ready{}}));
    // The font was only registered until now; choosing it is what parses it, and that logs the
    // line.
    EXPECT_EQ(capture.take(), (std::vector<log::CapturedLine>{
                                  {log::Stream::err, "[veltogfx] Loading font: IBM BIOS\n"}}));
    EXPECT_EQ(engine->current_font_name(), "IBM BIOS");
    EXPECT_EQ(engine->current_font_size(), 16.0f);
    EXPECT_EQ(state().font_name, "IBM BIOS");
    EXPECT_EQ(state().font_size, 16u);
    EXPECT_TRUE(engine->atlas().is_warmed("IBM BIOS", 16));
    // 94 printable characters with ink (not the space) and the symbols the font has.
    const std::size_t packed = calls_starting("write_texture_region");
    EXPECT_GT(packed, 94u);
    EXPECT_LE(packed, 94u + 23u);

    (void)renderer->take_calls();
    // The same font and size again: the atlas is already warm, so nothing is uploaded or parsed.
    run(gfxproto::SetFont{"IBM BIOS", 16});
    EXPECT_EQ(calls_starting("write_texture_region"), 0u);
    EXPECT_TRUE(capture.take().empty());
    // Another size needs its own glyph bitmaps, so the atlas is warmed again even though the font
    // is already parsed.
    run(gfxproto::SetFont{"IBM BIOS", 8});
    EXPECT_GT(calls_starting("write_texture_region"), 94u);
}

TEST_F(TextEngineTest, SetFontRefusesAnUnknownName) {
    const auto outcome = run(gfxproto::SetFont{"Nope", 12});
    EXPECT_EQ(
        outcome.reply,
        (GfxEvent{graphics_error_event("SetFont", "Font 'Nope' not found",
                                       "Use LOADFONT to load a custom font, or use a "
                                       "built-in font like 'IBM BIOS' or 'Liberation Mono'")}));
    // A refused name leaves the default font and size in place.
    EXPECT_EQ(engine->current_font_name(), "IBM EGA 8x8");
    EXPECT_EQ(engine->current_font_size(), 8.0f);
}

// Three characters but two different ones, so two uploads. Laying them out afterwards finds both
// in the atlas and uploads nothing more.
TEST_F(TextEngineTest, EnsureGlyphsPacksTheCharactersWithoutWarmingTheFont) {
    EXPECT_EQ(run(gfxproto::EnsureGlyphs{"A\u00e9A", "IBM EGA 8x8", 8}).reply,
              (GfxEvent{ev::Ready{}}));
    EXPECT_EQ(calls_starting("write_texture_region"), 2u);
    EXPECT_FALSE(engine->atlas().is_warmed("IBM EGA 8x8", 8));
    (void)renderer->take_calls();
    std::vector<GlyphQuad> quads;
    (void)layout_glyph_quads(*engine, "\u00e9A", "IBM EGA 8x8", 8, quads);
    EXPECT_EQ(quads.size(), 2u);
    EXPECT_EQ(calls_starting("write_texture_region"), 0u);
}

TEST_F(TextEngineTest, TextToImageStoresWhiteTextOnClearPixels) {
    // No font is named, and the image comes out at two cells of 8 x 8.
    const auto made = run(gfxproto::TextToImage{"AA", "LABEL", std::nullopt, 8});
    EXPECT_EQ(made.reply, (GfxEvent{ev::ResourceLoaded{"LABEL", 16u, 8u}}));
    const ImageData* image = engine->textures().image("LABEL");
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->pixels.size(), 16u * 8 * 4);
    auto pixel = [&](std::uint32_t x, std::uint32_t y) {
        // Rows follow each other without padding, 16 pixels each and 4 bytes a pixel: pixel (2, 1)
        // starts at (16 + 2) * 4 = 72.
        const std::size_t at = (std::size_t{y} * 16 + x) * 4;
        return Rgba{image->pixels[at], image->pixels[at + 1], image->pixels[at + 2],
                    image->pixels[at + 3]};
    };
    EXPECT_EQ(pixel(2, 1), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(pixel(0, 1), kClear);
    // An empty text still stores an image, of 1 x 1 instead of zero size.
    EXPECT_EQ(run(gfxproto::TextToImage{"", "EMPTY", "IBM BIOS", 8}).reply,
              (GfxEvent{ev::ResourceLoaded{"EMPTY", 1u, 1u}}));
}

TEST(TextWithoutFontsTest, AnEngineWithoutAFontFacilityPrintsNothing) {
    log::Capture capture;
    auto owned = std::make_unique<SoftwareRenderer>();
    SoftwareRenderer* renderer = owned.get();
    GfxEngine engine(std::move(owned));
    ASSERT_TRUE(engine.handle_command(window_command(16, 16, 1, 1)).reply);
    gfxproto::Print p;
    p.text = "A";
    p.font_name = "IBM EGA 8x8";
    p.font_size = 8;
    p.fg_color = 15;
    engine.handle_command(p);
    // With a font, this pixel would be the first ink of the "A".
    EXPECT_EQ(renderer->pixel(*engine.layers().front_texture(0), 2, 1), kClear);
    // The cursor moves even though nothing can be drawn, so rows are counted the same with and
    // without fonts.
    EXPECT_EQ(engine.text_state(0).row, 1);
    EXPECT_TRUE(capture.take().empty());
}

}  // namespace
}  // namespace velto::gfx::test

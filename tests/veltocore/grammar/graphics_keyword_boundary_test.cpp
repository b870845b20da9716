// Where a graphics keyword ends: names that begin with a keyword stay assignments, keywords
// written without blanks still work, and the family's place among the other statements.
#include <gtest/gtest.h>

#include <string>

#include "grammar_case.hpp"

namespace {

using velto::testing::graphics_shape;

// Statement keywords must give way when the text goes on as a name or as an assignment target. For
// colorIndex = 3 the COLOR rule must not match and leave Index = 3 as its operand.
TEST(GraphicsGrammarBoundary, NamesThatBeginWithAKeywordAreAssigned) {
    for (const char* name :
         {"colorIndex", "fontSize", "windowW", "clsX", "locateX", "gprintCount", "setfontName",
          "lineWidth", "circleR", "polygonN", "paletteIdx", "putimageX", "freeImages",
          "freeLayerCount", "showSprites", "hideSpriteN", "setLayerId", "setScrollX", "setCursorX",
          "setImageX", "spriteCount", "endFrameCount", "beginSceneNo", "boundaryDeleteX",
          "reserveSpriteId", "emitparticleRate", "screenTextCols", "createLayerW",
          // Names spelled exactly as the keywords of a statement that may end after them.
          "cls", "locate", "gprint", "endFrame", "beginFrame", "resetLayers", "fontReset",
          "boundaryClear", "screenNative"}) {
        const std::string source = std::string(name) + " = 3";
        const std::string shape = graphics_shape(source);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The renderer does not unwrap the assignment pair, hence its name comes first; the
        // target and the value are not compared.
        EXPECT_EQ(shape.rfind("assignment(", 0), 0u) << source << " gave " << shape;
    }
}

// A quote or a parenthesis cannot continue a name, so it may touch the keyword. The parentheses
// then belong to the operand: CLS(3) gives {(3)}, not {3}.
TEST(GraphicsGrammarBoundary, KeywordsStillJoinWhereNoNameCanFollow) {
    struct Case {
        const char* source;
        const char* shape;
    };
    for (const Case& c : {
             Case{"SETIMAGE\"a\"", "setimage_stmt({\"a\"})"},
             Case{"CLS(3)", "cls_stmt(cls_color({(3)}))"},
             Case{"COLOR(7)", "gfx_color_stmt({(7)})"},
             Case{"ENABLESPRITE 1", "enable_sprite_stmt({1})"},
             Case{"BOUNDARYCLEAR", "boundary_stmt(boundary_clear_stmt)"},
             Case{"RESETLAYERS", "reset_layers_stmt"},
             Case{"SETSPRITE 1 GHOST", "set_sprite_stmt({1} sprite_modifier(sprite_ghost_mod))"},
         }) {
        EXPECT_EQ(graphics_shape(c.source), c.shape) << c.source;
    }
}

// These words lack an equals sign as well, so the assignment rule cannot pick them up and the
// whole program fails.
TEST(GraphicsGrammarBoundary, KeywordsFollowedDirectlyByLettersAreNoStatement) {
    // Each of these would otherwise read the rest of the word as an operand.
    for (const char* source :
         {"COLOR15", "CLSX", "FREE IMAGES 1", "WINDOWRESET", "SHOW SPRITES 1"}) {
        EXPECT_EQ(graphics_shape(source), "parse error") << source;
    }
}

TEST(GraphicsGrammarBoundary, InlineIfCarriesGraphicsStatements) {
    // CLS must stop its optional operands at ELSE, so 1 is the colour and PSET becomes the second
    // inline_statement.
    EXPECT_EQ(graphics_shape("IF a THEN CLS 1 ELSE PSET (1, 1)"),
              "control_stmt(if_stmt(if_singleline({a} inline_statement(cls_stmt(cls_color({1}))) "
              "inline_statement(pset_stmt(kw_pset {(1, 1)})))))");
    // OFF must still count as the keyword when ELSE follows it instead of the end of the line;
    // read as an operand, it would show as {OFF}.
    EXPECT_EQ(graphics_shape("IF a THEN SET CURSOR OFF ELSE BEGIN FRAME"),
              "control_stmt(if_stmt(if_singleline({a} inline_statement(set_cursor_stmt) "
              "inline_statement(begin_frame_stmt))))");
}

// END, SET and PRINT lines share first words or letters with graphics statements such as END FRAME
// and SET SPRITE, yet must reach their own family.
TEST(GraphicsGrammarBoundary, OtherFamiliesKeepTheirLines) {
    EXPECT_EQ(graphics_shape("PRINT 1").rfind("io_stmt(", 0), 0u);
    EXPECT_EQ(graphics_shape("END"), "end_stmt(word_boundary)");
    EXPECT_EQ(graphics_shape("SET STATE 1").rfind("runtime_stmt(", 0), 0u);
}

}  // namespace

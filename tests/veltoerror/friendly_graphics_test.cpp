// The graphics-failure rules: the rule order (font before image before shader ...) and the
// sentence with and without a quoted name.
#include <gtest/gtest.h>

#include <string>

#include "veltoerror/friendly_texts.hpp"

namespace velto::error {
namespace {

// One row: the name of the graphics operation, the raw failure detail and the full sentence they
// must produce. The two inputs can be plain pointers because the rows fill them with string
// literals, which live as long as the program.
struct GraphicsCase {
    const char* operation;
    const char* detail;
    std::string expected;
};

class FriendlyGraphics : public ::testing::TestWithParam<GraphicsCase> {};

// Compares the whole sentence, so a change in wording, punctuation or backticks fails the row.
// Where operation and detail could satisfy several rules, the expected text also pins which rule
// has to win.
TEST_P(FriendlyGraphics, GivesTheSentenceOfTheFirstMatchingRule) {
    const auto& c = GetParam();
    EXPECT_EQ(friendly_graphics_message(c.operation, c.detail), c.expected);
}

// Several rows guard the rule order and the matching. SetFont, SETFONT and setfont reach the same
// rule, so case is ignored. SET LAYER with a shader compile failure must give the shader sentence,
// so that rule comes before the layer one. A name is quoted back only if the detail has it in
// quotes: 'Retro' and "Retro" both work, while "Sprite 4" yields the general sentence. The texture
// row leaves out 'big' although it is quoted. Palette matches no specific rule and falls to the
// last sentence, which keeps the operation's spelling and appends the detail.
INSTANTIATE_TEST_SUITE_P(
    Rules, FriendlyGraphics,
    ::testing::Values(
        GraphicsCase{"SetFont", "Font 'Retro' not found",
                     "I couldn't find a font called `Retro`! Make sure it's loaded with "
                     "`LOADFONT` first."},
        GraphicsCase{"SETFONT", "Font \"Retro\" not found",
                     "I couldn't find a font called `Retro`! Make sure it's loaded with "
                     "`LOADFONT` first."},
        GraphicsCase{"setfont", "not found",
                     "I couldn't find that font! Make sure it's loaded with `LOADFONT` first."},
        GraphicsCase{"LOADFONT", "Failed to load font 'a.ttf': bad table",
                     "I had trouble loading the font `a.ttf`! The font file might be corrupted or "
                     "in an unsupported format."},
        GraphicsCase{"LOADFONT", "font load error",
                     "I had trouble loading that font! The file might be corrupted or in an "
                     "unsupported format."},
        GraphicsCase{"PutImage", "Image 'hero' not found",
                     "I couldn't find an image called `hero`! Make sure it's loaded with "
                     "`LOADIMAGE` first."},
        GraphicsCase{"LOADIMAGE", "Failed to create texture 'big'",
                     "I ran into trouble creating a texture! The image might be too large or in "
                     "an unsupported format."},
        GraphicsCase{"SET LAYER", "Shader 'wave' failed to COMPILE",
                     "There's a problem with your shader `wave`! Double-check the SHADER block "
                     "syntax."},
        GraphicsCase{"SET LAYER", "shader compilation error",
                     "There's a problem with your shader! Double-check the SHADER block syntax."},
        GraphicsCase{"SetShader", "not found",
                     "I can't find that shader! Make sure it's defined before using it."},
        GraphicsCase{"SetShader", "'glow' not found",
                     "I can't find a shader called `glow`! Make sure it's defined before using "
                     "it."},
        GraphicsCase{"SetLayer", "Layer 'bg' not found",
                     "I can't find that layer! Make sure it exists before drawing to it."},
        GraphicsCase{"MoveSprite", "Sprite 4 not found",
                     "I can't find that sprite! Make sure it's enabled before using it."},
        GraphicsCase{"CIRCLE", "draw call rejected",
                     "Something went wrong while rendering! draw call rejected"},
        GraphicsCase{"SCREEN", "GPU device lost",
                     "The graphics system ran into a problem! This might be a hardware or driver "
                     "issue.\n\nDetails: GPU device lost"},
        GraphicsCase{"SCREEN", "opengl context lost",
                     "The graphics system ran into a problem! This might be a hardware or driver "
                     "issue.\n\nDetails: opengl context lost"},
        GraphicsCase{"Palette", "index 300 out of range",
                     "Something went wrong in `Palette`! index 300 out of range"}));

}  // namespace
}  // namespace velto::error

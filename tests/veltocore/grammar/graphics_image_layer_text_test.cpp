// The pairs that the image, FREE, layer, map, text, font and palette statements leave.
#include <gtest/gtest.h>

#include "grammar_case.hpp"

namespace {

using velto::testing::graphics_shape;

using velto::testing::expect_shapes;

// The left text of a row is source and the right text is the rendered pair, where an expression
// shows as its own text in braces. LOADPNG and LOADIMG share loadimg_stmt, as SETIMAGE and SET
// IMAGE share setimage_stmt, so the pair name does not tell which spelling was used. Operands
// carry no role: in TEXTTOIMAGE "hi", "t", 24, "Arial" the 24 is known by its position alone.
TEST(GraphicsGrammarImage, LoadCreateCaptureAndTarget) {
    expect_shapes({
        {"LOADPNG \"hero.png\", \"hero\"", "loadimg_stmt({\"hero.png\"} {\"hero\"})"},
        {"loadimg f$, n$ AS SPRITESHEET(16, 16)",
         "loadimg_stmt({f$} {n$} spritesheet_clause({16} {16}))"},
        {"NEWIMAGE 64, 32, 0, \"box\" as spritesheet(16, 16)",
         "newimage_stmt({64} {32} {0} {\"box\"} spritesheet_clause({16} {16}))"},
        {"ASIMAGE \"pix\", \"img\", 8, 8", "asimage_stmt({\"pix\"} {\"img\"} {8} {8})"},
        {"GETIMAGE (0, 0)-(31, 31), \"shot\"", "getimage_stmt({(0, 0)-(31, 31)} {\"shot\"})"},
        {"SETIMAGE \"a\"", "setimage_stmt({\"a\"})"},
        {"SET IMAGE \"\"", "setimage_stmt({\"\"})"},
        {"TEXTTOIMAGE \"hi\", \"t\"", "texttoimage_stmt({\"hi\"} {\"t\"})"},
        {"TEXTTOIMAGE \"hi\", \"t\", 24, \"Arial\"",
         "texttoimage_stmt({\"hi\"} {\"t\"} {24} {\"Arial\"})"},
        {"TOSPRITESHEET \"s\", \"a\", \"b\", \"c\"",
         "tospritesheet_stmt({\"s\"} {\"a\"} {\"b\"} {\"c\"})"},
        // A sprite sheet needs two sources.
        {"TOSPRITESHEET \"s\", \"a\"", "parse error"},
    });
}

// The frame and the modifiers have wrapper pairs because both are optional and follow the same
// comma. With "hero", 1 the third child is putimage_frame({1}); with "hero", ALPHA(0.5) it is a
// putimage_modifier. Code that walks the pair must therefore look at the rule of the third child,
// not at its index.
TEST(GraphicsGrammarImage, PutImageFrameAndModifiers) {
    // Modifiers stay in source order and may hold different operand counts: ROTATE(45) leaves one
    // expression and ROTATE(9, 1, 2) leaves three. SCALETO begins with the letters of SCALE, so
    // the row that uses both checks that each reaches its own rule.
    expect_shapes({
        {"PUTIMAGE (100, 100), \"hero\"", "putimage_stmt({(100, 100)} {\"hero\"})"},
        {"PUTIMAGE (1, 1), \"hero\", 1", "putimage_stmt({(1, 1)} {\"hero\"} putimage_frame({1}))"},
        // An operand that begins with a modifier keyword is a modifier, not the frame.
        {"PUTIMAGE (1, 1), \"hero\", ALPHA(0.5)",
         "putimage_stmt({(1, 1)} {\"hero\"} putimage_modifier(alpha_mod({0.5})))"},
        {"PUTIMAGE p, img, 2, ROTATE(45), REGION(0, 0, 16, 16), MAP(m, 0, 0, 9, 9), FLIPX, flipy",
         "putimage_stmt({p} {img} putimage_frame({2}) putimage_modifier(rotate_mod({45})) "
         "putimage_modifier(region_mod({0} {0} {16} {16})) "
         "putimage_modifier(map_mod({m} {0} {0} {9} {9})) putimage_modifier(flipx_mod) "
         "putimage_modifier(flipy_mod))"},
        {"PUTIMAGE p, img, SCALETO(3, 4), SCALE(1, 2), ROTATE(9, 1, 2)",
         "putimage_stmt({p} {img} putimage_modifier(scaleto_mod({3} {4})) "
         "putimage_modifier(scale_mod({1} {2})) putimage_modifier(rotate_mod({9} {1} {2})))"},
        // ORIGIN takes an optional point.
        {"PUTIMAGE p, img, ORIGIN(8, 8)",
         "putimage_stmt({p} {img} putimage_modifier(origin_mod({8} {8})))"},
        {"PUTIMAGE p, img, ORIGIN", "putimage_stmt({p} {img} putimage_modifier(origin_mod))"},
        // Modifiers are separated by commas.
        {"PUTIMAGE p, img, FLIPX FLIPY", "parse error"},
    });
}

// The word after FREE selects the inner pair, and free_stmt stays visible around it because the
// renderer unwraps only statement and graphics_stmt. SPRITE is not among the targets, so that row
// fails as a whole program.
TEST(GraphicsGrammarImage, FreeTargets) {
    expect_shapes({
        {"FREE IMAGE \"hero\"", "free_stmt(free_image_stmt({\"hero\"}))"},
        {"free layer 2", "free_stmt(free_layer_stmt({2}))"},
        {"FREE MP3 m", "free_stmt(free_mp3_stmt({m}))"},
        {"FREE WAV \"boom\"", "free_stmt(free_wav_stmt({\"boom\"}))"},
        {"FREE SPRITE 1", "parse error"},
    });
}

// ON and OFF leave no pair of their own, so WRAPX OFF and a bare WRAPX render alike. In CREATE MAP
// the same create_map_layer_spec rule serves two places: 0 TO 2 inside the parentheses comes first
// and 3 TO 5 after AS LAYER comes second. When the first is left out, the single spec is the one
// after AS LAYER, so the last spec is the target in both rows.
TEST(GraphicsGrammarLayer, CreateAndSet) {
    // The SHADER clause follows the modifiers without a comma, and NONE leaves set_layer_shader
    // with no children. SET CURSOR takes both numbers after the name or neither, which is why
    // "hand", 2 fails while "hand", 2, 3 parses.
    expect_shapes({
        {"CREATE LAYER 1, 640, 480", "create_layer_stmt({1} {640} {480})"},
        {"CREATE MAP(\"level.json\") AS LAYER 1",
         "create_map_stmt({\"level.json\"} create_map_layer_spec({1}))"},
        {"CREATE MAP(\"level.json\", 0 TO 2) AS LAYER 3 TO 5, SPEED 30, WRAPX, WRAPY",
         "create_map_stmt({\"level.json\"} create_map_layer_spec({0} {2}) "
         "create_map_layer_spec({3} {5}) create_map_speed({30}) create_map_wrapx "
         "create_map_wrapy)"},
        {"SET LAYER 3", "set_layer_stmt({3})"},
        {"SET LAYER 2, ALPHA(0.5), WRAPX OFF, wrapy on",
         "set_layer_stmt({2} set_layer_modifier(alpha_mod({0.5})) "
         "set_layer_modifier(set_layer_wrapx) set_layer_modifier(set_layer_wrapy))"},
        {"SET LAYER 0, WRAPX, WRAPY",
         "set_layer_stmt({0} set_layer_modifier(set_layer_wrapx) "
         "set_layer_modifier(set_layer_wrapy))"},
        {"SET LAYER 1 SHADER NONE", "set_layer_stmt({1} set_layer_shader)"},
        {"SET LAYER 1, ALPHA(1) SHADER \"glow\", @strength = 0.5",
         "set_layer_stmt({1} set_layer_modifier(alpha_mod({1})) "
         "set_layer_shader({\"glow\"} shader_params(shader_param(ident{strength} {0.5}))))"},
        // NONE is a whole word: a shader variable whose name begins with it is a name.
        {"SET LAYER 1 SHADER noneShader$", "set_layer_stmt({1} set_layer_shader({noneShader$}))"},
        {"SET SCROLL 10, 20", "set_scroll_stmt({10} {20})"},
        {"SET SCROLL pos", "set_scroll_stmt({pos})"},
        {"SET CURSOR OFF", "set_cursor_stmt"},
        {"set cursor off", "set_cursor_stmt"},
        {"SET CURSOR \"hand\", 2, 3", "set_cursor_stmt({\"hand\"} {2} {3})"},
        {"SET CURSOR offCursor$", "set_cursor_stmt({offCursor$})"},
        {"SET CURSOR \"hand\", 2", "parse error"},
        {"RESET LAYERS", "reset_layers_stmt"},
    });
}

// LOCATE wraps its first two operands in locate_row and locate_col because either may be missing:
// LOCATE , 7 leaves only locate_col({7}), which a bare {7} could not tell from a row. The third
// operand stays a bare expression. ORIGIN without a point still leaves an origin_mod, so its
// presence can be told from its absence.
TEST(GraphicsGrammarText, ColorLocateWindowAndGprint) {
    // Separators are pairs too. GPRINT "a"; "b"; ends its list with a gfx_print_sep, while GPRINT
    // "a"; n ends with an expression, so a trailing semicolon can be seen from the last child.
    expect_shapes({
        {"COLOR 15", "gfx_color_stmt({15})"},
        {"COLOR 14, -1", "gfx_color_stmt({14} {-1})"},
        {"LOCATE 5, 10, 1", "gfx_locate_stmt(locate_row({5}) locate_col({10}) {1})"},
        {"LOCATE RELATIVE 2", "gfx_locate_stmt(locate_relative locate_row({2}))"},
        {"LOCATE , 7", "gfx_locate_stmt(locate_col({7}))"},
        {"LOCATE", "gfx_locate_stmt"},
        {"LOCATE 1, 1 ORIGIN(4, 1)",
         "gfx_locate_stmt(locate_row({1}) locate_col({1}) origin_mod({4} {1}))"},
        {"LOCATE ORIGIN(4, 1)", "gfx_locate_stmt(origin_mod({4} {1}))"},
        {"LOCATE 2 ORIGIN", "gfx_locate_stmt(locate_row({2}) origin_mod)"},
        {"LOCATE originRow, originCol",
         "gfx_locate_stmt(locate_row({originRow}) locate_col({originCol}))"},
        // ORIGIN after a comma is no operand; the clause takes no comma.
        {"LOCATE 1, 1, ORIGIN(4, 1)", "parse error"},
        {"WINDOW (0, 0)-(100, 50)", "gfx_window_stmt({(0, 0)-(100, 50)})"},
        {"WINDOW RESET", "gfx_window_stmt"},
        {"WINDOW resetArea", "gfx_window_stmt({resetArea})"},
        {"GPRINT", "gfx_print_stmt"},
        {"GPRINT \"a\"; \"b\";",
         "gfx_print_stmt(gfx_print_list({\"a\"} gfx_print_sep {\"b\"} gfx_print_sep))"},
        {"GPRINT \"a\"; n", "gfx_print_stmt(gfx_print_list({\"a\"} gfx_print_sep {n}))"},
        {"GPRINT WORDS RATE(5) \"hi\"",
         "gfx_print_stmt(gfx_print_words gfx_print_rate({5}) gfx_print_list({\"hi\"}))"},
        // Only ";" separates GPRINT items.
        {"GPRINT a, b", "parse error"},
    });
}

// FONT and SETFONT give the same setfont_stmt, whose first child is either a name expression or
// setfont_current_kw. CURRENT and RESET must match as whole words, or currentFont$ and resetFont$
// would lose their first letters to the keyword. A size that is left out leaves no pair, so one
// child means that no size was given.
TEST(GraphicsGrammarText, FontsAndPalette) {
    expect_shapes({
        {"LOADFONT \"f.ttf\", \"F\"", "loadfont_stmt({\"f.ttf\"} {\"F\"})"},
        {"SETFONT \"Arial\", 20", "setfont_stmt({\"Arial\"} {20})"},
        {"FONT \"Arial\"", "setfont_stmt({\"Arial\"})"},
        {"SETFONT CURRENT, 20", "setfont_stmt(setfont_current_kw {20})"},
        {"font current", "setfont_stmt(setfont_current_kw)"},
        {"SETFONT currentFont$, 20", "setfont_stmt({currentFont$} {20})"},
        {"FONT RESET", "font_reset_stmt"},
        {"FONT resetFont$", "setfont_stmt({resetFont$})"},
        {"PALETTE 5, 255, 0, 0", "palette_stmt({5} {255} {0} {0})"},
        {"PALETTE 5", "parse error"},
    });
}

}  // namespace

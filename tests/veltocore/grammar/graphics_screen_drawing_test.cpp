// The pairs that SCREEN, SCREEN TEXT, frames, CLS, PSET, PRESET, LINE, CIRCLE and POLYGON leave.
#include <gtest/gtest.h>

#include "grammar_case.hpp"

namespace {

using velto::testing::graphics_shape;

using velto::testing::expect_shapes;

TEST(GraphicsGrammarScreen, FormsByOperandCount) {
    expect_shapes({
        {"SCREEN 13", "screen_stmt(kw_screen {13})"},
        {"SCREEN 320, 200", "screen_stmt(kw_screen {320} {200})"},
        {"SCREEN 640, 480, \"Game\"", "screen_stmt(kw_screen {640} {480} {\"Game\"})"},
        {"SCREEN 640, 480, 2, 2", "screen_stmt(kw_screen {640} {480} {2} {2})"},
        {"SCREEN 640, 480, 2, 2, t$", "screen_stmt(kw_screen {640} {480} {2} {2} {t$})"},
        {"SCREEN NATIVE", "screen_stmt"},
        {"screen native, title$", "screen_stmt({title$})"},
        // NATIVE counts only as a whole word; a title that holds the word is an operand.
        {"SCREEN nativeMode", "screen_stmt(kw_screen {nativeMode})"},
        {"SCREEN 640, 480, \"native\"", "screen_stmt(kw_screen {640} {480} {\"native\"})"},
        // SCREEN six operands and SCREEN alone do not parse.
        {"SCREEN 1, 2, 3, 4, 5, 6", "parse error"},
    });
}

TEST(GraphicsGrammarScreen, TextScreen) {
    expect_shapes({
        {"SCREEN TEXT 80, 25", "screen_text_stmt({80} {25})"},
        {"SCREEN TEXT 80, 25, 2, 2 WITH modern",
         "screen_text_stmt({80} {25} {2} {2} screen_text_mode)"},
        {"screen text 40, 12 with ASCII", "screen_text_stmt({40} {12} screen_text_mode)"},
        // TEXT must be a whole word: these are a size and a mode.
        {"SCREEN textW, 480", "screen_stmt(kw_screen {textW} {480})"},
        {"SCREEN textMode", "screen_stmt(kw_screen {textMode})"},
    });
}

TEST(GraphicsGrammarScreen, FramesAreTwoStatements) {
    expect_shapes({
        {"BEGIN FRAME", "begin_frame_stmt"},
        {"end frame", "end_frame_stmt"},
        {"BEGIN FRAME\nPSET (1, 1)\nEND FRAME",
         "begin_frame_stmt ; pset_stmt(kw_pset {(1, 1)}) ; end_frame_stmt"},
        {"ENDFRAME", "end_frame_stmt"},
    });
}

TEST(GraphicsGrammarCls, ClausesInOrderEachOnce) {
    expect_shapes({
        {"CLS", "cls_stmt"},
        {"CLS 0", "cls_stmt(cls_color({0}))"},
        {"CLS -1", "cls_stmt(cls_color({-1}))"},
        {"CLS 2 TOIMAGE(\"shot\") EFFECT(WIPEY) SPEED 30 SIZE 4",
         "cls_stmt(cls_color({2}) cls_toimage(string{\"shot\"}) "
         "cls_effect(cls_effect_type(cls_builtin_effect)) cls_speed({30}) cls_size({4}))"},
        {"CLS EFFECT(\"Swirl\")", "cls_stmt(cls_effect(cls_effect_type(string{\"Swirl\"})))"},
        {"CLS EFFECT(dissolve) SPEED 5",
         "cls_stmt(cls_effect(cls_effect_type(cls_builtin_effect)) cls_speed({5}))"},
        // A clause keyword is never read as the colour.
        {"CLS SPEED 10", "cls_stmt(cls_speed({10}))"},
        {"CLS SIZE 2", "cls_stmt(cls_size({2}))"},
        // Out of order. An EFFECT clause that does not match leaves an ordinary colour
        // expression (a call of EFFECT), since the colour is read where no clause matches.
        {"CLS SPEED 10 EFFECT(FADE)", "parse error"},
        {"CLS EFFECT(swirl)", "cls_stmt(cls_color({EFFECT(swirl)}))"},
    });
}

TEST(GraphicsGrammarDrawing, PointsCirclesAndLines) {
    expect_shapes({
        {"PSET (100, 100)", "pset_stmt(kw_pset {(100, 100)})"},
        {"PSET (1, 2), 4", "pset_stmt(kw_pset {(1, 2)} {4})"},
        {"PRESET (1, 2)", "preset_stmt(kw_preset {(1, 2)})"},
        {"CIRCLE (160, 100), 50", "circle_stmt({(160, 100)} {50})"},
        {"CIRCLE (160, 100), 50, 4, 2", "circle_stmt({(160, 100)} {50} {4} {2})"},
        {"LINE (0, 0)-(9, 9), 15", "line_stmt({(0, 0)-(9, 9)} {15})"},
        {"LINE (0, 0)-(9, 9), 15, b", "line_stmt({(0, 0)-(9, 9)} {15} line_style)"},
        {"LINE (0, 0)-(9, 9), BF", "line_stmt({(0, 0)-(9, 9)} line_style)"},
        // A colour variable that begins with B is a colour, not a style.
        {"LINE (0, 0)-(9, 9), blue", "line_stmt({(0, 0)-(9, 9)} {blue})"},
        {"LINE (0, 0)-(9, 9), bf2, BF", "line_stmt({(0, 0)-(9, 9)} {bf2} line_style)"},
        // The range alone does not parse.
        {"LINE (0, 0)-(9, 9)", "parse error"},
        // LINE INPUT # stays the file statement.
        {"LINE INPUT #1, a$", "data_stmt(line_input_stmt(file_handle ident{a$}))"},
    });
}

TEST(GraphicsGrammarDrawing, LineStyleTextHoldsNoBlanks) {
    const auto result = velto::core::parse(velto::core::Rule::program, "LINE r, 1, bf  \n");
    const auto& tree = std::get<velto::core::ParseTree>(result);
    const auto& line = tree.pairs()[0].inner[0].inner[0].inner[0];
    ASSERT_EQ(line.rule, velto::core::Rule::line_stmt);
    EXPECT_EQ(tree.text(line.inner.back()), "bf");
}

TEST(GraphicsGrammarPolygon, VerticesFillTextureAndModifiers) {
    expect_shapes({
        {"POLYGON ((0, 0), (10, 0), (5, 8)), 15",
         "polygon_stmt(polygon_vertex_list(polygon_vertex({(0, 0)}) polygon_vertex({(10, 0)}) "
         "polygon_vertex({(5, 8)})) {15})"},
        {"POLYGON pts, 15", "polygon_stmt(ident{pts} {15})"},
        {"POLYGON ((0, 0) UV (0, 0), (1, 0) uv (1, 0)), 15, 1, \"tex\"",
         "polygon_stmt(polygon_vertex_list(polygon_vertex({(0, 0)} {(0, 0)}) "
         "polygon_vertex({(1, 0)} {(1, 0)})) {15} polygon_opt_fill_texture({1} {\"tex\"}))"},
        {"POLYGON pts, 15, SCALE(2, 2), ROTATE(45, 10, 20)",
         "polygon_stmt(ident{pts} {15} polygon_modifier(scale_mod({2} {2})) "
         "polygon_modifier(rotate_mod({45} {10} {20})))"},
        {"POLYGON pts, 15, 3, OFFSET(1, 2), SCALETO(4, 5)",
         "polygon_stmt(ident{pts} {15} polygon_opt_fill_texture({3}) "
         "polygon_modifier(offset_mod({1} {2})) polygon_modifier(scaleto_mod({4} {5})))"},
        // A fill operand may not begin with a modifier keyword.
        {"POLYGON pts, 15, scaleFactor", "parse error"},
    });
}

TEST(GraphicsGrammarPolygon, UvSourceIsANameOnlyBeforeTheEndOrAModifier) {
    expect_shapes({
        {"POLYGON pts, 15, UV(uvs, SCALE(2, 2))",
         "polygon_stmt(ident{pts} {15} polygon_modifier(uv_mod(ident{uvs} "
         "uv_modifier(scale_mod({2} {2})))))"},
        {"POLYGON pts, 15, UV(uvs)",
         "polygon_stmt(ident{pts} {15} polygon_modifier(uv_mod(ident{uvs})))"},
        {"POLYGON pts, 15, UV((0, 0), (1, 1), OFFSET(1, 1))",
         "polygon_stmt(ident{pts} {15} polygon_modifier(uv_mod(uv_coord_list({(0, 0)} {(1, 1)}) "
         "uv_modifier(offset_mod({1} {1})))))"},
        {"POLYGON pts, 15, UV(table(1), ROTATE(90))",
         "polygon_stmt(ident{pts} {15} polygon_modifier(uv_mod(uv_coord_list({table(1)}) "
         "uv_modifier(rotate_mod({90})))))"},
    });
}

}  // namespace

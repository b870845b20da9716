// SCREEN, SCREEN TEXT, frames, CLS, PSET, PRESET, LINE, CIRCLE and POLYGON as built statements.
#include <gtest/gtest.h>

#include "statement_cases.hpp"

namespace velto::ast {
namespace {

using testing::expect_trees;
using testing::TreeCase;

// The number of operands decides what they mean: one is a mode, two are width and height, and four
// add a scale for each axis. A title string can close the list, so `640, 480, "Game"` fills title
// while `640, 480, 2, 2` fills scale_x and scale_y. NATIVE counts only as a bare word of its own:
// `nativeMode` stays a variable used as the mode, and the quoted "Native" stays a title.
TEST(GraphicsBuildScreen, OperandsByCountAndTheNativeWord) {
    // An operand that was not written is missing from the printed tree instead of being shown with
    // a default. That is why WITH ASCII prints the same as no WITH clause, while WITH Modern adds
    // modern=true. Identifiers come out in upper case and string literals keep their case, so the
    // expected text must follow both.
    const TreeCase cases[] = {
        {"SCREEN 13", "Screen{mode=13}"},
        {"SCREEN 320, 200", "Screen{width=320, height=200}"},
        {"SCREEN 640, 480, \"Game\"", "Screen{width=640, height=480, title=\"Game\"}"},
        {"SCREEN 640, 480, 2, 2", "Screen{width=640, height=480, scale_x=2, scale_y=2}"},
        {"SCREEN 640, 480, 2, 3, \"Game\"",
         "Screen{width=640, height=480, scale_x=2, scale_y=3, title=\"Game\"}"},
        {"SCREEN NATIVE", "Screen{native=true}"},
        {"screen native, title$", "Screen{title=TITLE$, native=true}"},
        {"SCREEN 640, 480, \"Native\"", "Screen{width=640, height=480, title=\"Native\"}"},
        {"SCREEN nativeMode", "Screen{mode=NATIVEMODE}"},
        {"SCREEN TEXT 80, 25", "ScreenText{columns=80, rows=25}"},
        {"SCREEN TEXT 80, 25, 2, 2 WITH Modern",
         "ScreenText{columns=80, rows=25, scale_x=2, scale_y=2, modern=true}"},
        {"SCREEN TEXT 80, 25 WITH ASCII", "ScreenText{columns=80, rows=25}"},
        {"BEGIN FRAME\nEND FRAME", "BeginFrame{}\nEndFrame{}"},
    };
    expect_trees(cases);
}

// Effect names match in any letter case and each becomes its own effect type, while a quoted name
// becomes a CustomEffect that keeps the string as written. SIZE is accepted by the grammar but
// leaves no trace in the tree: `CLS SIZE 9` builds the same statement as plain `CLS`, and in the
// long case SPEED 30 is kept while SIZE 4 is gone.
TEST(GraphicsBuildCls, ClausesAndEffects) {
    const TreeCase cases[] = {
        {"CLS", "Cls{}"},
        {"CLS 0", "Cls{color=0}"},
        {"CLS 2 TOIMAGE(\"Shot\"\"1\") EFFECT(WIPEY) SPEED 30 SIZE 4",
         "Cls{color=2, toimage=\"Shot\"\"1\", effect=WipeYEffect{}, speed=30}"},
        {"CLS EFFECT(dissolve)", "Cls{effect=DissolveEffect{}}"},
        {"CLS EFFECT(Fade)", "Cls{effect=FadeEffect{}}"},
        {"CLS EFFECT(MELT)", "Cls{effect=MeltEffect{}}"},
        {"CLS EFFECT(block)", "Cls{effect=BlockEffect{}}"},
        {"CLS EFFECT(WipeX)", "Cls{effect=WipeXEffect{}}"},
        {"CLS EFFECT(\"Swirl\")", "Cls{effect=CustomEffect{name=\"Swirl\"}}"},
        {"CLS SIZE 9", "Cls{}"},
    };
    expect_trees(cases);
}

// LINE has to tell a style word from a colour. In `(0, 0)-(9, 9), Bf` the operand after the range
// is the style, so color stays unset instead of becoming a variable BF. In PSET a bare `c` in that
// place is the colour variable C. The style is printed even when none is written, as Plain,
// whereas a missing colour is left out.
TEST(GraphicsBuildDrawing, PointsCirclesAndLines) {
    const TreeCase cases[] = {
        {"PSET (100, 100)", "Pset{point=(100, 100)}"},
        {"PSET (1, 2), c", "Pset{point=(1, 2), color=C}"},
        {"PRESET (1, 2)", "Preset{point=(1, 2)}"},
        {"CIRCLE (160, 100), 50", "Circle{center=(160, 100), radius=50}"},
        {"CIRCLE (160, 100), 50, 4", "Circle{center=(160, 100), radius=50, color=4}"},
        {"CIRCLE (160, 100), 50, 4, 2", "Circle{center=(160, 100), radius=50, color=4, fill=2}"},
        {"LINE (0, 0)-(9, 9), 15", "Line{range=(0, 0)-(9, 9), color=15, style=Plain}"},
        {"LINE (0, 0)-(9, 9), 15, b", "Line{range=(0, 0)-(9, 9), color=15, style=Box}"},
        {"LINE (0, 0)-(9, 9), Bf", "Line{range=(0, 0)-(9, 9), style=FilledBox}"},
        // The first operand is the range even where it is written as the number 0.
        {"LINE 0, 15", "Line{range=0, color=15, style=Plain}"},
    };
    expect_trees(cases);
}

// Vertices come either as a written list or as the name of a variable, and the two build different
// types, List and VariableName. The operands after them go by position: `15, 1, "tex"` gives color
// 15, fill 1 and the texture. Each vertex carries its own optional UV, so a list may mix vertices
// with and without one. The modifiers field is printed even when it is empty.
TEST(GraphicsBuildPolygon, VerticesFillAndTexture) {
    const TreeCase cases[] = {
        {"POLYGON ((0, 0), (10, 0), (5, 8)), 15",
         "Polygon{vertices=List{vertices=[PolygonVertex{position=(0, 0)}, "
         "PolygonVertex{position=(10, 0)}, PolygonVertex{position=(5, 8)}]}, color=15, "
         "modifiers=PolygonModifiers{}}"},
        {"POLYGON pts, 15",
         "Polygon{vertices=VariableName{name=PTS}, color=15, modifiers=PolygonModifiers{}}"},
        {"POLYGON ((0, 0) UV (0, 0), (9, 0) UV (1, 0), p UV t), 15, 1, \"tex\"",
         "Polygon{vertices=List{vertices=[PolygonVertex{position=(0, 0), uv=(0, 0)}, "
         "PolygonVertex{position=(9, 0), uv=(1, 0)}, PolygonVertex{position=P, uv=T}]}, "
         "color=15, fill=1, texture=\"tex\", modifiers=PolygonModifiers{}}"},
        {"POLYGON pts, 15, 3",
         "Polygon{vertices=VariableName{name=PTS}, color=15, fill=3, "
         "modifiers=PolygonModifiers{}}"},
        // A vertex written as the number 0 keeps 0 as its position.
        {"POLYGON (0 UV (1, 1), (2, 2), (3, 3)), 1",
         "Polygon{vertices=List{vertices=[PolygonVertex{position=0, uv=(1, 1)}, "
         "PolygonVertex{position=(2, 2)}, PolygonVertex{position=(3, 3)}]}, color=1, "
         "modifiers=PolygonModifiers{}}"},
    };
    expect_trees(cases);
}

// A repeated modifier replaces the earlier one, so SCALE(2, 2) followed by SCALE(3, 3) leaves 3, 3
// and does not multiply to 6. Modifiers print in a fixed field order, not in the order written:
// ROTATE, OFFSET, SCALETO comes out as scale_to, rotate, offset.
TEST(GraphicsBuildPolygon, ModifiersAndTextureMapping) {
    // In the case with two ROTATE clauses inside UV, ROTATE(8, 1, 1) replaces ROTATE(9) together
    // with its pivot, and the SCALE(5, 5) after the closing parenthesis goes to the polygon. A
    // second UV replaces the whole mapping, so UV(a), UV(b) keeps just B. One name inside UV gives
    // a VariableName source; written coordinates give a List.
    const TreeCase cases[] = {
        {"POLYGON p, 1, SCALE(2, 2), ROTATE(45), SCALE(3, 3)",
         "Polygon{vertices=VariableName{name=P}, color=1, modifiers=PolygonModifiers{"
         "scale=ExprPair{first=3, second=3}, rotate=Rotation{angle=45}}}"},
        {"POLYGON p, 1, ROTATE(45, 10, 20), OFFSET(1, 2), SCALETO(4, 5)",
         "Polygon{vertices=VariableName{name=P}, color=1, modifiers=PolygonModifiers{"
         "scale_to=ExprPair{first=4, second=5}, rotate=Rotation{angle=45, pivot=ExprPair{"
         "first=10, second=20}}, offset=ExprPair{first=1, second=2}}}"},
        // The uv transforms belong to the texture mapping, not to the polygon.
        {"POLYGON p, 1, UV(uvs, SCALE(2, 2))",
         "Polygon{vertices=VariableName{name=P}, color=1, modifiers=PolygonModifiers{"
         "uv=PolygonUv{source=VariableName{name=UVS}, scale=ExprPair{first=2, second=2}}}}"},
        {"POLYGON p, 1, UV((0, 0), (1, 1), ROTATE(9), OFFSET(1, 1), ROTATE(8, 1, 1)), SCALE(5, 5)",
         "Polygon{vertices=VariableName{name=P}, color=1, modifiers=PolygonModifiers{"
         "uv=PolygonUv{source=List{coords=[(0, 0), (1, 1)]}, rotate=Rotation{angle=8, "
         "pivot=ExprPair{first=1, second=1}}, offset=ExprPair{first=1, second=1}}, "
         "scale=ExprPair{first=5, second=5}}}"},
        {"POLYGON p, 1, UV(a), UV(b)",
         "Polygon{vertices=VariableName{name=P}, color=1, modifiers=PolygonModifiers{"
         "uv=PolygonUv{source=VariableName{name=B}}}}"},
    };
    expect_trees(cases);
}

}  // namespace
}  // namespace velto::ast

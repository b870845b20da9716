// Image statements, FREE, layers, maps, text, fonts and the palette as built statements.
#include <gtest/gtest.h>

#include "statement_cases.hpp"

namespace velto::ast {
namespace {

using testing::expect_trees;
using testing::TreeCase;

// LOADPNG and LOADIMG build the same node. Since operands are matched by position, the third of
// TEXTTOIMAGE is the size and the fourth the font. In TOSPRITESHEET the first name is the output
// and the rest are sources, in order. For FREE, the word after it sets the kind, and the target
// may be any of a string, a number or a variable.
TEST(GraphicsBuildImage, OperandsByPosition) {
    const TreeCase cases[] = {
        {"LOADPNG \"hero.png\", \"hero\"", "LoadImg{file=\"hero.png\", name=\"hero\"}"},
        {"LOADIMG \"hero.png\", \"hero\"", "LoadImg{file=\"hero.png\", name=\"hero\"}"},
        {"LOADIMG f$, n$ AS SPRITESHEET(16, 8)",
         "LoadImg{file=F$, name=N$, spritesheet=ExprPair{first=16, second=8}}"},
        {"NEWIMAGE 64, 32, 0, \"box\"", "NewImage{width=64, height=32, color=0, name=\"box\"}"},
        {"NEWIMAGE 64, 32, 0, \"box\" AS SPRITESHEET(16, 16)",
         "NewImage{width=64, height=32, color=0, name=\"box\", spritesheet=ExprPair{first=16, "
         "second=16}}"},
        {"ASIMAGE \"pix\", \"Img\", 8, 8",
         "AsImage{data_block_name=\"pix\", name=\"Img\", width=8, height=8}"},
        {"GETIMAGE (0, 0)-(31, 31), \"shot\"", "GetImage{region=(0, 0)-(31, 31), name=\"shot\"}"},
        {"SETIMAGE \"a\"", "SetImage{target=\"a\"}"},
        {"SET IMAGE \"\"", "SetImage{target=\"\"}"},
        {"TEXTTOIMAGE \"hi\", \"t\"", "TextToImage{text=\"hi\", name=\"t\"}"},
        {"TEXTTOIMAGE \"hi\", \"t\", 24", "TextToImage{text=\"hi\", name=\"t\", size=24}"},
        {"TEXTTOIMAGE \"hi\", \"t\", 24, \"Arial\"",
         "TextToImage{text=\"hi\", name=\"t\", size=24, font=\"Arial\"}"},
        {"TOSPRITESHEET \"s\", \"a\", \"b\", \"c\"",
         "ToSpriteSheet{output=\"s\", sources=[\"a\", \"b\", \"c\"]}"},
        {"FREE IMAGE \"hero\"", "Free{target=\"hero\", kind=Image}"},
        {"FREE LAYER 2", "Free{target=2, kind=Layer}"},
        {"FREE MP3 m", "Free{target=M, kind=Mp3}"},
        {"FREE WAV \"boom\"", "Free{target=\"boom\", kind=Wav}"},
    };
    expect_trees(cases);
}

// After the image, a plain expression is the frame and a keyword starts the modifiers: "i, 3,
// ROTATE(...)" has frame 3, while "i, ALPHA(...)" has none. Modifiers are accepted in varying
// order and printed in a fixed one. The modifiers field is printed even when nothing was set.
TEST(GraphicsBuildImage, PutImageFrameAndModifiers) {
    // A repeated modifier replaces the earlier one, so ALPHA(0.5) followed by ALPHA(1) leaves 1.
    // FLIPX given twice stays true and does not flip back. ROTATE takes an angle alone or with a
    // pivot pair, and REGION and MAP keep their operands as flat lists.
    const TreeCase cases[] = {
        {"PUTIMAGE (100, 100), \"hero\"",
         "PutImage{position=(100, 100), image=\"hero\", modifiers=PutImageModifiers{}}"},
        {"PUTIMAGE p, \"hero\", 1",
         "PutImage{position=P, image=\"hero\", frame=1, modifiers=PutImageModifiers{}}"},
        {"PUTIMAGE p, i, ALPHA(0.5), ROTATE(45), ALPHA(1)",
         "PutImage{position=P, image=I, modifiers=PutImageModifiers{rotate=Rotation{angle=45}, "
         "alpha=1}}"},
        {"PUTIMAGE p, i, 3, ROTATE(45, 16, 16), REGION(0, 0, 16, 8), MAP(m, 0, 1, 9, 8)",
         "PutImage{position=P, image=I, frame=3, modifiers=PutImageModifiers{region=[0, 0, 16, "
         "8], map=[M, 0, 1, 9, 8], rotate=Rotation{angle=45, pivot=ExprPair{first=16, "
         "second=16}}}}"},
        {"PUTIMAGE p, i, SCALE(2, 3), SCALETO(32, 16), FLIPX, FLIPY, FLIPX",
         "PutImage{position=P, image=I, modifiers=PutImageModifiers{scale=ExprPair{first=2, "
         "second=3}, scale_to=ExprPair{first=32, second=16}, flip_x=true, flip_y=true}}"},
        // ORIGIN is accepted and dropped.
        {"PUTIMAGE p, i, ORIGIN(8, 8), ORIGIN",
         "PutImage{position=P, image=I, modifiers=PutImageModifiers{}}"},
    };
    expect_trees(cases);
}

// Both layer ranges may be a single number, which sets the start and leaves the end out: "3 TO 5"
// gives dest_start=3 and dest_end=5, "2" gives dest_start=2. The builder does not copy the start
// into the end. Of two SPEED options the later one, 40, is kept.
TEST(GraphicsBuildLayer, CreateLayerAndMap) {
    const TreeCase cases[] = {
        {"CREATE LAYER 1, 640, 480", "CreateLayer{layer=1, width=640, height=480}"},
        {"CREATE MAP(\"level.json\") AS LAYER 1", "CreateMap{file=\"level.json\", dest_start=1}"},
        {"CREATE MAP(\"level.json\") AS LAYER 3 TO 5, WRAPX",
         "CreateMap{file=\"level.json\", dest_start=3, dest_end=5, wrap_x=true}"},
        {"CREATE MAP(f$, 0 TO 2) AS LAYER 3 TO 5, SPEED 30, WRAPY, SPEED 40",
         "CreateMap{file=F$, source_start=0, source_end=2, dest_start=3, dest_end=5, speed=40, "
         "wrap_y=true}"},
        {"CREATE MAP(f$, 1) AS LAYER 2", "CreateMap{file=F$, source_start=1, dest_start=2}"},
    };
    expect_trees(cases);
}

// Wrapping has three states: not mentioned, on and off. An explicit OFF prints wrap_x=false, so it
// must not be stored as if the option were missing. WRAPX without a word means on.
TEST(GraphicsBuildLayer, SetLayerModifiersAndShader) {
    // The shader also has three states: no SHADER part leaves the field out, NONE gives Clear, and
    // a name gives Set. The quoted "nonetheless" checks that a name which merely starts with those
    // letters is not read as NONE. Parameter names lose their "@" and are upper-cased.
    const TreeCase cases[] = {
        {"SET LAYER 3", "SetLayer{layer=3}"},
        {"SET LAYER 2, ALPHA(0.5), ALPHA(1)", "SetLayer{layer=2, alpha=1}"},
        {"SET LAYER 1, WRAPX OFF", "SetLayer{layer=1, wrap_x=false}"},
        {"set layer 1, wrapx off, wrapy on", "SetLayer{layer=1, wrap_x=false, wrap_y=true}"},
        {"SET LAYER 0, WRAPX, WRAPY", "SetLayer{layer=0, wrap_x=true, wrap_y=true}"},
        {"SET LAYER 1 SHADER NONE", "SetLayer{layer=1, shader=Clear{}}"},
        {"SET LAYER 1 SHADER \"nonetheless\"",
         "SetLayer{layer=1, shader=Set{shader_name=\"nonetheless\"}}"},
        {"SET LAYER 1, WRAPY OFF SHADER \"glow\", @strength = 0.5, @Tint = c",
         "SetLayer{layer=1, shader=Set{shader_name=\"glow\", params=[ShaderParamValue{"
         "name=STRENGTH, value=0.5}, ShaderParamValue{name=TINT, value=C}]}, wrap_y=false}"},
        {"SET SCROLL 10, 20", "SetScroll{offset=(10, 20)}"},
        {"SET SCROLL pos", "SetScroll{offset=POS}"},
        {"SET CURSOR OFF", "SetCursor{}"},
        {"SET CURSOR \"hand\"", "SetCursor{image=\"hand\"}"},
        {"SET CURSOR \"hand\", 2, 3", "SetCursor{image=\"hand\", hotspot_x=2, hotspot_y=3}"},
        {"RESET LAYERS", "ResetLayers{}"},
    };
    expect_trees(cases);
}

// WINDOW RESET is a GfxWindow without an area, not a node of its own. Separators in GPRINT work as
// they do in PRINT: one between items is dropped and one at the end is recorded.
TEST(GraphicsBuildText, ColorLocateWindowAndGprint) {
    // LOCATE operands can be missing one by one: ", 7" sets the column and leaves the row unset.
    // The third operand in "5, 10, 1" is accepted but does not appear in the tree. ORIGIN without
    // arguments stores 0 and 0, which differs from no ORIGIN at all, where both fields are absent.
    const TreeCase cases[] = {
        {"COLOR 15", "GfxColor{foreground=15}"},
        {"COLOR 14, -1", "GfxColor{foreground=14, background=(-1)}"},
        {"LOCATE 5, 10, 1", "GfxLocate{row=5, col=10}"},
        {"LOCATE RELATIVE 2", "GfxLocate{row=2, relative=true}"},
        {"LOCATE , 7", "GfxLocate{col=7}"},
        {"LOCATE 1, 1 ORIGIN(4, 1)", "GfxLocate{row=1, col=1, origin_x=4, origin_y=1}"},
        {"LOCATE 2 ORIGIN", "GfxLocate{row=2, origin_x=0, origin_y=0}"},
        {"LOCATE", "GfxLocate{}"},
        {"WINDOW (0, 0)-(100, 50)", "GfxWindow{area=(0, 0)-(100, 50)}"},
        {"WINDOW RESET", "GfxWindow{}"},
        {"GPRINT", "GfxPrint{}"},
        {"GPRINT \"a\"; \"b\";", "GfxPrint{items=[\"a\", \"b\"], trailing_separator=true}"},
        {"GPRINT \"a\"; \"b\"", "GfxPrint{items=[\"a\", \"b\"]}"},
        {"GPRINT WORDS RATE(5) \"hi\"", "GfxPrint{items=[\"hi\"], rate=5, words=true}"},
    };
    expect_trees(cases);
}

// A missing font size is filled in as 14 while building, so later code cannot tell it from a
// written 14. CURRENT, in either case, leaves the name out and still sets a size.
TEST(GraphicsBuildText, FontsAndPalette) {
    // PALETTE keeps what follows the index as a list, with three entries for separate components
    // or one for a single colour expression. Code that reads it must check the length first.
    const TreeCase cases[] = {
        {"LOADFONT \"f.ttf\", \"F\"", "LoadFont{path=\"f.ttf\", name=\"F\"}"},
        {"SETFONT \"Arial\", 20", "SetFont{name=\"Arial\", size=20}"},
        {"FONT \"Arial\"", "SetFont{name=\"Arial\", size=14}"},
        {"SETFONT CURRENT, 20", "SetFont{size=20}"},
        {"SETFONT current", "SetFont{size=14}"},
        {"FONT RESET", "FontReset{}"},
        {"PALETTE 5, 255, 0, 0", "Palette{index=5, components=[255, 0, 0]}"},
        {"PALETTE 5, c", "Palette{index=5, components=[C]}"},
    };
    expect_trees(cases);
}

}  // namespace
}  // namespace velto::ast

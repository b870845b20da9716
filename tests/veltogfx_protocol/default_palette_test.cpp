// The built-in palette that the interpreter and the engine both start from.
#include "veltogfx_protocol/default_palette.hpp"

#include <gtest/gtest.h>

namespace velto::gfxproto {
namespace {

TEST(DefaultPalette, EgaColoursGreysACubeCutAt216AndFortyGreys) {
    struct Case {
        std::size_t index;
        PaletteRgba rgba;
    };
    // In the cube, index 32 + 36r + 6g + b holds steps of 51: 215 is r 5, g 0, b 3, hence (255, 0,
    // 153). From 216 on, grey n is 255 * n / 39 rounded down: 1 gives 6, 38 gives 248.
    const Case cases[] = {
        {0, {0, 0, 0, 255}},   {6, {170, 85, 0, 255}},      {15, {255, 255, 255, 255}},
        {16, {0, 0, 0, 255}},  {21, {85, 85, 85, 255}},     {31, {255, 255, 255, 255}},
        {32, {0, 0, 0, 255}},  {33, {0, 0, 51, 255}},       {38, {0, 51, 0, 255}},
        {68, {51, 0, 0, 255}}, {215, {255, 0, 153, 255}},   {216, {0, 0, 0, 255}},
        {217, {6, 6, 6, 255}}, {254, {248, 248, 248, 255}}, {255, {255, 255, 255, 255}},
    };
    for (const Case& c : cases) EXPECT_EQ(kDefaultPalette[c.index], c.rgba) << c.index;
    // Covers the entries the table above leaves out: the whole palette is opaque.
    for (const PaletteRgba& entry : kDefaultPalette) EXPECT_EQ(entry.a, 255);
}

}  // namespace
}  // namespace velto::gfxproto

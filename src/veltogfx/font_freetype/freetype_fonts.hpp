// The font facility on FreeType (TrueType/OpenType parsing and rasterising) and libwoff2 (WOFF2
// unpacking), both opened on first use (font_libraries.hpp), and the font files built into the
// executable.
#pragma once

#include <cstdint>
#include <span>

#include "veltogfx/engine/text_renderer/font_face.hpp"

namespace velto::gfx {

[[nodiscard]] FontFacility freetype_font_facility();

// The files of the built-in fonts, embedded at build time.
[[nodiscard]] BuiltinFontFiles builtin_font_files();

}  // namespace velto::gfx

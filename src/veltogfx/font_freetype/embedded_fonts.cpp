// The built-in font files, assembled into the executable so that nothing is read from system
// paths at run time. The build passes the files' paths (see CMakeLists.txt).
#include "veltogfx/font_freetype/freetype_fonts.hpp"

#include "veltobase/embedded_file.hpp"

VELTO_EMBED(velto_font_ega_8x8, VELTO_FONT_EGA_8X8)
VELTO_EMBED(velto_font_bios, VELTO_FONT_BIOS)
VELTO_EMBED(velto_font_liberation_mono, VELTO_FONT_LIBERATION_MONO)
VELTO_EMBED(velto_font_emoji, VELTO_FONT_EMOJI)

namespace velto::gfx {

BuiltinFontFiles builtin_font_files() {
    return {embedded_bytes(velto_font_ega_8x8_begin, velto_font_ega_8x8_end),
            embedded_bytes(velto_font_bios_begin, velto_font_bios_end),
            embedded_bytes(velto_font_liberation_mono_begin, velto_font_liberation_mono_end),
            embedded_bytes(velto_font_emoji_begin, velto_font_emoji_end)};
}

}  // namespace velto::gfx

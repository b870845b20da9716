// The built-in font files, assembled into the executable so that nothing is read from system
// paths at run time. The build passes the files' paths (see CMakeLists.txt).
#include "veltogfx/font_freetype/freetype_fonts.hpp"

// Each file becomes a symbol for its first byte and one just past its last.
#define VELTO_EMBED(symbol, path)                   \
    asm(".section .rodata\n"                        \
        ".global " #symbol                          \
        "_begin\n"                                  \
        ".balign 16\n" #symbol                      \
        "_begin:\n"                                 \
        ".incbin \"" path                           \
        "\"\n"                                      \
        ".global " #symbol "_end\n" #symbol         \
        "_end:\n"                                   \
        ".byte 0\n"                                 \
        ".previous\n");                             \
    extern "C" const std::uint8_t symbol##_begin[]; \
    extern "C" const std::uint8_t symbol##_end[];

VELTO_EMBED(velto_font_ega_8x8, VELTO_FONT_EGA_8X8)
VELTO_EMBED(velto_font_bios, VELTO_FONT_BIOS)
VELTO_EMBED(velto_font_liberation_mono, VELTO_FONT_LIBERATION_MONO)

namespace velto::gfx {

namespace {
std::span<const std::uint8_t> between(const std::uint8_t* begin, const std::uint8_t* end) {
    return {begin, static_cast<std::size_t>(end - begin)};
}
}  // namespace

BuiltinFontFiles builtin_font_files() {
    return {between(velto_font_ega_8x8_begin, velto_font_ega_8x8_end),
            between(velto_font_bios_begin, velto_font_bios_end),
            between(velto_font_liberation_mono_begin, velto_font_liberation_mono_end)};
}

}  // namespace velto::gfx

// FreeType and libwoff2, opened from the system libraries when the first font is parsed or
// unpacked. With the Brotli libraries they need, they were loaded by every start of the player,
// also by terminal runs that never draw text.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include <woff2/output.h>

#include <cstdint>
#include <string>

#include "veltobase/result.hpp"

namespace velto::gfx {

#define VELTO_FREETYPE_FUNCTIONS(X) \
    X(FT_Init_FreeType)             \
    X(FT_Done_FreeType)             \
    X(FT_New_Memory_Face)           \
    X(FT_Done_Face)                 \
    X(FT_Get_Char_Index)            \
    X(FT_Set_Char_Size)             \
    X(FT_Load_Glyph)                \
    X(FT_Render_Glyph)              \
    X(FT_Select_Size)               \
    X(FT_Error_String)

struct FreeTypeApi {
#define VELTO_FREETYPE_MEMBER(name) decltype(&::name) name = nullptr;
    VELTO_FREETYPE_FUNCTIONS(VELTO_FREETYPE_MEMBER)
#undef VELTO_FREETYPE_MEMBER
};

// The two libwoff2 functions the unpacking calls. They are C++ functions, found by their
// mangled names.
struct Woff2Api {
    std::size_t (*final_size)(const std::uint8_t* data, std::size_t length) = nullptr;
    bool (*convert)(const std::uint8_t* data, std::size_t length, woff2::WOFF2Out* out) = nullptr;
};

// The libraries' file names, of the major versions the player was built against.
[[nodiscard]] std::string freetype_library_file();
[[nodiscard]] std::string woff2_library_file();

// Each library is loaded once per process (later calls return the first outcome). The error
// names the library or function that failed, in the dynamic loader's words.
[[nodiscard]] Result<const FreeTypeApi*> load_freetype();
[[nodiscard]] Result<const Woff2Api*> load_woff2();

// The loaded FreeType. Only valid after load_freetype succeeded: every FreeType object the
// fonts hold was made through it.
[[nodiscard]] const FreeTypeApi& freetype();

}  // namespace velto::gfx

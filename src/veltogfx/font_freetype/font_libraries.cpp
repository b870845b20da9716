/*
 * Opens the FreeType and WOFF2 decoder libraries on demand and hands out tables of their function
 * pointers. Each outcome, success or failure, sits in a function-local static, so a failed load is
 * not tried again and the pointers handed out stay valid until the statics are destroyed at exit.
 */
#include "veltogfx/font_freetype/font_libraries.hpp"

#include "veltobase/shared_library.hpp"

namespace velto::gfx {
namespace {

Result<FreeTypeApi> open_freetype() {
    return open_library_api<FreeTypeApi>(
        "FreeType", freetype_library_file(),
        [](const SharedLibrary& library, FreeTypeApi& api) -> const char* {
            // Expands once per name in VELTO_FREETYPE_FUNCTIONS, the list that also declares the
            // members, so a function added there needs no change here.
            VELTO_FREETYPE_FUNCTIONS(VELTO_BIND_LIBRARY_FUNCTION)
            return nullptr;
        });
}

// woff2::ComputeWOFF2FinalSize(const uint8_t*, size_t) and
// woff2::ConvertWOFF2ToTTF(const uint8_t*, size_t, WOFF2Out*), by their mangled names.
Result<Woff2Api> open_woff2() {
    return open_library_api<Woff2Api>(
        "libwoff2", woff2_library_file(),
        [](const SharedLibrary& library, Woff2Api& api) -> const char* {
            // The mangled name encodes the parameter types, so this string and the member's type
            // in Woff2Api must change together.
            if (!library.bind(api.final_size, "_ZN5woff221ComputeWOFF2FinalSizeEPKhm"))
                return "ComputeWOFF2FinalSize";
            if (!library.bind(api.convert, "_ZN5woff217ConvertWOFF2ToTTFEPKhmPNS_8WOFF2OutE"))
                return "ConvertWOFF2ToTTF";
            return nullptr;
        });
}

// Shared by load_freetype() and freetype(), so both see the same table.
const Result<FreeTypeApi>& loaded_freetype() {
    static const Result<FreeTypeApi> outcome = open_freetype();  // once, also across threads
    return outcome;
}

}  // namespace

std::string freetype_library_file() {
#if defined(__APPLE__)
    return "libfreetype.6.dylib";
#else
    return "libfreetype.so.6";
#endif
}

std::string woff2_library_file() {
#if defined(__APPLE__)
    return "libwoff2dec.1.0.2.dylib";
#else
    return "libwoff2dec.so.1.0.2";
#endif
}

Result<const FreeTypeApi*> load_freetype() {
    const Result<FreeTypeApi>& outcome = loaded_freetype();
    if (!outcome) return make_error(outcome.error());
    return &outcome.value();
}

Result<const Woff2Api*> load_woff2() {
    static const Result<Woff2Api> outcome = open_woff2();  // once, also across threads
    if (!outcome) return make_error(outcome.error());
    return &outcome.value();
}

const FreeTypeApi& freetype() {
    return loaded_freetype().value();
}

}  // namespace velto::gfx

#include "veltogfx/font_freetype/font_libraries.hpp"

#include "veltobase/shared_library.hpp"

namespace velto::gfx {
namespace {

Result<FreeTypeApi> open_freetype() {
    const std::string cannot_load = "FreeType could not be loaded: ";
    Result<SharedLibrary> library = SharedLibrary::open(freetype_library_file());
    if (!library) return make_error(cannot_load + library.error());
    FreeTypeApi api;
#define VELTO_FREETYPE_BIND(name)        \
    if (!library->bind(api.name, #name)) \
        return make_error(cannot_load + freetype_library_file() + " has no " #name);
    VELTO_FREETYPE_FUNCTIONS(VELTO_FREETYPE_BIND)
#undef VELTO_FREETYPE_BIND
    return api;
}

Result<Woff2Api> open_woff2() {
    const std::string cannot_load = "libwoff2 could not be loaded: ";
    Result<SharedLibrary> library = SharedLibrary::open(woff2_library_file());
    if (!library) return make_error(cannot_load + library.error());
    Woff2Api api;
    // woff2::ComputeWOFF2FinalSize(const uint8_t*, size_t) and
    // woff2::ConvertWOFF2ToTTF(const uint8_t*, size_t, WOFF2Out*).
    if (!library->bind(api.final_size, "_ZN5woff221ComputeWOFF2FinalSizeEPKhm"))
        return make_error(cannot_load + woff2_library_file() + " has no ComputeWOFF2FinalSize");
    if (!library->bind(api.convert, "_ZN5woff217ConvertWOFF2ToTTFEPKhmPNS_8WOFF2OutE"))
        return make_error(cannot_load + woff2_library_file() + " has no ConvertWOFF2ToTTF");
    return api;
}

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

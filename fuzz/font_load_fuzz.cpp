// Fuzzes font loading: any bytes, sent as a font file (TrueType, OpenType, WOFF2, or neither) and
// as Base64 text, must load or give an error text, never crash, hang or allocate without bound;
// a font that loads must measure and rasterise its text, including characters it lacks.
#include <cstdint>
#include <span>
#include <sstream>
#include <string_view>

#include "veltocache/base64.hpp"
#include "veltogfx/engine/text_renderer/text_renderer.hpp"
#include "veltogfx/font_freetype/freetype_fonts.hpp"

namespace {

void use_font(velto::gfx::TextRenderer& fonts) {
    const velto::gfx::FontFace* face = fonts.font("fuzzed");
    if (face == nullptr) return;
    constexpr std::string_view kText = "Ag 0~\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    for (const float size : {1.0f, 8.0f, 19.2f, 64.0f}) {
        (void)fonts.measure_text(kText, "fuzzed", size, 0.6f);
        (void)fonts.ascii_glyph("fuzzed", U'g', size);
        (void)velto::gfx::render_text_rgba(*face, kText, size, 0xFFFFFFFFu);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::ostringstream log;
    log.str({});
    const std::span<const std::uint8_t> bytes(data, size);
    velto::gfx::TextRenderer fonts(velto::gfx::freetype_font_facility(), log);
    if (fonts.load_font("fuzzed", velto::cache::base64_encode(bytes))) use_font(fonts);
    velto::gfx::TextRenderer text_fonts(velto::gfx::freetype_font_facility(), log);
    if (text_fonts.load_font("fuzzed", std::string_view(reinterpret_cast<const char*>(data), size)))
        use_font(text_fonts);
    return 0;
}

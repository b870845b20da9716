// Font fixtures of the text renderer tests: the built-in fonts on FreeType, a counting fake face,
// and glyph bitmaps as rows of text.
#pragma once

#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "veltogfx/engine/text_renderer/text_renderer.hpp"
#include "veltogfx/font_freetype/freetype_fonts.hpp"

namespace velto::gfx::testing {

// "#" for full coverage, "." for none, "+" for anything between; rows joined by "|".
inline std::string bitmap_rows(const RasterGlyph& glyph) {
    std::string out;
    for (std::uint32_t row = 0; row < glyph.height; ++row) {
        if (row > 0) out += '|';
        for (std::uint32_t column = 0; column < glyph.width; ++column) {
            const std::uint8_t v = glyph.coverage[row * glyph.width + column];
            out += v == 255 ? '#' : v == 0 ? '.' : '+';
        }
    }
    return out;
}

// A face whose every glyph is a width x height block advancing `advance`; it counts rasterising.
// Parsed from bytes "fake", "fake-wide" (a 512-pixel glyph); other bytes fail to parse.
struct FakeFace final : FontFace {
    static inline int rasterised = 0;
    std::uint32_t width = 2;
    std::uint32_t height = 3;
    std::uint32_t glyph_index(char32_t c) const override { return c == U'?' ? 0 : c; }
    RasterGlyph rasterise(std::uint32_t glyph, float size) const override {
        ++rasterised;
        if (glyph == 0 || glyph == ' ') return {0, 0, 0, 0, size / 2, {}};
        return {1, -1, width, height, size, std::vector<std::uint8_t>(width * height, 255)};
    }
};

inline Result<std::unique_ptr<FontFace>> parse_fake(std::span<const std::uint8_t> bytes) {
    const std::string text(bytes.begin(), bytes.end());
    if (text != "fake" && text != "fake-wide") return make_error("not a fake font");
    auto face = std::make_unique<FakeFace>();
    if (text == "fake-wide") face->width = 512;
    return std::unique_ptr<FontFace>(std::move(face));
}

inline Result<std::vector<std::uint8_t>> unpack_fake(std::span<const std::uint8_t>) {
    return make_error("no WOFF2 here");
}

inline FontFacility fake_facility() {
    return {&parse_fake, &unpack_fake};
}

inline std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The engine's fonts on FreeType, with what they logged.
struct BuiltinFonts {
    std::ostringstream log;
    TextRenderer text = register_builtin_fonts(freetype_font_facility(), builtin_font_files(), log);
};

}  // namespace velto::gfx::testing

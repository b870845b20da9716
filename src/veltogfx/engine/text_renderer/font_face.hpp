// The font facility the text renderer asks of the platform: parsing a TrueType or OpenType file,
// rasterising its glyphs and unpacking WOFF2. The engine holds only this seam; the FreeType
// implementation lives beside the platform libraries (font_freetype/).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "veltobase/result.hpp"

namespace velto::gfx {

// One glyph rasterised at a size: one coverage byte (0-255) per pixel, rows from the top.
struct RasterGlyph {
    std::int32_t left = 0;    // pixels from the pen to the bitmap's left edge
    std::int32_t bottom = 0;  // pixels from the baseline up to the bitmap's bottom edge
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    float advance = 0;  // pixels
    std::vector<std::uint8_t> coverage;
    bool operator==(const RasterGlyph&) const = default;
};

// A glyph's colour picture from a bitmap strike: straight RGBA, rows from the top.
struct ColourBitmap {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

// A parsed font; it keeps its own copy of the file's bytes.
class FontFace {
  public:
    virtual ~FontFace() = default;
    // The glyph of a character in the font's character map; 0 when the map lacks it.
    [[nodiscard]] virtual std::uint32_t glyph_index(char32_t character) const = 0;
    // An empty glyph (no bitmap, advance 0) when the size or the glyph cannot be rasterised.
    [[nodiscard]] virtual RasterGlyph rasterise(std::uint32_t glyph, float size) const = 0;
    [[nodiscard]] RasterGlyph rasterise_character(char32_t character, float size) const {
        return rasterise(glyph_index(character), size);
    }
    // The glyph's picture in the colour bitmap strike of exactly `ppem` pixels per em; none when
    // the font has no such strike, the glyph no picture there, or the picture does not decode.
    [[nodiscard]] virtual std::optional<ColourBitmap> colour_glyph(std::uint32_t /*glyph*/,
                                                                   std::uint32_t /*ppem*/) const {
        return std::nullopt;
    }
};

// Font files come from games: every failure is an error text, never an abort.
struct FontFacility {
    // Font index 0 of a TrueType/OpenType file or collection.
    Result<std::unique_ptr<FontFace>> (*parse)(std::span<const std::uint8_t> bytes) = nullptr;
    // A WOFF2 file to the TrueType/OpenType file it packs.
    Result<std::vector<std::uint8_t>> (*unpack_woff2)(std::span<const std::uint8_t> bytes) =
        nullptr;
};

// The files of the built-in fonts.
struct BuiltinFontFiles {
    std::span<const std::uint8_t> ega_8x8;
    std::span<const std::uint8_t> bios;
    std::span<const std::uint8_t> liberation_mono;
    std::span<const std::uint8_t> emoji;  // colour bitmap strikes, parsed at the first emoji
};

// What the engine's fonts are made of: the facility, and the files of the built-in fonts. An
// absent parse function means no fonts at all.
struct FontBackend {
    FontFacility facility;
    BuiltinFontFiles files;
};

// Fonts larger than this are refused, packed or unpacked.
inline constexpr std::size_t kMaxFontBytes = std::size_t{64} << 20;
// Glyphs are rasterised at most this many pixels per em; larger sizes give empty glyphs.
inline constexpr float kMaxGlyphSize = 2048.0f;

}  // namespace velto::gfx

// TextRenderer: the engine's fonts by name (the built-in ones, parsed on first use, and those a
// game loads), their character cells, and the cache of rasterised printable ASCII glyphs. Main
// thread only; nothing it holds is ever evicted.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "veltobase/result.hpp"
#include "veltogfx/engine/text_renderer/font_face.hpp"

namespace velto::gfx {

inline constexpr std::string_view kEga8x8FontName = "IBM EGA 8x8";
inline constexpr std::string_view kBiosFontName = "IBM BIOS";
inline constexpr std::string_view kLiberationMonoFontName = "Liberation Mono";

// The cache key of a size: rounded half away from zero, saturated into u32 (NaN gives 0).
[[nodiscard]] std::uint32_t pixel_size_of(float size);

struct CellSize {
    std::int32_t width = 0;
    std::int32_t line_height = 0;
    bool operator==(const CellSize&) const = default;
};

// RGBA pixels, rows from the top.
struct TextImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

// An emoji's colour picture.
using EmojiImage = TextImage;

// The strikes asked for an emoji's picture, in this order (pixels per em).
inline constexpr std::array<std::uint32_t, 3> kEmojiStrikes{136, 109, 72};

// Colours given as u32 are read from the low byte: red, green, blue, alpha.
// Straight RGBA with the coverage as alpha, for labels drawn by the engine itself; empty pixels
// when the image would be too large to hold.
[[nodiscard]] TextImage render_text_rgba(const FontFace& font, std::string_view text, float size,
                                         std::uint32_t colour);

class TextRenderer {
  public:
    // Messages go to `log` one per line.
    TextRenderer(FontFacility facility, std::ostream& log);

    // A font parsed on first use, with line-height factor 1.25.
    void register_font_source(std::string name, std::span<const std::uint8_t> bytes,
                              float width_factor);
    // Adds a parsed font under a name with that name's cell factors.
    void add_font(std::string name, std::unique_ptr<FontFace> font);
    // Parses a registered source not parsed yet; a failure is logged and tried again next time.
    void ensure_font_loaded(std::string_view name);
    [[nodiscard]] bool has_font(std::string_view name) const;
    [[nodiscard]] std::size_t font_source_count() const { return sources_.size(); }
    // The parsed font of that name, or none.
    [[nodiscard]] const FontFace* font(std::string_view name) const;

    // A font file sent as Base64 (TrueType, OpenType or WOFF2): the error text on failure, when
    // the fonts are unchanged.
    Result<void> load_font(std::string_view name, std::string_view base64);

    [[nodiscard]] CellSize cell_size(std::string_view font, float size) const;
    // The width of a UTF-8 text: the sum of the truncated advances in the font, or cells of
    // `width_factor` x size when the font is not there.
    [[nodiscard]] std::int32_t measure_text(std::string_view text, std::string_view font,
                                            float size, float width_factor);
    // A printable ASCII character (32-126), rasterised once per font and pixel size.
    [[nodiscard]] std::optional<RasterGlyph> ascii_glyph(std::string_view font, char32_t c,
                                                         float size);
    // The same glyph where the cache keeps it, without a copy; valid while the renderer lives.
    [[nodiscard]] const RasterGlyph* cached_ascii_glyph(std::string_view font, char32_t c,
                                                        float size);

    // A text as white-on-transparent (or any colours) RGBA pixels, as `TextToImage` stores it;
    // none for an empty text, one without width, or an image too large to hold.
    [[nodiscard]] std::optional<TextImage> text_to_image(std::string_view text,
                                                         std::string_view font, float size,
                                                         std::uint32_t foreground,
                                                         std::optional<std::uint32_t> background);

    // --- Colour emoji (emoji.cpp) ---
    // The emoji font's file, parsed at the first emoji request.
    void set_emoji_source(std::span<const std::uint8_t> bytes) { emoji_source_ = bytes; }
    // The colour picture of a code point, resampled to pixel size x pixel size (kept as the
    // strike drew it for 0); none when the emoji font cannot be loaded or has no picture for it.
    // Pictures found are kept per code point and pixel size; misses are not, so they are looked
    // up again.
    [[nodiscard]] std::optional<EmojiImage> emoji_glyph(char32_t code_point,
                                                        std::uint32_t pixel_size);

  private:
    struct Factors {
        float width;
        float line_height;
    };
    using GlyphSlots = std::array<std::optional<RasterGlyph>, 95>;

    FontFacility facility_;
    std::ostream* log_;
    std::map<std::string, std::span<const std::uint8_t>, std::less<>> sources_;
    std::map<std::string, Factors, std::less<>> factors_;
    std::map<std::string, std::unique_ptr<FontFace>, std::less<>> fonts_;
    // font name -> pixel size -> slot c - 32
    std::map<std::string, std::map<std::uint32_t, GlyphSlots>, std::less<>> ascii_glyphs_;
    // The slots asked for last: text in one font and size looks up no map. Slots are never
    // removed, so the pointer stays good.
    struct LastSlots {
        std::string font;
        std::uint32_t pixels = 0;
        GlyphSlots* slots = nullptr;
    };
    LastSlots last_slots_;
    std::span<const std::uint8_t> emoji_source_;
    bool emoji_load_attempted_ = false;
    std::unique_ptr<FontFace> emoji_font_;
    std::map<std::pair<char32_t, std::uint32_t>, EmojiImage> emoji_cache_;
};

// The renderer with the default font parsed and the other built-in fonts registered.
[[nodiscard]] TextRenderer register_builtin_fonts(FontFacility facility,
                                                  const BuiltinFontFiles& files, std::ostream& log);

// The built-in fonts on the backend's facility; without one, a renderer that has no fonts.
[[nodiscard]] TextRenderer text_renderer_for(const FontBackend& fonts, std::ostream& log);

}  // namespace velto::gfx

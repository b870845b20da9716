// GlyphAtlas: every glyph drawn on screen, packed on shelves into 512 x 512 RGBA page textures
// (white with the coverage as alpha), so that a run of text draws from a few textures. Pages and
// glyphs live as long as the engine.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "veltogfx/engine/text_renderer/text_renderer.hpp"
#include "veltogfx/renderer/renderer.hpp"

namespace velto::gfx {

inline constexpr std::uint32_t kAtlasPageSize = 512;

struct AtlasPlace {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    bool operator==(const AtlasPlace&) const = default;
};

struct AtlasShelf {
    std::uint32_t y = 0;
    std::uint32_t height = 0;
    std::uint32_t used_width = 0;
    bool operator==(const AtlasShelf&) const = default;
};

struct AtlasPage {
    TextureHandle texture;
    std::vector<AtlasShelf> shelves;

    // A place for a width x height glyph with a one-pixel gap, on the first shelf it fits or a
    // new one below the last; none when the page is full for it.
    [[nodiscard]] std::optional<AtlasPlace> allocate(std::uint32_t width, std::uint32_t height);
};

// Texture 0 marks a glyph with an empty bitmap, which is never drawn.
struct AtlasGlyph {
    TextureHandle texture;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int32_t left = 0;
    std::int32_t bottom = 0;
    float advance = 0;
    bool operator==(const AtlasGlyph&) const = default;
};

class GlyphAtlas {
  public:
    // The glyph of c in a font at a size, packed on first use; none when the font lacks it or
    // the atlas cannot hold it (the caller then treats it as missing).
    [[nodiscard]] std::optional<AtlasGlyph> glyph(char32_t c, std::string_view font, float size,
                                                  TextRenderer& text, Renderer& renderer);

    [[nodiscard]] bool is_warmed(std::string_view font, std::uint32_t size) const;
    void mark_warmed(std::string_view font, std::uint32_t size);

    [[nodiscard]] const std::vector<AtlasPage>& pages() const { return pages_; }

  private:
    // The glyphs of one font at one pixel size: printable ASCII by slot, the rest by character.
    struct SizeGlyphs {
        std::array<std::optional<AtlasGlyph>, 95> ascii;
        std::map<char32_t, AtlasGlyph> other;
        [[nodiscard]] const AtlasGlyph* find(char32_t c) const;
        void store(char32_t c, const AtlasGlyph& glyph);
    };

    std::optional<AtlasGlyph> pack(const RasterGlyph& glyph, Renderer& renderer);
    // The table of a font and pixel size; made when `make` is set, else none when it is new.
    SizeGlyphs* size_glyphs(std::string_view font, std::uint32_t pixels, bool make);

    std::vector<AtlasPage> pages_;
    // font name -> pixel size -> glyphs
    std::map<std::string, std::map<std::uint32_t, SizeGlyphs>, std::less<>> glyphs_;
    // The table asked for last, so that text in one font and size looks up no map; tables are
    // never removed, so the pointer stays good.
    std::string last_font_;
    std::uint32_t last_pixels_ = 0;
    SizeGlyphs* last_table_ = nullptr;
    std::map<std::string, std::set<std::uint32_t>, std::less<>> warmed_;
};

}  // namespace velto::gfx

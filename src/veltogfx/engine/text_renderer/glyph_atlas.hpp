// GlyphAtlas: every glyph drawn on screen, packed on shelves into 512 x 512 RGBA page textures
// (white with the coverage as alpha), so that a run of text draws from a few textures. Pages and
// glyphs live as long as the engine.
#pragma once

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
    std::optional<AtlasGlyph> pack(const RasterGlyph& glyph, Renderer& renderer);

    std::vector<AtlasPage> pages_;
    // font name -> (pixel size, character) -> glyph
    std::map<std::string, std::map<std::pair<std::uint32_t, char32_t>, AtlasGlyph>, std::less<>>
        glyphs_;
    std::map<std::string, std::set<std::uint32_t>, std::less<>> warmed_;
};

}  // namespace velto::gfx

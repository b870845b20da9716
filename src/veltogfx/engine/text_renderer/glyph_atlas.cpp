#include "veltogfx/engine/text_renderer/glyph_atlas.hpp"

namespace velto::gfx {

namespace {

// Characters whose empty bitmap is right: they only move the pen.
bool is_blank_character(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\n' || c == U'\f' || c == U'\r';
}

}  // namespace

std::optional<AtlasPlace> AtlasPage::allocate(std::uint32_t width, std::uint32_t height) {
    if (width >= kAtlasPageSize || height >= kAtlasPageSize) return std::nullopt;
    const std::uint32_t w = width + 1;
    const std::uint32_t h = height + 1;
    for (AtlasShelf& shelf : shelves) {
        if (h <= shelf.height && shelf.used_width + w <= kAtlasPageSize) {
            const AtlasPlace place{shelf.used_width, shelf.y};
            shelf.used_width += w;
            return place;
        }
    }
    const std::uint32_t y = shelves.empty() ? 0 : shelves.back().y + shelves.back().height;
    if (y + h > kAtlasPageSize) return std::nullopt;
    shelves.push_back({y, h, w});
    return AtlasPlace{0, y};
}

const AtlasGlyph* GlyphAtlas::SizeGlyphs::find(char32_t c) const {
    if (c >= 32 && c <= 126) return ascii[c - 32] ? &*ascii[c - 32] : nullptr;
    const auto found = other.find(c);
    return found == other.end() ? nullptr : &found->second;
}

void GlyphAtlas::SizeGlyphs::store(char32_t c, const AtlasGlyph& glyph) {
    if (c >= 32 && c <= 126)
        ascii[c - 32] = glyph;
    else
        other.emplace(c, glyph);
}

GlyphAtlas::SizeGlyphs* GlyphAtlas::size_glyphs(std::string_view font, std::uint32_t pixels,
                                                bool make) {
    if (last_table_ != nullptr && last_pixels_ == pixels && last_font_ == font) return last_table_;
    auto by_font = glyphs_.find(font);
    if (by_font == glyphs_.end()) {
        if (!make) return nullptr;
        by_font = glyphs_.emplace(std::string(font), decltype(by_font->second){}).first;
    }
    auto table = by_font->second.find(pixels);
    if (table == by_font->second.end()) {
        if (!make) return nullptr;
        table = by_font->second.emplace(pixels, SizeGlyphs{}).first;
    }
    last_font_ = by_font->first;
    last_pixels_ = pixels;
    last_table_ = &table->second;
    return last_table_;
}

std::optional<AtlasGlyph> GlyphAtlas::glyph(char32_t c, std::string_view font, float size,
                                            TextRenderer& text, Renderer& renderer) {
    const std::uint32_t pixels = pixel_size_of(size);
    if (const SizeGlyphs* table = size_glyphs(font, pixels, false))
        if (const AtlasGlyph* found = table->find(c)) return *found;

    std::optional<AtlasGlyph> packed;
    if (const RasterGlyph* cached = text.cached_ascii_glyph(font, c, size)) {
        packed = pack(*cached, renderer);
    } else {
        text.ensure_font_loaded(font);
        const FontFace* face = text.font(font);
        if (face == nullptr) return std::nullopt;
        const RasterGlyph raster = face->rasterise_character(c, size);
        // The font lacks it: the caller tries the emoji font.
        if (raster.coverage.empty() && !is_blank_character(c)) return std::nullopt;
        packed = pack(raster, renderer);
    }
    if (!packed) return std::nullopt;
    size_glyphs(font, pixels, true)->store(c, *packed);
    return packed;
}

std::optional<AtlasGlyph> GlyphAtlas::pack(const RasterGlyph& glyph, Renderer& renderer) {
    AtlasGlyph out;
    out.left = glyph.left;
    out.bottom = glyph.bottom;
    out.advance = glyph.advance;
    if (glyph.width == 0 || glyph.height == 0) return out;

    AtlasPage* page = nullptr;
    std::optional<AtlasPlace> place;
    for (AtlasPage& candidate : pages_) {
        place = candidate.allocate(glyph.width, glyph.height);
        if (place) {
            page = &candidate;
            break;
        }
    }
    if (!place) {
        const std::vector<std::uint8_t> blank(std::size_t{kAtlasPageSize} * kAtlasPageSize * 4);
        Result<TextureHandle> texture =
            renderer.texture_from_pixels(kAtlasPageSize, kAtlasPageSize, blank);
        if (!texture) return std::nullopt;
        renderer.set_texture_flag(*texture, true);
        page = &pages_.emplace_back(AtlasPage{*texture, {}});
        place = page->allocate(glyph.width, glyph.height);
        if (!place) return std::nullopt;
    }

    std::vector<std::uint8_t> pixels(glyph.coverage.size() * 4);
    for (std::size_t i = 0; i < glyph.coverage.size(); ++i) {
        pixels[i * 4] = pixels[i * 4 + 1] = pixels[i * 4 + 2] = 255;
        pixels[i * 4 + 3] = glyph.coverage[i];
    }
    if (!renderer.write_texture_region(page->texture, place->x, place->y, glyph.width, glyph.height,
                                       pixels))
        return std::nullopt;
    out.texture = page->texture;
    out.x = place->x;
    out.y = place->y;
    out.width = glyph.width;
    out.height = glyph.height;
    return out;
}

bool GlyphAtlas::is_warmed(std::string_view font, std::uint32_t size) const {
    const auto found = warmed_.find(font);
    return found != warmed_.end() && found->second.contains(size);
}

void GlyphAtlas::mark_warmed(std::string_view font, std::uint32_t size) {
    auto found = warmed_.find(font);
    if (found == warmed_.end())
        found = warmed_.emplace(std::string(font), std::set<std::uint32_t>{}).first;
    found->second.insert(size);
}

}  // namespace velto::gfx

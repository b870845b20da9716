/*
 * Keeps fonts by name in two stages, raw sources and parsed faces, and moves a name from the first
 * to the second when a glyph or measurement needs it. Measuring goes through the ASCII glyph cache
 * first and turns to the face itself for other characters. Cell factors are stored beside the
 * fonts, so cell sizes can be given without parsing anything. Without a font facility the same
 * class still works and answers in cells.
 */
#include "veltogfx/engine/text_renderer/text_renderer.hpp"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "veltobase/utf8.hpp"
#include "veltogfx/engine/image_decode.hpp"
#include "veltogfx_protocol/font_cells.hpp"

namespace velto::gfx {

namespace {

bool starts_with(std::span<const std::uint8_t> bytes, std::string_view magic) {
    if (bytes.size() < magic.size()) return false;
    for (std::size_t i = 0; i < magic.size(); ++i)
        if (bytes[i] != static_cast<std::uint8_t>(magic[i])) return false;
    return true;
}

}  // namespace

std::uint32_t pixel_size_of(float size) {
    // Written as a negation so that NaN, for which each comparison is false, also gives 0.
    if (!(size > 0)) return 0;
    const float rounded = std::round(size);
    // As a float this limit is 4294967296, and the next float below it, 4294967040, still fits.
    // Casting a larger value to 32 bits would be undefined.
    if (rounded >= 4294967295.0f) return 4294967295u;
    return static_cast<std::uint32_t>(rounded);
}

TextRenderer::TextRenderer(FontFacility facility, std::ostream& log)
    : facility_(facility), log_(&log) {}

void TextRenderer::register_font_source(std::string name, std::span<const std::uint8_t> bytes,
                                        float width_factor) {
    // Must come before the next statement, which moves the name away. Only the span is stored, so
    // the bytes have to outlive the renderer.
    factors_.insert_or_assign(name, Factors{width_factor, gfxproto::kDefaultLineHeightFactor});
    sources_.insert_or_assign(std::move(name), bytes);
}

void TextRenderer::add_font(std::string name, std::unique_ptr<FontFace> font) {
    factors_.insert_or_assign(
        name, Factors{gfxproto::cell_width_factor(name), gfxproto::kDefaultLineHeightFactor});
    // Replacing a font destroys the old face, so a pointer obtained from font() for this name must
    // not be kept across the call.
    fonts_.insert_or_assign(std::move(name), std::move(font));
}

void TextRenderer::ensure_font_loaded(std::string_view name) {
    // A parsed font wins over a source of the same name, which is then left unread.
    if (fonts_.contains(name)) return;
    const auto source = sources_.find(name);
    if (source == sources_.end()) return;
    *log_ << "[veltogfx] Loading font: " << name << '\n';
    Result<std::unique_ptr<FontFace>> parsed = facility_.parse(source->second);
    if (!parsed) {
        *log_ << "[veltogfx] WARNING: Failed to load font '" << name << "': " << parsed.error()
              << '\n';
        return;
    }
    fonts_.emplace(std::string(name), std::move(*parsed));
}

bool TextRenderer::has_font(std::string_view name) const {
    // True for a registered source even before it is parsed, so font() can still return null for a
    // name that passes this test.
    return fonts_.contains(name) || sources_.contains(name);
}

const FontFace* TextRenderer::font(std::string_view name) const {
    const auto found = fonts_.find(name);
    return found == fonts_.end() ? nullptr : found->second.get();
}

Result<void> TextRenderer::load_font(std::string_view name, std::string_view base64) {
    Result<Pixels> decoded = decode_base64_strict(base64);
    if (!decoded) return make_error("Base64 decode error: " + decoded.error());
    std::vector<std::uint8_t> bytes = std::move(*decoded);
    // The container is recognised by its first four bytes; data with neither signature goes to the
    // parser as it is.
    if (starts_with(bytes, "wOF2")) {
        Result<std::vector<std::uint8_t>> unpacked = facility_.unpack_woff2(bytes);
        if (!unpacked) return make_error("WOFF2 decode error: " + unpacked.error());
        bytes = std::move(*unpacked);
    } else if (starts_with(bytes, "wOFF")) {
        return make_error("WOFF1 fonts not yet supported, please use WOFF2 or TTF");
    }
    // These bytes are freed on return, so the parsed face must not refer to them.
    Result<std::unique_ptr<FontFace>> parsed = facility_.parse(bytes);
    if (!parsed) return make_error("Font parse error: " + parsed.error());
    add_font(std::string(name), std::move(*parsed));
    return {};
}

CellSize TextRenderer::cell_size(std::string_view font, float size) const {
    // A name without a font still has the cell of the one table, as the interpreter sees it.
    Factors factors{gfxproto::cell_width_factor(font), gfxproto::kDefaultLineHeightFactor};
    // Registering or adding a font stores its factors, so a custom width factor overrides the
    // table here.
    if (const auto found = factors_.find(font); found != factors_.end()) factors = found->second;
    return {gfxproto::cell_pixels(factors.width * size),
            gfxproto::cell_pixels(factors.line_height * size)};
}

// Printable ASCII advances come from the glyph cache, as the glyphs drawn do, so that a text
// measures what it draws.
std::int32_t TextRenderer::measure_text(std::string_view text, std::string_view font_name,
                                        float size, float width_factor) {
    std::int64_t width = 0;
    const FontFace* face = nullptr;
    bool face_known = false;
    for (std::size_t at = 0; at < text.size(); at = next_char_boundary(text, at)) {
        const char32_t c = decode_char(text, at);
        if (const RasterGlyph* glyph = cached_ascii_glyph(font_name, c, size)) {
            width += gfxproto::cell_pixels(glyph->advance);
            continue;
        }
        // The face is looked up at most once per call, and not at all when the cache answers for
        // each character.
        if (!face_known) {
            ensure_font_loaded(font_name);
            face = font(font_name);
            face_known = true;
        }
        if (face == nullptr) {
            // Without a face the first character already ends up here, so no partial sum is lost.
            // Ten characters at size 16 with a width factor of 0.5 give 80 pixels, converted once
            // for the whole text rather than per character.
            return gfxproto::cell_pixels(width_factor *
                                         (size * static_cast<float>(count_chars(text))));
        }
        width += gfxproto::cell_pixels(face->rasterise_character(c, size).advance);
    }
    // The sum is kept in 64 bits and capped here, so a huge text cannot wrap to a negative width.
    return static_cast<std::int32_t>(std::min<std::int64_t>(width, 2147483647));
}

std::optional<RasterGlyph> TextRenderer::ascii_glyph(std::string_view font_name, char32_t c,
                                                     float size) {
    const RasterGlyph* glyph = cached_ascii_glyph(font_name, c, size);
    if (glyph == nullptr) return std::nullopt;
    return *glyph;
}

const RasterGlyph* TextRenderer::cached_ascii_glyph(std::string_view font_name, char32_t c,
                                                    float size) {
    // The range matches the 95 slots: a space takes slot 0, 'A' (65) slot 33 and '~' (126) slot
    // 94.
    if (c < 32 || c > 126) return nullptr;
    const std::uint32_t pixels = pixel_size_of(size);
    GlyphSlots* slots = nullptr;
    if (last_slots_.slots != nullptr && last_slots_.pixels == pixels &&
        last_slots_.font == font_name) {
        slots = last_slots_.slots;
    } else if (const auto by_font = ascii_glyphs_.find(font_name); by_font != ascii_glyphs_.end()) {
        if (const auto found = by_font->second.find(pixels); found != by_font->second.end()) {
            slots = &found->second;
            last_slots_ = {by_font->first, pixels, slots};
        }
    }
    if (slots != nullptr && (*slots)[c - 32]) return &*(*slots)[c - 32];
    ensure_font_loaded(font_name);
    const FontFace* face = font(font_name);
    if (face == nullptr) return nullptr;
    RasterGlyph glyph = face->rasterise_character(c, size);
    // Slots are created only after a glyph was rasterised, so asking for a font that is not there
    // leaves no empty entry in the map.
    if (slots == nullptr) {
        auto by_font = ascii_glyphs_.find(font_name);
        if (by_font == ascii_glyphs_.end())
            by_font =
                ascii_glyphs_.emplace(std::string(font_name), std::map<std::uint32_t, GlyphSlots>{})
                    .first;
        slots = &by_font->second[pixels];
        last_slots_ = {by_font->first, pixels, slots};
    }
    // The pointer stays valid as other fonts and sizes are added, because map nodes do not move.
    return &(*slots)[c - 32].emplace(std::move(glyph));
}

TextRenderer register_builtin_fonts(FontFacility facility, const BuiltinFontFiles& files,
                                    std::ostream& log) {
    TextRenderer renderer(facility, log);
    // This font is parsed at once, unlike the two registered below; if that fails, the renderer is
    // still returned, without it.
    Result<std::unique_ptr<FontFace>> ega = facility.parse(files.ega_8x8);
    if (ega)
        renderer.add_font(std::string(kEga8x8FontName), std::move(*ega));
    else
        log << "[veltogfx] CRITICAL: Failed to load default font!\n";
    renderer.register_font_source(std::string(kBiosFontName), files.bios,
                                  gfxproto::cell_width_factor(kBiosFontName));
    renderer.register_font_source(std::string(kLiberationMonoFontName), files.liberation_mono,
                                  gfxproto::cell_width_factor(kLiberationMonoFontName));
    renderer.set_emoji_source(files.emoji);
    log << "[veltogfx] Default font loaded, " << renderer.font_source_count()
        << " built-in fonts registered\n";
    return renderer;
}

namespace {

// These two always fail, which lets the renderer call through its facility without testing for
// null.
Result<std::unique_ptr<FontFace>> parse_no_font(std::span<const std::uint8_t>) {
    return make_error("no font facility");
}

Result<std::vector<std::uint8_t>> unpack_no_font(std::span<const std::uint8_t>) {
    return make_error("no font facility");
}

}  // namespace

TextRenderer text_renderer_for(const FontBackend& fonts, std::ostream& log) {
    // One missing function is enough to replace both. With no sources registered, loading by name
    // does nothing and texts measure in cells, while load_font returns an error.
    if (fonts.facility.parse == nullptr || fonts.facility.unpack_woff2 == nullptr)
        return TextRenderer(FontFacility{&parse_no_font, &unpack_no_font}, log);
    return register_builtin_fonts(fonts.facility, fonts.files, log);
}

}  // namespace velto::gfx

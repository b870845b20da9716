// Text rendered straight into RGBA pixels, for images made from text and for engine labels.
#include <algorithm>
#include <array>
#include <cmath>

#include "veltobase/utf8.hpp"
#include "veltogfx/engine/image_decode.hpp"
#include "veltogfx/engine/text_renderer/text_renderer.hpp"
#include "veltogfx_protocol/font_cells.hpp"

namespace velto::gfx {

namespace {

// Lays text out as one line of glyphs and writes their coverage into a new RGBA buffer. Both
// renderers work in two passes: the first adds up the advances for the width, the size is then
// checked and the buffer made, and the second stamps each glyph at the running pen.
// render_text_rgba leaves the coverage in alpha for a later blend, while text_to_image mixes the
// colours itself. Colours are packed with red in the lowest byte, so 0x80FF2010 becomes the bytes
// 0x10, 0x20, 0xFF, 0x80.
std::array<std::uint8_t, 4> colour_bytes(std::uint32_t colour) {
    return {static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
            static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 24)};
}

// Sizes come from programs: an image no decoder would accept is not made either.
bool fits_an_image(std::int64_t width, std::int64_t height) {
    // The tests run in this order so that the unsigned casts see only positive values and the
    // product is formed only from edges already within the limit.
    return width > 0 && height > 0 && width <= kMaxImageEdge && height <= kMaxImageEdge &&
           static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <=
               kMaxImagePixels;
}

// Calls `draw(glyph, pen)` for each character's glyph, the pen moving by the truncated advance;
// the pen after the last glyph.
template <typename Draw>
std::int64_t for_each_glyph(const FontFace& font, std::string_view text, float size, Draw&& draw) {
    // The pen has 64 bits so that a very long text adds up to its true width and is then refused
    // by fits_an_image, instead of wrapping round to a small one.
    std::int64_t pen = 0;
    for (std::size_t at = 0; at < text.size(); at = next_char_boundary(text, at)) {
        const RasterGlyph glyph = font.rasterise_character(decode_char(text, at), size);
        draw(glyph, pen);
        // Each advance is cut to whole pixels before it is added, so two advances of 7.6 move the
        // pen by 14, not 15. Measuring and drawing must both do this, or the last glyphs would
        // miss the width.
        pen += gfxproto::cell_pixels(glyph.advance);
    }
    return pen;
}

// Writes a glyph's coverage at (x0, y0) of its top-left corner; `blend` makes one pixel.
template <typename Blend>
void stamp_glyph(TextImage& image, const RasterGlyph& glyph, std::int64_t x0, std::int64_t y0,
                 Blend&& blend) {
    for (std::uint32_t row = 0; row < glyph.height; ++row)
        for (std::uint32_t column = 0; column < glyph.width; ++column) {
            // Coverage holds one byte per pixel, row after row without padding.
            const std::uint8_t v = glyph.coverage[std::size_t{row} * glyph.width + column];
            const std::int64_t x = x0 + column;
            const std::int64_t y = y0 + row;
            // Zero coverage leaves the pixel as it was. The bounds are tested per pixel because a
            // glyph may reach past the image, for example to the left of the pen when `left` is
            // negative.
            if (v == 0 || x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
            blend(&image.pixels[(static_cast<std::size_t>(y) * image.width +
                                 static_cast<std::size_t>(x)) *
                                4],
                  v);
        }
}

}  // namespace

// Empty text measures 0 wide and so gives an empty TextImage, as does a text too large for an
// image. The height depends on the size alone: at size 16 it is 24 pixels with the baseline at 19.
TextImage render_text_rgba(const FontFace& font, std::string_view text, float size,
                           std::uint32_t colour) {
    const std::int64_t width = for_each_glyph(font, text, size, [](const RasterGlyph&, auto) {});
    const std::int64_t height = gfxproto::cell_pixels(1.5f * size);
    const std::int32_t baseline = gfxproto::cell_pixels(1.2f * size);
    if (!fits_an_image(width, height)) return {};
    TextImage image{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), {}};
    image.pixels.assign(std::size_t{image.width} * image.height * 4, 0);
    const auto rgba = colour_bytes(colour);
    for_each_glyph(font, text, size, [&](const RasterGlyph& glyph, std::int64_t pen) {
        // `bottom` is the height of the glyph's lower edge above the baseline, negative when it
        // hangs below. With the baseline at 19, a glyph 10 high with bottom -3 starts at row 12.
        stamp_glyph(image, glyph, pen + glyph.left,
                    std::int64_t{baseline} - glyph.bottom - std::int64_t{glyph.height},
                    [&](std::uint8_t* out, std::uint8_t v) {
                        // The colour goes in at full strength and the coverage becomes alpha, so
                        // the pixels are not premultiplied. The alpha byte of `colour` plays no
                        // part.
                        out[0] = rgba[0];
                        out[1] = rgba[1];
                        out[2] = rgba[2];
                        out[3] = v;
                    });
    });
    return image;
}

std::optional<TextImage> TextRenderer::text_to_image(std::string_view text,
                                                     std::string_view font_name, float size,
                                                     std::uint32_t foreground,
                                                     std::optional<std::uint32_t> background) {
    if (text.empty()) return std::nullopt;
    // The font has to be loaded before the lookup below, which falls back to kEga8x8FontName when
    // the name still finds nothing.
    ensure_font_loaded(font_name);
    const std::string_view used = font(font_name) ? font_name : kEga8x8FontName;
    const FontFace* face = font(used);
    const std::int64_t whole_size = gfxproto::cell_pixels(size);

    // Keeps the glyph from the measuring pass so that drawing does not rasterise it again.
    struct Placed {
        RasterGlyph glyph;
        std::int64_t advance;
    };
    std::vector<Placed> glyphs;
    // `rise` is how far the tallest glyph reaches above the font size, `descent` how far the
    // lowest hangs under the baseline. At size 16, a top at 19 and a bottom of -4 give rise 3,
    // ascent 19, descent 4 and height 23. Starting at 0 keeps at least the font size as height.
    std::int64_t width = 0, rise = 0, descent = 0;
    for (std::size_t at = 0; at < text.size(); at = next_char_boundary(text, at)) {
        const char32_t c = decode_char(text, at);
        Placed placed;
        if (face == nullptr) {
            // Without any font each character is a blank of half the size, 8 pixels at size 16.
            placed.advance = gfxproto::cell_pixels(0.5f * size);
        } else {
            std::optional<RasterGlyph> glyph = ascii_glyph(used, c, size);
            placed.glyph = glyph ? std::move(*glyph) : face->rasterise_character(c, size);
            placed.advance = gfxproto::cell_pixels(placed.glyph.advance);
            rise = std::max(rise,
                            std::int64_t{placed.glyph.bottom} + placed.glyph.height - whole_size);
            if (placed.glyph.bottom < 0)
                descent = std::max(descent, -std::int64_t{placed.glyph.bottom});
        }
        width += placed.advance;
        glyphs.push_back(std::move(placed));
    }
    const std::int64_t ascent = whole_size + rise;
    const std::int64_t height = ascent + descent;
    if (width < 1 || !fits_an_image(width, height)) return std::nullopt;

    TextImage image{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), {}};
    image.pixels.assign(std::size_t{image.width} * image.height * 4, 0);
    if (background) {
        const auto fill = colour_bytes(*background);
        for (std::size_t i = 0; i < image.pixels.size(); i += 4)
            std::copy(fill.begin(), fill.end(),
                      image.pixels.begin() + static_cast<std::ptrdiff_t>(i));
    }
    const auto fg = colour_bytes(foreground);
    std::int64_t pen = 0;
    for (const Placed& placed : glyphs) {
        const RasterGlyph& glyph = placed.glyph;
        stamp_glyph(image, glyph, pen + glyph.left,
                    ascent - (std::int64_t{glyph.bottom} + glyph.height),
                    [&](std::uint8_t* out, std::uint8_t v) {
                        // Linear mix by coverage: v 51 with foreground 200 over 100 gives (51 *
                        // 200 + 204 * 100) / 255 = 120. Pixels with coverage end up opaque,
                        // whatever alpha the background had.
                        for (int channel = 0; channel < 3; ++channel)
                            out[channel] = static_cast<std::uint8_t>(
                                (v * fg[channel] + (255 - v) * out[channel]) / 255);
                        out[3] = 255;
                    });
        pen += placed.advance;
    }
    return image;
}

}  // namespace velto::gfx

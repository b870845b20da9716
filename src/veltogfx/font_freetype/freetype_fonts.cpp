/*
 * Turns font bytes into faces that rasterise glyphs, and unpacks WOFF2 into plain font bytes,
 * offering both as a pair of function pointers. parse_font loads FreeType before anything else
 * here calls it, then gives each face its own library handle and its own copy of the file. From
 * then on the face object owns all three and releases them together. Failures while parsing or
 * unpacking come back as error results, while a glyph that cannot be drawn comes back empty.
 */
#include "veltogfx/font_freetype/freetype_fonts.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <string>

#include "veltogfx/font_freetype/font_libraries.hpp"

namespace velto::gfx {

namespace {

std::string freetype_error_text(FT_Error error) {
    // FreeType returns null here when it was built without its error strings, hence the fallback
    // to the number.
    const char* text = freetype().FT_Error_String(error);
    return text ? std::string(text) : "FreeType error " + std::to_string(error);
}

// One FreeType library per face, so that faces share no state.
class FreeTypeFace final : public FontFace {
  public:
    FreeTypeFace(FT_Library library, FT_Face face, std::vector<std::uint8_t> bytes)
        : library_(library), face_(face), bytes_(std::move(bytes)) {}
    // The face goes before the library it belongs to, since closing the library also destroys its
    // remaining faces. bytes_ is a member and so is freed after this body, when FreeType no longer
    // reads it.
    ~FreeTypeFace() override {
        freetype().FT_Done_Face(face_);
        freetype().FT_Done_FreeType(library_);
    }
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;

    std::uint32_t glyph_index(char32_t character) const override {
        return freetype().FT_Get_Char_Index(face_, character);
    }

    // Although const, this and colour_glyph() change the face's current size and its single glyph
    // slot, so calls on one face must not overlap. Each sets the size it needs, so they can
    // alternate freely.
    RasterGlyph rasterise(std::uint32_t glyph, float size) const override {
        RasterGlyph out;
        // Written as a negation so that NaN is refused as well as zero and negative sizes.
        if (!(size > 0) || size > kMaxGlyphSize) return out;
        // FreeType takes sizes in 1/64 point, and at 72 dpi a point is a pixel: 12.5 becomes 800.
        // A size such as 0.005 rounds to 0 and is refused below.
        const auto char_size = static_cast<FT_F26Dot6>(std::lround(size * 64.0f));
        if (char_size <= 0 || freetype().FT_Set_Char_Size(face_, 0, char_size, 72, 72) != 0)
            return out;
        if (freetype().FT_Load_Glyph(face_, glyph, FT_LOAD_DEFAULT) != 0) return out;
        FT_GlyphSlot slot = face_->glyph;
        // A font's embedded bitmap is loaded ready to use; only other formats, such as outlines,
        // need rendering.
        if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
            freetype().FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
            return out;
        // Set before the pixel format is checked, so a glyph in a format not handled here still
        // moves the text on, only without a picture.
        out.advance = static_cast<float>(slot->advance.x) / 64.0f;
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
            return out;
        out.left = slot->bitmap_left;
        // bitmap_top counts upwards from the baseline: a top of 9 with 12 rows gives -3, three
        // pixels below the baseline.
        out.bottom = slot->bitmap_top - static_cast<std::int32_t>(bitmap.rows);
        out.width = bitmap.width;
        out.height = bitmap.rows;
        out.coverage.resize(std::size_t{bitmap.width} * bitmap.rows);
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            // The pitch is the signed distance between rows in bytes; it can include padding or be
            // negative. The row is made signed first, as an unsigned product would wrap for a
            // negative pitch.
            const unsigned char* line =
                bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
            for (unsigned column = 0; column < bitmap.width; ++column) {
                std::uint8_t value = 0;
                // Monochrome rows hold eight pixels per byte, the highest bit first: column 10 is
                // byte 1, mask 0x20.
                if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                    value = (line[column / 8] & (0x80 >> (column % 8))) ? 255 : 0;
                else
                    value = line[column];
                out.coverage[std::size_t{row} * bitmap.width + column] = value;
            }
        }
        return out;
    }

    std::optional<ColourBitmap> colour_glyph(std::uint32_t glyph,
                                             std::uint32_t ppem) const override {
        int strike = -1;
        // Looks for a bitmap strike of exactly this height and does no scaling. y_ppem is in 1/64
        // pixel and is rounded: 6976 becomes 109. If several strikes match, the last one is used.
        for (FT_Int i = 0; i < face_->num_fixed_sizes; ++i)
            if ((face_->available_sizes[i].y_ppem + 32) >> 6 == static_cast<FT_Pos>(ppem))
                strike = i;
        if (strike < 0 || freetype().FT_Select_Size(face_, strike) != 0) return std::nullopt;
        if (freetype().FT_Load_Glyph(face_, glyph, FT_LOAD_COLOR) != 0) return std::nullopt;
        const FT_Bitmap& bitmap = face_->glyph->bitmap;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_BGRA || bitmap.width == 0 || bitmap.rows == 0)
            return std::nullopt;
        ColourBitmap out{bitmap.width, bitmap.rows,
                         std::vector<std::uint8_t>(std::size_t{bitmap.width} * bitmap.rows * 4)};
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            const unsigned char* line =
                bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
            for (unsigned column = 0; column < bitmap.width; ++column) {
                // FreeType hands premultiplied BGRA; the picture is straight RGBA.
                const unsigned char* bgra = line + std::size_t{column} * 4;
                std::uint8_t* rgba = &out.rgba[(std::size_t{row} * bitmap.width + column) * 4];
                const unsigned alpha = bgra[3];
                // Divides by alpha, rounding to nearest: a value of 64 at alpha 128 gives (16320 +
                // 64) / 128 = 128. The minimum covers a value above its alpha, and alpha 0 gives
                // black without dividing.
                const auto straight = [alpha](unsigned value) {
                    return static_cast<std::uint8_t>(
                        alpha == 0 ? 0 : std::min(255u, (value * 255 + alpha / 2) / alpha));
                };
                rgba[0] = straight(bgra[2]);
                rgba[1] = straight(bgra[1]);
                rgba[2] = straight(bgra[0]);
                rgba[3] = static_cast<std::uint8_t>(alpha);
            }
        }
        return out;
    }

  private:
    FT_Library library_;
    FT_Face face_;
    std::vector<std::uint8_t> bytes_;  // FreeType reads the file from here while the face lives
};

Result<std::unique_ptr<FontFace>> parse_font(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > kMaxFontBytes)
        return make_error("the font file is larger than " + std::to_string(kMaxFontBytes >> 20) +
                          " MiB");
    if (Result<const FreeTypeApi*> api = load_freetype(); !api) return make_error(api.error());
    FT_Library library = nullptr;
    if (FT_Error error = freetype().FT_Init_FreeType(&library))
        return make_error(freetype_error_text(error));
    // FreeType does not copy a font opened from memory, so the face needs bytes that last as long
    // as it does. Moving the vector into FreeTypeFace later keeps its buffer at the same address.
    std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
    FT_Face face = nullptr;
    if (FT_Error error = freetype().FT_New_Memory_Face(
            library, copy.data(), static_cast<FT_Long>(copy.size()), 0, &face)) {
        // No FreeTypeFace owns the library yet, so it must be closed by hand on this path.
        freetype().FT_Done_FreeType(library);
        return make_error(freetype_error_text(error));
    }
    return std::unique_ptr<FontFace>(
        std::make_unique<FreeTypeFace>(library, face, std::move(copy)));
}

// The unpacked font in a buffer of the size the header declares; writes beyond it fail.
class BufferOut final : public woff2::WOFF2Out {
  public:
    explicit BufferOut(std::span<std::uint8_t> buffer) : buffer_(buffer) {}
    bool Write(const void* data, std::size_t n) override { return Write(data, end_, n); }
    bool Write(const void* data, std::size_t offset, std::size_t n) override {
        // Compares with the room left instead of adding, so a huge n cannot overflow: with 100
        // bytes and offset 90, a write of 20 exceeds the remaining 10 and is refused.
        if (offset > buffer_.size() || n > buffer_.size() - offset) return false;
        if (n > 0) std::memcpy(buffer_.data() + offset, data, n);
        // Writing again at an earlier offset does not move the end back, so plain appends continue
        // after the furthest byte.
        end_ = std::max(end_, offset + n);
        return true;
    }
    std::size_t Size() override { return end_; }

  private:
    std::span<std::uint8_t> buffer_;
    std::size_t end_ = 0;  // one past the last byte written
};

Result<std::vector<std::uint8_t>> unpack_woff2(std::span<const std::uint8_t> bytes) {
    Result<const Woff2Api*> woff2 = load_woff2();
    if (!woff2) return make_error(woff2.error());
    // The size the header declares, bounded before anything is allocated for it.
    const std::size_t declared = (*woff2)->final_size(bytes.data(), bytes.size());
    if (declared == 0) return make_error("invalid WOFF2 header");
    if (declared > kMaxFontBytes)
        return make_error("the unpacked font would be larger than " +
                          std::to_string(kMaxFontBytes >> 20) + " MiB");
    try {
        std::vector<std::uint8_t> out(declared);
        BufferOut sink(out);
        if (!(*woff2)->convert(bytes.data(), bytes.size(), &sink))
            return make_error("invalid WOFF2 data");
        // The declared size is only an upper bound; the result is cut to what was actually
        // written.
        out.resize(sink.Size());
        return out;
    } catch (const std::exception& error) {  // the decoder's allocations
        return make_error(error.what());
    }
}

}  // namespace

FontFacility freetype_font_facility() {
    return FontFacility{&parse_font, &unpack_woff2};
}

}  // namespace velto::gfx

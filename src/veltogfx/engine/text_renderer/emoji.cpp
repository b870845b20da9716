// Colour emoji: pictures from the emoji font's bitmap strikes, resampled to the size asked for.
#include <ostream>

#include "veltobase/lanczos.hpp"
#include "veltogfx/engine/text_renderer/text_renderer.hpp"

namespace velto::gfx {

namespace {

// Sizes come from programs: no picture larger than a glyph may be is made.
constexpr std::uint32_t kMaxEmojiSize = static_cast<std::uint32_t>(kMaxGlyphSize);

}  // namespace

std::optional<EmojiImage> TextRenderer::emoji_glyph(char32_t code_point, std::uint32_t pixel_size) {
    const std::pair key{code_point, pixel_size};
    if (const auto cached = emoji_cache_.find(key); cached != emoji_cache_.end())
        return cached->second;
    // An engine given no emoji font (no font backend) has none to load or warn about.
    if (emoji_source_.empty()) return std::nullopt;
    if (!emoji_load_attempted_) {
        emoji_load_attempted_ = true;
        *log_ << "[veltogfx] Lazy-loading emoji font...\n";
        Result<std::unique_ptr<FontFace>> parsed = facility_.parse(emoji_source_);
        if (parsed) {
            emoji_font_ = std::move(*parsed);
            *log_ << "[veltogfx] Emoji font loaded successfully\n";
        } else {
            *log_ << "[veltogfx] WARNING: Failed to load emoji font: " << parsed.error() << '\n';
        }
    }
    if (emoji_font_ == nullptr || pixel_size > kMaxEmojiSize) return std::nullopt;
    const std::uint32_t glyph = emoji_font_->glyph_index(code_point);
    if (glyph == 0) return std::nullopt;
    std::optional<ColourBitmap> picture;
    for (const std::uint32_t strike : kEmojiStrikes) {
        picture = emoji_font_->colour_glyph(glyph, strike);
        if (picture) break;
    }
    if (!picture) return std::nullopt;
    EmojiImage image{picture->width, picture->height, std::move(picture->rgba)};
    if (pixel_size != 0 && (image.width != pixel_size || image.height != pixel_size)) {
        RgbaPixels resized =
            resize_lanczos3({static_cast<int>(image.width), static_cast<int>(image.height),
                             std::move(image.pixels)},
                            static_cast<int>(pixel_size), static_cast<int>(pixel_size));
        image = {pixel_size, pixel_size, std::move(resized.pixels)};
    }
    emoji_cache_.emplace(key, image);
    return image;
}

}  // namespace velto::gfx

/*
 * Answers font, text-image and window-size requests as complete values, using the TextRenderer
 * that the caller passes in or plain arithmetic, and keeping no state of its own.
 */
#include "veltogfx/engine/request_replies.hpp"

#include <algorithm>
#include <utility>

namespace velto::gfx::replies {

namespace ev = gfxproto::event;

GfxEvent load_font(TextRenderer& text, gfxproto::LoadFont& load) {
    // Sent data is parsed even when the name is already known; has_font is asked only when no data
    // came.
    if (load.data) {
        if (Result<void> loaded = text.load_font(load.name, *load.data); !loaded)
            return font_load_failed(load.name, loaded.error());
        // The name is moved only here, after load_font has read it.
        return ev::ResourceLoaded{std::move(load.name), 0u, 0u};
    }
    if (text.has_font(load.name)) return ev::ResourceLoaded{std::move(load.name), 0u, 0u};
    if (load.hash) return ev::CacheMiss{std::move(*load.hash)};
    return font_without_data(load.name);
}

std::optional<GfxEvent> refuse_font(TextRenderer& text, std::string_view name) {
    text.ensure_font_loaded(name);
    if (!text.has_font(name)) return font_not_found(name);
    return std::nullopt;
}

TextImage text_image(TextRenderer& text, const gfxproto::TextToImage& request,
                     std::string_view current_font) {
    const std::string_view font =
        request.font_name ? std::string_view(*request.font_name) : current_font;
    std::optional<TextImage> image = text.text_to_image(
        request.text, font, static_cast<float>(request.font_size), 0xFFFFFFFFu, std::nullopt);
    if (!image) return TextImage{1, 1, Pixels(4, 0)};
    return std::move(*image);
}

Size text_window_size(std::uint32_t columns, std::uint32_t rows) {
    constexpr std::uint64_t kCellWidth = 8;
    constexpr std::uint64_t kCellHeight = 10;
    const auto saturated = [](std::uint64_t value) {
        // 600000000 columns need 4800000000 pixels, computed in 64 bits and held at 4294967295
        // instead of wrapping to a small window.
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, ~std::uint32_t{0}));
    };
    return {saturated(columns * kCellWidth), saturated(rows * kCellHeight)};
}

}  // namespace velto::gfx::replies

#include "veltogfx/engine/text_renderer/dialog_resources.hpp"

#include <algorithm>
#include <array>
#include <thread>

#include "veltogfx/engine/text_renderer/dialogs.hpp"
#include "veltogfx/engine/text_renderer/text_renderer.hpp"

namespace velto::gfx {

DialogClock system_dialog_clock() {
    return {[] { return std::chrono::steady_clock::now(); },
            [](std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); }};
}

DialogTextures::~DialogTextures() {
    for (const TextureHandle texture : owned_) renderer_->free_texture(texture);
}

std::optional<DialogTexture> DialogTextures::upload(std::uint32_t width, std::uint32_t height,
                                                    std::span<const std::uint8_t> rgba) {
    Result<TextureHandle> made = renderer_->texture_from_pixels(width, height, rgba);
    if (!made) return std::nullopt;
    owned_.push_back(*made);
    return DialogTexture{*made, width, height};
}

std::optional<DialogTexture> DialogTextures::render_target(std::uint32_t width,
                                                           std::uint32_t height) {
    Result<TextureHandle> made = renderer_->clear_rt(width, height);
    if (!made) return std::nullopt;
    owned_.push_back(*made);
    return DialogTexture{*made, width, height};
}

std::optional<DialogTexture> DialogTextures::text(const FontFace& font, std::string_view text,
                                                  float size, std::uint32_t colour,
                                                  bool empty_as_dot) {
    const TextImage image = render_text_rgba(font, text, size, colour);
    if (image.width == 0 || image.height == 0 || image.pixels.empty()) {
        if (!empty_as_dot) return std::nullopt;
        static constexpr std::array<std::uint8_t, 4> kTransparent{};
        return upload(1, 1, kTransparent);
    }
    return upload(image.width, image.height, image.pixels);
}

void DialogTextures::release(const DialogTexture& texture) {
    const auto found = std::find(owned_.begin(), owned_.end(), texture.handle);
    if (found == owned_.end()) return;
    owned_.erase(found);
    renderer_->free_texture(texture.handle);
}

void wipe(std::string& text) {
    volatile char* bytes = text.data();
    for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = 0;
    text.clear();
}

}  // namespace velto::gfx

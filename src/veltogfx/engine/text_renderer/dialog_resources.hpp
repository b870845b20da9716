// What a modal dialog holds while it runs: its textures (released together when it returns, so
// that no path forgets one) and its text labels.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "veltogfx/engine/text_renderer/font_face.hpp"
#include "veltogfx/renderer/renderer.hpp"

namespace velto::gfx {

struct DialogTexture {
    TextureHandle handle;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Colours as u32, red in the low byte.
inline constexpr std::uint32_t kDialogWhite = 0xFFFFFFFFu;
inline constexpr std::uint32_t kDialogLabelColour = 0xFFBEB4B4u;  // (180, 180, 190)

class DialogTextures {
  public:
    explicit DialogTextures(Renderer& renderer) : renderer_(&renderer) {}
    ~DialogTextures();
    DialogTextures(const DialogTextures&) = delete;
    DialogTextures& operator=(const DialogTextures&) = delete;

    // None when the renderer refuses.
    std::optional<DialogTexture> upload(std::uint32_t width, std::uint32_t height,
                                        std::span<const std::uint8_t> rgba);
    std::optional<DialogTexture> render_target(std::uint32_t width, std::uint32_t height);
    // A label in the font at a size and colour. An empty image is a failure, unless
    // `empty_as_dot`, when it becomes one transparent pixel.
    std::optional<DialogTexture> text(const FontFace& font, std::string_view text, float size,
                                      std::uint32_t colour, bool empty_as_dot = false);
    // Frees one texture made here before the dialog ends.
    void release(const DialogTexture& texture);

  private:
    Renderer* renderer_;
    std::vector<TextureHandle> owned_;
};

// Overwrites the text's bytes before emptying it, so that a typed secret does not stay in memory
// the dialog gives back.
void wipe(std::string& text);

}  // namespace velto::gfx

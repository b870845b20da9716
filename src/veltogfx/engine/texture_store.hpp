// TextureStore: the engine's images by name. For each name it keeps the CPU copy of the pixels,
// the texture made from them for sprites and image drawing, and, once something draws into the
// image, a render target holding the drawn content; it also maps render-target slots (layer ids
// 100 to 254) to image names. Textures are made on demand. Owned by GfxEngine, main thread only.
//
// Image names fold case: the store keeps and looks up every name upper-cased (full Unicode
// mapping), as the interpreter writes them, so a name written another way finds its image too.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veltogfx/engine/image_decode.hpp"
#include "veltogfx/renderer/renderer.hpp"

namespace velto::gfx {

struct ImageData {
    Pixels pixels;  // width x height x 4; empty for an image that exists only as a texture
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::optional<std::uint32_t> frame_width;  // sprite-sheet cells; absent: the whole image
    std::optional<std::uint32_t> frame_height;
    // The key of the uploaded file, so that a key-only upload of other content is not answered
    // with this picture.
    std::optional<std::string> content_key;
};

// An image name as the store keeps it: upper case (full Unicode mapping).
[[nodiscard]] std::string fold_image_name(std::string_view name);

// The size of one cell of the image's frame grid.
[[nodiscard]] Size frame_size(const ImageData& image);
// Where frame number n of the image's frame grid lies.
[[nodiscard]] SourceRect frame_rect(const ImageData& image, std::uint32_t frame);

class TextureStore {
  public:
    // Decodes a Base64 image upload and stores it: its size, or the error text.
    [[nodiscard]] Result<Size> load_image(Renderer& renderer, ImageDecoder decoder,
                                          std::string name, std::string_view text,
                                          std::optional<std::uint32_t> frame_width,
                                          std::optional<std::uint32_t> frame_height,
                                          std::optional<std::string> content_key);
    // Stores pixels made by the engine, dropping the name's old sprite texture (a render target
    // keeps its drawn content).
    void insert_pixels(Renderer& renderer, std::string name, ImageData image);
    // Stores an image that exists only as a texture, which becomes its sprite texture.
    void insert_gpu_image(Renderer& renderer, std::string name, TextureHandle texture,
                          std::uint32_t width, std::uint32_t height);
    // Forgets the image and frees its textures; slots naming it stay bound.
    void free(Renderer& renderer, std::string_view name);
    // The name's sprite texture is freed; the next use makes it again from the pixels.
    void drop_sprite_texture(Renderer& renderer, std::string_view name);

    void bind_slot(std::uint8_t slot, std::string name);
    [[nodiscard]] const std::string* slot_name(std::uint8_t slot) const;

    [[nodiscard]] const ImageData* image(std::string_view name) const;
    [[nodiscard]] ImageData* image(std::string_view name);
    [[nodiscard]] std::vector<std::string> image_names() const;
    [[nodiscard]] std::optional<TextureHandle> sprite_texture(std::string_view name) const;
    [[nodiscard]] std::optional<TextureHandle> render_target(std::string_view name) const;
    // Made from the image's pixels when missing; none without the image or when the renderer
    // refuses.
    [[nodiscard]] std::optional<TextureHandle> ensure_sprite_texture(Renderer& renderer,
                                                                     std::string_view name);
    [[nodiscard]] std::optional<TextureHandle> ensure_render_target(Renderer& renderer,
                                                                    std::string_view name);

  private:
    // The name as the store keeps it: upper case; the text itself when it is already.
    class Key {
      public:
        explicit Key(std::string_view name);
        [[nodiscard]] std::string_view view() const noexcept { return view_; }
        [[nodiscard]] std::string text() const { return std::string(view_); }

      private:
        std::string folded_;
        std::string_view view_;
    };

    using Textures = std::map<std::string, TextureHandle, std::less<>>;
    static std::optional<TextureHandle> take(Textures& textures, std::string_view name);

    std::map<std::string, ImageData, std::less<>> images_;
    Textures sprite_textures_;
    Textures render_targets_;
    std::array<std::optional<std::string>, 256> slots_;
};

}  // namespace velto::gfx

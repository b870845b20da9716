/*
 * Turns PNG bytes into tightly packed RGBA pixels in memory, then into a GL texture. Decoding
 * needs no GL context, so the two steps can run apart.
 */
#include "launcher/artwork.hpp"

#include <epoxy/gl.h>
#include <stb_image.h>

#include <climits>
#include <cstring>

namespace velto::player {

std::optional<RgbaImage> decode_png(std::span<const std::uint8_t> png) {
    // The decoder takes the length as an int, so a larger size must be refused before the cast.
    if (png.empty() || png.size() > INT_MAX) return std::nullopt;
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width,
                                            &height, &channels, 4);
    if (pixels == nullptr) return std::nullopt;
    RgbaImage image;
    image.width = width;
    image.height = height;
    // The cast comes first so that the product is computed as size_t; a 1024 x 340 picture copies
    // 1,392,640 bytes.
    image.pixels.assign(pixels, pixels + static_cast<std::size_t>(width) * height * 4);
    stbi_image_free(pixels);
    return image;
}

unsigned upload_texture(const RgbaImage& image) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (texture == 0) return 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // Unpack settings belong to the context and may hold another caller's values. Rows here are
    // width * 4 bytes with no padding, which alignment 4 fits exactly.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, image.pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &texture);
        return 0;
    }
    return texture;
}

}  // namespace velto::player

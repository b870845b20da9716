// The pictures built into the executable: the launcher's background artwork (1024 x 340) and the
// program's icon (1024 x 1024), PNG files with alpha decoded to 8-bit RGBA.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velto::embedded {
extern const std::span<const std::uint8_t> kHeaderPng;
extern const std::span<const std::uint8_t> kIconPng;
}  // namespace velto::embedded

namespace velto::player {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // rows top to bottom, 4 bytes per pixel
};

// Absent when the bytes are not a picture stb_image can read.
[[nodiscard]] std::optional<RgbaImage> decode_png(std::span<const std::uint8_t> png);

// The picture as an OpenGL texture (RGBA8, linear filtering both ways, clamped to the edges, one
// level); 0 when it cannot be made. The caller's context must be current.
[[nodiscard]] unsigned upload_texture(const RgbaImage& image);

}  // namespace velto::player

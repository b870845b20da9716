// Image decoding for the engine: the strict Base64 reader of image uploads, the size an image
// file declares in its header (read before decoding, so that a small file cannot make the decoder
// allocate a huge picture), and the decoder seam. The decoder itself lives beside the platform
// libraries (image_sdl/); the engine only holds a pointer to it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "veltobase/result.hpp"
#include "veltogfx/renderer/renderer_types.hpp"

namespace velto::gfx {

struct DecodedImage {
    Pixels pixels;  // RGBA, rows top to bottom
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Decodes any image file the decoder recognises from its content into RGBA pixels; the error is
// the decoder's message.
using ImageDecoder = Result<DecodedImage> (*)(std::span<const std::uint8_t> bytes);

// Pictures larger than these are refused before decoding.
inline constexpr std::uint32_t kMaxImageEdge = 32768;
inline constexpr std::uint64_t kMaxImagePixels = std::uint64_t{1} << 28;

// Standard alphabet with "=" padding, nothing else; the error says what is wrong and where.
[[nodiscard]] Result<Pixels> decode_base64_strict(std::string_view text);

enum class ImageFormat : std::uint8_t { Png, Jpeg, Gif, Webp, Bmp, Tiff, Ico, Qoi };

struct DeclaredImage {
    ImageFormat format;
    Size size;
};

// The format and the width and height in the header of a PNG, JPEG, GIF, WebP, BMP, TIFF, ICO
// or QOI file; none when the bytes are none of these or the header is cut short. A decoder
// must read the bytes as this format only, so that the size checked is the size decoded.
[[nodiscard]] std::optional<DeclaredImage> declared_image(std::span<const std::uint8_t> bytes);
[[nodiscard]] std::optional<Size> declared_image_size(std::span<const std::uint8_t> bytes);

// Why a picture of this size is refused, or none when it may be decoded.
[[nodiscard]] std::optional<std::string> oversized_image(std::uint64_t width, std::uint64_t height);

// What an upload's Base64 text declares, checked as decode_image_text checks it before decoding:
// the size in the image's header, or the same error texts. For an engine that keeps no pixels.
[[nodiscard]] Result<Size> declared_image_text(std::string_view text);

// Base64 text to RGBA pixels: "Base64 decode error: …" or "Image decode error: …" on failure.
// Without a decoder every image fails to decode.
[[nodiscard]] Result<DecodedImage> decode_image_text(std::string_view text, ImageDecoder decoder);

}  // namespace velto::gfx

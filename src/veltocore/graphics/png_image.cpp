/*
 * Reads the size from a PNG header without decoding the image, and encodes RGBA pixels to PNG
 * bytes in memory through libpng. While encoding, one local PngSink serves as both the write
 * target and the error target, so the libpng callbacks share state only through that object. A
 * libpng error is stored there, then jumps back into the encoder, which turns it into an ordinary
 * error result.
 */
#include "veltocore/graphics/png_image.hpp"

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <string>

#include "veltocache/base64.hpp"

namespace velto::core {

namespace {

constexpr std::array<std::uint8_t, 8> kSignature{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// Most significant byte first, as PNG stores its numbers: 00 00 01 40 gives 320. The caller must
// have checked that four bytes exist from `at`.
std::uint32_t big_endian(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
}

struct PngSink {
    std::vector<std::uint8_t> bytes;
    std::string error;
};

void write_bytes(png_structp png, png_bytep data, png_size_t length) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    sink->bytes.insert(sink->bytes.end(), data, data + length);
}

// Passed explicitly because libpng, given no flush function, falls back to one that treats the io
// pointer as a FILE*, and here it is a PngSink.
void flush_nothing(png_structp) {}

// libpng requires its error handler not to return. The text is copied into the sink first, so it
// outlives the png struct that the jump target destroys.
void on_error(png_structp png, png_const_charp message) {
    auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
    sink->error = message;
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

}  // namespace

std::optional<PngDimensions> png_dimensions(std::string_view base64) {
    const std::optional<std::vector<std::uint8_t>> bytes = cache::base64_decode(base64);
    // 24 bytes reach exactly to the end of the height: signature 0-7, chunk length 8-11, chunk
    // type 12-15, width 16-19, height 20-23.
    if (!bytes || bytes->size() < 24) return std::nullopt;
    if (!std::equal(kSignature.begin(), kSignature.end(), bytes->begin())) return std::nullopt;
    if (std::string_view(reinterpret_cast<const char*>(bytes->data()) + 12, 4) != "IHDR")
        return std::nullopt;
    return PngDimensions{big_endian(*bytes, 16), big_endian(*bytes, 20)};
}

Result<std::vector<std::uint8_t>> encode_png_rgba(std::span<const std::uint8_t> pixels,
                                                  std::uint32_t width, std::uint32_t height) {
    if (std::uint64_t{width} * height * 4 != pixels.size())
        return make_error("pixel buffer does not match the image size");
    PngSink sink;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, on_error, on_warning);
    if (png == nullptr) return make_error("cannot start the PNG encoder");
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return make_error("cannot start the PNG encoder");
    }
    // Must come before the calls below: an error in one of them resumes here with a non-zero
    // value. The sink is declared earlier, so it is still alive to give the message.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return make_error(sink.error.empty() ? std::string("PNG encoding failed") : sink.error);
    }
    png_set_write_fn(png, &sink, write_bytes, flush_nothing);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (std::uint32_t row = 0; row < height; ++row)
        png_write_row(png, pixels.data() + std::size_t{row} * width * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // A member of a local is not moved implicitly, so without std::move the whole image would be
    // copied.
    return std::move(sink.bytes);
}

}  // namespace velto::core

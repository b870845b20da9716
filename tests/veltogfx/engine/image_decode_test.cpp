// The strict Base64 reader, the header sizes of every image format and the size caps.
#include "veltogfx/engine/image_decode.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "veltogfx/image_sdl/sdl_image_decoder.hpp"

namespace velto::gfx {
namespace {

Pixels read_file(const std::string& name) {
    std::ifstream in(std::string(VELTO_TEST_DATA_DIR) + "/images/" + name, std::ios::binary);
    return Pixels(std::istreambuf_iterator<char>(in), {});
}

std::string base64_of(const Pixels& bytes) {
    constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t a = bytes[i], b = i + 1 < bytes.size() ? bytes[i + 1] : 0,
                            c = i + 2 < bytes.size() ? bytes[i + 2] : 0;
        const std::uint32_t group = a << 16 | b << 8 | c;
        text += alphabet[group >> 18 & 63];
        text += alphabet[group >> 12 & 63];
        text += i + 1 < bytes.size() ? alphabet[group >> 6 & 63] : '=';
        text += i + 2 < bytes.size() ? alphabet[group & 63] : '=';
    }
    return text;
}

TEST(Base64Strict, AcceptsOnlyCanonicalPaddedText) {
    struct Case {
        std::string_view text;
        std::optional<std::string_view> bytes;  // none: refused
    };
    const Case cases[] = {
        {"", ""},       {"TWFu", "Man"},  {"TWE=", "Ma"}, {"TQ==", "M"}, {"TWE", {}},
        {"TW=u", {}},   {"TQ=A", {}},     {"T*Fu", {}},   {"TR==", {}},  {"TWF=", {}},
        {"TWFu\n", {}}, {"TQ==TWFu", {}}, {"T===", {}},
    };
    for (const Case& c : cases) {
        const Result<Pixels> decoded = decode_base64_strict(c.text);
        ASSERT_EQ(decoded.ok(), c.bytes.has_value()) << c.text;
        if (c.bytes) {
            EXPECT_EQ(std::string(decoded->begin(), decoded->end()), *c.bytes) << c.text;
        } else {
            EXPECT_FALSE(decoded.error().empty()) << c.text;
        }
    }
}

TEST(ImageHeaders, EveryFormatDeclaresItsSize) {
    for (const char* name : {"four.png", "four.jpg", "four.gif", "four.webp", "four.bmp",
                             "four.tiff", "four.ico", "four.qoi"}) {
        const Pixels bytes = read_file(name);
        ASSERT_FALSE(bytes.empty()) << name;
        EXPECT_EQ(declared_image_size(bytes), (Size{4, 2})) << name;
        // Cut to its first 8 bytes no header is complete.
        EXPECT_EQ(declared_image_size(std::span(bytes).first(8)), std::nullopt) << name;
    }
    const std::string text = "plain text, not an image";
    EXPECT_EQ(declared_image_size(
                  std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())),
              std::nullopt);
}

TEST(ImageDecode, ErrorTextsAndSizeCaps) {
    Pixels huge_png = read_file("four.png");
    ASSERT_GE(huge_png.size(), 24u);
    // The header says 65536 x 65536: refused before the decoder sees it.
    huge_png[16] = 0, huge_png[17] = 1, huge_png[18] = 0, huge_png[19] = 0;
    huge_png[20] = 0, huge_png[21] = 1, huge_png[22] = 0, huge_png[23] = 0;
    // A GIF whose 4 x 2 screen holds a frame of 63488 x 1577 pixels.
    Pixels wide_frame_gif = read_file("four.gif");
    for (std::size_t i = 13; i + 10 <= wide_frame_gif.size(); ++i) {
        if (wide_frame_gif[i] == 0x2C && wide_frame_gif[i + 1] == 0 && wide_frame_gif[i + 2] == 0) {
            wide_frame_gif[i + 5] = 0x00, wide_frame_gif[i + 6] = 0xF8;
            wide_frame_gif[i + 7] = 0x29, wide_frame_gif[i + 8] = 0x06;
            break;
        }
    }
    Pixels broken_png = read_file("four.png");
    broken_png.resize(40);
    struct Case {
        std::string text;
        std::string error_start;
    };
    const Case cases[] = {
        {"@@@@", "Base64 decode error: "},
        {base64_of({'h', 'i', '!'}),
         "Image decode error: The image format could not be determined"},
        {base64_of(huge_png), "Image decode error: Image of 65536x65536 pixels is too large"},
        {base64_of(broken_png), "Image decode error: "},
        {base64_of(wide_frame_gif), "Image decode error: Image of 63488x1577 pixels is too large"},
        // A chunk claiming 11.9 MB in a file of a hundred bytes is not read.
        {"iVBORw0KGgoAAAANSUhEUgAAAAQAAAACCAYAAAB/qH1jALYABGdBTUEAALGPC/xhBW9kaWZ5ADIwMjYtMTItMjhU"
         "MDI6MTk6MzErMDA6MDDM8/vnAAAAAElFTkSuQmCC",
         "Image decode error: A PNG chunk runs past the end of the file"},
        // A last chunk that swallows the end marker, before any image data.
        {"iVBORw0KGgoAAAANSUhEUgAAAAQAAAACCAYAAAB/qH1jAAAABGdBTUEAgrGPC/"
         "xhBQAAACBjSFJNAAB6JgAAgYQAOjAw"
         "zPM9AAAAAAAAAPvnAAAAAElFTkSuQmCC",
         "Image decode error: The PNG file ends before its image data"},
        // The frame behind an application extension whose blocks run past the end of the file.
        {"R0lGODlhBAACAPIHAAAAAP8AAAD/AP//AP//IfkEAAAAAAAh/"
         "wtJbWFnZU1hLGdpY2sNZ2FtbWF9MC40NTQ1NQAsAAAA"
         "AAT9/QAAAwYYQgcA/wAAAP8A//8AAAD//wD/AP//////IfljJQEAOw==",
         "Image decode error: Image of 64772x"},
        // The decoder gives up on a frame right after its LZW code size byte and reads the
        // next block from inside that frame's data: a frame with a code size above 12, ...
        {"R0lGODlhBAAEAAAAACwAAAAABAAEAAANLAAAAABAnBAnAAICRAEAOw==",
         "Image decode error: Image of 40000x10000 pixels is too large"},
        // ... a frame of width 0, ...
        {"R0lGODlhBAAEAAAAACwAAAAAAAAEAAACLAAAAAAgTiBOAAICRAEAOw==",
         "Image decode error: Image of 20000x20000 pixels is too large"},
        // ... and a frame of 0 x 0 with code size 15 behind stray bytes (found by fuzzing).
        {"R0lGODlhBADyAEUABkVFRUVFRUUAYW1tBP8AADQ1NDUsNQCwLAAAAAAADzUABP//LCwAAAAANQT/AAAAAAAAAAAA"
         "AAAAAAAAAAAAADxzdmcAAAAAAAAAAAAAAAAAAAAAAAAAAAAAACUAATs=",
         "Image decode error: Image of 13612x65284 pixels is too large"},
        // A first LZW code that is no colour (the decoder writes through a null pointer).
        {"R0lGODlhBAAEAAAAACwAAAAAAwADAAACAre3ADs=",
         "Image decode error: A GIF frame holds an invalid LZW code"},
        // A WebP header before an SVG text: read as the WebP it claims to be (and fails), not
        // as an SVG picture whose size no header check has seen.
        {"UklGRjxzdmdXRUJQVlA4TCAgICAvQUFBQSB4PSIxIi8+PHJlY3Qgd2lkdGg9IjgiIGhlaWdodD0iOCIgZmlsbD0i"
         "cmVkIi8+",
         "Image decode error: "},
    };
    for (const Case& c : cases) {
        const Result<DecodedImage> image = decode_image_text(c.text, sdl_decode_image);
        ASSERT_FALSE(image.ok()) << c.error_start;
        EXPECT_EQ(image.error().rfind(c.error_start, 0), 0u) << image.error();
    }
    EXPECT_EQ(oversized_image(32768, 8192), std::nullopt);
    EXPECT_NE(oversized_image(32769, 1), std::nullopt);
    EXPECT_NE(oversized_image(32768, 8193), std::nullopt);
    EXPECT_NE(oversized_image(UINT32_MAX, UINT32_MAX), std::nullopt);
}

TEST(ImageDecode, EveryFormatDecodesToRgba) {
    const std::array<std::array<std::uint8_t, 4>, 8> expected{{
        {255, 0, 0, 255},
        {0, 255, 0, 255},
        {0, 0, 255, 255},
        {255, 255, 255, 255},
        {0, 0, 0, 255},
        {255, 255, 0, 255},
        {0, 255, 255, 255},
        {255, 0, 255, 255},
    }};
    for (const char* name : {"four.png", "four.jpg", "four.gif", "four.webp", "four.bmp",
                             "four.tiff", "four.ico", "four.qoi"}) {
        const Result<DecodedImage> image =
            decode_image_text(base64_of(read_file(name)), sdl_decode_image);
        ASSERT_TRUE(image.ok()) << name << ": " << image.error();
        ASSERT_EQ(image->width, 4u) << name;
        ASSERT_EQ(image->height, 2u) << name;
        ASSERT_EQ(image->pixels.size(), 32u) << name;
        // JPEG is lossy: its colours need only be close.
        const int tolerance = std::string_view(name) == "four.jpg" ? 80 : 0;
        for (std::size_t i = 0; i < 32; ++i) {
            EXPECT_LE(std::abs(int(image->pixels[i]) - int(expected[i / 4][i % 4])), tolerance)
                << name << " byte " << i;
        }
    }
}

}  // namespace
}  // namespace velto::gfx

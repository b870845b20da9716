// The image files the interpreter reads itself: PNG headers, Aseprite files assembled into one
// sprite sheet (each colour depth, linked and compressed cels, layer and cel opacity), the PNG
// encoder, and the damage a file from a cart may carry.
#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

#include "aseprite_writer.hpp"
#include "veltocache/base64.hpp"
#include "veltocore/graphics/aseprite_reader.hpp"
#include "veltocore/graphics/png_image.hpp"

namespace velto::core::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds small PNG and Aseprite files in memory, some with a field spoiled, and checks what the
// size reader, the sheet assembler and the encoder make of them. The PNG headers are 29 bytes:
// signature, IHDR length and name, both sizes big-endian and five closing bytes. They carry no
// checksum and no pixels, so they serve the size reader alone. Assembled sheets and encoder output
// are decoded again with libpng, and single pixels are compared as 0xRRGGBBAA. The damage table
// compares whole error texts, so rewording a message in the reader breaks it.
Bytes png_header(std::uint32_t width, std::uint32_t height) {
    Bytes b{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (const std::uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            b.push_back(static_cast<std::uint8_t>(v >> shift));
    b.insert(b.end(), {8, 6, 0, 0, 0});
    return b;
}

TEST(PngDimensions, HeaderOrNothing) {
    Bytes wrong_signature = png_header(4, 4);
    wrong_signature[1] = 'Q';
    Bytes no_ihdr = png_header(4, 4);
    // Byte 12 is the first letter of the chunk name, after 8 signature bytes and 4 length bytes,
    // so the signature still matches and only the IHDR check can refuse this header.
    no_ihdr[12] = 'X';
    const std::string valid = cache::base64_encode(png_header(64, 32));
    const Bytes header = png_header(7, 9);
    // 28 bytes: Base64 ends in "==", which is taken off.
    std::string unpadded = cache::base64_encode(Bytes(header.begin(), header.end() - 1));
    while (!unpadded.empty() && unpadded.back() == '=') unpadded.pop_back();
    struct Case {
        std::string data;
        std::optional<PngDimensions> expected;
    };
    // The height ends at byte 24, so 23 bytes are one too few for an answer. A width of 0xFFFFFFFF
    // comes back as it stands: the reader sets no upper limit and does not treat the value as
    // signed.
    const Case cases[] = {
        {valid, PngDimensions{64, 32}},
        {cache::base64_encode(png_header(0xFFFFFFFFu, 1)), PngDimensions{0xFFFFFFFFu, 1}},
        {cache::base64_encode(Bytes(header.begin(), header.begin() + 23)), std::nullopt},
        {cache::base64_encode(wrong_signature), std::nullopt},
        {cache::base64_encode(no_ihdr), std::nullopt},
        {unpadded, std::nullopt},
        {"not base64!", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(png_dimensions(c.data), c.expected) << c.data;
}

// Decodes PNG bytes to RGBA with libpng's simple reader.
struct Decoded {
    std::uint32_t width = 0, height = 0;
    Bytes pixels;
};
// Uses EXPECT and not ASSERT because a fatal assertion can only return from a void function; after
// a failed read the pixels are therefore meaningless.
Decoded decode(const Bytes& png) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    EXPECT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
    // The format has to be set between the two calls: beginning the read fills in the file's own
    // format, and PNG_IMAGE_SIZE below computes the buffer from whatever format is set. A row
    // stride of 0 then means tightly packed rows.
    image.format = PNG_FORMAT_RGBA;
    Decoded out{image.width, image.height, Bytes(PNG_IMAGE_SIZE(image))};
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr));
    return out;
}

// Packs red into the top byte and alpha into the lowest, so `& 0xFF` gives the alpha. The
// coordinates are those of the whole sheet and are not checked against its size.
std::uint32_t pixel(const Decoded& d, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = &d.pixels[(std::size_t{y} * d.width + x) * 4];
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Repeats one pixel in the byte layout of the file's depth, such as four bytes for RGBA, so the
// result is count times the size of `one`.
Bytes solid(std::size_t count, Bytes one) {
    Bytes out;
    for (std::size_t i = 0; i < count; ++i) out.insert(out.end(), one.begin(), one.end());
    return out;
}

TEST(PngEncoder, RoundTripsRgbaAndRefusesAMismatchedBuffer) {
    const Bytes pixels{1, 2, 3, 4, 250, 251, 252, 253};
    Result<Bytes> png = encode_png_rgba(pixels, 2, 1);
    ASSERT_TRUE(png) << png.error();
    const Decoded d = decode(*png);
    EXPECT_EQ(d.width, 2u);
    EXPECT_EQ(d.pixels, pixels);
    EXPECT_EQ(png_dimensions(cache::base64_encode(*png)), (PngDimensions{2, 1}));
    // The same 8 bytes cannot fill 3 x 1 pixels, which need 12; the encoder has to refuse instead
    // of reading on.
    EXPECT_FALSE(encode_png_rgba(pixels, 3, 1));
}

TEST(AsepriteSheet, FramesSideBySideInEachColourDepth) {
    // RGBA: four 32 x 32 frames, the second linked to the first, the third compressed.
    AsepriteWriter rgba(32, 32, 32);
    rgba.frame().layer().cel(0, 0, 0, 32, 32, solid(32 * 32, {255, 0, 0, 255}));
    rgba.frame().linked_cel(0, 0);
    rgba.frame().cel(0, 0, 0, 32, 32, solid(32 * 32, {0, 255, 0, 255}), true);
    // Covers x and y 16 to 17 of the fourth frame. Frame n starts at x = 32 * n in the sheet, so
    // its far corner is looked up at 96 + 17 = 113.
    rgba.frame().cel(0, 16, 16, 2, 2, solid(4, {0, 0, 255, 255}));
    Result<AsepriteSheet> sheet = assemble_aseprite_sheet(rgba.bytes());
    ASSERT_TRUE(sheet) << sheet.error();
    EXPECT_EQ(sheet->frames, 4u);
    EXPECT_EQ(sheet->frame_width, 32);
    Decoded d = decode(sheet->png);
    EXPECT_EQ(d.width, 128u);
    EXPECT_EQ(d.height, 32u);
    EXPECT_EQ(pixel(d, 5, 5), 0xFF0000FFu);
    EXPECT_EQ(pixel(d, 32 + 31, 31), 0xFF0000FFu);  // linked
    EXPECT_EQ(pixel(d, 64 + 3, 9), 0x00FF00FFu);    // compressed
    EXPECT_EQ(pixel(d, 96 + 17, 17), 0x0000FFFFu);  // placed cel
    EXPECT_EQ(pixel(d, 96 + 2, 2), 0u);             // transparent around it

    // Grayscale: value and alpha.
    AsepriteWriter gray(2, 1, 16);
    gray.layer().cel(0, 0, 0, 2, 1, {128, 255, 10, 0});
    d = decode(assemble_aseprite_sheet(gray.bytes()).value().png);
    EXPECT_EQ(pixel(d, 0, 0), 0x808080FFu);
    // Looks at the alpha alone, which leaves open what colour a fully transparent pixel carries.
    EXPECT_EQ(pixel(d, 1, 0) & 0xFF, 0u);

    // Indexed with a palette chunk; index 0 is the transparent one.
    AsepriteWriter indexed(3, 1, 8);
    // Palette entries are written with red in the lowest byte and alpha in the highest: 0xFF00FF00
    // is opaque green. Entry 0 is opaque black, yet its pixel must come out as 0, which shows that
    // the index makes it transparent and not its colour.
    indexed.palette(0, {0xFF000000u, 0xFF0000FFu, 0xFF00FF00u})
        .layer()
        .cel(0, 0, 0, 3, 1, {0, 1, 2});
    d = decode(assemble_aseprite_sheet(indexed.bytes()).value().png);
    EXPECT_EQ(pixel(d, 0, 0), 0u);
    EXPECT_EQ(pixel(d, 1, 0), 0xFF0000FFu);
    EXPECT_EQ(pixel(d, 2, 0), 0x00FF00FFu);
}

TEST(AsepriteSheet, VisibleLayersComposeInOrderWithTheirOpacity) {
    AsepriteWriter file(3, 1, 32);
    file.layer()           // 0: red under everything
        .layer(false)      // 1: hidden
        .layer(true, 255)  // 2: blue on pixel 1, at half cel opacity on pixel 2
        .cel(0, 0, 0, 3, 1, solid(3, {255, 0, 0, 255}))
        .cel(1, 0, 0, 3, 1, solid(3, {0, 255, 0, 255}))
        .cel(2, 1, 0, 1, 1, {0, 0, 255, 255})
        .chunk(0x2005, {});  // an empty chunk of a known kind is damage, checked below
    // One damaged chunk refuses the whole file, even though the layers and cels before it are
    // usable.
    EXPECT_FALSE(assemble_aseprite_sheet(file.bytes()));

    AsepriteWriter ok(3, 1, 32);
    ok.layer()
        .layer(false)
        .layer()
        .cel(0, 0, 0, 3, 1, solid(3, {255, 0, 0, 255}))
        .cel(1, 0, 0, 3, 1, solid(3, {0, 255, 0, 255}))
        .cel(2, 1, 0, 1, 1, {0, 0, 255, 255})
        .cel(2, 2, 0, 1, 1, {0, 0, 255, 255}, false, 128);
    // The second cel of layer 2 in the same frame is not used: one cel per layer and frame.
    const Decoded d = decode(assemble_aseprite_sheet(ok.bytes()).value().png);
    EXPECT_EQ(pixel(d, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(pixel(d, 1, 0), 0x0000FFFFu);
    // Still plain red: had the second cel of layer 2 been drawn at opacity 128, blue would have
    // mixed in here.
    EXPECT_EQ(pixel(d, 2, 0), 0xFF0000FFu);

    AsepriteWriter half(1, 1, 32);
    half.layer()
        .layer(true, 128)
        .cel(0, 0, 0, 1, 1, {255, 0, 0, 255})
        .cel(1, 0, 0, 1, 1, {0, 0, 255, 255});
    const std::uint32_t blended =
        pixel(decode(assemble_aseprite_sheet(half.bytes()).value().png), 0, 0);
    // Layer opacity 128 of 255 is about 0.502, so red keeps 255 * 0.498 = 127 and blue gains 128.
    // The tolerance of 2 allows for rounding, while the alpha must stay full over an opaque base.
    EXPECT_NEAR(static_cast<int>(blended >> 24), 127, 2);
    EXPECT_NEAR(static_cast<int>((blended >> 8) & 0xFF), 128, 2);
    EXPECT_EQ(blended & 0xFF, 0xFFu);
}

TEST(AsepriteSheet, DamageGivesItsTextAndNeverReadsPastTheBytes) {
    const Bytes good = [] {
        AsepriteWriter w(4, 4, 32);
        w.layer().cel(0, 0, 0, 4, 4, solid(16, {1, 2, 3, 255}), true);
        return w.bytes();
    }();
    // Overwrites bytes of the good file in place and keeps its length, so each case differs in one
    // field only. `at` plus the new bytes must lie within the file, as the copy does not check it.
    auto spoiled = [&](std::size_t at, std::vector<std::uint8_t> with) {
        Bytes b = good;
        std::copy(with.begin(), with.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        return b;
    };
    // The file header takes 128 bytes and each frame header 16, so the first chunk starts at 144.
    // Fields are little-endian: {24, 0} at offset 12 is a depth of 24.
    const std::size_t frame = 128, first_chunk = frame + 16;
    struct Case {
        const char* what;
        Bytes bytes;
        std::string error;
    };
    AsepriteWriter empty(4, 4, 32);
    AsepriteWriter huge(65535, 65535, 32);
    // Without a frame this file would fail as having none before its size mattered. One frame of
    // 65535 x 65535 would need about 17 GB as RGBA.
    huge.frame();
    AsepriteWriter short_raw(4, 4, 32);
    // 15 pixels are 60 bytes where 4 x 4 needs 64.
    short_raw.layer().cel(0, 0, 0, 4, 4, solid(15, {1, 2, 3, 4}));
    AsepriteWriter bad_link(4, 4, 32);
    // The link sits in frame 0 and names frame 0 itself, so a link must point to a strictly
    // earlier frame.
    bad_link.layer().linked_cel(0, 0);
    AsepriteWriter big_claim(4, 4, 32);
    // Claims 4000 x 4000 pixels, 64,000,000 bytes, but its compressed data holds only 64.
    big_claim.layer().cel(0, 0, 0, 4000, 4000, solid(16, {1, 2, 3, 4}), true);
    Bytes too_much = [] {
        AsepriteWriter w(2, 2, 32);
        w.layer().cel(0, 0, 0, 1, 1, solid(4, {1, 2, 3, 4}), true);  // four pixels for one
        return w.bytes();
    }();
    Bytes cut = good;
    // The frame's size field is left alone and now reaches past the end, which is why this case
    // shares its text with the spoiled frame size.
    cut.resize(good.size() - 5);
    const Case cases[] = {
        {"short header", Bytes(good.begin(), good.begin() + 100),
         "Cannot parse ASE file: file is shorter than its header"},
        {"magic", spoiled(4, {0, 0}),
         "Cannot parse ASE file: not an Aseprite file (bad magic number)"},
        {"depth", spoiled(12, {24, 0}), "Cannot parse ASE file: unsupported colour depth 24"},
        {"no frames", empty.bytes(), "ASE file has no frames"},
        {"sheet too large", huge.bytes(),
         "Cannot parse ASE file: sprite sheet of 65535x65535 pixels is too large"},
        {"frame count", spoiled(6, {9, 0}), "Cannot parse ASE file: frame 1 is missing"},
        {"frame size", spoiled(frame, {0xFF, 0xFF, 0, 0}),
         "Cannot parse ASE file: frame 0 has a wrong size"},
        {"frame magic", spoiled(frame + 4, {0, 0}),
         "Cannot parse ASE file: frame 0 has a bad magic number"},
        {"chunk count", spoiled(frame + 12, {0xFF, 0xFF, 0, 0}),
         "Cannot parse ASE file: frame 0 has too many chunks"},
        {"chunk size", spoiled(first_chunk, {0xFF, 0, 0, 0}),
         "Cannot parse ASE file: chunk of a wrong size in frame 0"},
        {"cut file", cut, "Cannot parse ASE file: frame 0 has a wrong size"},
        {"short raw cel", short_raw.bytes(),
         "Cannot parse ASE file: cel pixel data is shorter than its size"},
        {"link forward", bad_link.bytes(),
         "Cannot parse ASE file: cel links to frame 0 that does not come before it"},
        {"claimed size", big_claim.bytes(),
         "Cannot parse ASE file: compressed cel holds fewer pixels than its size"},
        {"inflates too far", too_much,
         "Failed to copy frame 0: compressed cel holds more pixels "
         "than its size"},
    };
    for (const Case& c : cases) {
        Result<AsepriteSheet> sheet = assemble_aseprite_sheet(c.bytes);
        // Stops at the first case that succeeds, since there is no error text to compare on a
        // result that holds a sheet.
        ASSERT_FALSE(sheet) << c.what;
        EXPECT_EQ(sheet.error(), c.error) << c.what;
    }
    // Every prefix of a good file fails cleanly.
    for (std::size_t size = 0; size < good.size(); ++size)
        EXPECT_FALSE(assemble_aseprite_sheet(std::span(good.data(), size))) << size;
}

}  // namespace
}  // namespace velto::core::testing

// Windows and macOS icons: square PNG entries that icotool and icns2png list, scaled with the
// Lanczos filter.
#include "veltopackager/icon/icns_file.hpp"
#include "veltopackager/icon/ico_file.hpp"

#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include "packager_test_support.hpp"
#include "veltopackager/icon/rgba_image.hpp"

namespace velto::packager {
namespace {

using testing::read_file;
using testing::run_process;
using testing::TempFolder;
using testing::write_file;
namespace fs = std::filesystem;

// The assertion returns from this helper alone, so a calling test carries on after a failed write.
// Rows are packed without padding, hence a stride of width * 4 bytes.
void write_png(const fs::path& file, const RgbaImage& image) {
    ASSERT_NE(stbi_write_png(file.c_str(), image.width, image.height, 4, image.pixels.data(),
                             image.width * 4),
              0);
}

// Pixels are stored as four bytes each, red, green, blue and alpha, so a 100 by 50 image holds
// 20000 bytes.
RgbaImage filled(int width, int height, std::array<std::uint8_t, 4> colour) {
    RgbaImage image{width, height, {}};
    for (int i = 0; i < width * height; ++i)
        image.pixels.insert(image.pixels.end(), colour.begin(), colour.end());
    return image;
}

TEST(Icon, SixSquarePngEntriesThatIcotoolLists) {
    TempFolder temp;
    // The source is twice as wide as high, yet the entries must be square. The top left pixel is
    // checked below to be opaque and in the icon's colour, which transparent bars above and below
    // the picture would fail.
    write_png(temp / "icon.png", filled(100, 50, {200, 40, 10, 255}));
    ASSERT_TRUE(convert_icon_to_ico(temp / "icon.png", temp / "icon.ico").ok());
    const auto run = run_process("/usr/bin/icotool", {"-l", (temp / "icon.ico").string()});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out,
              "--icon --index=1 --width=16 --height=16 --bit-depth=32 --palette-size=0\n"
              "--icon --index=2 --width=32 --height=32 --bit-depth=32 --palette-size=0\n"
              "--icon --index=3 --width=48 --height=48 --bit-depth=32 --palette-size=0\n"
              "--icon --index=4 --width=64 --height=64 --bit-depth=32 --palette-size=0\n"
              "--icon --index=5 --width=128 --height=128 --bit-depth=32 --palette-size=0\n"
              "--icon --index=6 --width=256 --height=256 --bit-depth=32 --palette-size=0\n");
    // Each entry is a PNG image of its size, in the icon's colour.
    const std::string ico = read_file(temp / "icon.ico");
    for (int i = 0; i < 6; ++i) {
        // The directory follows a 6 byte header, with 16 bytes per entry: entry 2 starts at 6 + 32
        // = 38.
        const auto* entry = reinterpret_cast<const std::uint8_t*>(ico.data()) + 6 + 16 * i;
        // ICO numbers have the low byte first; bytes 8 to 11 of an entry give the image's size,
        // and bytes 12 to 15 its offset from the start of the file.
        const std::uint32_t size = entry[8] | entry[9] << 8 | entry[10] << 16 | entry[11] << 24;
        const std::uint32_t offset = entry[12] | entry[13] << 8 | entry[14] << 16 | entry[15] << 24;
        // Must hold before the decoder is given the range, since it reads straight from the
        // string's memory.
        ASSERT_LE(offset + size, ico.size());
        // Starts at offset + 1 because the first byte of the PNG signature is not a letter.
        EXPECT_EQ(ico.compare(offset + 1, 3, "PNG"), 0);
        int width = 0, height = 0, channels = 0;
        stbi_uc* pixels =
            stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(ico.data() + offset), int(size),
                                  &width, &height, &channels, 4);
        ASSERT_NE(pixels, nullptr);
        const int side = std::array{16, 32, 48, 64, 128, 256}[i];
        EXPECT_EQ(width, side);
        EXPECT_EQ(height, side);
        EXPECT_EQ(pixels[0], 200);
        EXPECT_EQ(pixels[3], 255);
        stbi_image_free(pixels);
    }
}

// A source that cannot be decoded and a target that cannot be written get different prefixes. The
// second case uses a folder that does not exist and that the converter is expected not to create.
TEST(Icon, FailuresNameTheirCause) {
    TempFolder temp;
    write_file(temp / "icon.png", "not an image");
    auto bad = convert_icon_to_ico(temp / "icon.png", temp / "icon.ico");
    ASSERT_FALSE(bad.ok());
    EXPECT_TRUE(bad.error().starts_with("failed to open icon: ")) << bad.error();
    write_png(temp / "good.png", filled(4, 4, {1, 2, 3, 255}));
    auto unwritable = convert_icon_to_ico(temp / "good.png", temp / "missing/icon.ico");
    ASSERT_FALSE(unwritable.ok());
    EXPECT_TRUE(unwritable.error().starts_with("io: ")) << unwritable.error();
}

TEST(Icon, IcnsWithEveryMacosSizeThatIcns2pngLists) {
    TempFolder temp;
    write_png(temp / "icon.png", filled(20, 30, {10, 200, 40, 255}));
    ASSERT_TRUE(convert_icon_to_icns(temp / "icon.png", temp / "AppIcon.icns").ok());
    const auto run = run_process("/usr/bin/icns2png", {"-l", (temp / "AppIcon.icns").string()});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // The entry types with the side of each, as the file lists them.
    const std::vector<std::pair<std::string, int>> entries = {
        {"icp4", 16},   {"icp5", 32}, {"icp6", 64}, {"ic07", 128}, {"ic08", 256}, {"ic09", 512},
        {"ic10", 1024}, {"ic11", 32}, {"ic12", 64}, {"ic13", 256}, {"ic14", 512},
    };
    // Only the types are looked for in the tool's listing; the sides are checked further down
    // against the decoded images.
    for (const auto& [type, side] : entries)
        EXPECT_NE(run.out.find("'" + type + "'"), std::string::npos) << type << "\n" << run.out;
    // Walk the file: the total length, then each entry's type, length and PNG of its side.
    const std::string icns = read_file(temp / "AppIcon.icns");
    // ICNS numbers have the high byte first, the reverse of ICO. The top byte is widened to
    // unsigned before the shift, since a value of 128 or more shifted by 24 would not fit a signed
    // int. There is no bounds check inside, so the loop checks the range before calling.
    auto u32 = [&icns](std::size_t at) {
        const auto* b = reinterpret_cast<const std::uint8_t*>(icns.data()) + at;
        return std::uint32_t(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3];
    };
    ASSERT_EQ(icns.substr(0, 4), "icns");
    ASSERT_EQ(u32(4), icns.size());
    // The first entry follows the 8 byte file header of magic and total length.
    std::size_t at = 8;
    for (const auto& [type, side] : entries) {
        ASSERT_LE(at + 8, icns.size());
        EXPECT_EQ(icns.substr(at, 4), type);
        // An entry's length counts its own 8 byte header, so the PNG takes length - 8 bytes from
        // at + 8, and the next entry starts at at + length.
        const std::uint32_t length = u32(at + 4);
        ASSERT_LE(at + length, icns.size());
        int width = 0, height = 0, channels = 0;
        stbi_uc* pixels =
            stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(icns.data() + at + 8),
                                  int(length - 8), &width, &height, &channels, 4);
        ASSERT_NE(pixels, nullptr) << type;
        EXPECT_EQ(width, side) << type;
        EXPECT_EQ(height, side) << type;
        EXPECT_EQ(pixels[1], 200) << type;
        stbi_image_free(pixels);
        at += length;
    }
    // Ending exactly at the file's size shows that no further entry or stray bytes follow the
    // listed ones.
    EXPECT_EQ(at, icns.size());

    write_file(temp / "bad.png", "not an image");
    auto bad = convert_icon_to_icns(temp / "bad.png", temp / "bad.icns");
    ASSERT_FALSE(bad.ok());
    EXPECT_TRUE(bad.error().starts_with("failed to open icon: ")) << bad.error();
}

TEST(Lanczos, KeepsFlatColourAndEdgesFreeOfTransparentBleed) {
    // A flat image stays flat at every scale, growing or shrinking.
    for (auto [w, h] : {std::pair{7, 3}, std::pair{300, 200}}) {
        // 7 by 3 grows to 48 by 48 and 300 by 200 shrinks. Lanczos weights include negative ones,
        // so a flat colour comes out exactly only if the weights of each output pixel are brought
        // to a sum of one, also at the borders where part of the filter falls outside.
        const RgbaImage out = resize_lanczos3(filled(w, h, {10, 120, 250, 255}), 48, 48);
        ASSERT_EQ(out.pixels.size(), 48u * 48 * 4);
        for (std::size_t i = 0; i < out.pixels.size(); i += 4) {
            ASSERT_EQ(out.pixels[i], 10);
            ASSERT_EQ(out.pixels[i + 1], 120);
            ASSERT_EQ(out.pixels[i + 2], 250);
            ASSERT_EQ(out.pixels[i + 3], 255);
        }
    }
    // Red on a fully transparent black field: edge pixels stay red, only less opaque.
    RgbaImage image = filled(64, 64, {0, 0, 0, 0});
    // An opaque 32 by 32 square in the middle, with 16 transparent pixels on each side.
    for (int y = 16; y < 48; ++y)
        for (int x = 16; x < 48; ++x) {
            std::uint8_t* p = &image.pixels[(y * 64 + x) * 4];
            p[0] = 255, p[3] = 255;
        }
    // Shrinking by four makes edge pixels mix red with the transparent black around it. Averaging
    // colour without regard to alpha would darken them, an even mix giving about 128, far below
    // the 250 asked for.
    const RgbaImage out = resize_lanczos3(image, 16, 16);
    for (std::size_t i = 0; i < out.pixels.size(); i += 4) {
        // Nearly transparent pixels are passed over, because at such low alpha rounding alone can
        // move the recovered colour a long way.
        if (out.pixels[i + 3] > 8) {
            ASSERT_GE(out.pixels[i], 250) << i / 4;
        }
    }
}

}  // namespace
}  // namespace velto::packager

// Windows icons: six square PNG entries that icotool lists, scaled with the Lanczos filter.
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

void write_png(const fs::path& file, const RgbaImage& image) {
    ASSERT_NE(stbi_write_png(file.c_str(), image.width, image.height, 4, image.pixels.data(),
                             image.width * 4),
              0);
}

RgbaImage filled(int width, int height, std::array<std::uint8_t, 4> colour) {
    RgbaImage image{width, height, {}};
    for (int i = 0; i < width * height; ++i)
        image.pixels.insert(image.pixels.end(), colour.begin(), colour.end());
    return image;
}

TEST(Icon, SixSquarePngEntriesThatIcotoolLists) {
    TempFolder temp;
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
        const auto* entry = reinterpret_cast<const std::uint8_t*>(ico.data()) + 6 + 16 * i;
        const std::uint32_t size = entry[8] | entry[9] << 8 | entry[10] << 16 | entry[11] << 24;
        const std::uint32_t offset = entry[12] | entry[13] << 8 | entry[14] << 16 | entry[15] << 24;
        ASSERT_LE(offset + size, ico.size());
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

TEST(Lanczos, KeepsFlatColourAndEdgesFreeOfTransparentBleed) {
    // A flat image stays flat at every scale, growing or shrinking.
    for (auto [w, h] : {std::pair{7, 3}, std::pair{300, 200}}) {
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
    for (int y = 16; y < 48; ++y)
        for (int x = 16; x < 48; ++x) {
            std::uint8_t* p = &image.pixels[(y * 64 + x) * 4];
            p[0] = 255, p[3] = 255;
        }
    const RgbaImage out = resize_lanczos3(image, 16, 16);
    for (std::size_t i = 0; i < out.pixels.size(); i += 4) {
        if (out.pixels[i + 3] > 8) {
            ASSERT_GE(out.pixels[i], 250) << i / 4;
        }
    }
}

}  // namespace
}  // namespace velto::packager

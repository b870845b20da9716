/*
 * Decodes an icon file into RGBA pixels with stb_image, and scales such pixels to a square and
 * encodes them as PNG in memory with stb_image_write.
 */
#include <stb_image.h>
#include <stb_image_write.h>

#include <memory>
#include <string>

#include "veltopackager/icon/rgba_image.hpp"
#include "veltopackager/package_error.hpp"

namespace velto::packager {
namespace {

// The encoder's output callback: context is the vector whose address square_png passes, and
// appending keeps the pieces in order if there are several.
void append_png(void* context, void* data, int size) {
    auto& png = *static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    png.insert(png.end(), bytes, bytes + size);
}

}  // namespace

Result<RgbaImage> load_icon_image(const std::filesystem::path& icon) {
    int width = 0, height = 0, channels = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load(icon.c_str(), &width, &height, &channels, 4), stbi_image_free);
    if (!pixels) {
        const char* why = stbi_failure_reason();
        return other_error(std::string("failed to open icon: ") + (why ? why : "unknown format"));
    }
    RgbaImage image{width, height, {}};
    // Asking stbi_load for 4 channels gives four bytes per pixel whatever the file holds, so
    // `channels` is not used here. The cast makes the product std::size_t rather than int.
    image.pixels.assign(pixels.get(), pixels.get() + std::size_t(width) * height * 4);
    return image;
}

std::optional<std::vector<std::uint8_t>> square_png(const RgbaImage& image, int side) {
    const RgbaImage scaled = resize_lanczos3(image, side, side);
    std::vector<std::uint8_t> png;
    if (stbi_write_png_to_func(append_png, &png, side, side, 4, scaled.pixels.data(), side * 4) ==
        0)
        return std::nullopt;
    return png;
}

}  // namespace velto::packager

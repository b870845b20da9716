// Fuzzes the palette-file reader: any text gives at most 256 colours or one of its two error
// texts, and any colour text gives a colour, never a crash or a hang.
#include <cstdint>
#include <string_view>

#include "veltocore/graphics/palette_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto colors = velto::core::read_palette_colors(text);
    if (colors.ok() && colors->size() > 256) __builtin_trap();
    if (!colors.ok() && colors.error() != "Palette file must have a 'colors' array" &&
        !colors.error().starts_with("Failed to parse palette JSON: "))
        __builtin_trap();
    (void)velto::core::palette_color_from_text(text);
    return 0;
}

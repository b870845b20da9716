/*
 * Limits a preset index to the table, so 6 or more gives 1920x1080, and joins two sizes with "x".
 */
#include "veltocore/launcher/window_presets.hpp"

#include <algorithm>

namespace velto::core::launcher {

const WindowPreset& window_preset(std::size_t index) {
    return kWindowPresets[std::min(index, kWindowPresets.size() - 1)];
}

std::string window_size_text(std::uint32_t width, std::uint32_t height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace velto::core::launcher

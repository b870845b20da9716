// What the Package tab reads from a picked or dropped cart to fill its form: the game's name from
// the cart manifest and the cart's "icon.png", written to a private temporary folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace velto::core::launcher {

struct CartMetadata {
    std::optional<std::string> game_name;       // as stored, when not blank
    std::optional<std::filesystem::path> icon;  // the icon written out
};

// The icon's folder: "veltoplayer-pkg-icon-" and the process id, inside `temp_root`.
[[nodiscard]] std::filesystem::path icon_folder(const std::filesystem::path& temp_root);

// Reads a cart's name and icon. A path without the cart extension, a cart that does not open,
// a blank name, a missing icon or an icon that cannot be written give nothing for that part.
// The icon goes to "icon.png" in icon_folder(temp_root), later picks overwriting it.
[[nodiscard]] CartMetadata read_cart_metadata(const std::filesystem::path& path,
                                              const std::filesystem::path& temp_root);
// The same in the system's temporary folder.
[[nodiscard]] CartMetadata read_cart_metadata(const std::filesystem::path& path);

}  // namespace velto::core::launcher

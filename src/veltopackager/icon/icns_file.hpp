// macOS icon (ICNS) files with PNG entries, and the conversion of a game's icon into the bundle's
// "AppIcon.icns" with every size from 16 to 1024 (the retina entries included).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "veltobase/result.hpp"

namespace velto::packager {

struct IcnsEntry {
    std::string_view type;          // the four-character entry type, such as "ic07"
    std::vector<std::uint8_t> png;  // the entry's PNG image
};

// The ICNS file's bytes: "icns" and the file length, then each entry's type, length and PNG, the
// lengths as big-endian 32-bit numbers counting their own eight header bytes.
[[nodiscard]] std::string encode_icns(const std::vector<IcnsEntry>& entries);

// Decodes the icon image and writes an ICNS with an entry for each macOS icon size, each scaled
// with a Lanczos-3 filter. Errors: `Other` "failed to open icon: <why>", "icns encode failed:
// <why>"; `Io` when the file cannot be written.
[[nodiscard]] Status convert_icon_to_icns(const std::filesystem::path& icon,
                                          const std::filesystem::path& icns);

}  // namespace velto::packager

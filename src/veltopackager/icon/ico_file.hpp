// Windows icon (ICO) files with PNG-compressed entries, and the conversion of a game's icon into
// one with the six sizes 16, 32, 48, 64, 128 and 256.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "veltobase/result.hpp"

namespace velto::packager {

struct IcoEntry {
    int size = 0;                   // width and height, 1 to 256
    std::vector<std::uint8_t> png;  // the entry's PNG image
};

// The ICO file's bytes: the icon directory (resource type icon), then the images in order.
[[nodiscard]] std::string encode_ico(const std::vector<IcoEntry>& entries);

// Decodes the icon image (any format the image reader knows; PNG is recommended) and writes an
// ICO of six square PNG entries, smallest first, each scaled with a Lanczos-3 filter. Errors:
// `Other` "failed to open icon: <why>", "ico encode failed: <why>", "write ico: <why>"; `Io`
// when the file cannot be created.
[[nodiscard]] Status convert_icon_to_ico(const std::filesystem::path& icon,
                                         const std::filesystem::path& ico);

}  // namespace velto::packager

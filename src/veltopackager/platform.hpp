// The three target platforms of a package and what each one is called in texts, in the
// player-builds manifest and in the download cache.
#pragma once

#include <cstdint>
#include <string_view>

#include "veltobase/result.hpp"

namespace velto::packager {

enum class Platform : std::uint8_t { Windows, Macos, Linux };

struct PlatformInfo {
    Platform platform;
    std::string_view display_name;  // what every report text prints
    std::string_view manifest_key;  // the entry of the manifest's "platforms"
    std::string_view cache_folder;  // the folder of the download cache
};

[[nodiscard]] const PlatformInfo& platform_info(Platform platform);
[[nodiscard]] std::string_view display_name(Platform platform);

// "windows", "win", "win32", "win64", "macos", "mac", "osx", "darwin", "linux", in any ASCII
// letter case. Error: "unknown platform '<piece in small letters>'".
[[nodiscard]] Result<Platform> parse_platform(std::string_view piece);

}  // namespace velto::packager

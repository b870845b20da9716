/*
 * Keeps the names of the target platforms in two tables: one indexed by the enum value, for texts,
 * manifest keys and cache folders, the other searched when a platform name is parsed.
 */
#include "veltopackager/platform.hpp"

#include <array>
#include <string>

namespace velto::packager {
namespace {

// Rows must stand in the order of Platform, since platform_info uses the enum value as the index
// and does not look at the row's own platform field.
constexpr std::array<PlatformInfo, 3> kPlatforms{{
    {Platform::Windows, "windows", "windows-x64", "windows"},
    {Platform::Macos, "macos", "macos-universal", "macos"},
    {Platform::Linux, "linux", "linux-x64", "linux"},
}};

struct PlatformName {
    std::string_view name;
    Platform platform;
};

constexpr std::array<PlatformName, 9> kPlatformNames{{
    {"windows", Platform::Windows},
    {"win", Platform::Windows},
    {"win32", Platform::Windows},
    {"win64", Platform::Windows},
    {"macos", Platform::Macos},
    {"mac", Platform::Macos},
    {"osx", Platform::Macos},
    {"darwin", Platform::Macos},
    {"linux", Platform::Linux},
}};

}  // namespace

const PlatformInfo& platform_info(Platform platform) {
    return kPlatforms[static_cast<std::size_t>(platform)];
}

std::string_view display_name(Platform platform) {
    return platform_info(platform).display_name;
}

// Only a whole match counts and nothing is trimmed: "Win64" is lowered to "win64" and gives
// Windows, while " win" is an error.
Result<Platform> parse_platform(std::string_view piece) {
    std::string lower(piece);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const PlatformName& entry : kPlatformNames)
        if (entry.name == lower) return entry.platform;
    return make_error("unknown platform '" + lower + "'");
}

}  // namespace velto::packager

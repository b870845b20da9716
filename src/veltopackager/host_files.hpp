// The running player's own files, copied into a package instead of a downloaded build.
#pragma once

#include <filesystem>
#include <optional>

#include "veltobase/result.hpp"

namespace velto::packager {

enum class HostNameList {
    Windows,  // "veltoplayer.exe", "SDL2.dll", "SDL2_mixer.dll", "av", "sw"
    Unix,     // "veltoplayer", "libSDL2", "libav", "libsw"
};

// Copies every regular file of the executable's folder whose name contains a pattern of the
// list into `destination`. Errors: `Other` "could not locate current executable directory",
// `Other` "no VeltoPlayer files found next to <folder>", `Io`.
[[nodiscard]] Status find_host_player_files(
    const std::optional<std::filesystem::path>& executable_dir,
    const std::filesystem::path& destination, HostNameList names);

}  // namespace velto::packager

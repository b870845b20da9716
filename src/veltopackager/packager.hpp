// veltopackager: turns a game cart into ready-to-ship packages for Windows, Linux and macOS. Each
// package holds a player (downloaded from the player-builds server into a cache, or the running
// player's own files), the unchanged cart, a launcher, an icon and a README. The `package`
// command of the player and the launcher window call package_all and print its report.
#pragma once

#include <string>
#include <string_view>

#include "veltobase/result.hpp"
#include "veltopackager/package_options.hpp"
#include "veltopackager/packaging_host.hpp"

namespace velto::packager {

// Builds every platform of the options in order, on the given host. A platform that cannot be
// built on this host is reported skipped; any other failure ends the run (packages already
// finished stay on disk).
[[nodiscard]] Result<PackageReport> package_all(const PackageOptions& options,
                                                const PackagingHost& host);

// "Space Blaster 2!" -> "space-blaster-2"; "game" when nothing is left.
[[nodiscard]] std::string game_slug(std::string_view name);

// The player options every launcher passes: "--window-size WxH", "--fullscreen", "--debug",
// "--no-escape-exit", those that are set, joined by spaces.
[[nodiscard]] std::string launcher_arguments(const LauncherOptions& launcher);

}  // namespace velto::packager

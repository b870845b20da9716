// The texts of the Windows and Linux packages: launchers, README files and the desktop entry
// (the macOS texts are in macos_texts.hpp). Each is a list of lines; the writer adds the
// platform's line ends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velto::packager {

using TextLines = std::vector<std::string>;

// The lines joined, each ending in `line_end` (the last one too).
[[nodiscard]] std::string join_lines(const TextLines& lines, std::string_view line_end);

// "=" once per byte of the name's UTF-8 form.
[[nodiscard]] std::string underline(std::string_view name);

// The launcher arguments, a space and the quoted cart name; only the quoted cart name when
// there are no arguments.
[[nodiscard]] std::string arguments_with_cart(std::string_view arguments, std::string_view cart);

[[nodiscard]] TextLines windows_launcher(std::string_view arguments, std::string_view cart);
[[nodiscard]] TextLines windows_readme(std::string_view name, std::string_view launcher_file,
                                       std::string_view arguments, std::string_view cart);

// The bash script of the Linux and macOS packages: it runs "veltoplayer" from its own folder on
// the cart, whose path is given relative to that folder.
[[nodiscard]] TextLines unix_launch_script(std::string_view arguments,
                                           std::string_view cart_from_script);

// The Linux package's desktop entry as it ships: a template whose Exec value (and Icon value, when
// the package has an icon) the install script fills in with the folder's absolute paths on the
// user's machine, since an entry needs absolute paths and the folder can land anywhere.
inline constexpr std::string_view kDesktopExecPlaceholder = "@EXEC@";
inline constexpr std::string_view kDesktopIconPlaceholder = "@ICON@";
[[nodiscard]] TextLines linux_desktop_entry(std::string_view name, bool has_icon);

// "install-desktop-entry.sh": writes `entry_file` (the template beside it) into the user's
// applications folder with this folder's paths quoted by the desktop entry rules.
inline constexpr std::string_view kDesktopInstallScript = "install-desktop-entry.sh";
[[nodiscard]] TextLines linux_desktop_install_script(std::string_view entry_file,
                                                     std::string_view launch_script);

// The Debian 12 packages of every library the player links or opens while it runs.
inline constexpr std::string_view kLinuxRuntimePackages =
    "libc6 libstdc++6 libgcc-s1 zlib1g libzstd1 libpng16-16 libssl3 libre2-9 libicu72 "
    "libprotobuf32 libstb0 libsdl2-2.0-0 libsdl2-mixer-2.0-0 libsdl2-image-2.0-0 libepoxy0 "
    "libgl1 libgl1-mesa-dri libfreetype6 libwoff1 libavformat59 libavcodec59 libavutil57 "
    "libswscale6 libswresample4 libcurl4 libarchive13";
[[nodiscard]] TextLines linux_readme(std::string_view name, std::string_view arguments,
                                     std::string_view cart);

}  // namespace velto::packager

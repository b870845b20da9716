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
[[nodiscard]] TextLines linux_desktop_entry(std::string_view name, std::string_view exec,
                                            std::string_view icon);
[[nodiscard]] TextLines linux_readme(std::string_view name, std::string_view arguments,
                                     std::string_view cart);

// A path as one argument of a desktop entry's Exec value: quoted when it holds a reserved
// character, with the value escapes applied and "%" written "%%".
[[nodiscard]] std::string desktop_exec_argument(std::string_view path);

}  // namespace velto::packager

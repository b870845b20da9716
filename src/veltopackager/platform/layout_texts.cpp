#include "veltopackager/platform/layout_texts.hpp"

namespace velto::packager {
namespace {

std::string prefix_of(std::string_view arguments) {
    return arguments.empty() ? std::string() : std::string(arguments) + " ";
}

std::string cat(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (std::string_view part : parts) text.append(part);
    return text;
}

}  // namespace

std::string join_lines(const TextLines& lines, std::string_view line_end) {
    std::string text;
    for (const std::string& line : lines) text.append(line).append(line_end);
    return text;
}

std::string underline(std::string_view name) {
    return std::string(name.size(), '=');
}

std::string arguments_with_cart(std::string_view arguments, std::string_view cart) {
    return cat({prefix_of(arguments), "\"", cart, "\""});
}

TextLines windows_launcher(std::string_view arguments, std::string_view cart) {
    return {
        "@echo off",
        "cd /d \"%~dp0\"",
        cat({"start \"\" \"veltoplayer.exe\" ", arguments_with_cart(arguments, cart)}),
    };
}

TextLines windows_readme(std::string_view name, std::string_view launcher_file,
                         std::string_view arguments, std::string_view cart) {
    return {
        std::string(name),
        underline(name),
        "",
        "TO PLAY",
        "-------",
        cat({"Double-click \"", launcher_file, "\" to launch the game."}),
        "",
        "DISTRIBUTION",
        "------------",
        "Launcher: veltoplayer.exe",
        cat({"Arguments: ", arguments_with_cart(arguments, cart)}),
    };
}

TextLines unix_launch_script(std::string_view arguments, std::string_view cart_from_script) {
    return {
        "#!/bin/bash",
        "DIR=\"$(cd \"$(dirname \"$0\")\" && pwd)\"",
        cat({"\"$DIR/veltoplayer\" ", prefix_of(arguments), "\"$DIR/", cart_from_script, "\""}),
    };
}

TextLines linux_desktop_entry(std::string_view name, std::string_view exec, std::string_view icon) {
    return {
        "[Desktop Entry]",    "Type=Application", cat({"Name=", name}), cat({"Exec=", exec}),
        cat({"Icon=", icon}), "Terminal=false",   "Categories=Game;",
    };
}

TextLines linux_readme(std::string_view name, std::string_view arguments, std::string_view cart) {
    return {
        std::string(name),
        underline(name),
        "",
        "REQUIREMENTS",
        "------------",
        "VeltoPlayer dynamically links against SDL2 and SDL2_mixer, which are",
        "not bundled. Install them from your distro's package manager:",
        "",
        "Debian / Ubuntu:  sudo apt install libsdl2-2.0-0 libsdl2-mixer-2.0-0",
        "Fedora / RHEL:    sudo dnf install SDL2 SDL2_mixer",
        "Arch:             sudo pacman -S sdl2 sdl2_mixer",
        "",
        "TO PLAY",
        "-------",
        "Run the provided .sh launcher, or from a terminal:",
        cat({"./veltoplayer ", arguments_with_cart(arguments, cart)}),
        "",
        "DISTRIBUTION",
        "------------",
        "The included .desktop file can be installed into ~/.local/share/applications",
        "for menu integration.",
    };
}

std::string desktop_exec_argument(std::string_view path) {
    constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
    constexpr std::string_view kEscapedInQuotes = "\"`$\\";
    std::string argument;
    if (path.find_first_of(kReserved) == std::string_view::npos) {
        argument = path;
    } else {
        argument.push_back('"');
        for (char c : path) {
            if (kEscapedInQuotes.find(c) != std::string_view::npos) argument.push_back('\\');
            argument.push_back(c);
        }
        argument.push_back('"');
    }
    // The escapes of string values apply before the quoting is read.
    std::string value;
    for (char c : argument) {
        switch (c) {
            case '\\':
                value.append("\\\\");
                break;
            case '\n':
                value.append("\\n");
                break;
            case '\t':
                value.append("\\t");
                break;
            case '\r':
                value.append("\\r");
                break;
            case '%':
                value.append("%%");
                break;
            default:
                value.push_back(c);
        }
    }
    return value;
}

}  // namespace velto::packager

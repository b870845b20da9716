/*
 * Builds the launchers, READMEs and desktop entry files as lists of lines, without touching the
 * disk; join_lines later adds the line ends that the caller picks. The arguments arrive as one
 * ready string, and the cart name is put between double quotes without escaping, so names must be
 * checked beforehand, as check_names does. The desktop entry and its install script are a pair:
 * the script looks for the exact placeholder lines that the entry contains.
 */
#include "veltopackager/platform/layout_texts.hpp"

namespace velto::packager {
namespace {

// The space belongs to the arguments, so that empty arguments leave no double space before the
// cart.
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

// "--debug" and "game.vb" give --debug "game.vb"; the quotes keep a cart name with spaces as one
// argument.
std::string arguments_with_cart(std::string_view arguments, std::string_view cart) {
    return cat({prefix_of(arguments), "\"", cart, "\""});
}

// "%~dp0" is the folder of the batch file, and "/d" lets cd change the drive as well, so the bare
// player and cart names are found wherever the launcher is started from. The empty quotes after
// start are the window title; without them start would take the quoted player name as the title.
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

// DIR becomes the absolute folder of the script, so the launcher works from any current folder.
// The cart path lands inside a double-quoted bash string, where "$", a backtick or a quote would
// be expanded or end it.
TextLines unix_launch_script(std::string_view arguments, std::string_view cart_from_script) {
    return {
        "#!/bin/bash",
        "DIR=\"$(cd \"$(dirname \"$0\")\" && pwd)\"",
        cat({"\"$DIR/veltoplayer\" ", prefix_of(arguments), "\"$DIR/", cart_from_script, "\""}),
    };
}

TextLines linux_desktop_entry(std::string_view name, bool has_icon) {
    // A backslash is the one character of a name that the entry's value rules change.
    std::string shown;
    for (char c : name) {
        if (c == '\\') shown.push_back('\\');
        shown.push_back(c);
    }
    // The Exec line, and the Icon line when there is an icon, must consist of the key and the
    // placeholder alone, because the install script compares whole lines. Without an icon the line
    // is just "Icon=", which the script copies unchanged.
    return {
        "# Run install-desktop-entry.sh to add this game to your applications menu.",
        "[Desktop Entry]",
        "Type=Application",
        cat({"Name=", shown}),
        cat({"Exec=", kDesktopExecPlaceholder}),
        cat({"Icon=", has_icon ? kDesktopIconPlaceholder : ""}),
        "Terminal=false",
        "Categories=Game;",
    };
}

// Both file names are pasted unescaped into double-quoted bash strings, so they must hold nothing
// that bash expands there. package_linux builds them from the slug, which has only small letters,
// digits and hyphens.
TextLines linux_desktop_install_script(std::string_view entry_file,
                                       std::string_view launch_script) {
    // exec_argument must quote first and double backslashes second: "$" in a folder name becomes
    // "\$" and then "\\$", which a desktop reader undoes in the reverse order. Control characters
    // are refused because a line break would split the entry. XDG_DATA_HOME counts only when
    // absolute. The result is written to a temporary file in the target folder and then renamed,
    // so the menu does not read a half-written entry; the trap removes that file on failure, and
    // chmod opens up the owner-only mode that mktemp gives it.
    return {
        "#!/bin/bash",
        "# Adds the game to your applications menu: writes the desktop entry beside this script,",
        "# with this folder's absolute paths, into ~/.local/share/applications. Run it again after",
        "# moving the folder.",
        "set -euo pipefail",
        "DIR=\"$(cd \"$(dirname \"$0\")\" && pwd)\"",
        "case \"$DIR\" in",
        "*[[:cntrl:]]*)",
        "    echo \"The path of this folder holds a control character; move the game to another "
        "folder.\" >&2",
        "    exit 1",
        "    ;;",
        "esac",
        "",
        "# One argument of Exec: in double quotes, with \" ` $ and \\ escaped inside them; then, "
        "as in",
        "# every value of the file, each \\ doubled, and % doubled for the field codes.",
        "exec_argument() {",
        "    local text=$1 quoted= value= c i",
        "    for ((i = 0; i < ${#text}; i++)); do",
        "        c=${text:i:1}",
        "        case $c in",
        "        '\"' | '`' | '$' | '\\') quoted+=\"\\\\$c\" ;;",
        "        *) quoted+=$c ;;",
        "        esac",
        "    done",
        "    quoted=\"\\\"$quoted\\\"\"",
        "    for ((i = 0; i < ${#quoted}; i++)); do",
        "        c=${quoted:i:1}",
        "        case $c in",
        "        '\\') value+='\\\\' ;;",
        "        '%') value+='%%' ;;",
        "        *) value+=$c ;;",
        "        esac",
        "    done",
        "    printf '%s' \"$value\"",
        "}",
        "",
        "# A plain value: each \\ doubled.",
        "plain_value() {",
        "    local text=$1 value= c i",
        "    for ((i = 0; i < ${#text}; i++)); do",
        "        c=${text:i:1}",
        "        if [[ $c == '\\' ]]; then value+='\\\\'; else value+=$c; fi",
        "    done",
        "    printf '%s' \"$value\"",
        "}",
        "",
        cat({"exec_value=$(exec_argument \"$DIR/", launch_script, "\")"}),
        "icon_value=$(plain_value \"$DIR/icon.png\")",
        "data_home=${XDG_DATA_HOME:-}",
        "[[ $data_home == /* ]] || data_home=\"$HOME/.local/share\"",
        "applications=\"$data_home/applications\"",
        "mkdir -p \"$applications\"",
        cat({"entry=\"$applications/", entry_file, "\""}),
        "written=$(mktemp \"$entry.XXXXXX\")",
        "trap 'rm -f \"$written\"' EXIT",
        "while IFS= read -r line || [[ -n $line ]]; do",
        "    case $line in",
        cat({"    \"Exec=", kDesktopExecPlaceholder, "\") line=\"Exec=$exec_value\" ;;"}),
        cat({"    \"Icon=", kDesktopIconPlaceholder, "\") line=\"Icon=$icon_value\" ;;"}),
        "    esac",
        "    printf '%s\\n' \"$line\"",
        cat({"done <\"$DIR/", entry_file, "\" >\"$written\""}),
        "chmod 644 \"$written\"",
        "mv -f \"$written\" \"$entry\"",
        "trap - EXIT",
        "echo \"Added to your applications menu: $entry\"",
    };
}

// The terminal command names the player directly instead of the launcher, so it must be given the
// same arguments and cart as unix_launch_script.
TextLines linux_readme(std::string_view name, std::string_view arguments, std::string_view cart) {
    return {
        std::string(name),
        underline(name),
        "",
        "REQUIREMENTS",
        "------------",
        "VeltoPlayer uses these system libraries, which are not bundled. On Debian 12",
        "install them with:",
        "",
        cat({"sudo apt-get install ", kLinuxRuntimePackages}),
        "",
        "Other distributions have the same libraries under their own package names.",
        "",
        "TO PLAY",
        "-------",
        "Run the provided .sh launcher, or from a terminal:",
        cat({"./veltoplayer ", arguments_with_cart(arguments, cart)}),
        "",
        "DISTRIBUTION",
        "------------",
        cat({"To add the game to your applications menu, run ./", kDesktopInstallScript,
             " once from"}),
        "this folder (and again after moving the folder). It writes the game's desktop entry,",
        "with this folder's paths, into ~/.local/share/applications.",
    };
}

}  // namespace velto::packager

/*
 * Turns the argument list into a filled PackageArguments, a help request or the first usage error.
 * The scan goes through the list once: an argument is tried as a plain flag, then as an option
 * with a value, and what is left is an unknown "--" option or a positional. Values go straight
 * into one PackageArguments, so a repeated single-valued option keeps its last value, while
 * platforms add up over repeated options. The number of positionals and the final platform list
 * depend on the whole input and are settled after the loop.
 */
#include <array>
#include <cstdint>

#include "veltopackager/command/package_command.hpp"
#include "veltopackager/manifest.hpp"
#include "veltopackager/text_util.hpp"

namespace velto::packager {
namespace {

constexpr std::string_view kUsage =
    "Usage: veltoplayer package <veltocart> [game-name] [options]\n"
    "\n"
    "If <game-name> is omitted, it will be read from the veltocart manifest.\n"
    "\n"
    "Options:\n"
    "  -p, --platform <p>          Target platform(s), comma-separated: windows,macos,linux\n"
    "      --all                   Build for all platforms\n"
    "  -i, --icon <path>           Icon file (PNG recommended)\n"
    "  -o, --output <dir>          Output directory (default: .)\n"
    "      --veltoplayer-version <v>  Pin VeltoPlayer version (default: latest)\n"
    "      --no-host-binary        Always download from CDN, never use running binary\n"
    "      --window-size WxH       Default window size for packaged launcher\n"
    "      --fullscreen            Launcher starts fullscreen\n"
    "      --debug                 Launcher passes --debug to VeltoPlayer\n"
    "      --no-escape-exit        Launcher disables Esc-to-exit\n"
    "      --apple-signing-identity <id>  macOS code-signing identity (default: ad-hoc)\n";

// Decimal digits alone pass: signs, blanks and an empty text are refused. Leading zeros do no
// harm, so "0720" counts as 720.
bool is_number_in_range(std::string_view digits) {
    if (digits.empty()) return false;
    std::uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Tested after each digit, so the value is at most 4294967295 before the next step and
        // times ten plus nine still fits 64 bits; a very long digit string cannot wrap round to a
        // small number. "4294967296" fails at its last digit.
        if (value > UINT32_MAX) return false;
    }
    return value >= 1;
}

// "-p a,b": each piece without white space around it must name a platform.
std::optional<UsageError> add_platforms(std::string_view value, std::vector<Platform>& platforms) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = value.find(',', start);
        // For the last piece comma is npos, and substr cuts the oversized length at the end of the
        // text. "windows,macos" gives offset 0 with length 7, then offset 8 to the end. After a
        // trailing comma start equals the size, which substr still allows, and an empty piece goes
        // to parse_platform.
        const std::string_view piece = value.substr(start, comma - start);
        Result<Platform> platform = parse_platform(trim_white(piece));
        if (!platform) return UsageError{"--platform: " + platform.error()};
        // Duplicates are kept: "linux,linux" adds two entries.
        platforms.push_back(*platform);
        if (comma == std::string_view::npos) return std::nullopt;
        start = comma + 1;
    }
}

enum class ValueKind { Platform, Icon, Output, Version, WindowSize, SigningIdentity };

// The options that take a value, with the error for a missing one.
struct ValueOption {
    std::string_view short_name;
    std::string_view long_name;
    std::string_view missing;
    ValueKind kind;
};

constexpr std::array<ValueOption, 6> kValueOptions{{
    {"-p", "--platform", "--platform requires a value", ValueKind::Platform},
    {"-i", "--icon", "--icon requires a path", ValueKind::Icon},
    {"-o", "--output", "--output requires a path", ValueKind::Output},
    {"", "--veltoplayer-version", "--veltoplayer-version requires a value", ValueKind::Version},
    {"", "--window-size", "--window-size requires a value", ValueKind::WindowSize},
    {"", "--apple-signing-identity", "--apple-signing-identity requires a value",
     ValueKind::SigningIdentity},
}};

// Names must match in full, so "--output=dir" is not found here and ends as an unknown option. The
// test for an empty short name matters: without it an empty argument would match the first option
// that has no short form. The pointer leads into the constant table and stays valid.
const ValueOption* value_option(std::string_view arg) {
    for (const ValueOption& option : kValueOptions)
        if (arg == option.long_name || (!option.short_name.empty() && arg == option.short_name))
            return &option;
    return nullptr;
}

std::optional<UsageError> take_value(ValueKind kind, const std::string& value,
                                     PackageArguments& scanned) {
    switch (kind) {
        case ValueKind::Platform:
            return add_platforms(value, scanned.platforms);
        case ValueKind::Icon:
            scanned.icon = value;
            break;
        case ValueKind::Output:
            scanned.output_dir = value;
            break;
        case ValueKind::Version:
            if (!is_valid_version(value))
                return UsageError{"--veltoplayer-version: invalid value '" + value +
                                  "' (expected a version such as 1.26.1)"};
            scanned.veltoplayer_version = value;
            break;
        case ValueKind::WindowSize:
            if (!is_window_size(value))
                return UsageError{"--window-size: invalid value '" + value +
                                  "' (expected WxH, e.g. 1280x720)"};
            scanned.launcher.window_size = value;
            break;
        case ValueKind::SigningIdentity:
            scanned.signing = SigningOptions{value};
            break;
    }
    return std::nullopt;
}

// The flags that take no value.
bool set_flag(std::string_view arg, PackageArguments& scanned, bool& all) {
    if (arg == "--all") {
        all = true;
    } else if (arg == "--no-host-binary") {
        scanned.use_host_binary = false;
    } else if (arg == "--fullscreen") {
        scanned.launcher.fullscreen = true;
    } else if (arg == "--debug") {
        scanned.launcher.debug = true;
    } else if (arg == "--no-escape-exit") {
        scanned.launcher.no_escape_exit = true;
    } else {
        return false;
    }
    return true;
}

}  // namespace

std::string_view package_usage_text() {
    return kUsage;
}

bool is_window_size(std::string_view text) {
    // Splits at the first "x", so in "1280x720x2" the second part is "720x2" and fails the digit
    // test. "x720" fails on its empty width.
    const std::size_t x = text.find('x');
    return x != std::string_view::npos && is_number_in_range(text.substr(0, x)) &&
           is_number_in_range(text.substr(x + 1));
}

ScannedPackageArguments scan_package_arguments(const std::vector<std::string>& args) {
    PackageArguments scanned;
    std::vector<std::string> positional;
    bool all = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Help ends the scan at once, so errors further right go unnoticed, while an error further
        // left has already been returned.
        if (arg == "-h" || arg == "--help") return HelpRequested{};
        if (set_flag(arg, scanned, all)) continue;
        if (const ValueOption* option = value_option(arg)) {
            if (i + 1 >= args.size()) return UsageError{std::string(option->missing)};
            // The increment consumes the value, which is therefore not scanned again: "-o --debug"
            // names the folder "--debug" and leaves the debug flag alone.
            if (auto error = take_value(option->kind, args[++i], scanned)) return *error;
        } else if (arg.starts_with("--")) {
            return UsageError{"unknown option '" + arg + "'"};
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.empty() || positional.size() > 2)
        return UsageError{"expected arguments: <veltocart> [game-name]"};
    scanned.cart = positional[0];
    if (positional.size() == 2) scanned.game_name = positional[1];
    // "--all" replaces whatever "--platform" collected, though those names had to be valid. With
    // neither given, Windows is the default, which keeps the list from being empty.
    if (all) {
        scanned.platforms = {Platform::Windows, Platform::Macos, Platform::Linux};
    } else if (scanned.platforms.empty()) {
        scanned.platforms = {Platform::Windows};
    }
    return scanned;
}

}  // namespace velto::packager

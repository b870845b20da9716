// The `package` command: `veltoplayer package <veltocart> [game-name] [options]`. It reads the
// arguments into PackageOptions, finds the game name, runs package_all on this machine with a
// console reporter and prints the report. Exit codes: 0 success (skipped platforms included),
// 1 packaging failure, 2 usage error or no game name.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "veltopackager/package_options.hpp"

namespace velto::packager {

// The cart's own game name ("gameName" of its manifest) when the path names a cart that opens.
using CartGameNameReader = std::function<std::optional<std::string>(const std::string& cart)>;

struct PackageArguments {
    std::string cart;
    std::optional<std::string> game_name;
    std::vector<Platform> platforms;  // never empty
    std::string output_dir = ".";
    std::optional<std::string> icon;
    std::optional<std::string> veltoplayer_version;
    bool use_host_binary = true;
    LauncherOptions launcher;
    std::optional<SigningOptions> signing;  // "--apple-signing-identity"
};

struct HelpRequested {};

struct UsageError {
    std::string message;
};

using ScannedPackageArguments = std::variant<PackageArguments, HelpRequested, UsageError>;

// Reads the arguments after "package", left to right; an option's value is the next argument
// whatever it looks like.
[[nodiscard]] ScannedPackageArguments scan_package_arguments(const std::vector<std::string>& args);

// The usage text, every line ending in a line feed.
[[nodiscard]] std::string_view package_usage_text();
// Writes the usage text to standard error.
void print_package_usage();

// "<digits>x<digits>", each a number from 1 to 4294967295, as the player's own option reads it.
[[nodiscard]] bool is_window_size(std::string_view text);

// args: the process arguments after "package". Returns the process exit code.
[[nodiscard]] int run_package_command(const std::vector<std::string>& args,
                                      const CartGameNameReader& read_game_name);

}  // namespace velto::packager

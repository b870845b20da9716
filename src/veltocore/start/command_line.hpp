// Option parsing of the player's command line, left to right, and the help text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "veltocore/start/player_options.hpp"

namespace velto::core {

// The word that names the GPU renderer in `--renderer` and its help line.
inline constexpr std::string_view kRendererName = "gpu";
// The example server of the `--remote` message and the help text.
inline constexpr std::string_view kExampleRemoteUrl = "ws://localhost:9005";

// Parsing ended the process's work early: print message (may be empty), then the help text when
// show_help is set, all on standard error, and exit with exit_code.
struct CommandLineExit {
    std::string message;
    bool show_help = false;
    int exit_code = 0;

    friend bool operator==(const CommandLineExit&, const CommandLineExit&) = default;
};

using ParsedCommandLine = std::variant<PlayerOptions, CommandLineExit>;

// args holds the arguments after the program path.
[[nodiscard]] ParsedCommandLine parse_command_line(const std::vector<std::string>& args);

// "1280x720" -> {1280, 720}; absent for anything but two positive unsigned 32-bit numbers.
[[nodiscard]] std::optional<std::pair<std::uint32_t, std::uint32_t>> parse_window_size(
    std::string_view text);

// The help text, one entry per line (without line breaks).
[[nodiscard]] const std::vector<std::string>& help_lines();
// The help text with a line break after every line.
[[nodiscard]] std::string help_text();

}  // namespace velto::core

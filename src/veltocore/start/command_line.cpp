/*
 * Turns the argument list into either filled-in PlayerOptions or a CommandLineExit that tells the
 * caller what to print and which code to exit with. One pass goes from left to right and stops at
 * the first help request or error, so whichever comes first decides the outcome. Text values go
 * through small parsers that report failure as an empty optional, and the pass turns that into a
 * message. Whether a game path is needed can only be judged after the pass, since it depends on
 * the options found. The help text is a separate list, kept by hand beside the parser. Nothing
 * here prints or exits.
 */
#include "veltocore/start/command_line.hpp"

#include <charconv>

#include "veltobase/unicode_case.hpp"

namespace velto::core {
namespace {

// Unsigned 32-bit decimal: optional leading "+", then one or more digits, no overflow.
std::optional<std::uint32_t> parse_u32(std::string_view text) {
    // from_chars takes no leading plus, so one is removed first. In "++5" the second plus is left
    // over and fails the digit check.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    // Letting only digits through rules out signs, spaces and trailing text, which leaves overflow
    // as the failure from_chars still has to catch: 4294967295 passes, 4294967296 does not.
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Maps a lower-cased `--gpu` value; the outer optional is empty for an unknown name, the inner
// one for "auto".
std::optional<std::optional<std::string>> map_gpu_backend(const std::string& lowered) {
    if (lowered == "dx12" || lowered == "d3d12" || lowered == "directx") return {"dx12"};
    if (lowered == "vulkan" || lowered == "vk") return {"vulkan"};
    if (lowered == "metal" || lowered == "mtl") return {"metal"};
    if (lowered == "gl" || lowered == "opengl") return {"gl"};
    // The typed empty optional fills the outer one with an empty inner one. A plain nullopt here
    // would empty the outer one and make "auto" look like an unknown name.
    if (lowered == "auto") return std::optional<std::string>{};
    return std::nullopt;
}

// Exit code 2 marks a wrongly written command line, as against 1 for a missing game path and 0 for
// requested help. Errors about an option's value keep show_help off, so their message is not
// followed by the whole help text.
CommandLineExit usage_error(std::string message, bool show_help = false) {
    return CommandLineExit{std::move(message), show_help, 2};
}

}  // namespace

std::optional<std::pair<std::uint32_t, std::uint32_t>> parse_window_size(std::string_view text) {
    // The separator is a lower-case x only, so "1280X720" is rejected. For "1280x720" x is 4,
    // which gives "1280" and "720"; for "x720" the width is empty and parse_u32 refuses it.
    auto x = text.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    auto width_text = text.substr(0, x);
    auto height_text = text.substr(x + 1);
    if (height_text.find('x') != std::string_view::npos) return std::nullopt;
    auto width = parse_u32(width_text);
    auto height = parse_u32(height_text);
    // Zero parses as a number but is no usable size, so "0x720" fails here.
    if (!width || !height || *width == 0 || *height == 0) return std::nullopt;
    return std::pair{*width, *height};
}

ParsedCommandLine parse_command_line(const std::vector<std::string>& args) {
    PlayerOptions options;
    const std::string renderer(kRendererName);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // This asks only whether another argument follows, not what it looks like: in "--name
        // --dap" the player name becomes "--dap" and the adapter stays off.
        const bool has_value = i + 1 < args.size();
        // Help returns at once and drops the options gathered so far, but an error further left
        // has already returned before it.
        if (arg == "--help" || arg == "-h") return CommandLineExit{"", true, 0};
        if (arg == "--debug" || arg == "-d") continue;
        if (arg == "--dap") {
            options.dap = true;
        } else if (arg == "--profile") {
            options.profile = true;
        } else if (arg == "--validate") {
            options.validate = true;
        } else if (arg == "--fullscreen" || arg == "-f") {
            options.fullscreen = true;
        } else if (arg == "--no-splash") {
            options.no_splash = true;
        } else if (arg == "--no-escape-exit") {
            options.escape_exit = false;
        } else if (arg == "--remote") {
            if (!has_value)
                return usage_error("--remote requires a WebSocket URL (e.g., " +
                                   std::string(kExampleRemoteUrl) + ")\n");
            // Advancing i consumes the value; otherwise the next turn would read it as an option
            // or as the game path. The other options that take a value do the same.
            options.remote_url = args[++i];
        } else if (arg == "--token") {
            if (!has_value) return usage_error("--token requires a JWT value\n");
            options.token = args[++i];
        } else if (arg == "--name") {
            if (!has_value) return usage_error("--name requires a player name\n");
            options.player_name = args[++i];
        } else if (arg == "--gpu") {
            if (!has_value)
                return usage_error("--gpu requires a value (dx12, vulkan, metal, gl, auto)\n");
            // Lower-casing comes before the lookup because map_gpu_backend compares exactly, so
            // "Vulkan" works. The error message shows the lowered spelling.
            std::string lowered = unicode::to_lower(args[++i]);
            auto mapped = map_gpu_backend(lowered);
            if (!mapped)
                return usage_error("Error: Unknown GPU backend '" + lowered +
                                   "' (dx12, vulkan, metal, gl, auto)\n");
            // For "auto" this stores an empty optional, so a later "--gpu auto" undoes an earlier
            // "--gpu vulkan". Repeated options with values follow the same rule: the last one
            // wins.
            options.gpu_backend = *mapped;
        } else if (arg == "--window-size") {
            if (!has_value) return usage_error("--window-size requires a value (e.g., 1280x720)\n");
            const std::string& value = args[++i];
            auto size = parse_window_size(value);
            if (!size)
                return usage_error("Invalid window size format: " + value +
                                   " (expected WxH, e.g., 1280x720)\n");
            options.window_size.width = size->first;
            options.window_size.height = size->second;
        } else if (arg == "--renderer") {
            if (!has_value) return usage_error("--renderer requires a value (" + renderer + ")\n");
            const std::string& value = args[++i];
            // Unlike the GPU backend, the name must match in case as well. It is checked but not
            // stored, as only one renderer is accepted.
            if (value != renderer)
                return usage_error("Error: Unknown renderer '" + value + "' (only " + renderer +
                                   " is supported)\n");
        } else if (!arg.empty() && arg.front() == '-') {
            // Everything unrecognised that starts with a dash ends here, a lone "-" included, so a
            // folder named "-demo" has to be given as "./-demo". An empty argument goes on to the
            // path branches.
            return usage_error("Unknown option: " + arg + "\n", true);
        } else if (options.game_path) {
            // The path may stand before, between or after the options, but a second one is an
            // error rather than a replacement.
            return usage_error("Too many arguments\n", true);
        } else {
            options.game_path = arg;
        }
    }
    // The debug adapter takes its game from the editor's launch request, so it needs no path.
    const bool adapter = options.dap && !options.validate && !options.remote_url;
    // The exemption ends as soon as validation or a remote server is asked for: "--dap" alone
    // passes without a path, while "--dap --validate" exits with code 1.
    if (!options.game_path && !adapter)
        return CommandLineExit{"Error: No folder or veltocart file specified\n", true, 1};
    return options;
}

const std::vector<std::string>& help_lines() {
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid.
    static const std::vector<std::string> lines = [] {
        std::string renderer_flag = "  --renderer <" + std::string(kRendererName) + ">";
        // Descriptions start after 26 characters, as in the literal lines below. "  --renderer
        // <gpu>" has 18 and gets 8 spaces; a name too long for the column still gets one space.
        if (renderer_flag.size() < 26)
            renderer_flag.resize(26, ' ');
        else
            renderer_flag += ' ';
        const std::string url(kExampleRemoteUrl);
        // The parser does not read this list, so an option added or renamed there needs its line
        // changed here too.
        return std::vector<std::string>{
            "VeltoPlayer - Native desktop player for Velto BASIC games",
            "",
            "Usage: veltoplayer [options] <folder | file.veltocart>",
            "       veltoplayer                  (opens GUI launcher)",
            "       veltoplayer package <veltocart> [game-name] [package-options]",
            "",
            "Options:",
            "  --help, -h              Show this help message",
            "  --debug, -d             Enable debug mode",
            "  --dap                   Run as DAP debug adapter (for VS Code)",
            "  --profile               Enable performance profiling (reports per-frame metrics)",
            "  --remote <url>          Connect to remote server as dumb terminal",
            "  --token <jwt>           JWT token for server authentication",
            "  --name <name>           Player name for remote connection",
            "  --window-size WxH       Force window size (e.g., 1280x720)",
            "  --fullscreen, -f        Start in fullscreen mode",
            "  --no-escape-exit        Disable Escape key exit prompt",
            "  --no-splash             Skip splash screen (for development)",
            "  --gpu <backend>         GPU backend: dx12, vulkan, metal, gl, auto (default: auto)",
            renderer_flag + "Select rendering backend (default: " + std::string(kRendererName) +
                ")",
            "  --validate              Validate syntax only (no execution, JSON output)",
            "",
            "Arguments:",
            "  folder                  Game folder containing main.velto or main.bas",
            "  file.veltocart          Encrypted VeltoCart game bundle",
            "",
            "Subcommands:",
            "  package                 Bundle a .veltocart into a redistributable app",
            "                          for Windows/macOS/Linux. Run `veltoplayer package",
            "                          --help` for subcommand options.",
            "",
            "Package subcommand options (used with `veltoplayer package`):",
            "  -p, --platform <p>      Target platform(s), comma-separated: windows,macos,linux",
            "  --all                   Build for all platforms",
            "  -i, --icon <path>       Icon file (PNG recommended)",
            "  -o, --output <dir>      Output directory (default: .)",
            "  --veltoplayer-version <v>  Pin VeltoPlayer version (default: latest)",
            "  --no-host-binary        Always download from CDN, never reuse running binary",
            "  --window-size WxH       Default launcher window size for the packaged game",
            "  --fullscreen            Packaged game starts in fullscreen",
            "  --debug                 Packaged game passes --debug to VeltoPlayer",
            "  --no-escape-exit        Packaged game disables Esc-to-exit",
            "",
            "Examples:",
            "  veltoplayer game_folder                    # Run game",
            "  veltoplayer --profile game_folder          # Run with profiling",
            "  veltoplayer --gpu dx12 --profile game/     # Profile on DX12",
            "  veltoplayer --remote " + url + " game.veltocart",
            "  veltoplayer --remote ws://host:port --token JWT game_folder",
            "  veltoplayer package mygame.veltocart --all -i icon.png -o dist/",
            "  veltoplayer package mygame.veltocart --platform macos --fullscreen",
        };
    }();
    return lines;
}

std::string help_text() {
    std::string out;
    for (const auto& line : help_lines()) out.append(line).append("\n");
    return out;
}

}  // namespace velto::core

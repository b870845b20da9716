/*
 * Holds the launcher's form rules apart from any drawing: it builds the initial record, turns
 * paths into text that can be shown, applies picks and drops, and sends the launch. Paths stay in
 * the record as they were given; only the display functions shorten them or replace bad bytes. A
 * launch goes from the record through make_launch_request into the sender, and launch_requested
 * then tells the window to close.
 */
#include "veltocore/launcher/launcher_app.hpp"

#include <fstream>

#include "veltobase/utf8.hpp"
#include "veltocore/launcher/launcher_texts.hpp"
#include "veltocore/launcher/window_presets.hpp"
#include "veltopackager/text_util.hpp"

namespace velto::core::launcher {

namespace fs = std::filesystem;

namespace {

// Length of the well-formed UTF-8 sequence at the start of `text`, 0 when it is not one.
std::size_t sequence_length(std::string_view text) {
    // The text must not be empty. The lead byte's top bits give the length: 0xC3 >> 5 is 6, so 2
    // bytes; 0xE2 >> 4 is 14, so 3. Stray continuation bytes fall into the 4-byte case and are
    // turned down by the size or validity check below.
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = lead < 0x80 ? 1 : lead >> 5 == 6 ? 2 : lead >> 4 == 14 ? 3 : 4;
    if (length > text.size()) return 0;
    return is_valid_utf8(text.substr(0, length)) ? length : 0;
}

// Replaces one byte at a time, so a cut-off sequence such as E2 80 at the end of the text gives
// two U+FFFD marks, and decoding picks up again at the next good byte.
std::string lossy_utf8(std::string_view text) {
    if (is_valid_utf8(text)) return std::string(text);
    std::string out;
    while (!text.empty()) {
        const std::size_t length = sequence_length(text);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            text.remove_prefix(1);
        } else {
            out.append(text.substr(0, length));
            text.remove_prefix(length);
        }
    }
    return out;
}

// The last name of a path as a path library names it: trailing separators and "." steps do not
// count, and a path that ends in ".." or is a root has none.
std::optional<std::string> final_name(const fs::path& path) {
    // Each pass strips one trailing character: "/games/demo/./" becomes "/games/demo/.", then
    // "/games/demo/", then "/games/demo", which gives "demo". A lone "/" is kept by the size check
    // and has no file name, so it ends as nullopt.
    std::string text = path.string();
    for (;;) {
        if (text.size() > 1 && text.ends_with('/')) {
            text.pop_back();
        } else if (text == "." || text.ends_with("/.")) {
            text.resize(text.size() - 1);
            if (text.empty()) return std::nullopt;
        } else {
            break;
        }
    }
    const std::string name = fs::path(text).filename().string();
    if (name.empty() || name == "..") return std::nullopt;
    return name;
}

// XDG_DOWNLOAD_DIR="$HOME/Downloads" or an absolute path, in user-dirs.dirs.
std::optional<fs::path> parse_download_dir(std::istream& in, const fs::path& home) {
    constexpr std::string_view kKey = "XDG_DOWNLOAD_DIR=\"";
    std::string line;
    std::optional<fs::path> found;
    while (std::getline(in, line)) {
        // kKey already includes the opening quote, so a line that is just the key also ends with a
        // quote. The size check asks for a second one; without it the length below would wrap
        // around.
        if (!line.starts_with(kKey) || !line.ends_with('"') || line.size() < kKey.size() + 1)
            continue;
        const std::string value = line.substr(kKey.size(), line.size() - kKey.size() - 1);
        // With home /home/ann, "$HOME/Downloads" gives /home/ann/Downloads. Other relative values
        // are ignored, and a later valid line replaces an earlier one.
        if (value.starts_with("$HOME/")) {
            found = home / value.substr(6);
        } else if (value == "$HOME") {
            found = home;
        } else if (fs::path(value).is_absolute()) {
            found = fs::path(value);
        }
    }
    return found;
}

}  // namespace

std::optional<fs::path> downloads_folder(const packager::EnvironmentLookup& env) {
    const std::optional<fs::path> home = packager::user_home_dir(env);
    const std::optional<fs::path> config = packager::user_config_dir(env);
    if (!home || !config) return std::nullopt;
    std::ifstream in(*config / "user-dirs.dirs");
    if (!in) return std::nullopt;
    return parse_download_dir(in, *home);
}

LauncherApp make_launcher_app(LaunchSender sender, const packager::EnvironmentLookup& env) {
    LauncherApp app;
    // Must come before the sender is moved into the record, since a moved-from sender has no queue
    // and would report no failure. The failed game is chosen again so that it can be retried at
    // once.
    if (auto failed = sender.previous_failure()) {
        app.game_path = failed->first.path;
        app.launch_error = std::move(failed->second);
    }
    app.launch_sender = std::move(sender);
    if (auto downloads = downloads_folder(env)) {
        app.output_dir = *downloads;
    } else if (auto home = packager::user_home_dir(env)) {
        app.output_dir = *home;
    } else {
        app.output_dir = ".";
    }
    if (auto identity = env("APPLE_SIGNING_IDENTITY"); identity && is_valid_utf8(*identity))
        app.signing_identity = *identity;
    return app;
}

std::string path_display_text(const fs::path& path) {
    return lossy_utf8(path.string());
}

std::string game_display_text(const std::optional<fs::path>& game) {
    if (!game) return std::string(texts::kNoGame);
    const std::optional<std::string> name = final_name(*game);
    if (!name) return path_display_text(*game);
    std::error_code ec;
    // A path that is missing or can't be examined counts as not a folder, and is shown without the
    // slash instead of raising an error.
    if (fs::is_directory(*game, ec)) return lossy_utf8(*name) + "/";
    return lossy_utf8(*name);
}

std::string cart_display_text(const std::optional<fs::path>& cart) {
    return cart ? path_display_text(*cart) : std::string(texts::kNoCart);
}

std::string icon_display_text(const std::optional<fs::path>& icon) {
    return icon ? path_display_text(*icon) : std::string(texts::kNoIcon);
}

bool can_package(const LauncherApp& app, bool running) {
    return !running && app.cart && !packager::trim_white(app.game_name).empty() &&
           (app.target_windows || app.target_macos || app.target_linux);
}

// Text typed by the user wins over the cart's own data. This also means that a second cart keeps
// the name and icon filled in from the first, unless those were emptied in between.
void choose_cart(LauncherApp& app, const fs::path& path, const CartMetadata& metadata) {
    if (app.game_name.empty() && metadata.game_name) app.game_name = *metadata.game_name;
    if (!app.icon && metadata.icon) app.icon = metadata.icon;
    app.cart = path;
}

void accept_drop(LauncherApp& app, const fs::path& path) {
    if (app.tab == LauncherTab::Package) {
        choose_cart(app, path, read_cart_metadata(path));
    } else {
        app.game_path = path;
    }
}

LaunchRequest make_launch_request(const LauncherApp& app) {
    const WindowPreset& preset = window_preset(app.window_size_index);
    LaunchRequest request;
    request.path = app.game_path ? app.game_path->string() : std::string();
    // Keeps the rule of the request that a size is present exactly when fullscreen is off.
    if (!app.fullscreen) request.window_size = std::pair{preset.width, preset.height};
    request.fullscreen = app.fullscreen;
    return request;
}

void press_launch(LauncherApp& app) {
    // The old error goes away even when no game is chosen and nothing is sent.
    app.launch_error.reset();
    if (!app.game_path) return;
    (void)app.launch_sender.send(make_launch_request(app));
    // Set whatever send returned, so the window closes even when the receiver is gone.
    app.launch_requested = true;
}

}  // namespace velto::core::launcher

// LauncherApp: everything the launcher window shows and edits, for the life of the window (nothing
// is saved between runs), and the rules of its two tabs that need no window: what the fields
// show, what a drop or a pick changes, when Launch and Package are possible and what Launch sends.
// The window (player/launcher/) draws the record and calls these on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "veltocore/launcher/cart_metadata.hpp"
#include "veltocore/launcher/launch_request.hpp"
#include "veltocore/launcher/packaging_status.hpp"
#include "veltopackager/settings.hpp"

namespace velto::core::launcher {

enum class LauncherTab : std::uint8_t { Play = 0, Package = 1 };

struct LauncherApp {
    LaunchSender launch_sender;
    // Why the last launch did not start (the game's last line on standard error), shown on the
    // Play tab until the next launch.
    std::optional<std::string> launch_error;
    std::optional<std::uintptr_t> header_texture;  // the GUI toolkit's handle once uploaded
    // Package tab
    std::string game_name;
    std::filesystem::path output_dir;
    std::string signing_identity;
    std::optional<std::filesystem::path> cart;
    std::optional<std::filesystem::path> icon;
    std::shared_ptr<PackagingStatus> status = std::make_shared<PackagingStatus>();
    bool target_windows = true;
    bool target_macos = false;
    bool target_linux = false;
    bool use_host_binary = true;
    std::vector<std::string> reminder_lines;       // the last run's outputs, for the reminder
    std::optional<MacosSigning> reminder_signing;  // how the last run signed its bundle
    std::string last_signing_identity;             // trimmed identity of the last run
    // Play tab
    std::optional<std::filesystem::path> game_path;
    // Both tabs
    std::size_t window_size_index = 0;
    LauncherTab tab = LauncherTab::Play;
    bool fullscreen = false;
    bool launch_requested = false;  // the window closes on the next frame
    bool was_running = false;       // packaging state of the previous Package-tab frame
    bool show_progress = false;
    bool show_reminder = false;
    bool last_run_had_macos = false;
};

// A new record: the output folder is the user's Downloads folder, else the home folder, else
// "."; the signing identity is APPLE_SIGNING_IDENTITY when set and valid UTF-8, else empty.
[[nodiscard]] LauncherApp make_launcher_app(LaunchSender sender,
                                            const packager::EnvironmentLookup& env);

// The Downloads folder named by the user's XDG user-dirs file, when it names one.
[[nodiscard]] std::optional<std::filesystem::path> downloads_folder(
    const packager::EnvironmentLookup& env);

// The game field: "(drop a game here, or browse…)" without a game; an existing folder's name
// with "/" after it; a file's name without the folders above it; else the whole path.
[[nodiscard]] std::string game_display_text(const std::optional<std::filesystem::path>& game);
// The cart field: its full path, or "(drop a .veltocart here, or browse…)".
[[nodiscard]] std::string cart_display_text(const std::optional<std::filesystem::path>& cart);
// The icon field: its full path, or "(optional)".
[[nodiscard]] std::string icon_display_text(const std::optional<std::filesystem::path>& icon);
// A path as UTF-8 text, bytes that are not valid UTF-8 replaced by U+FFFD.
[[nodiscard]] std::string path_display_text(const std::filesystem::path& path);

// Package is possible: no job runs, a cart is chosen, the game name is not blank and at least
// one platform is ticked.
[[nodiscard]] bool can_package(const LauncherApp& app, bool running);

// A file or folder dropped onto the window: the game on the Play tab, the cart on the Package
// tab (read for its name and icon).
void accept_drop(LauncherApp& app, const std::filesystem::path& path);
// A cart picked or dropped: the game name and icon are filled from `metadata` only where empty;
// the cart is the path whatever it is.
void choose_cart(LauncherApp& app, const std::filesystem::path& path, const CartMetadata& metadata);

// The request of the Launch button: the game, the preset's size unless fullscreen, fullscreen.
// Only while a game is chosen.
[[nodiscard]] LaunchRequest make_launch_request(const LauncherApp& app);
// Launch: sends the request (a receiver that is gone is ignored) and asks the window to close.
void press_launch(LauncherApp& app);

}  // namespace velto::core::launcher

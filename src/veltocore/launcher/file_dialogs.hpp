// The native file and folder dialogs of the launcher's buttons, behind an interface so that the
// window can be driven without them. On this desktop they are zenity's, started as a child
// process with an argument list (never through a shell); each blocks until the user picks or
// cancels.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veltopackager/settings.hpp"

namespace velto::core::launcher {

struct DialogFilter {
    std::string_view name;
    std::vector<std::string_view> patterns;  // "*.veltocart", or "*" for every file
};

enum class DialogKind : std::uint8_t { OpenFile, Folder };

struct DialogRequest {
    DialogKind kind = DialogKind::OpenFile;
    std::string_view title;
    std::vector<DialogFilter> filters;  // the first is the one selected
};

// The launcher's five dialogs.
[[nodiscard]] const DialogRequest& game_file_dialog();    // "Select Game File"
[[nodiscard]] const DialogRequest& game_folder_dialog();  // "Select Game Folder"
[[nodiscard]] const DialogRequest& cart_dialog();         // "Select a veltocart to package"
[[nodiscard]] const DialogRequest& output_dialog();       // "Select output directory"
[[nodiscard]] const DialogRequest& icon_dialog();         // "Select icon"

class FileDialogs {
  public:
    virtual ~FileDialogs() = default;
    // False when this machine has no dialog program; the buttons then say so.
    [[nodiscard]] virtual bool available() const = 0;
    // The picked path; absent when cancelled or when the dialog could not be shown.
    [[nodiscard]] virtual std::optional<std::filesystem::path> show(
        const DialogRequest& request) = 0;
};

// zenity's arguments for a request, after the program name.
[[nodiscard]] std::vector<std::string> zenity_arguments(const DialogRequest& request);

// The dialogs of the zenity found on PATH (none found: not available).
[[nodiscard]] std::unique_ptr<FileDialogs> make_zenity_dialogs(
    const packager::EnvironmentLookup& env);

// What a dialog button says beside itself when no dialog program is installed.
inline constexpr std::string_view kNoDialogsHint =
    "File dialogs need zenity, which is not installed: drop files onto the window instead.";

}  // namespace velto::core::launcher

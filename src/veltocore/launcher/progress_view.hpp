// What the Package tab shows of a packaging job on each frame: a copy of the shared status, the
// progress window's title, and the macOS signing reminder (when it opens, which text it shows
// and which output lines it lists).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veltocore/launcher/launcher_app.hpp"

namespace velto::core::launcher {

struct StatusCopy {
    std::vector<std::string> log;
    std::vector<std::string> outputs;
    std::optional<std::string> error;
    std::optional<MacosSigning> macos_signing;
};

// log, outputs (with the macOS signing) and error, each copied under its own lock.
[[nodiscard]] StatusCopy copy_status(const PackagingStatus& status);

// "Packaging…" while running, else "Packaging complete" or, with an error, "Packaging failed".
[[nodiscard]] std::string_view progress_title(bool running,
                                              const std::optional<std::string>& error);

// The packaging state the rest of a Package-tab frame goes by: the flag read at the frame's start,
// and running from a Package click of this frame on. Otherwise a job that ends before the next
// frame is never seen running (its reminder is lost), and the click's own frame titles the empty
// progress window "Packaging complete".
[[nodiscard]] bool running_after_package_row(bool frame_running, bool started_job);

// Once per Package-tab frame, after the progress window: a job that ended since the last such
// frame without error and with macOS among its targets opens the reminder with its output lines
// and the signing the packager reports.
void update_reminder(LauncherApp& app, bool running, const StatusCopy& status);

// The reminder's text, chosen by what the packager reports it did: a bundle signed with an
// identity, ad hoc, or not at all (a host without codesign, or no bundle made).
struct ReminderText {
    std::string_view heading;  // in strong text
    std::string body;
    std::string_view advice;
};
[[nodiscard]] ReminderText reminder_text(const std::optional<MacosSigning>& signing);

// The lines of the macOS package ("macos: ..."), in order.
[[nodiscard]] std::vector<std::string> macos_lines(const std::vector<std::string>& lines);

}  // namespace velto::core::launcher

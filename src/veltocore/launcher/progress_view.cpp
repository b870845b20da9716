/*
 * Turns the shared packaging status into what a frame draws. A frame copies the status once, then
 * picks the title and decides on the reminder from that copy. The reminder opens on the change
 * from running to ended, which was_running carries between frames.
 */
#include "veltocore/launcher/progress_view.hpp"

#include "veltocore/launcher/launcher_texts.hpp"

namespace velto::core::launcher {

// Four separate locks make this no single snapshot: a report can be stored between two of the
// copies.
StatusCopy copy_status(const PackagingStatus& status) {
    return {status.log(), status.outputs(), status.error(), status.macos_signing()};
}

std::string_view progress_title(bool running, const std::optional<std::string>& error) {
    if (running) return texts::kPackaging;
    return error ? texts::kPackagingFailed : texts::kPackagingComplete;
}

bool running_after_package_row(bool frame_running, bool started_job) {
    return frame_running || started_job;
}

void update_reminder(LauncherApp& app, bool running, const StatusCopy& status) {
    if (app.was_running && !running && !status.error && app.last_run_had_macos) {
        app.reminder_lines = status.outputs;
        app.reminder_signing = status.macos_signing;
        app.show_reminder = true;
    }
    // Stored on every call, so one ended job opens the reminder once: running true, then false
    // opens it, and the next false does not.
    app.was_running = running;
}

ReminderText reminder_text(const std::optional<MacosSigning>& signing) {
    using packager::BundleSignature;
    // Without a signing the choice is Unsigned, so the Identity case can read signing-> without a
    // test.
    const BundleSignature signature = signing ? signing->signature : BundleSignature::Unsigned;
    switch (signature) {
        case BundleSignature::Identity: {
            std::string body(texts::kSignedWith);
            body.append(signing->identity).append("\n").append(texts::kSignedRuntime);
            return {texts::kSignedHeading, std::move(body), texts::kSignedAdvice};
        }
        case BundleSignature::AdHoc:
            return {texts::kAdHocHeading, std::string(texts::kAdHocBody), texts::kAdHocAdvice};
        case BundleSignature::Unsigned:
            break;
    }
    return {texts::kUnsignedHeading, std::string(texts::kUnsignedBody), texts::kUnsignedAdvice};
}

std::vector<std::string> macos_lines(const std::vector<std::string>& lines) {
    std::vector<std::string> macos;
    for (const std::string& line : lines)
        if (line.starts_with(texts::kMacosLinePrefix)) macos.push_back(line);
    return macos;
}

}  // namespace velto::core::launcher

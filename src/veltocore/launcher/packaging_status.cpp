/*
 * Holds a packaging job's progress and results where the worker can write them while the window
 * reads them. Log, outputs, error and running flag each have their own mutex, and the getters
 * return copies, so no lock is held while the window draws. LauncherReporter feeds the pipeline's
 * messages into the log as marked lines and asks for a repaint after each.
 */
#include "veltocore/launcher/packaging_status.hpp"

#include "veltopackager/packager.hpp"

namespace velto::core::launcher {

std::vector<std::string> PackagingStatus::log() const {
    std::lock_guard lock(log_mutex_);
    return log_;
}

std::vector<std::string> PackagingStatus::outputs() const {
    std::lock_guard lock(outputs_mutex_);
    return outputs_;
}

std::optional<std::string> PackagingStatus::error() const {
    std::lock_guard lock(error_mutex_);
    return error_;
}

bool PackagingStatus::running() const {
    std::lock_guard lock(running_mutex_);
    return running_;
}

void PackagingStatus::append_log(std::string line) {
    std::lock_guard lock(log_mutex_);
    log_.push_back(std::move(line));
}

void PackagingStatus::set_error(std::string error) {
    std::lock_guard lock(error_mutex_);
    error_ = std::move(error);
}

void PackagingStatus::set_running(bool running) {
    std::lock_guard lock(running_mutex_);
    running_ = running;
}

void PackagingStatus::start_job() {
    // Running is set first, so a reader that catches the reset halfway sees a job in progress and
    // not a finished one with missing results.
    set_running(true);
    {
        std::lock_guard lock(log_mutex_);
        log_.clear();
    }
    {
        // The macOS signature shares the outputs' mutex, so both are cleared together.
        std::lock_guard lock(outputs_mutex_);
        outputs_.clear();
        macos_signing_.reset();
    }
    std::lock_guard lock(error_mutex_);
    error_.reset();
}

std::optional<MacosSigning> PackagingStatus::macos_signing() const {
    std::lock_guard lock(outputs_mutex_);
    return macos_signing_;
}

// Adds to what is there, so start_job must have emptied the lists for this run. Built packages
// become outputs, while skipped platforms go to the log. Should the report hold several macOS
// packages, the last one's signature is kept.
void PackagingStatus::store_report(const packager::PackageReport& report) {
    std::lock_guard outputs_lock(outputs_mutex_);
    for (const packager::PackagedOutput& built : report.built) {
        outputs_.push_back(packager::report_line(built));
        if (built.platform == packager::Platform::Macos)
            macos_signing_ = MacosSigning{built.signature, built.signing_identity};
    }
    // Taken while the outputs lock is still held. start_job releases each of these two before
    // taking the next, so the pair can't deadlock; new code that needs both should keep this
    // order.
    std::lock_guard log_lock(log_mutex_);
    for (const packager::SkippedPlatform& skipped : report.skipped)
        log_.push_back(packager::report_line(skipped));
}

void LauncherReporter::append_log_line(std::string line) {
    status_->append_log(std::move(line));
    // append_log has released its lock by now, so a repaint callback may read the status without
    // blocking on itself.
    if (repaint_) repaint_();
}

void LauncherReporter::step(std::string_view text) {
    append_log_line(std::string(packager::kStepMark).append(text));
}

void LauncherReporter::warn(std::string_view text) {
    append_log_line(std::string(packager::kWarnMark).append(text));
}

void LauncherReporter::done(std::string_view text) {
    append_log_line(std::string(packager::kDoneMark).append(text));
}

}  // namespace velto::core::launcher

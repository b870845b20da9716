// What a packaging job shares with the launcher window: its progress lines, the finished
// packages, the error that ended it and whether it runs. Each of the four parts has a lock of its
// own, held for one copy, append or change only; the window copies them every frame.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veltopackager/package_options.hpp"
#include "veltopackager/reporter.hpp"

namespace velto::core::launcher {

// Asks the window for a new frame; safe to call from any thread.
using RepaintRequest = std::function<void()>;

// How the last job's macOS bundle was signed, as the packager reports it.
struct MacosSigning {
    packager::BundleSignature signature = packager::BundleSignature::Unsigned;
    std::string identity;
};

class PackagingStatus {
  public:
    [[nodiscard]] std::vector<std::string> log() const;
    [[nodiscard]] std::vector<std::string> outputs() const;
    // The signing of the last macOS bundle the job made; nothing when it made none.
    [[nodiscard]] std::optional<MacosSigning> macos_signing() const;
    [[nodiscard]] std::optional<std::string> error() const;
    [[nodiscard]] bool running() const;

    void append_log(std::string line);
    void set_error(std::string error);
    void set_running(bool running);
    // A new job: running, with the last job's lines and error cleared (one lock at a time).
    void start_job();
    // A finished job's report: one "<platform>: <path>" output per package (and how its macOS
    // bundle was signed), then one
    // "skipped <platform>: <reason>" log line per skipped platform. Holds the outputs lock while
    // it appends to the log, the only place that takes two locks (outputs before log).
    void store_report(const packager::PackageReport& report);

  private:
    mutable std::mutex log_mutex_;
    std::vector<std::string> log_;
    mutable std::mutex outputs_mutex_;
    std::vector<std::string> outputs_;
    std::optional<MacosSigning> macos_signing_;  // under the outputs lock
    mutable std::mutex error_mutex_;
    std::optional<std::string> error_;
    mutable std::mutex running_mutex_;
    bool running_ = false;
};

// The pipeline's reporter for the launcher: steps, warnings and finished packages become log
// lines ("» ", "warning: ", "✓ " before the text), each followed by a repaint request.
class LauncherReporter final : public packager::PackageReporter {
  public:
    LauncherReporter(std::shared_ptr<PackagingStatus> status, RepaintRequest repaint)
        : status_(std::move(status)), repaint_(std::move(repaint)) {}

    void step(std::string_view text) override;
    void warn(std::string_view text) override;
    void done(std::string_view text) override;

  private:
    void append_log_line(std::string line);

    std::shared_ptr<PackagingStatus> status_;
    RepaintRequest repaint_;
};

}  // namespace velto::core::launcher

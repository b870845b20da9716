// The Package button's job: the form's values moved to a worker thread, which runs the packaging
// pipeline and leaves its progress, packages and error in the shared status. The window learns of
// the job's end only through the status's running flag.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "veltobase/result.hpp"
#include "veltocore/launcher/launcher_app.hpp"
#include "veltocore/launcher/packaging_status.hpp"
#include "veltopackager/package_options.hpp"

namespace velto::core::launcher {

struct PackagingJob {
    std::string game_name;  // trimmed
    std::vector<packager::Platform> platforms;
    std::filesystem::path output_dir;
    std::string signing_identity;  // trimmed
    std::optional<std::filesystem::path> cart;
    std::optional<std::filesystem::path> icon;
    packager::LauncherOptions launcher;
    std::shared_ptr<PackagingStatus> status;
    RepaintRequest repaint;
    bool use_host_binary = true;
};

// Runs the pipeline to its end on the calling thread.
using PackagingRunner =
    std::function<Result<packager::PackageReport>(const packager::PackageOptions&)>;
// package_all on this machine, with the packager's settings from the environment.
[[nodiscard]] PackagingRunner package_on_this_machine();

// Starts `body` on a thread that nobody waits for; fails when the system refuses.
using WorkerStarter = std::function<Status(std::function<void()> body)>;
[[nodiscard]] WorkerStarter detached_worker();

// The job of the form as it stands: platforms in the order Windows, macOS, Linux; the launcher
// options carry the preset's "WxH" even when fullscreen is on.
[[nodiscard]] PackagingJob make_packaging_job(const LauncherApp& app, RepaintRequest repaint);

// The pipeline's options for a job that has a cart; signing only for a non-empty identity.
[[nodiscard]] packager::PackageOptions packaging_options(const PackagingJob& job);

// The worker's job: runs the pipeline and stores the report or the error, then clears running
// and asks for a repaint. Without a cart it fails with "no veltocart selected".
void package_job(const PackagingJob& job, const PackagingRunner& run);

// The worker thread's body: the job, and should it end abnormally, a failure in the status
// instead of a job that seems to run forever.
void packaging_worker_thread_main(const PackagingJob& job, const PackagingRunner& run);

// The Package click: remembers the run's identity and targets for the reminder, opens the
// progress window, resets the status to running and starts the worker. A worker that cannot
// start leaves "could not start the packaging worker: <why>" and running cleared.
void start_packaging(LauncherApp& app, const RepaintRequest& repaint, const PackagingRunner& run,
                     const WorkerStarter& start_worker);

}  // namespace velto::core::launcher

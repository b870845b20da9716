/*
 * Takes a snapshot of the form and runs the packaging pipeline on it in a worker thread.
 * start_packaging resets the shared status, copies the form into a job and hands it to the
 * starter; the worker builds the options, runs the pipeline and stores a report or an error. The
 * status object is the one thing both threads use, and the job's shared pointer keeps it alive
 * even if the launcher's record goes first. The runner and the starter are passed in, so either
 * can be replaced without touching the flow.
 */
#include "veltocore/launcher/packaging_job.hpp"

#include "veltocore/launcher/launcher_texts.hpp"
#include "veltocore/launcher/window_presets.hpp"
#include "veltocore/start/player_threads.hpp"
#include "veltopackager/packager.hpp"
#include "veltopackager/packaging_host.hpp"
#include "veltopackager/text_util.hpp"

namespace velto::core::launcher {

namespace {

// Call this last, after the report or error is stored: the window takes a cleared running flag as
// the end of the job. The flag is cleared before the repaint request, so the frame that follows
// can already see it.
void finish(const PackagingJob& job) {
    job.status->set_running(false);
    if (job.repaint) job.repaint();
}

std::string trimmed(const std::string& text) {
    return std::string(packager::trim_white(text));
}

}  // namespace

PackagingRunner package_on_this_machine() {
    // The environment is read when the runner is called, not when it is made, so each run gets the
    // settings of that moment.
    return [](const packager::PackageOptions& options) -> Result<packager::PackageReport> {
        Result<packager::PackagingHost> host =
            packager::current_packaging_host(packager::process_environment());
        if (!host) return std::move(host).take_error();
        return packager::package_all(options, *host);
    };
}

WorkerStarter detached_worker() {
    return [](std::function<void()> body) -> Status {
        Result<PlayerThread> thread = PlayerThread::start("packaging worker", std::move(body));
        if (!thread) return std::move(thread).take_error();
        thread->detach();
        return ok_status();
    };
}

PackagingJob make_packaging_job(const LauncherApp& app, RepaintRequest repaint) {
    const WindowPreset& preset = window_preset(app.window_size_index);
    PackagingJob job;
    // Values are copied, so edits made in the form during a run don't reach the job. Only the
    // status is shared with the record.
    job.game_name = trimmed(app.game_name);
    if (app.target_windows) job.platforms.push_back(packager::Platform::Windows);
    if (app.target_macos) job.platforms.push_back(packager::Platform::Macos);
    if (app.target_linux) job.platforms.push_back(packager::Platform::Linux);
    job.output_dir = app.output_dir;
    job.signing_identity = trimmed(app.signing_identity);
    job.cart = app.cart;
    job.icon = app.icon;
    job.launcher.window_size = window_size_text(preset.width, preset.height);
    job.launcher.fullscreen = app.fullscreen;
    job.status = app.status;
    job.repaint = std::move(repaint);
    job.use_host_binary = app.use_host_binary;
    return job;
}

packager::PackageOptions packaging_options(const PackagingJob& job) {
    packager::PackageOptions options;
    options.cart = job.cart.value_or(std::filesystem::path());
    options.game_name = job.game_name;
    options.platforms = job.platforms;
    options.output_dir = job.output_dir;
    options.icon = job.icon;
    options.launcher = job.launcher;
    // Leaving the signing options unset is how a blank identity is passed on; the identity was
    // trimmed when the job was made.
    if (!job.signing_identity.empty())
        options.signing = packager::SigningOptions{job.signing_identity};
    options.reporter = std::make_shared<LauncherReporter>(job.status, job.repaint);
    options.use_host_binary = job.use_host_binary;
    return options;
}

void package_job(const PackagingJob& job, const PackagingRunner& run) {
    if (!job.cart) {
        job.status->set_error(std::string(texts::kNoCartError));
        finish(job);
        return;
    }
    Result<packager::PackageReport> report = run(packaging_options(job));
    if (report) {
        job.status->store_report(*report);
    } else {
        job.status->set_error(report.error());
    }
    finish(job);
}

void packaging_worker_thread_main(const PackagingJob& job, const PackagingRunner& run) {
    try {
        package_job(job, run);
    } catch (...) {
        // Replaces an error stored earlier in the job. It must be set before finish, and finish
        // must run before the rethrow, or the window would go on showing a running job.
        job.status->set_error(std::string(texts::kWorkerStoppedError));
        finish(job);
        throw;  // the thread reports what it was
    }
}

void start_packaging(LauncherApp& app, const RepaintRequest& repaint, const PackagingRunner& run,
                     const WorkerStarter& start_worker) {
    // Kept apart from the form field, which the user may change before the reminder is shown.
    app.last_signing_identity = trimmed(app.signing_identity);
    app.last_run_had_macos = app.target_macos;
    app.show_progress = true;
    // Must come before the worker starts. A quick worker could otherwise finish first, and the
    // reset would wipe its result and set running again with nobody left to clear it.
    app.status->start_job();
    PackagingJob job = make_packaging_job(app, repaint);
    Status started =
        start_worker([job = std::move(job), run]() { packaging_worker_thread_main(job, run); });
    if (!started) {
        // No worker exists to call finish here, so this thread stores the error and clears the
        // flag, in the same order.
        app.status->set_error(std::string(texts::kWorkerStartError) + started.error());
        app.status->set_running(false);
    }
}

}  // namespace velto::core::launcher

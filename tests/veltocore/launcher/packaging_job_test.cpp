// The Package button's job without a window or a network: the options it hands the pipeline, the
// status it leaves for each way a job ends, and a worker that cannot start or stops abnormally.
#include "veltocore/launcher/packaging_job.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "veltocore/launcher/progress_view.hpp"

namespace velto::core::launcher {
namespace {

namespace fs = std::filesystem;
using packager::PackagedOutput;
using packager::PackageOptions;
using packager::PackageReport;
using packager::Platform;

// A pipeline that narrates like the real one and ends as told.
struct FakePipeline {
    // Stays empty until the runner is called, so a test can tell a pipeline that never ran from
    // one that did.
    std::optional<PackageOptions> seen;
    // The runner returns this as it stands. The default is a successful report with no outputs and
    // no skips.
    Result<PackageReport> outcome = PackageReport{};

    // The returned function holds a pointer to this object, so the FakePipeline must outlive each
    // call of it. Passing the runner of a temporary works just where the starter drops the body
    // without running it.
    PackagingRunner runner() {
        return [this](const PackageOptions& options) -> Result<PackageReport> {
            seen = options;
            for (Platform platform : options.platforms) {
                const std::string name(packager::display_name(platform));
                options.reporter->step("Packaging for " + name);
                // Progress adds no log line, so the expected logs below list just the step, warn
                // and done lines.
                options.reporter->progress(50);
                // With a failed outcome there is no report to read, so each platform logs its step
                // and nothing more.
                if (outcome.ok()) {
                    bool skipped = false;
                    // The reason in the report is not used here: a platform skipped for "no build"
                    // is still warned about as "not on this host". The report's own reason reaches
                    // the log later, as "skipped windows: no build".
                    for (const auto& skip : outcome->skipped) skipped |= skip.platform == platform;
                    if (skipped) {
                        options.reporter->warn("skipping " + name + ": not on this host");
                    } else {
                        options.reporter->done(name + " package ready");
                    }
                }
            }
            return outcome;
        };
    }
};

// Runs the worker's body on the calling thread.
WorkerStarter inline_worker() {
    // With this starter, start_packaging returns after the job is over, so a test can check the
    // final status on the next line without waiting.
    return [](std::function<void()> body) -> Status {
        body();
        return ok_status();
    };
}

// Sets no target platform, so a test that does not want Windows among the targets has to clear
// target_windows itself.
LauncherApp ready_app() {
    LauncherApp app;
    app.cart = "/carts/game.veltocart";
    app.game_name = "Star Patrol";
    app.output_dir = "/out";
    return app;
}

TEST(PackagingOptions, FormValuesAsThePipelineTakesThem) {
    LauncherApp app = ready_app();
    // Blanks and tabs are trimmed at both ends, while the space between the two words has to stay.
    app.game_name = "  Star Patrol \t";
    app.target_windows = app.target_macos = app.target_linux = true;
    // Index 3 has to come out as "1280x720"; the next test leaves the index alone and gets
    // "640x480".
    app.window_size_index = 3;
    app.fullscreen = true;
    app.use_host_binary = false;
    app.icon = "/tmp/icon.png";
    app.signing_identity = "  Developer ID Application: Jo (AB12CD34EF) ";
    // The job is turned into options here but never run, so it needs no repaint callback.
    const PackagingJob job = make_packaging_job(app, nullptr);
    const PackageOptions options = packaging_options(job);
    EXPECT_EQ(options.cart, fs::path("/carts/game.veltocart"));
    EXPECT_EQ(options.game_name, "Star Patrol");
    // All three targets are on, and they are listed in the order Windows, Macos, Linux.
    EXPECT_EQ(options.platforms,
              (std::vector<Platform>{Platform::Windows, Platform::Macos, Platform::Linux}));
    EXPECT_EQ(options.output_dir, fs::path("/out"));
    EXPECT_EQ(options.icon, fs::path("/tmp/icon.png"));
    // The form sets no player version, so the pipeline has to receive an empty optional.
    EXPECT_FALSE(options.veltoplayer_version);
    // The launchers get the size even with fullscreen on.
    EXPECT_EQ(options.launcher.window_size, "1280x720");
    EXPECT_TRUE(options.launcher.fullscreen);
    EXPECT_FALSE(options.launcher.debug || options.launcher.no_escape_exit);
    // Stops the test when signing is empty, because the next line reads through the optional.
    ASSERT_TRUE(options.signing);
    EXPECT_EQ(options.signing->identity, "Developer ID Application: Jo (AB12CD34EF)");
    EXPECT_FALSE(options.use_host_binary);
    EXPECT_TRUE(options.reporter);
}

// Trimming comes before the test for an empty identity: three spaces become nothing, so signing
// stays empty instead of carrying a blank name.
TEST(PackagingOptions, AnIdentityOfSpacesSignsAdHoc) {
    LauncherApp app = ready_app();
    app.target_windows = false;
    app.target_linux = true;
    app.signing_identity = "   ";
    const PackageOptions options = packaging_options(make_packaging_job(app, nullptr));
    EXPECT_FALSE(options.signing);
    EXPECT_EQ(options.platforms, (std::vector<Platform>{Platform::Linux}));
    EXPECT_EQ(options.launcher.window_size, "640x480");
}

TEST(LauncherReporter, EachCallIsOneLogLineAndARepaint) {
    auto status = std::make_shared<PackagingStatus>();
    int repaints = 0;
    // The callback counts into a local by reference, so the reporter must not be used after this
    // test's frame is gone.
    LauncherReporter reporter(status, [&repaints] { ++repaints; });
    reporter.step("Packaging for linux");
    reporter.progress(40);
    reporter.warn("no icon");
    reporter.done("linux package ready");
    EXPECT_EQ(status->log(),
              (std::vector<std::string>{"\xC2\xBB Packaging for linux", "warning: no icon",
                                        "\xE2\x9C\x93 linux package ready"}));
    // Four calls give three repaints: progress(40) causes neither a log line nor a repaint, so a
    // stream of progress values cannot flood the log.
    EXPECT_EQ(repaints, 3);
}

// One row holds the targets to switch on, the result the pipeline returns, and what the status
// must contain once the job is over.
struct EndCase {
    const char* what;
    std::vector<Platform> targets;
    Result<PackageReport> outcome;
    // Lines from two sources in the order they are written: first what the reporter was told
    // during the run, then one "skipped" line for each skip in the returned report.
    std::vector<std::string> log;
    // One line for each packaged output, made of the platform's name, a colon and the path.
    std::vector<std::string> outputs;
    // Empty for a job that ended without an error, which includes one where every platform was
    // skipped.
    std::optional<std::string> error;
    std::string_view title;
};

TEST(PackageJob, HowEachEndLeavesTheStatus) {
    const std::string windows = "\xC2\xBB Packaging for windows";
    const std::string macos = "\xC2\xBB Packaging for macos";
    const EndCase cases[] = {
        {"windows alone",
         {Platform::Windows},
         PackageReport{{{"/out/star-patrol-windows", false, Platform::Windows}}, {}},
         {windows, "\xE2\x9C\x93 windows package ready"},
         {"windows: /out/star-patrol-windows"},
         std::nullopt,
         "Packaging complete"},
        {"every platform skipped",
         {Platform::Windows, Platform::Macos},
         PackageReport{{}, {{Platform::Windows, "no build"}, {Platform::Macos, "needs a Mac"}}},
         {windows, "warning: skipping windows: not on this host", macos,
          "warning: skipping macos: not on this host", "skipped windows: no build",
          "skipped macos: needs a Mac"},
         {},
         std::nullopt,
         "Packaging complete"},
        {"pipeline failure",
         {Platform::Linux},
         Error{"http: GET https://builds.example/x: 404 Not Found"},
         {"\xC2\xBB Packaging for linux"},
         {},
         "http: GET https://builds.example/x: 404 Not Found",
         "Packaging failed"},
    };
    for (const EndCase& c : cases) {
        // Each row gets its own pipeline and app, so no log line, target or error carries over
        // from the row before.
        FakePipeline pipeline;
        pipeline.outcome = c.outcome;
        LauncherApp app = ready_app();
        // Cleared first, so that the loop below alone decides about Windows; the row for Linux
        // must not package Windows too.
        app.target_windows = false;
        // The nested conditional yields the flag itself and not a copy, so the assignment switches
        // on the member in the app. Any platform that is neither Windows nor Macos falls through
        // to the Linux flag.
        for (Platform p : c.targets) {
            (p == Platform::Windows ? app.target_windows
             : p == Platform::Macos ? app.target_macos
                                    : app.target_linux) = true;
        }
        std::atomic<int> repaints = 0;
        // The job runs to its end inside this call, so the checks below see the finished status.
        start_packaging(
            app, [&repaints] { ++repaints; }, pipeline.runner(), inline_worker());
        EXPECT_TRUE(app.show_progress) << c.what;
        const StatusCopy status = copy_status(*app.status);
        EXPECT_FALSE(app.status->running()) << c.what;
        EXPECT_EQ(status.log, c.log) << c.what;
        EXPECT_EQ(status.outputs, c.outputs) << c.what;
        EXPECT_EQ(status.error, c.error) << c.what;
        // The title depends on running as well as on the error: while running is true an error
        // would not show, so the job must have cleared it to get "Packaging failed".
        EXPECT_EQ(progress_title(app.status->running(), status.error), c.title) << c.what;
        // Only a lower bound is checked, since the number of reporter calls differs from row to
        // row.
        EXPECT_GE(repaints.load(), 1) << c.what << ": the end is drawn at once";
    }
}

TEST(PackageJob, WithoutACartItFailsWithoutRunningThePipeline) {
    FakePipeline pipeline;
    auto status = std::make_shared<PackagingStatus>();
    // This test calls package_job directly, so it has to mark the job as started itself. Otherwise
    // the later check that the job no longer runs would prove little.
    status->start_job();
    // The cart is left unset, and that is the input package_job has to refuse.
    PackagingJob job;
    job.status = status;
    bool repainted = false;
    job.repaint = [&repainted] { repainted = true; };
    package_job(job, pipeline.runner());
    // An empty value here shows that the refusal comes before the runner is called.
    EXPECT_FALSE(pipeline.seen);
    EXPECT_EQ(status->error(), "no veltocart selected");
    EXPECT_FALSE(status->running());
    // The early failure has to repaint as well, or the window would go on showing a running job.
    EXPECT_TRUE(repainted);
}

TEST(StartPackaging, ANewJobClearsTheLastOneAndRemembersItsTargetsForTheReminder) {
    LauncherApp app = ready_app();
    // A log line and an error left from an earlier job; both must be gone once the new job has
    // started.
    app.status->append_log("old line");
    app.status->set_error("old error");
    app.target_macos = true;
    app.signing_identity = " Developer ID Application: Jo (AB12CD34EF) ";
    bool started = false;
    // The starter drops the body, which freezes the app between the reset done by start_packaging
    // and the first work of the job. It also means that the runner of the temporary FakePipeline
    // is never called.
    start_packaging(app, nullptr, FakePipeline().runner(), [&](std::function<void()>) {
        started = true;
        return ok_status();  // the worker has not run yet
    });
    EXPECT_TRUE(started);
    EXPECT_TRUE(app.status->running());
    EXPECT_TRUE(app.status->log().empty());
    EXPECT_TRUE(app.status->outputs().empty());
    EXPECT_FALSE(app.status->error());
    // Both values are taken from the form when the job starts, the identity with its outer blanks
    // removed, so later edits of the form do not change what the reminder knows about this run.
    EXPECT_TRUE(app.last_run_had_macos);
    EXPECT_EQ(app.last_signing_identity, "Developer ID Application: Jo (AB12CD34EF)");
}

TEST(StartPackaging, AJobOverBeforeTheNextFrameStillOpensTheReminder) {
    LauncherApp app = ready_app();
    app.target_macos = true;
    FakePipeline pipeline;
    pipeline.outcome = PackageReport{{{"/out/Star Patrol.app", false, Platform::Macos}}, {}};
    // The click's frame read "not running" at its start; the job ends within that frame.
    start_packaging(app, nullptr, pipeline.runner(), inline_worker());
    // The frame read false at its start, but the click within it makes the frame count as running.
    // The reminder opens on a change from running to not running, and a job this short would
    // otherwise never show that change.
    const bool running = running_after_package_row(false, true);
    StatusCopy status = copy_status(*app.status);
    EXPECT_EQ(progress_title(running, status.error), "Packaging\xE2\x80\xA6");
    // Passing true records that a job was running and opens nothing yet.
    update_reminder(app, running, status);
    EXPECT_FALSE(app.show_reminder);
    // The next frame sees the end.
    status = copy_status(*app.status);
    // Without a click the status decides. It says false, so this call sees the change from true to
    // false and opens the reminder.
    update_reminder(app, running_after_package_row(app.status->running(), false), status);
    EXPECT_TRUE(app.show_reminder);
    EXPECT_EQ(app.reminder_lines, std::vector<std::string>{"macos: /out/Star Patrol.app"});
}

TEST(StartPackaging, TheReminderTellsWhatThePackagerDidNotWhatWasTypedIn) {
    struct Case {
        PackagedOutput bundle;
        std::string_view heading;
    };
    // The three bundles differ only in how they were signed; the path and platform are the same.
    PackagedOutput unsigned_bundle{"/out/G.app", false, Platform::Macos};
    PackagedOutput ad_hoc = unsigned_bundle;
    ad_hoc.signature = packager::BundleSignature::AdHoc;
    PackagedOutput identity = unsigned_bundle;
    identity.is_signed = true;
    identity.signature = packager::BundleSignature::Identity;
    identity.signing_identity = "Developer ID Application: Jo (AB12CD34EF)";
    for (const Case& c :
         {Case{unsigned_bundle, "Bundle is unsigned"}, Case{ad_hoc, "Bundle ad-hoc signed"},
          Case{identity, "Bundle signed for distribution"}}) {
        LauncherApp app = ready_app();
        app.target_macos = true;
        // The same identity is typed in for every row, so a different heading can come only from
        // the signature in the report. The first row still has to say "Bundle is unsigned".
        app.signing_identity = "Developer ID Application: Jo (AB12CD34EF)";
        FakePipeline pipeline;
        pipeline.outcome = PackageReport{{c.bundle}, {}};
        start_packaging(app, nullptr, pipeline.runner(), inline_worker());
        // The job is already over here, so the two calls play the frames by hand: one that saw it
        // running and one that saw its end.
        update_reminder(app, true, copy_status(*app.status));
        update_reminder(app, false, copy_status(*app.status));
        ASSERT_TRUE(app.show_reminder);
        EXPECT_EQ(reminder_text(app.reminder_signing).heading, c.heading);
    }
}

TEST(StartPackaging, AWorkerThatCannotStartEndsTheJobWithItsReason) {
    LauncherApp app = ready_app();
    // The body is never run, so start_packaging has to end the job itself. It puts its own words
    // in front of the starter's message to form the error.
    start_packaging(app, nullptr, FakePipeline().runner(), [](std::function<void()>) -> Status {
        return make_error("Resource temporarily unavailable");
    });
    EXPECT_FALSE(app.status->running());
    EXPECT_EQ(app.status->error(),
              "could not start the packaging worker: Resource temporarily unavailable");
    EXPECT_EQ(progress_title(false, app.status->error()), "Packaging failed");
    // Packaging is allowed again only if the failed start left the status as not running.
    EXPECT_TRUE(can_package(app, app.status->running())) << "the button is usable again";
}

TEST(StartPackaging, AWorkerThatStopsAbnormallyDoesNotSeemToRunForever) {
    auto status = std::make_shared<PackagingStatus>();
    status->start_job();
    PackagingJob job;
    job.cart = "/carts/game.veltocart";
    job.status = status;
    // Stands in for a pipeline that leaves by an exception instead of returning an Error.
    PackagingRunner throwing = [](const PackageOptions&) -> Result<PackageReport> {
        throw std::runtime_error("out of memory");
    };
    // Called on the test's own thread, where the exception can be caught. It must still come out
    // of the function, after the status has been closed.
    EXPECT_THROW(packaging_worker_thread_main(job, throwing), std::runtime_error);
    EXPECT_FALSE(status->running());
    // The error is a fixed sentence; the exception's own "out of memory" does not appear in it.
    EXPECT_EQ(status->error(), "the packaging worker stopped unexpectedly");
}

TEST(StartPackaging, TheDetachedWorkerRunsTheJobOnItsOwnThread) {
    LauncherApp app = ready_app();
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    // Runs on the worker's thread. Changing done under the mutex keeps the waiting thread from
    // missing the change between testing the condition and going to sleep.
    auto repaint = [&] {
        std::lock_guard lock(mutex);
        // Repaints also come in the middle of the job, when running is still true, so done turns
        // true only with a repaint made after the job has ended.
        done = !app.status->running();
        // Notified with the lock still held, so the waiter cannot return and destroy the condition
        // variable during this call.
        ended.notify_all();
    };
    // The worker uses this local through the runner, so it has to live until the pipeline has
    // returned.
    FakePipeline pipeline;
    pipeline.outcome = PackageReport{{{"/out/star-patrol-windows", false, Platform::Windows}}, {}};
    start_packaging(app, repaint, pipeline.runner(), detached_worker());
    std::unique_lock lock(mutex);
    // The condition is tested before sleeping, so a job that ended before the lock was taken
    // passes at once. The wait has no time limit and relies on a repaint that follows the end of
    // the job.
    ended.wait(lock, [&] { return done; });
    EXPECT_EQ(app.status->outputs(), std::vector<std::string>{"windows: /out/star-patrol-windows"});
}

}  // namespace
}  // namespace velto::core::launcher

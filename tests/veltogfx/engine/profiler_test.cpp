// The profiler: the switch, the start-up phases, the per-frame figures, the averages over a
// report window and the report text.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "engine/engine_fixture.hpp"
#include "veltobase/log.hpp"

namespace velto::gfx::test {
namespace {

// Operation numbers as record_operation takes them. The frame test below expects them back under
// the names "Circle" and "Pset", so renumbering operations means changing these too.
constexpr std::size_t kCircle = 24;
constexpr std::size_t kPset = 22;

// The seconds come as finished text, so each test states the rounding it expects instead of
// repeating the profiler's formatting.
std::string heading_without_phases(std::uint64_t first, std::uint64_t last, const char* seconds) {
    return "=== Profile Report (Frames " + std::to_string(first) + "-" + std::to_string(last) +
           ": " + seconds + "s) ===\n";
}

TEST(ProfilerReport, WindowWithoutOperations) {
    ProfilingOn profiling;
    // Default stats have no operations, so one plain line takes the place of the table.
    EXPECT_EQ(Profiler::format_report(FrameStats{}),
              heading_without_phases(0, 0, "0.0") +
                  "Frame Average: 0.00ms | Draw calls: 0 avg (0 batched avg)\n"
                  "(no operations recorded)\n");
}

TEST(ProfilerReport, OperationsSortedByTotalWithTheirShare) {
    ProfilingOn profiling;
    FrameStats averages;
    averages.first_frame = 301;
    averages.frame_number = 600;
    averages.frame_time_ms = 16.666;
    averages.window_ms = 4999.8;
    averages.draw_calls = 3;
    averages.batched_draws = 1040;
    // Each operation carries a list of its single times. Pset totals 5 ms over two calls, so 2.5
    // on average, and Circle 10 ms, which moves it to the top. The share is taken of the
    // operations' 15 ms, not of the 16.666 ms frame: 10 / 15 is 66.7%.
    averages.operations = {{"Pset", {2.0, 3.0}}, {"Circle", {10.0}}};
    EXPECT_EQ(Profiler::format_report(averages),
              heading_without_phases(301, 600, "5.0") +
                  "Frame Average: 16.67ms | Draw calls: 3 avg (1040 batched avg)\n"
                  "\n"
                  "Per-Operation Breakdown (sorted by total time):\n"
                  "Operation          | Count    | Total(ms) | Avg(ms) | %Frame\n"
                  "--------------------+----------+-----------+---------+--------\n"
                  "Circle             |        1 |     10.00 | 10.0000 |  66.7%\n"
                  "Pset               |        2 |      5.00 |  2.5000 |  33.3%\n"
                  "TOTAL OPS          |        3 |     15.00 |\n");
}

TEST(ProfilerReport, EqualTotalsKeepTheirOrderAndZeroTimesShareNothing) {
    ProfilingOn profiling;
    FrameStats averages;
    averages.first_frame = 1;
    averages.frame_number = 12;
    // Both totals are zero, so the sort must be stable to keep Line before Cls, and the share must
    // avoid 0 / 0 and print 0.0%.
    averages.operations = {{"Line", {0.0}}, {"Cls", {0.0, 0.0}}};
    const std::string report = Profiler::format_report(averages);
    EXPECT_NE(report.find("Line               |        1 |      0.00 |  0.0000 |   0.0%\n"
                          "Cls                |        2 |      0.00 |  0.0000 |   0.0%\n"),
              std::string::npos)
        << report;
    // rfind with position 0 can match only at the very start, so this checks the prefix.
    EXPECT_EQ(report.rfind(heading_without_phases(1, 12, "0.0"), 0), 0u) << report;
}

TEST(ProfilerReport, StartupTableComesFirstInTheFirstReportOnly) {
    ProfilingOn profiling;
    // The phases are recorded in another order than they are printed. Parts come before their
    // whole, yet appear indented under window_create, and the phase beside the program goes below
    // the total. Only the plain phases are summed: 0.5 + 120.25 = 120.75, because the parts' 30
    // and 80 already lie within window_create.
    record_startup_phase("preprocess_parse", 0.5);
    record_startup_phase("audio_device", 20.0, PhaseKind::beside);
    record_startup_phase("sdl_window", 30.0, PhaseKind::part);
    record_startup_phase("pipelines", 80.0, PhaseKind::part);
    record_startup_phase("window_create", 120.25);
    const std::string phases =
        "=== Startup Breakdown ===\n"
        "Phase              | Duration(ms)\n"
        "--------------------+-------------\n"
        "preprocess_parse   |        0.50\n"
        "window_create      |      120.25\n"
        "  sdl_window       |       30.00\n"
        "  pipelines        |       80.00\n"
        "TOTAL              |      120.75\n"
        "Beside the program:\n"
        "audio_device       |       20.00\n"
        "\n";
    FrameStats averages;
    averages.layer_composite_ms = 1.5;
    averages.texture_upload_ms = 0.25;
    const std::string rest = heading_without_phases(0, 0, "0.0") +
                             "Frame Average: 0.00ms | Draw calls: 0 avg (0 batched avg)"
                             "Layer Composite: 1.50ms | Texture Upload: 0.25ms\n"
                             "(no operations recorded)\n";
    // The start-up table appears only when the second argument asks for it; left out, the same
    // averages give the rest alone.
    EXPECT_EQ(Profiler::format_report(averages, true), phases + rest);
    EXPECT_EQ(Profiler::format_report(averages), rest);

    Profiler profiler;
    // take_report makes that choice itself: the first report of a profiler has the table and later
    // ones do not, even with no frame measured.
    const std::string first = profiler.take_report();
    EXPECT_EQ(first.rfind(phases, 0), 0u) << first;
    const std::string second = profiler.take_report();
    EXPECT_EQ(second.find("Startup"), std::string::npos) << second;
}

TEST(ProfilerPhases, RecordedOnlyWhileProfilingAndNeverNegative) {
    ProfilingOn profiling;
    profiler_testing::set_profiling(false);
    record_startup_phase("ast_build", 3.0);
    // The phase above was recorded while the switch was off, so it is dropped, not kept for later.
    EXPECT_TRUE(snapshot_startup_phases().empty());
    profiler_testing::set_profiling(true);

    // A mark one hour ahead makes the elapsed time negative, which must be recorded as 0.0.
    auto mark = Profiler::Clock::now() + std::chrono::hours(1);
    lap_startup_phase(mark, "audio_init");
    ASSERT_EQ(snapshot_startup_phases().size(), 1u);
    EXPECT_EQ(snapshot_startup_phases()[0].name, "audio_init");
    EXPECT_EQ(snapshot_startup_phases()[0].milliseconds, 0.0);
    // lap_startup_phase changes the caller's mark, so consecutive laps measure from one another.
    // Here it comes back from the future to the present.
    EXPECT_LE(mark, Profiler::Clock::now());  // the mark moved to the lap
}

TEST(ProfilerSwitch, AnnouncesItselfOnce) {
    ProfilingOn profiling;
    // Switched off first so that the first enable is a real change; the second finds profiling on
    // and logs nothing.
    profiler_testing::set_profiling(false);
    log::Capture capture;
    Profiler::enable();
    Profiler::enable();
    EXPECT_TRUE(Profiler::enabled());
    EXPECT_EQ(
        capture.take(),
        (std::vector<log::CapturedLine>{{log::Stream::err, "[profiler] Profiling enabled\n"}}));
}

TEST(ProfilerFrames, AveragesCoverTheWindowAndStartItAgain) {
    ProfilingOn profiling;
    Profiler profiler;
    for (int frame = 0; frame < 3; ++frame) {
        profiler.begin_frame();
        profiler.record_operation(kPset, 1.0);
        // Circle runs in one frame of three, which shows below that its times are not padded for
        // the other frames.
        if (frame == 1) profiler.record_operation(kCircle, 4.0);
        const FrameStats stats = profiler.end_frame();
        EXPECT_EQ(stats.frame_number, std::uint64_t(frame + 1));
        EXPECT_EQ(stats.operations.front(), (OperationTimes{"Pset", {1.0}}));
    }
    const FrameStats averages = profiler.take_averages();
    EXPECT_EQ(averages.frame_number, 3u);
    // The operations are gathered, not averaged: every single time of the window is kept, in the
    // order the operations first appeared.
    EXPECT_EQ(averages.operations,
              (std::vector<OperationTimes>{{"Pset", {1.0, 1.0, 1.0}}, {"Circle", {4.0}}}));
    // Real clock time, so no exact figure can be expected.
    EXPECT_GE(averages.frame_time_ms, 0.0);

    EXPECT_EQ(averages.first_frame, 1u);
    // The window is the sum of its frame times and frame_time_ms their mean, so three times the
    // mean gives it back, up to rounding.
    EXPECT_DOUBLE_EQ(averages.window_ms, averages.frame_time_ms * 3);

    // The next window counts on from there, with the draws of its frames.
    for (int frame = 0; frame < 2; ++frame) {
        profiler.begin_frame();
        // Draws add up within a frame: 3 + 1 = 4 and 40 + 2 = 42. Both frames draw the same, so
        // the window's averages are 4 and 42, not the sums 8 and 84.
        profiler.add_draws(3, 40);
        profiler.add_draws(1, 2);
        (void)profiler.end_frame();
    }
    const FrameStats second = profiler.take_averages();
    EXPECT_EQ(second.first_frame, 4u);
    EXPECT_EQ(second.frame_number, 5u);
    EXPECT_EQ(second.draw_calls, 4u);
    EXPECT_EQ(second.batched_draws, 42u);

    // Taking again with no frame in between keeps the last frame number and gives a mean of zero
    // instead of dividing by zero frames.
    const FrameStats empty = profiler.take_averages();
    EXPECT_EQ(empty.frame_number, 5u);
    EXPECT_TRUE(empty.operations.empty());
    EXPECT_EQ(empty.frame_time_ms, 0.0);

    // Off, nothing is recorded.
    profiler_testing::set_profiling(false);
    // The frame calls may still be made while profiling is off; the operation between them leaves
    // no trace.
    profiler.begin_frame();
    profiler.record_operation(kPset, 1.0);
    EXPECT_TRUE(profiler.end_frame().operations.empty());
}

}  // namespace
}  // namespace velto::gfx::test

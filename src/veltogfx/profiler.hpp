// The profiler of `--profile`: the process-wide switch and start-up phase list, and the per-frame
// figures of the graphics engine (the time of every executed command and of every frame), with
// the report the host prints every 300 frames on standard error. The engine owns one `Profiler`
// and uses it on the main thread; the start-up phases may be recorded from any thread.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "veltogfx_protocol/gfx_command.hpp"

namespace velto::gfx {

// How a phase counts in the start-up table: a step of the start (the steps add up to its
// total), a part of the step recorded after it (shown indented under that step, not added
// again), or work done beside the program (listed after the total: it held nothing up).
enum class PhaseKind : std::uint8_t { step, part, beside };

struct StartupPhase {
    std::string name;
    double milliseconds = 0;
    PhaseKind kind = PhaseKind::step;
};

// Appends a phase to the process-wide list while profiling is on; otherwise does nothing.
void record_startup_phase(std::string_view name, double milliseconds,
                          PhaseKind kind = PhaseKind::step);

// Records the time since `mark` (0 when the mark lies in the future) under `name`, and moves the
// mark to now.
void lap_startup_phase(std::chrono::steady_clock::time_point& mark, std::string_view name);

// The phases recorded so far, in order.
[[nodiscard]] std::vector<StartupPhase> snapshot_startup_phases();

// The times of one operation, in execution order. Names come from the command kind table.
struct OperationTimes {
    std::string_view name;
    std::vector<double> milliseconds;
    bool operator==(const OperationTimes&) const = default;
};

// The counters and times of one frame, or their sums or averages over a report window.
struct FrameFigures {
    std::uint64_t draw_calls = 0;
    std::uint64_t batched_draws = 0;
    double layer_composite_ms = 0;
    double texture_upload_ms = 0;
    double frame_time_ms = 0;
    FrameFigures& operator+=(const FrameFigures& other);
};

// One frame's figures, or the averages over a report window.
struct FrameStats : FrameFigures {
    std::vector<OperationTimes> operations;  // in command kind order
    std::uint64_t frame_number = 0;
    // Averages only: the window's first frame, counted over the engine's life like
    // `frame_number`, and the real time its frames took together.
    std::uint64_t first_frame = 0;
    double window_ms = 0;
};

class Profiler {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t kOperationKinds = gfxproto::GfxCommand::kind_count;
    // The row of batched text drawn into its layers, after the command kinds' rows.
    static constexpr std::size_t kTextDrawing = kOperationKinds;
    static constexpr std::string_view kTextDrawingName = "DrawText";

    // Turns profiling on; prints "[profiler] Profiling enabled" only when it was off before.
    static void enable();
    [[nodiscard]] static bool enabled();

    Profiler();

    void begin_frame();
    // The frame's draw calls and the drawing operations batched into them.
    void add_draws(std::uint64_t draw_calls, std::uint64_t batched);
    // Appends one execution of the command kind while profiling is on.
    void record_operation(std::size_t kind, double milliseconds);
    // One drawing of batched text (not a command of its own: prints only queue their glyphs).
    void record_text_drawing(double milliseconds);
    FrameStats end_frame();
    // The averages since the last report; the report window starts again.
    [[nodiscard]] FrameStats take_averages();
    // The report of a window; with `startup` the start-up table comes first.
    [[nodiscard]] static std::string format_report(const FrameStats& averages,
                                                   bool startup = false);
    // The next report: its window's averages, the start-up table in the first one only.
    [[nodiscard]] std::string take_report();

  private:
    using OperationLists = std::array<std::vector<double>, kOperationKinds + 1>;

    OperationLists frame_operations_;
    FrameFigures frame_;
    OperationLists operation_totals_;
    FrameFigures totals_;
    std::uint64_t frame_number_ = 0;
    std::uint64_t frames_counted_ = 0;
    std::uint64_t frames_reported_ = 0;  // the frames of the windows already reported
    bool startup_reported_ = false;
    Clock::time_point frame_start_;
};

// Milliseconds between two instants, as the profiler counts them.
[[nodiscard]] double milliseconds_between(Profiler::Clock::time_point start,
                                          Profiler::Clock::time_point end);

namespace profiler_testing {
// Switches profiling without the announcement, so that tests can run either way in one process.
void set_profiling(bool on);
// Forgets every recorded start-up phase.
void clear_startup_phases();
}  // namespace profiler_testing

}  // namespace velto::gfx

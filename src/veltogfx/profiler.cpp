/*
 * Gathers startup and frame timings and turns them into a text report. Startup phases go into one
 * process-wide list behind a mutex. Frame figures live unlocked in a Profiler: begin_frame clears
 * the current frame, the add and record calls fill it, and end_frame stamps its duration and adds
 * it to the running totals. take_averages divides those totals by the frames counted and starts
 * them again, and take_report formats the result. An atomic switch gates the recording of phases
 * and operations, while draw counts are added regardless.
 */
#include "veltogfx/profiler.hpp"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <numeric>

#include "veltobase/log.hpp"

namespace velto::gfx {
namespace {

std::atomic<bool> g_profiling{false};

struct PhaseList {
    std::mutex mutex;
    std::vector<StartupPhase> phases;
};

// Built on first use, so a phase recorded during another unit's static initialisation already
// finds the list.
PhaseList& phase_list() {
    static auto* list = new PhaseList;  // never destroyed: a report may be made late
    return *list;
}

// Appends printf-formatted text.
[[gnu::format(printf, 2, 3)]] void append(std::string& out, const char* format, ...) {
    char buffer[256];
    std::va_list args;
    va_start(args, format);
    // vsnprintf returns the length the whole text needs, even when it had to cut it; a negative
    // result is a failure and appends nothing.
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (length <= 0) return;
    // Strictly less, because the terminator needs a byte too: 255 characters fit the buffer, 256
    // take the longer way.
    if (static_cast<std::size_t>(length) < sizeof buffer) {
        out.append(buffer, static_cast<std::size_t>(length));
        return;
    }
    std::string longer(static_cast<std::size_t>(length) + 1, '\0');
    // The first pass used up the argument list, so it must be started afresh.
    va_start(args, format);
    std::vsnprintf(longer.data(), longer.size(), format, args);
    va_end(args);
    longer.pop_back();
    out += longer;
}

double sum(const std::vector<double>& values) {
    return std::accumulate(values.begin(), values.end(), 0.0);
}

void append_name_row(std::string& out, std::string_view name, double milliseconds) {
    // The precision bounds the read, as a string_view need not end in a null. Names under 18
    // characters are padded; longer ones are printed whole and push the column right.
    append(out, "%-18.*s | %11.2f\n", static_cast<int>(name.size()), name.data(), milliseconds);
}

}  // namespace

void Profiler::enable() {
    // exchange gives the former value, so only the call that turns profiling on writes the
    // message, also when threads race.
    if (!g_profiling.exchange(true)) log::raw("[profiler] Profiling enabled\n");
}

bool Profiler::enabled() {
    // Relaxed order is enough because the flag publishes no other data; the phase list has its own
    // mutex.
    return g_profiling.load(std::memory_order_relaxed);
}

void record_startup_phase(std::string_view name, double milliseconds, PhaseKind kind) {
    if (!Profiler::enabled()) return;
    PhaseList& list = phase_list();
    std::lock_guard lock(list.mutex);
    list.phases.push_back({std::string(name), milliseconds, kind});
}

// The mark moves on even while profiling is off, so a later lap covers only its own step. With the
// mark at 0 ms, laps at 12 and 30 ms record 12 and 18. A mark that lies in the future records 0
// instead of a negative time.
void lap_startup_phase(std::chrono::steady_clock::time_point& mark, std::string_view name) {
    const auto now = std::chrono::steady_clock::now();
    record_startup_phase(name, now < mark ? 0.0 : milliseconds_between(mark, now));
    mark = now;
}

std::vector<StartupPhase> snapshot_startup_phases() {
    PhaseList& list = phase_list();
    std::lock_guard lock(list.mutex);
    // The copy is made under the lock, so the caller can walk it while other threads go on
    // recording.
    return list.phases;
}

double milliseconds_between(Profiler::Clock::time_point start, Profiler::Clock::time_point end) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

FrameFigures& FrameFigures::operator+=(const FrameFigures& other) {
    draw_calls += other.draw_calls;
    batched_draws += other.batched_draws;
    layer_composite_ms += other.layer_composite_ms;
    texture_upload_ms += other.texture_upload_ms;
    frame_time_ms += other.frame_time_ms;
    return *this;
}

Profiler::Profiler() : frame_start_(Clock::now()) {}

void Profiler::begin_frame() {
    // Clearing keeps each list's capacity, so later frames seldom allocate.
    for (std::vector<double>& times : frame_operations_) times.clear();
    frame_ = {};
    // Taken last, so that the clearing above is not counted as frame time.
    frame_start_ = Clock::now();
}

void Profiler::add_draws(std::uint64_t draw_calls, std::uint64_t batched) {
    frame_.draw_calls += draw_calls;
    frame_.batched_draws += batched;
}

void Profiler::record_operation(std::size_t kind, double milliseconds) {
    // Kinds from kOperationKinds up are dropped; text times enter through record_text_drawing.
    if (!enabled() || kind >= kOperationKinds) return;
    frame_operations_[kind].push_back(milliseconds);
}

void Profiler::record_text_drawing(double milliseconds) {
    if (enabled()) frame_operations_[kTextDrawing].push_back(milliseconds);
}

namespace {

std::string_view operation_name(std::size_t kind) {
    return kind < Profiler::kOperationKinds ? gfxproto::GfxCommand::kind_names[kind]
                                            : Profiler::kTextDrawingName;
}

template <typename Lists>
FrameStats stats_of(const Lists& lists, std::uint64_t frame_number, const FrameFigures& figures) {
    FrameStats stats;
    static_cast<FrameFigures&>(stats) = figures;
    stats.frame_number = frame_number;
    for (std::size_t kind = 0; kind < lists.size(); ++kind) {
        // Kinds without a time are left out, so an idle frame has an empty operations list.
        if (!lists[kind].empty()) stats.operations.push_back({operation_name(kind), lists[kind]});
    }
    return stats;
}

}  // namespace

// The result covers this frame alone, while the totals keep growing for take_averages. Its frame
// number counts from the last take_averages, so the first frame after a report is number 1 again.
FrameStats Profiler::end_frame() {
    frame_.frame_time_ms = milliseconds_between(frame_start_, Clock::now());
    totals_ += frame_;
    for (std::size_t kind = 0; kind < frame_operations_.size(); ++kind) {
        const std::vector<double>& times = frame_operations_[kind];
        operation_totals_[kind].insert(operation_totals_[kind].end(), times.begin(), times.end());
    }
    ++frames_counted_;
    frame_number_ = frames_counted_;
    return stats_of(frame_operations_, frame_number_, frame_);
}

FrameStats Profiler::take_averages() {
    FrameStats result = stats_of(operation_totals_, frames_reported_ + frame_number_, totals_);
    // With 60 frames already reported and 30 new ones, the range is 61 to 90. With no new frame
    // both ends are 60 and the division below is skipped.
    result.first_frame = frames_counted_ > 0 ? frames_reported_ + 1 : frames_reported_;
    // Read before the division, so it is the sum of the frame times: 30 frames of 16 ms give 480
    // ms. Time between end_frame and the next begin_frame is not in it.
    result.window_ms = totals_.frame_time_ms;
    frames_reported_ += frames_counted_;
    if (const std::uint64_t n = frames_counted_; n > 0) {
        // Draw counts are reported in whole numbers, rounded down: 7 calls over 2 frames show as
        // 3. Operation times are not divided and stay sums over all the frames.
        result.draw_calls /= n;
        result.batched_draws /= n;
        result.layer_composite_ms /= static_cast<double>(n);
        result.texture_upload_ms /= static_cast<double>(n);
        result.frame_time_ms /= static_cast<double>(n);
    }
    for (std::vector<double>& times : operation_totals_) times.clear();
    totals_ = {};
    frame_number_ = 0;
    frames_counted_ = 0;
    return result;
}

std::string Profiler::take_report() {
    const bool startup = !startup_reported_;
    // Set even when no phase has been recorded yet, so phases that arrive after the first report
    // are not printed by later ones.
    startup_reported_ = true;
    return format_report(take_averages(), startup);
}

namespace {

// The steps add up to the total; their parts sit indented under them, and work beside the
// program comes after the total, on its own.
void append_startup_table(std::string& out, const std::vector<StartupPhase>& phases) {
    out += "=== Startup Breakdown ===\n";
    out += "Phase              | Duration(ms)\n";
    out += "--------------------+-------------\n";
    double total = 0;
    bool any_beside = false;
    std::vector<const StartupPhase*> parts;  // recorded before the step they belong to
    for (const StartupPhase& phase : phases) {
        if (phase.kind == PhaseKind::beside) {
            any_beside = true;
        } else if (phase.kind == PhaseKind::part) {
            parts.push_back(&phase);
        } else {
            append_name_row(out, phase.name, phase.milliseconds);
            // Parts are already inside their step's time and must not be added: a part of 40 ms
            // followed by its step of 60 ms prints the step, then the indented part, and a TOTAL
            // of 60.
            total += phase.milliseconds;
            for (const StartupPhase* part : parts)
                append_name_row(out, "  " + part->name, part->milliseconds);
            parts.clear();
        }
    }
    // Parts with no step after them are still listed, but count towards no total.
    for (const StartupPhase* part : parts)
        append_name_row(out, "  " + part->name, part->milliseconds);
    append_name_row(out, "TOTAL", total);
    if (any_beside) {
        out += "Beside the program:\n";
        for (const StartupPhase& phase : phases)
            if (phase.kind == PhaseKind::beside)
                append_name_row(out, phase.name, phase.milliseconds);
    }
    out += "\n";
}

}  // namespace

std::string Profiler::format_report(const FrameStats& averages, bool startup) {
    std::string out;
    if (startup) {
        if (const std::vector<StartupPhase> phases = snapshot_startup_phases(); !phases.empty())
            append_startup_table(out, phases);
    }
    append(out, "=== Profile Report (Frames %llu-%llu: %.1fs) ===\n",
           static_cast<unsigned long long>(averages.first_frame),
           static_cast<unsigned long long>(averages.frame_number), averages.window_ms / 1000.0);
    append(out, "Frame Average: %.2fms | Draw calls: %llu avg (%llu batched avg)",
           averages.frame_time_ms, static_cast<unsigned long long>(averages.draw_calls),
           static_cast<unsigned long long>(averages.batched_draws));
    if (averages.layer_composite_ms > 0)
        append(out, "Layer Composite: %.2fms | ", averages.layer_composite_ms);
    if (averages.texture_upload_ms > 0)
        append(out, "Texture Upload: %.2fms\n", averages.texture_upload_ms);
    else
        out += "\n";
    if (averages.operations.empty()) {
        out += "(no operations recorded)\n";
        return out;
    }
    struct Row {
        std::string_view name;
        std::size_t count;
        double total;
    };
    std::vector<Row> rows;
    double all = 0;
    for (const OperationTimes& operation : averages.operations) {
        const double total = sum(operation.milliseconds);
        rows.push_back({operation.name, operation.milliseconds.size(), total});
        all += total;
    }
    // Stable, so operations with equal totals keep the order of their kinds and the report does
    // not vary.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.total > b.total; });
    out += "\nPer-Operation Breakdown (sorted by total time):\n";
    out += "Operation          | Count    | Total(ms) | Avg(ms) | %Frame\n";
    out += "--------------------+----------+-----------+---------+--------\n";
    std::size_t count = 0;
    for (const Row& row : rows) {
        const double average = row.count > 0 ? row.total / static_cast<double>(row.count) : 0.0;
        // The share is of all recorded operation time, not of the frame time: 30 ms out of 120
        // gives 25.0%. If every time is zero the share is 0, avoiding a division by zero.
        const double share = all > 0 ? row.total / all * 100.0 : 0.0;
        append(out, "%-18.*s | %8zu | %9.2f | %7.4f | %5.1f%%\n", static_cast<int>(row.name.size()),
               row.name.data(), row.count, row.total, average, share);
        count += row.count;
    }
    append(out, "%-18s | %8zu | %9.2f |\n", "TOTAL OPS", count, all);
    return out;
}

namespace profiler_testing {

// Unlike enable(), this can also switch profiling off, and it logs nothing.
void set_profiling(bool on) {
    g_profiling.store(on);
}

// Empties the shared list only; a Profiler that has already printed its startup table keeps that
// mark.
void clear_startup_phases() {
    PhaseList& list = phase_list();
    std::lock_guard lock(list.mutex);
    list.phases.clear();
}

}  // namespace profiler_testing

}  // namespace velto::gfx

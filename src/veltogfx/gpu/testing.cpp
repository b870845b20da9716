// Process-wide test hooks: the trace, overrides, the device registry and the present clock.
#include "veltogfx/gpu/testing.hpp"

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

#include "veltogfx/gpu/core.hpp"

namespace velto::gfx::gpu {
namespace {

// Holds the process-wide state through which tests observe and steer the GPU layer. One mutex
// guards a single set of hooks: the test side writes overrides, queued outcomes and the clock, and
// the GPU code reads them through the functions in `detail`. Trace entries flow the other way,
// appended by the GPU code and taken out by the test. Recording is switched by a separate atomic
// flag, so asking whether to trace needs no lock.
class SteadyClock final : public testing::PresentClock {
  public:
    std::chrono::steady_clock::time_point now() override {
        return std::chrono::steady_clock::now();
    }
    void sleep_until(std::chrono::steady_clock::time_point when) override {
        std::this_thread::sleep_until(when);
    }
};

struct Hooks {
    std::mutex mutex;
    std::vector<testing::TraceEntry> trace;
    std::optional<std::uint32_t> max_texture_size;
    std::optional<SurfaceCapabilities> capabilities;
    std::deque<SurfaceStatus> outcomes;
    // Weak references, so being listed here does not keep a device alive.
    std::vector<std::weak_ptr<detail::Core>> cores;
    // Not owned; null selects the steady clock.
    testing::PresentClock* clock = nullptr;
};

// A function-local static is built on first use, so hooks can be set during static initialisation
// elsewhere, and C++ makes that first construction thread-safe.
Hooks& hooks() {
    static Hooks instance;
    return instance;
}

std::atomic<bool> trace_on{false};

// Every faked set offers just `fifo` and `opaque`; the automatic modes still pass validation
// because it does not look them up.
SurfaceCapabilities capabilities_with(std::vector<TextureFormat> formats, TextureUsages usages) {
    return {std::move(formats), usages, {PresentMode::fifo}, {CompositeAlphaMode::opaque}};
}

constexpr std::string_view op_name(testing::TraceOp op) {
    using testing::TraceOp;
    switch (op) {
        case TraceOp::begin_pass:
            return "begin_pass";
        case TraceOp::end_pass:
            return "end_pass";
        case TraceOp::set_pipeline:
            return "set_pipeline";
        case TraceOp::set_bind_group:
            return "set_bind_group";
        case TraceOp::set_vertex_buffer:
            return "set_vertex_buffer";
        case TraceOp::set_index_buffer:
            return "set_index_buffer";
        case TraceOp::set_viewport:
            return "set_viewport";
        case TraceOp::set_scissor:
            return "set_scissor";
        case TraceOp::draw:
            return "draw";
        case TraceOp::draw_indexed:
            return "draw_indexed";
        case TraceOp::copy_texture_to_texture:
            return "copy_texture_to_texture";
        case TraceOp::copy_texture_to_buffer:
            return "copy_texture_to_buffer";
        case TraceOp::write_buffer:
            return "write_buffer";
        case TraceOp::write_texture:
            return "write_texture";
        case TraceOp::submit:
            return "submit";
        case TraceOp::present:
            return "present";
        case TraceOp::gl_use_program:
            return "gl_use_program";
        case TraceOp::gl_bind_vertex_array:
            return "gl_bind_vertex_array";
        case TraceOp::gl_bind_texture:
            return "gl_bind_texture";
    }
    // There is no default case, so a compiler can warn about an unhandled operation; this line
    // answers for values outside the enumeration.
    return "?";
}

}  // namespace

namespace detail {

// A cheap filter for callers, to avoid preparing an entry when nothing records. Relaxed order is
// enough because `trace` checks the flag again under the lock.
bool tracing() {
    return trace_on.load(std::memory_order_relaxed);
}

void trace(testing::TraceOp op, std::string_view label, std::string_view detail, std::int64_t a,
           std::int64_t b, std::int64_t c, std::int64_t d) {
    std::lock_guard lock(hooks().mutex);
    // Recording may have stopped between the caller's check and this lock; without the second
    // look, an entry could land in the list after `stop_trace` had emptied it.
    if (!trace_on.load(std::memory_order_relaxed)) return;
    // The views are copied into strings because an entry can outlive the object whose label it
    // shows.
    hooks().trace.push_back({op, std::string(label), std::string(detail), a, b, c, d});
}

void register_core(const std::shared_ptr<Core>& core) {
    std::lock_guard lock(hooks().mutex);
    auto& cores = hooks().cores;
    // Each registration sweeps out destroyed devices, so the list does not grow with every device
    // ever made.
    std::erase_if(cores, [](const std::weak_ptr<Core>& weak) { return weak.expired(); });
    cores.push_back(core);
}

bool window_has_device(const window::Window* window) {
    std::lock_guard lock(hooks().mutex);
    return std::any_of(hooks().cores.begin(), hooks().cores.end(),
                       [&](const std::weak_ptr<Core>& weak) {
                           // Locking yields null for a destroyed device, which then does not count
                           // as occupying the window.
                           auto core = weak.lock();
                           return core && core->window.get() == window;
                       });
}

std::optional<std::uint32_t> max_texture_size_override() {
    std::lock_guard lock(hooks().mutex);
    return hooks().max_texture_size;
}

std::optional<SurfaceCapabilities> surface_capabilities_override() {
    std::lock_guard lock(hooks().mutex);
    return hooks().capabilities;
}

// Hands out outcomes in the order they were queued, removing each one; an empty queue means that
// the acquisition proceeds normally.
std::optional<SurfaceStatus> next_surface_outcome() {
    std::lock_guard lock(hooks().mutex);
    auto& outcomes = hooks().outcomes;
    if (outcomes.empty()) return std::nullopt;
    const SurfaceStatus status = outcomes.front();
    outcomes.pop_front();
    return status;
}

testing::PresentClock& present_clock() {
    static SteadyClock steady;
    // The lock covers just the choice of clock. Calls on the returned reference run outside it, so
    // a sleeping clock does not block the other hooks.
    std::lock_guard lock(hooks().mutex);
    return hooks().clock != nullptr ? *hooks().clock : steady;
}

}  // namespace detail

namespace testing {

// Builds the text from the operation name, the label if there is one, and the fields that matter
// for that operation. Numbers become ` key=value`, so a draw with a=0, b=3, c=1 reads `draw
// first=0 count=3 instances=1`.
std::string describe(const TraceEntry& entry) {
    std::string text(op_name(entry.op));
    auto add = [&](std::string_view key, std::int64_t value) {
        text += ' ';
        text += key;
        text += '=';
        text += std::to_string(value);
    };
    if (!entry.label.empty()) text += ' ' + entry.label;
    switch (entry.op) {
        case TraceOp::begin_pass:
            text += " target=" + entry.detail;
            text += entry.a != 0 ? " clear" : " load";
            break;
        case TraceOp::draw:
            add("first", entry.a);
            add("count", entry.b);
            add("instances", entry.c);
            break;
        case TraceOp::draw_indexed:
            add("first", entry.a);
            add("count", entry.b);
            // Left out when zero to keep the common line short; a base vertex of 4 appends `
            // base_vertex=4`.
            if (entry.c != 0) add("base_vertex", entry.c);
            break;
        case TraceOp::set_viewport:
        case TraceOp::set_scissor:
        case TraceOp::write_texture:
            add("x", entry.a);
            add("y", entry.b);
            add("w", entry.c);
            add("h", entry.d);
            break;
        case TraceOp::copy_texture_to_texture:
        case TraceOp::copy_texture_to_buffer:
            text += " to=" + entry.detail;
            break;
        case TraceOp::write_buffer:
            add("offset", entry.a);
            add("bytes", entry.b);
            break;
        case TraceOp::set_index_buffer:
            add("bits", entry.a);
            break;
        case TraceOp::gl_bind_texture:
            add("unit", entry.a);
            break;
        // The rest print name and label alone, so the size stored with a present, for example, is
        // visible in the entry but not in this text.
        default:
            break;
    }
    return text;
}

void start_trace() {
    std::lock_guard lock(hooks().mutex);
    hooks().trace.clear();
    // Set while the lock is held, after clearing, so no entry from the new recording can be wiped.
    trace_on = true;
}

std::vector<TraceEntry> take_trace() {
    std::lock_guard lock(hooks().mutex);
    // Leaves an empty list behind and the flag untouched, so consecutive calls return separate
    // stretches of the trace.
    return std::exchange(hooks().trace, {});
}

std::vector<TraceEntry> stop_trace() {
    std::lock_guard lock(hooks().mutex);
    // Switched off under the same lock that `trace` takes, so a thread waiting there sees the
    // change and adds nothing.
    trace_on = false;
    return std::exchange(hooks().trace, {});
}

void set_max_texture_size_override(std::optional<std::uint32_t> size) {
    std::lock_guard lock(hooks().mutex);
    hooks().max_texture_size = size;
}

void set_surface_capabilities_override(std::optional<SurfaceCapabilities> capabilities) {
    std::lock_guard lock(hooks().mutex);
    hooks().capabilities = std::move(capabilities);
}

// Without a linear format on offer, configuring with `rgba8unorm`, the default, is refused.
SurfaceCapabilities all_srgb_capabilities() {
    return capabilities_with({TextureFormat::rgba8unorm_srgb, TextureFormat::bgra8unorm_srgb},
                             texture_usage::render_attachment | texture_usage::copy_src);
}

SurfaceCapabilities bgra_capabilities() {
    return capabilities_with({TextureFormat::bgra8unorm_srgb, TextureFormat::bgra8unorm},
                             texture_usage::render_attachment | texture_usage::copy_src);
}

// With `copy_src` absent, a configuration that asks for it fails the usage check, which lets a
// test exercise surfaces that cannot be read back.
SurfaceCapabilities no_copy_src_capabilities() {
    return capabilities_with({TextureFormat::rgba8unorm}, texture_usage::render_attachment);
}

void queue_surface_outcomes(std::vector<SurfaceStatus> outcomes) {
    std::lock_guard lock(hooks().mutex);
    // Appends to what is still waiting: queueing `timeout` and then, in a second call, `lost`
    // yields them in that order.
    for (SurfaceStatus status : outcomes) hooks().outcomes.push_back(status);
}

void lose_devices(DeviceLostReason reason, std::string_view message) {
    // Strong references are gathered under the lock and used after it is released. `lose` can run
    // a device-lost callback, and one that called back into these hooks would deadlock on the
    // non-recursive mutex. The references also keep each device alive until its call returns.
    std::vector<std::shared_ptr<detail::Core>> live;
    {
        std::lock_guard lock(hooks().mutex);
        for (const auto& weak : hooks().cores) {
            if (auto core = weak.lock()) live.push_back(std::move(core));
        }
    }
    for (const auto& core : live) core->lose(reason, message);
}

void set_present_clock(PresentClock* clock) {
    std::lock_guard lock(hooks().mutex);
    hooks().clock = clock;
}

// Clears the fields directly, since calling the setters would lock the mutex twice. The device
// registry is kept, so devices that are still alive remain visible to `window_has_device` and
// `lose_devices`.
void reset() {
    std::lock_guard lock(hooks().mutex);
    trace_on = false;
    hooks().trace.clear();
    hooks().max_texture_size.reset();
    hooks().capabilities.reset();
    hooks().outcomes.clear();
    hooks().clock = nullptr;
}

}  // namespace testing
}  // namespace velto::gfx::gpu

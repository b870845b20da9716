// Construction and the GPU hooks.
#include "veltogfx/gpu_renderer/gpu_renderer.hpp"

#include <mutex>

#include "veltobase/log.hpp"
#include "veltogfx/renderer/renderer_errors.hpp"

namespace velto::gfx {
namespace {

// Turns GPU failures into console and log lines and keeps the text of the latest one for the whole
// process, and formats durations for display. Both hooks end in `remember_gpu_error`, which
// overwrites a single slot shared by all renderers; `last_gpu_error` reads it under the same
// mutex. An uncaptured error skips that path while `error_capture_` is set.
constexpr std::string_view kLogTarget = "veltogfx::gpu_renderer";

struct LastGpuError {
    std::mutex mutex;
    std::optional<std::string> text;
};

LastGpuError& last_error_slot() {
    static auto* slot = new LastGpuError;  // never destroyed: hooks may run late
    return *slot;
}

void remember_gpu_error(std::string text) {
    LastGpuError& slot = last_error_slot();
    std::lock_guard lock(slot.mutex);
    slot.text = std::move(text);
}

// Digits of whole + fraction / unit, without trailing zeros.
std::string decimal(std::uint64_t whole, std::uint64_t fraction, std::uint64_t unit) {
    std::string out = std::to_string(whole);
    if (fraction == 0) return out;
    out += '.';
    // Each pass divides `unit` by ten first, so zeros after the point are kept: 5 of 1000 gives 0,
    // 0, 5, hence "1.005" for a whole of 1. It needs `fraction` below `unit`, a power of ten; at
    // unit 1 the remainder is 0 and the loop ends.
    while (fraction != 0) {
        unit /= 10;
        out += static_cast<char>('0' + fraction / unit);
        fraction %= unit;
    }
    return out;
}

}  // namespace

std::optional<std::string> last_gpu_error() {
    LastGpuError& slot = last_error_slot();
    std::lock_guard lock(slot.mutex);
    return slot.text;
}

std::string duration_text(std::chrono::nanoseconds duration) {
    // A negative duration becomes 0 and prints "0ns"; cast directly to unsigned, it would wrap to
    // a huge value.
    const auto ns = static_cast<std::uint64_t>(std::max<std::int64_t>(duration.count(), 0));
    if (ns >= 1'000'000'000)
        return decimal(ns / 1'000'000'000, ns % 1'000'000'000, 1'000'000'000) + "s";
    if (ns >= 1'000'000) return decimal(ns / 1'000'000, ns % 1'000'000, 1'000'000) + "ms";
    if (ns >= 1'000) return decimal(ns / 1'000, ns % 1'000, 1'000) + "µs";
    return std::to_string(ns) + "ns";
}

GpuRenderer::GpuRenderer() = default;

GpuRenderer::GpuRenderer(bool into_window) : into_window_(into_window) {}

GpuRenderer::~GpuRenderer() {
    // Instances and shaders go before the device that made them.
    sprite_shaders_.clear();
    layer_shaders_.clear();
    shaders_.clear();
}

void GpuRenderer::on_uncaptured_gpu_error(const gpu::GpuError& error) {
    // Captured messages leave `last_gpu_error` unchanged.
    if (error_capture_ != nullptr) {
        error_capture_->push_back(error.message);
        return;
    }
    log::console("[veltogfx] *** GPU ERROR: " + error.message + "\n");
    if (log::enabled(log::Level::error)) {
        log::error(kLogTarget, "Uncaptured error from the GPU layer: " + error.message);
    }
    remember_gpu_error(error.message);
}

// Ignores `error_capture_`, so a loss during a capture is still logged and remembered.
void GpuRenderer::on_gpu_device_lost(gpu::DeviceLostReason reason, std::string_view message) {
    const std::string reason_name(gpu::debug_name(reason));
    log::console("[veltogfx] *** DEVICE LOST (" + reason_name + "): " + std::string(message) +
                 "\n");
    if (log::enabled(log::Level::error)) {
        log::error(kLogTarget,
                   "The GPU layer lost its device (" + reason_name + "): " + std::string(message));
    }
    remember_gpu_error("GPU device lost (" + reason_name + "): " + std::string(message));
}

}  // namespace velto::gfx

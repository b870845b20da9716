// Test hooks of the GPU layer: a trace of passes, pipelines, draws and GL binds, a smaller
// texture limit, faked surface capabilities and outcomes, device loss, and the present clock.
// Process-wide, so a test can set them before the code under test makes its device.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "veltogfx/gpu/types.hpp"

namespace velto::gfx::gpu::testing {

enum class TraceOp : std::uint8_t {
    begin_pass,               // label: pass; detail: target texture; a: 1 when it clears
    end_pass,                 // label: pass
    set_pipeline,             // label: pipeline
    set_bind_group,           // label: bind group
    set_vertex_buffer,        // label: buffer; a: offset
    set_index_buffer,         // label: buffer; a: 16 or 32 bits
    set_viewport,             // a, b, c, d: x, y, width, height rounded
    set_scissor,              // a, b, c, d: x, y, width, height
    draw,                     // a: first vertex; b: vertex count; c: instance count
    draw_indexed,             // a: first index; b: index count; c: base vertex
    copy_texture_to_texture,  // label: source; detail: destination
    copy_texture_to_buffer,   // label: source; detail: buffer
    write_buffer,             // label: buffer; a: offset; b: bytes
    write_texture,            // label: texture; a, b, c, d: x, y, width, height
    submit,                   // a: command buffers
    present,                  // a, b: width, height
    gl_use_program,           // label: pipeline; a: GL name
    gl_bind_vertex_array,     // a: GL name
    gl_bind_texture,          // label: texture; a: unit; b: GL name
};

struct TraceEntry {
    TraceOp op = TraceOp::submit;
    std::string label;
    std::string detail;
    std::int64_t a = 0, b = 0, c = 0, d = 0;
};

// One line such as "begin_pass clear_pass target=render_target clear" or
// "draw_indexed first=0 count=24".
[[nodiscard]] std::string describe(const TraceEntry& entry);

// Starts recording (dropping what was recorded before); `take_trace` hands over the entries
// so far and keeps recording; `stop_trace` ends it.
void start_trace();
[[nodiscard]] std::vector<TraceEntry> take_trace();
std::vector<TraceEntry> stop_trace();

// Largest 2-D texture edge that adapters report (the device's own when none).
void set_max_texture_size_override(std::optional<std::uint32_t> size);

// Capabilities surfaces report from now on (the real ones when none).
void set_surface_capabilities_override(std::optional<SurfaceCapabilities> capabilities);
[[nodiscard]] SurfaceCapabilities all_srgb_capabilities();
[[nodiscard]] SurfaceCapabilities bgra_capabilities();
[[nodiscard]] SurfaceCapabilities no_copy_src_capabilities();

// The next acquisitions answer these outcomes, one each, before acquiring normally again.
void queue_surface_outcomes(std::vector<SurfaceStatus> outcomes);

// Loses every live device: each reports through its device-lost callback and then ignores
// further calls quietly.
void lose_devices(DeviceLostReason reason, std::string_view message);

// The clock that paces presents. Tests advance a fake one instead of sleeping.
class PresentClock {
  public:
    virtual ~PresentClock() = default;
    [[nodiscard]] virtual std::chrono::steady_clock::time_point now() = 0;
    virtual void sleep_until(std::chrono::steady_clock::time_point when) = 0;
};
// None restores the real clock. The clock must outlive its use.
void set_present_clock(PresentClock* clock);

// Drops every override above and stops the trace.
void reset();

}  // namespace velto::gfx::gpu::testing

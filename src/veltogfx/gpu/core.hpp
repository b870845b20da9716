// The inside of a device, shared by its back ends: the object tables with what the checks read,
// the open render pass, the encoders and the pending map requests. What a back end keeps of an
// object (GL names, Vulkan handles) hangs off the object as its `native` part; the back end
// behind `driver` makes and frees it (driver.hpp).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "veltogfx/gpu/device.hpp"
#include "veltogfx/gpu/pool.hpp"
#include "veltogfx/gpu/testing.hpp"

namespace velto::gfx::gpu::detail {

class Driver;

// A back end's own part of an object; each back end knows its types.
struct Native {
    virtual ~Native() = default;
};
using NativePtr = std::unique_ptr<Native>;

enum class MapState : std::uint8_t { unmapped, pending, mapped };

struct BufferObject {
    std::string label;
    std::uint64_t size = 0;
    BufferUsages usage = 0;
    MapState map = MapState::unmapped;
    std::uint64_t map_offset = 0;
    std::uint64_t map_size = 0;
    bool valid = false;
    NativePtr native;
};

struct TextureObject {
    std::string label;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    TextureFormat format = TextureFormat::rgba8unorm;
    TextureUsages usage = 0;
    // The window's own back buffer: no storage of its own, only drawn into.
    bool window = false;
    bool valid = false;
    bool destroyed = false;
    NativePtr native;
};

struct TextureViewObject {
    std::string label;
    Texture texture;
    bool valid = false;
};

struct SamplerObject {
    std::string label;
    bool valid = false;
    NativePtr native;
};

struct BindGroupLayoutObject {
    std::string label;
    std::vector<BindGroupLayoutEntry> entries;  // sorted by binding
    bool valid = false;
    NativePtr native;
};

struct PipelineLayoutObject {
    std::string label;
    std::optional<BindGroupLayout> group0;
    std::vector<BindGroupLayoutEntry> group0_entries;
    bool valid = false;
    NativePtr native;
};

struct ShaderModuleObject {
    std::string label;
    TranslatedModule module;
    bool valid = false;
    NativePtr native;
};

// A uniform buffer a pipeline reads, and how many bytes of it.
struct UniformUse {
    std::uint32_t binding = 0;
    std::uint64_t min_size = 0;
};

struct RenderPipelineObject {
    std::string label;
    std::optional<BindGroupLayout> group0;
    std::vector<BindGroupLayoutEntry> group0_entries;
    std::optional<BlendState> blend;
    TextureFormat target_format = TextureFormat::rgba8unorm;
    bool has_vertex_buffer = false;
    std::uint64_t vertex_stride = 0;
    std::uint64_t vertex_bytes = 0;  // bytes one vertex reads, from the start of its stride
    std::vector<UniformUse> uniforms;
    bool valid = false;
    NativePtr native;
};

struct BoundResource {
    std::uint32_t binding = 0;
    BindingType type = BindingType::uniform_buffer;
    Buffer buffer;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    TextureView view;
    Sampler sampler;
};

struct BindGroupObject {
    std::string label;
    std::optional<BindGroupLayout> layout;
    std::vector<BindGroupLayoutEntry> layout_entries;
    std::vector<BoundResource> resources;  // sorted by binding
    bool valid = false;
    NativePtr native;
};

struct CommandBufferObject {
    std::string label;
    bool submitted = false;
    bool valid = false;
};

struct EncoderState {
    std::string label;
    bool pass_open = false;
    bool finished = false;
};

// A map request: its callback runs in a later poll, with `error` when the request failed.
struct PendingMap {
    Buffer buffer;
    std::function<void(const Status&)> callback;
    std::optional<std::string> error;
};

struct PassState {
    std::uint32_t serial = 0;  // 0: no pass open
    std::uint32_t encoder = 0;
    std::string label;
    Texture target;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    TextureFormat format = TextureFormat::rgba8unorm;
    bool window = false;  // into the window's back buffer
    bool scissor = false;
    RenderPipeline pipeline;
    BindGroup group0;
    std::optional<BufferSlice> vertex;  // size always set
    std::optional<BufferSlice> index;   // size always set
    IndexFormat index_format = IndexFormat::uint16;
};

struct Core {
    Core(std::shared_ptr<window::Window> window, Limits limits, std::string label);
    // Frees every object through the driver, then the driver.
    ~Core();
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    // Reports a validation error (or another kind) unless the device is lost.
    void fail(std::string message, ErrorType type = ErrorType::validation);
    void lose(DeviceLostReason reason, std::string_view message);

    // Storage of a texture; the object stays, marked destroyed.
    void destroy_texture_storage(TextureObject& texture);

    // The live objects behind handles, or null after an error naming `what`.
    TextureObject* live_texture(Texture handle, std::string_view what);
    BufferObject* live_buffer(Buffer handle, std::string_view what);

    std::shared_ptr<window::Window> window;
    Limits limits;
    std::string label;
    bool lost = false;
    std::function<void(const GpuError&)> on_error;
    std::function<void(DeviceLostReason, std::string_view)> on_lost;
    std::unique_ptr<Driver> driver;  // set right after construction
    std::uint64_t draw_calls = 0;      // draws handed to the driver, for the profiler

    Pool<BufferTag, BufferObject> buffers;
    Pool<TextureTag, TextureObject> textures;
    Pool<TextureViewTag, TextureViewObject> views;
    Pool<SamplerTag, SamplerObject> samplers;
    Pool<BindGroupLayoutTag, BindGroupLayoutObject> bind_group_layouts;
    Pool<PipelineLayoutTag, PipelineLayoutObject> pipeline_layouts;
    Pool<ShaderModuleTag, ShaderModuleObject> shader_modules;
    Pool<RenderPipelineTag, RenderPipelineObject> pipelines;
    Pool<BindGroupTag, BindGroupObject> bind_groups;
    Pool<CommandBufferTag, CommandBufferObject> command_buffers;

    std::unordered_map<std::uint32_t, EncoderState> encoders;
    std::uint32_t next_serial = 1;
    PassState pass;
    std::vector<PendingMap> pending_maps;
};

// Creation and release shared by the device calls and the surfaces.
Texture create_texture(Core& core, const TextureDescriptor& descriptor, const std::byte* data);
void release_texture(Core& core, Texture handle);

// The trace, when a test is recording one.
[[nodiscard]] bool tracing();
void trace(testing::TraceOp op, std::string_view label = {}, std::string_view detail = {},
           std::int64_t a = 0, std::int64_t b = 0, std::int64_t c = 0, std::int64_t d = 0);

// Live devices, for the device-loss hook and the one-device-per-window rule.
void register_core(const std::shared_ptr<Core>& core);
[[nodiscard]] bool window_has_device(const window::Window* window);

// Test overrides read by adapters and surfaces.
[[nodiscard]] std::optional<std::uint32_t> max_texture_size_override();
[[nodiscard]] std::optional<SurfaceCapabilities> surface_capabilities_override();
[[nodiscard]] std::optional<SurfaceStatus> next_surface_outcome();
[[nodiscard]] testing::PresentClock& present_clock();

[[nodiscard]] std::string quoted(std::string_view label);  // "'label'"

}  // namespace velto::gfx::gpu::detail

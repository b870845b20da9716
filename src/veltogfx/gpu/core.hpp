// The inside of a device: its object tables, the open render pass, and a cache of the GL state
// so that no program, vertex array or texture is bound twice in a row.
#pragma once

#include <epoxy/gl.h>

#include <array>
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

enum class MapState : std::uint8_t { unmapped, pending, mapped };

struct BufferObject {
    std::string label;
    std::uint64_t size = 0;
    BufferUsages usage = 0;
    GLuint gl = 0;                  // 0 for read-back buffers, which live in `shadow`
    std::vector<std::byte> shadow;  // contents of a MAP_READ buffer
    MapState map = MapState::unmapped;
    std::uint64_t map_offset = 0;
    std::uint64_t map_size = 0;
    std::function<void(const Status&)> map_callback;
    bool valid = false;
};

struct TextureObject {
    std::string label;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    TextureFormat format = TextureFormat::rgba8unorm;
    TextureUsages usage = 0;
    GLuint gl = 0;
    GLuint fbo = 0;  // made on first use as a target or copy source
    // The window's own back buffer (framebuffer 0): no storage, only drawn into.
    bool window = false;
    bool valid = false;
    bool destroyed = false;
};

struct TextureViewObject {
    std::string label;
    Texture texture;
    bool valid = false;
};

struct SamplerObject {
    std::string label;
    GLuint gl = 0;
    bool valid = false;
};

struct BindGroupLayoutObject {
    std::string label;
    std::vector<BindGroupLayoutEntry> entries;  // sorted by binding
    bool valid = false;
};

struct PipelineLayoutObject {
    std::string label;
    std::optional<BindGroupLayout> group0;
    std::vector<BindGroupLayoutEntry> group0_entries;
    bool valid = false;
};

struct ShaderModuleObject {
    std::string label;
    TranslatedModule module;
    std::vector<GLuint> shaders;  // one per entry point
    bool valid = false;
};

struct UniformUse {
    std::uint32_t binding = 0;
    std::uint64_t min_size = 0;
};

struct SamplerUse {
    std::uint32_t unit = 0;
    std::uint32_t texture_binding = 0;
    std::uint32_t sampler_binding = 0;
};

struct RenderPipelineObject {
    std::string label;
    GLuint program = 0;
    std::optional<BindGroupLayout> group0;
    std::vector<BindGroupLayoutEntry> group0_entries;
    std::optional<BlendState> blend;
    TextureFormat target_format = TextureFormat::rgba8unorm;
    bool has_vertex_buffer = false;
    std::uint32_t vertex_layout = 0;  // index into Core::vertex_layouts
    std::uint64_t vertex_stride = 0;
    std::uint64_t vertex_bytes = 0;  // bytes one vertex reads, from the start of its stride
    std::vector<UniformUse> uniforms;
    std::vector<SamplerUse> samplers;
    bool valid = false;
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

// A map request: its callback runs in the next poll, with `error` when the request failed.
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
    GLuint framebuffer = 0;
    bool window = false;  // into the window, whose rows run bottom-up
    bool scissor = false;
    RenderPipeline pipeline;
    BindGroup group0;
    std::optional<BufferSlice> vertex;  // size always set
    std::optional<BufferSlice> index;   // size always set
    IndexFormat index_format = IndexFormat::uint16;
};

inline constexpr std::uint32_t kTrackedUnits = 32;
inline constexpr std::uint32_t kScratchUnit = kTrackedUnits - 1;  // uploads and copies
inline constexpr std::uint32_t kTrackedUniformBindings = 16;

struct UniformBinding {
    GLuint buffer = 0;
    GLintptr offset = 0;
    GLsizeiptr size = 0;
    bool operator==(const UniformBinding&) const = default;
};

struct GlState {
    GLuint program = 0;
    GLuint vertex_array = 0;
    GLuint draw_framebuffer = 0;
    GLuint read_framebuffer = 0;
    bool blend = false;
    std::optional<BlendState> blend_funcs;
    bool scissor = false;
    bool framebuffer_srgb = false;
    bool clip_upper_left = false;
    GLuint active_unit = 0;
    std::array<GLuint, kTrackedUnits> textures{};
    std::array<GLuint, kTrackedUnits> samplers{};
    std::array<UniformBinding, kTrackedUniformBindings> uniforms{};
};

struct VertexArrayKey {
    std::uint32_t layout = 0;
    GLuint vertex_buffer = 0;
    std::uint64_t vertex_offset = 0;
    GLuint index_buffer = 0;
    bool operator==(const VertexArrayKey&) const = default;
};

struct VertexArrayKeyHash {
    std::size_t operator()(const VertexArrayKey& key) const {
        std::uint64_t h = key.layout;
        h = h * 1000003u ^ key.vertex_buffer;
        h = h * 1000003u ^ key.vertex_offset;
        h = h * 1000003u ^ key.index_buffer;
        return static_cast<std::size_t>(h);
    }
};

struct Core {
    Core(std::shared_ptr<window::Window> window, Limits limits, std::string label);
    ~Core();
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    // Reports a validation error (or another kind) unless the device is lost.
    void fail(std::string message, ErrorType type = ErrorType::validation);
    void lose(DeviceLostReason reason, std::string_view message);

    // GL state, changed only through these so the cache stays true.
    void use_program(GLuint program, std::string_view label);
    void bind_vertex_array(GLuint vertex_array);
    void bind_texture(std::uint32_t unit, GLuint texture, std::string_view label);
    void bind_sampler(std::uint32_t unit, GLuint sampler);
    void bind_uniform_buffer(std::uint32_t binding, const UniformBinding& range);
    void bind_draw_framebuffer(GLuint framebuffer);
    void bind_read_framebuffer(GLuint framebuffer);
    void set_blend(const std::optional<BlendState>& blend);
    void set_scissor_test(bool enabled);
    void set_framebuffer_srgb(bool enabled);
    // Drawing into the window rather than a texture: clip space is turned over once more, so
    // that the picture the shaders turn upside down for textures comes out upright.
    void set_window_orientation(bool window);
    void forget_gl_texture(GLuint texture);
    void forget_gl_buffer(GLuint buffer);
    void forget_gl_program(GLuint program);
    void forget_gl_framebuffer(GLuint framebuffer);

    // The texture's framebuffer, made when first needed; 0 when it cannot be made.
    GLuint framebuffer_of(TextureObject& texture);
    GLuint vertex_array_for(const VertexArrayKey& key);
    std::uint32_t intern_vertex_layout(const VertexBufferLayout& layout);
    void label_object(GLenum kind, GLuint name, std::string_view label) const;

    // Storage of a texture and its framebuffer; the object stays, marked destroyed.
    void destroy_texture_storage(TextureObject& texture);
    void delete_buffer_storage(BufferObject& buffer);

    // The live objects behind handles, or null after an error naming `what`.
    TextureObject* live_texture(Texture handle, std::string_view what);
    BufferObject* live_buffer(Buffer handle, std::string_view what);

    std::shared_ptr<window::Window> window;
    Limits limits;
    std::string label;
    bool lost = false;
    bool has_debug_labels = false;
    bool has_viewport_float = false;
    bool has_clip_control = false;  // needed to draw into the window directly
    std::function<void(const GpuError&)> on_error;
    std::function<void(DeviceLostReason, std::string_view)> on_lost;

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

    GlState gl;
    std::vector<std::vector<VertexAttribute>> vertex_layouts;  // attributes with their stride
    std::vector<std::uint64_t> vertex_layout_strides;
    std::unordered_map<VertexArrayKey, GLuint, VertexArrayKeyHash> vertex_arrays;
};

// Creation and release shared by the device calls and the surface.
Texture create_texture(Core& core, const TextureDescriptor& descriptor, const std::byte* data);
void release_texture(Core& core, Texture handle);

// GL pixel-transfer forms of a format.
[[nodiscard]] GLenum gl_internal_format(TextureFormat format);
[[nodiscard]] GLenum gl_transfer_format(TextureFormat format);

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

// Formats, usages, limits and descriptors of the GPU layer, with their WebGPU meanings. Only
// what the renderer uses exists: every pipeline draws triangle lists, counter-clockwise front,
// no culling, filled, one sample, no depth or stencil, and writes all colour channels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "veltogfx/gpu/handles.hpp"

namespace velto::gfx::gpu {

using Bytes = std::span<const std::byte>;

enum class Backend : std::uint8_t { vulkan, metal, dx12, gl };
using Backends = std::uint32_t;
[[nodiscard]] constexpr Backends backend_bit(Backend backend) {
    return Backends{1} << static_cast<unsigned>(backend);
}
[[nodiscard]] std::string_view debug_name(Backend backend);  // "Vulkan", "Metal", "Dx12", "Gl"

// Shader compiler of the Direct3D 12 back end; kept for the instance description only.
enum class Dx12Compiler : std::uint8_t { fxc, static_dxc };
[[nodiscard]] std::string_view debug_name(Dx12Compiler compiler);  // "Fxc", "StaticDxc"

enum class DeviceType : std::uint8_t { other, integrated_gpu, discrete_gpu, virtual_gpu, cpu };
[[nodiscard]] std::string_view debug_name(DeviceType type);  // "Other", ..., "Cpu"

enum class PowerPreference : std::uint8_t { none, low_power, high_performance };

using BufferUsages = std::uint32_t;
namespace buffer_usage {
inline constexpr BufferUsages map_read = 0x01;
inline constexpr BufferUsages copy_src = 0x04;
inline constexpr BufferUsages copy_dst = 0x08;
inline constexpr BufferUsages index = 0x10;
inline constexpr BufferUsages vertex = 0x20;
inline constexpr BufferUsages uniform = 0x40;
}  // namespace buffer_usage

using TextureUsages = std::uint32_t;
namespace texture_usage {
inline constexpr TextureUsages copy_src = 0x01;
inline constexpr TextureUsages copy_dst = 0x02;
inline constexpr TextureUsages texture_binding = 0x04;
inline constexpr TextureUsages render_attachment = 0x10;
}  // namespace texture_usage

using ShaderStages = std::uint32_t;
namespace shader_stages {
inline constexpr ShaderStages vertex = 0x1;
inline constexpr ShaderStages fragment = 0x2;
}  // namespace shader_stages

enum class TextureFormat : std::uint8_t {
    rgba8unorm,
    rgba8unorm_srgb,
    bgra8unorm,
    bgra8unorm_srgb
};
[[nodiscard]] std::string_view debug_name(TextureFormat format);  // "Rgba8Unorm", ...
[[nodiscard]] bool is_srgb(TextureFormat format);
inline constexpr std::uint32_t kBytesPerTexel = 4;  // every format above
inline constexpr std::uint32_t kCopyBytesPerRowAlignment = 256;
inline constexpr std::uint64_t kUniformOffsetAlignment = 256;

enum class IndexFormat : std::uint8_t { uint16, uint32 };
enum class VertexFormat : std::uint8_t { float32x2 };
enum class AddressMode : std::uint8_t { clamp_to_edge, repeat };
enum class FilterMode : std::uint8_t { nearest, linear };
enum class PresentMode : std::uint8_t { auto_vsync, fifo };
enum class CompositeAlphaMode : std::uint8_t { auto_mode, opaque };
enum class ErrorType : std::uint8_t { validation, out_of_memory, internal };
enum class DeviceLostReason : std::uint8_t { unknown, destroyed };
[[nodiscard]] std::string_view debug_name(DeviceLostReason reason);  // "Unknown", "Destroyed"
enum class MapMode : std::uint8_t { read };
enum class Maintain : std::uint8_t { wait, poll };

// What the surface hands out; "Success" ... "Validation" are the debug names.
enum class SurfaceStatus : std::uint8_t {
    success,
    suboptimal,
    outdated,
    lost,
    timeout,
    occluded,
    validation
};
[[nodiscard]] std::string_view debug_name(SurfaceStatus status);

struct GpuError {
    ErrorType type = ErrorType::validation;
    std::string message{};
};

struct Color {
    double r = 0.0, g = 0.0, b = 0.0, a = 0.0;
};

struct Extent3d {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::uint32_t depth_or_array_layers = 1;
};

struct Origin3d {
    std::uint32_t x = 0, y = 0, z = 0;
};

// The device limits the renderer asks for and checks; a device has exactly the limits it was
// requested with.
struct Limits {
    std::uint32_t max_texture_dimension_1d = 2048;
    std::uint32_t max_texture_dimension_2d = 2048;
    std::uint32_t max_texture_dimension_3d = 256;
    std::uint32_t max_texture_array_layers = 256;
    std::uint32_t max_bind_groups = 4;
    std::uint32_t max_bindings_per_bind_group = 1000;
    std::uint32_t max_dynamic_uniform_buffers_per_pipeline_layout = 8;
    std::uint32_t max_sampled_textures_per_shader_stage = 16;
    std::uint32_t max_samplers_per_shader_stage = 16;
    std::uint32_t max_uniform_buffers_per_shader_stage = 11;
    std::uint32_t max_storage_buffers_per_shader_stage = 0;
    std::uint32_t max_storage_textures_per_shader_stage = 0;
    std::uint32_t max_uniform_buffer_binding_size = 16384;
    std::uint64_t max_buffer_size = 256ull << 20;
    std::uint32_t max_vertex_buffers = 8;
    std::uint32_t max_vertex_attributes = 16;
    std::uint32_t max_vertex_buffer_array_stride = 255;
    std::uint32_t max_color_attachment_bytes_per_sample = 32;
    std::uint32_t max_non_sampler_bindings = 1'000'000;

    // The conservative set for WebGL2-class devices.
    [[nodiscard]] static Limits downlevel_webgl2_defaults() { return Limits{}; }
};

struct AdapterInfo {
    std::string name{};    // GL_RENDERER, or the Vulkan device's name
    std::string driver{};  // GL_VERSION, or the Vulkan driver's name and version
    Backend backend = Backend::gl;
    DeviceType device_type = DeviceType::other;
};

struct InstanceDescriptor {
    Backends backends = backend_bit(Backend::gl);
    Dx12Compiler dx12_shader_compiler = Dx12Compiler::fxc;
};

class Surface;

struct RequestAdapterOptions {
    PowerPreference power_preference = PowerPreference::none;
    bool force_fallback_adapter = false;
    const Surface* compatible_surface = nullptr;
};

struct DeviceDescriptor {
    std::string_view label{};
    Limits required_limits{};
};

struct SurfaceCapabilities {
    std::vector<TextureFormat> formats{};
    TextureUsages usages = 0;
    std::vector<PresentMode> present_modes{};
    std::vector<CompositeAlphaMode> alpha_modes{};
};

struct SurfaceConfiguration {
    TextureUsages usage = texture_usage::render_attachment;
    TextureFormat format = TextureFormat::rgba8unorm;
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    PresentMode present_mode = PresentMode::auto_vsync;
    std::uint32_t desired_maximum_frame_latency = 2;
    CompositeAlphaMode alpha_mode = CompositeAlphaMode::opaque;
    std::vector<TextureFormat> view_formats{};  // must stay empty
};

struct BufferDescriptor {
    std::string_view label{};
    std::uint64_t size = 0;
    BufferUsages usage = 0;
};

// A buffer made with its contents; the size is the contents rounded up to 4 bytes.
struct BufferInitDescriptor {
    std::string_view label{};
    Bytes contents{};
    BufferUsages usage = 0;
};

// Part of a buffer; no size means up to its end.
struct BufferSlice {
    BufferSlice() = default;
    BufferSlice(Buffer buffer_, std::uint64_t offset_ = 0, std::optional<std::uint64_t> size_ = {})
        : buffer(buffer_), offset(offset_), size(size_) {}
    Buffer buffer{};
    std::uint64_t offset = 0;
    std::optional<std::uint64_t> size{};
};

// Two-dimensional, one mip level, one sample.
struct TextureDescriptor {
    std::string_view label{};
    Extent3d size{};
    std::uint32_t mip_level_count = 1;
    std::uint32_t sample_count = 1;
    TextureFormat format = TextureFormat::rgba8unorm;
    TextureUsages usage = 0;
};

// No compare function.
struct SamplerDescriptor {
    std::string_view label{};
    AddressMode address_mode_u = AddressMode::clamp_to_edge;
    AddressMode address_mode_v = AddressMode::clamp_to_edge;
    AddressMode address_mode_w = AddressMode::clamp_to_edge;
    FilterMode mag_filter = FilterMode::nearest;
    FilterMode min_filter = FilterMode::nearest;
    FilterMode mipmap_filter = FilterMode::nearest;
    float lod_min_clamp = 0.0f;
    float lod_max_clamp = 32.0f;
    std::uint16_t anisotropy_clamp = 1;
};

// A uniform buffer without dynamic offset, a filterable float 2-D texture, or a filtering
// sampler.
enum class BindingType : std::uint8_t { uniform_buffer, texture, sampler };

struct BindGroupLayoutEntry {
    BindGroupLayoutEntry() = default;
    BindGroupLayoutEntry(std::uint32_t binding_, ShaderStages visibility_, BindingType type_,
                         std::uint64_t min_binding_size_ = 0)
        : binding(binding_),
          visibility(visibility_),
          type(type_),
          min_binding_size(min_binding_size_) {}
    std::uint32_t binding = 0;
    ShaderStages visibility = 0;
    BindingType type = BindingType::uniform_buffer;
    std::uint64_t min_binding_size = 0;  // uniform buffers; 0: checked against the shader at draw
    bool operator==(const BindGroupLayoutEntry&) const = default;
};

struct BindGroupLayoutDescriptor {
    std::string_view label{};
    std::vector<BindGroupLayoutEntry> entries{};
};

// No push constants.
struct PipelineLayoutDescriptor {
    std::string_view label{};
    std::vector<BindGroupLayout> bind_group_layouts{};
};

struct BufferBinding {
    BufferBinding() = default;
    BufferBinding(Buffer buffer_, std::uint64_t offset_ = 0,
                  std::optional<std::uint64_t> size_ = {})
        : buffer(buffer_), offset(offset_), size(size_) {}
    Buffer buffer{};
    std::uint64_t offset = 0;
    std::optional<std::uint64_t> size{};  // none: the rest of the buffer
};

using BindingResource = std::variant<BufferBinding, TextureView, Sampler>;

struct BindGroupEntry {
    std::uint32_t binding = 0;
    BindingResource resource{};
};

struct BindGroupDescriptor {
    std::string_view label{};
    BindGroupLayout layout{};
    std::vector<BindGroupEntry> entries{};
};

struct VertexAttribute {
    VertexFormat format = VertexFormat::float32x2;
    std::uint64_t offset = 0;
    std::uint32_t shader_location = 0;
};

// Stepped per vertex.
struct VertexBufferLayout {
    std::uint64_t array_stride = 0;
    std::vector<VertexAttribute> attributes{};
};

enum class BlendFactor : std::uint8_t { zero, one, src_alpha, one_minus_src_alpha };
enum class BlendOperation : std::uint8_t { add };

struct BlendComponent {
    BlendFactor src_factor = BlendFactor::one;
    BlendFactor dst_factor = BlendFactor::zero;
    BlendOperation operation = BlendOperation::add;
    bool operator==(const BlendComponent&) const = default;
};

struct BlendState {
    BlendComponent color{};
    BlendComponent alpha{};
    bool operator==(const BlendState&) const = default;

    // colour = src * src.a + dst * (1 - src.a); alpha = src + dst * (1 - src.a).
    [[nodiscard]] static constexpr BlendState alpha_blending() {
        return {{BlendFactor::src_alpha, BlendFactor::one_minus_src_alpha, BlendOperation::add},
                {BlendFactor::one, BlendFactor::one_minus_src_alpha, BlendOperation::add}};
    }
    // The same picture from a source whose colour is already multiplied by its alpha:
    // colour = src + dst * (1 - src.a); alpha as above. Software rasterisers blend this one
    // with fewer fixed-point multiplies.
    [[nodiscard]] static constexpr BlendState premultiplied_alpha_blending() {
        return {{BlendFactor::one, BlendFactor::one_minus_src_alpha, BlendOperation::add},
                {BlendFactor::one, BlendFactor::one_minus_src_alpha, BlendOperation::add}};
    }
};

// Absent blend: the source replaces the target.
struct ColorTargetState {
    TextureFormat format = TextureFormat::rgba8unorm;
    std::optional<BlendState> blend{};
};

struct VertexState {
    ShaderModule module{};
    std::string_view entry_point = "vs_main";
    std::vector<VertexBufferLayout> buffers{};  // at most one
};

struct FragmentState {
    ShaderModule module{};
    std::string_view entry_point = "fs_main";
    std::vector<ColorTargetState> targets{};  // exactly one
};

struct RenderPipelineDescriptor {
    std::string_view label{};
    PipelineLayout layout{};
    VertexState vertex{};
    FragmentState fragment{};
};

enum class LoadOp : std::uint8_t { clear, load };

// Stored at the end of the pass.
struct RenderPassColorAttachment {
    RenderPassColorAttachment() = default;
    RenderPassColorAttachment(TextureView view_, LoadOp load_ = LoadOp::load,
                              Color clear_value_ = {})
        : view(view_), load(load_), clear_value(clear_value_) {}
    TextureView view{};
    LoadOp load = LoadOp::load;
    Color clear_value{};
};

// One colour attachment, no depth or stencil, no timestamps.
struct RenderPassDescriptor {
    std::string_view label{};
    RenderPassColorAttachment color_attachment{};
};

// Mip level 0, all aspects.
struct TexelCopyTextureInfo {
    TexelCopyTextureInfo() = default;
    TexelCopyTextureInfo(Texture texture_, Origin3d origin_ = {})
        : texture(texture_), origin(origin_) {}
    Texture texture{};
    Origin3d origin{};
};

struct TexelCopyBufferLayout {
    std::uint64_t offset = 0;
    std::optional<std::uint32_t> bytes_per_row{};
    std::optional<std::uint32_t> rows_per_image{};
};

struct TexelCopyBufferInfo {
    Buffer buffer{};
    TexelCopyBufferLayout layout{};
};

}  // namespace velto::gfx::gpu

// Instance, adapter and device creation, and the debug names of the layer's enums.
#include <cstring>

#include "veltogfx/gpu/core.hpp"
#include "veltogfx/gpu/surface_state.hpp"
#include "veltogfx/window/window.hpp"

namespace velto::gfx::gpu {
namespace {

std::string gl_string(GLenum name) {
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text != nullptr ? std::string(text) : std::string();
}

DeviceType device_type_of(const std::string& renderer) {
    for (const char* software : {"llvmpipe", "softpipe", "SwiftShader", "Software Rasterizer"}) {
        if (renderer.find(software) != std::string::npos) return DeviceType::cpu;
    }
    return DeviceType::other;
}

std::uint32_t gl_integer(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value > 0 ? static_cast<std::uint32_t>(value) : 0;
}

// A device may ask at most what the adapter has: the first limit asked beyond it, if any.
std::optional<std::string> limit_beyond(const Limits& asked, const Limits& have) {
#define VELTO_CHECK_LIMIT(field)                                                        \
    if (asked.field > have.field) {                                                     \
        return std::string("Limit '" #field "' value ") + std::to_string(asked.field) + \
               " is better than allowed " + std::to_string(have.field);                 \
    }
    VELTO_CHECK_LIMIT(max_texture_dimension_1d)
    VELTO_CHECK_LIMIT(max_texture_dimension_2d)
    VELTO_CHECK_LIMIT(max_texture_dimension_3d)
    VELTO_CHECK_LIMIT(max_texture_array_layers)
    VELTO_CHECK_LIMIT(max_bind_groups)
    VELTO_CHECK_LIMIT(max_bindings_per_bind_group)
    VELTO_CHECK_LIMIT(max_dynamic_uniform_buffers_per_pipeline_layout)
    VELTO_CHECK_LIMIT(max_sampled_textures_per_shader_stage)
    VELTO_CHECK_LIMIT(max_samplers_per_shader_stage)
    VELTO_CHECK_LIMIT(max_uniform_buffers_per_shader_stage)
    VELTO_CHECK_LIMIT(max_storage_buffers_per_shader_stage)
    VELTO_CHECK_LIMIT(max_storage_textures_per_shader_stage)
    VELTO_CHECK_LIMIT(max_uniform_buffer_binding_size)
    VELTO_CHECK_LIMIT(max_buffer_size)
    VELTO_CHECK_LIMIT(max_vertex_buffers)
    VELTO_CHECK_LIMIT(max_vertex_attributes)
    VELTO_CHECK_LIMIT(max_vertex_buffer_array_stride)
    VELTO_CHECK_LIMIT(max_color_attachment_bytes_per_sample)
    VELTO_CHECK_LIMIT(max_non_sampler_bindings)
#undef VELTO_CHECK_LIMIT
    return std::nullopt;
}

}  // namespace

std::string_view debug_name(Backend backend) {
    switch (backend) {
        case Backend::vulkan:
            return "Vulkan";
        case Backend::metal:
            return "Metal";
        case Backend::dx12:
            return "Dx12";
        case Backend::gl:
            return "Gl";
    }
    return "?";
}

std::string_view debug_name(Dx12Compiler compiler) {
    return compiler == Dx12Compiler::fxc ? "Fxc" : "StaticDxc";
}

std::string_view debug_name(DeviceType type) {
    switch (type) {
        case DeviceType::other:
            return "Other";
        case DeviceType::integrated_gpu:
            return "IntegratedGpu";
        case DeviceType::discrete_gpu:
            return "DiscreteGpu";
        case DeviceType::virtual_gpu:
            return "VirtualGpu";
        case DeviceType::cpu:
            return "Cpu";
    }
    return "?";
}

std::string_view debug_name(TextureFormat format) {
    switch (format) {
        case TextureFormat::rgba8unorm:
            return "Rgba8Unorm";
        case TextureFormat::rgba8unorm_srgb:
            return "Rgba8UnormSrgb";
        case TextureFormat::bgra8unorm:
            return "Bgra8Unorm";
        case TextureFormat::bgra8unorm_srgb:
            return "Bgra8UnormSrgb";
    }
    return "?";
}

bool is_srgb(TextureFormat format) {
    return format == TextureFormat::rgba8unorm_srgb || format == TextureFormat::bgra8unorm_srgb;
}

std::string_view debug_name(DeviceLostReason reason) {
    return reason == DeviceLostReason::destroyed ? "Destroyed" : "Unknown";
}

std::string_view debug_name(SurfaceStatus status) {
    switch (status) {
        case SurfaceStatus::success:
            return "Success";
        case SurfaceStatus::suboptimal:
            return "Suboptimal";
        case SurfaceStatus::outdated:
            return "Outdated";
        case SurfaceStatus::lost:
            return "Lost";
        case SurfaceStatus::timeout:
            return "Timeout";
        case SurfaceStatus::occluded:
            return "Occluded";
        case SurfaceStatus::validation:
            return "Validation";
    }
    return "?";
}

Instance::Instance(const InstanceDescriptor& descriptor) : descriptor_(descriptor) {}

Result<Surface> Instance::create_surface(std::shared_ptr<window::Window> window) const {
    if (!window) return make_error("Cannot create a surface without a window");
    return Surface(std::make_shared<detail::SurfaceState>(std::move(window)));
}

Result<Adapter> Instance::request_adapter(const RequestAdapterOptions& options) const {
    if ((descriptor_.backends & backend_bit(Backend::gl)) == 0) {
        return make_error("No adapter for the enabled back ends: only OpenGL is available");
    }
    if (options.compatible_surface == nullptr) {
        return make_error("The OpenGL back end needs a compatible surface to find an adapter");
    }
    const auto& window = options.compatible_surface->window();
    window->make_context_current();
    AdapterInfo info;
    info.name = gl_string(GL_RENDERER);
    info.driver = gl_string(GL_VERSION);
    info.backend = Backend::gl;
    info.device_type = device_type_of(info.name);
    if (epoxy_gl_version() < 33) {
        return make_error("OpenGL 3.3 is not available (the context offers " + info.driver + ")");
    }
    Limits limits;
    limits.max_texture_dimension_2d =
        detail::max_texture_size_override().value_or(gl_integer(GL_MAX_TEXTURE_SIZE));
    limits.max_texture_dimension_1d = gl_integer(GL_MAX_TEXTURE_SIZE);
    limits.max_texture_dimension_3d = gl_integer(GL_MAX_3D_TEXTURE_SIZE);
    limits.max_texture_array_layers = gl_integer(GL_MAX_ARRAY_TEXTURE_LAYERS);
    limits.max_uniform_buffer_binding_size = gl_integer(GL_MAX_UNIFORM_BLOCK_SIZE);
    limits.max_vertex_attributes = gl_integer(GL_MAX_VERTEX_ATTRIBS);
    limits.max_sampled_textures_per_shader_stage =
        std::min(gl_integer(GL_MAX_TEXTURE_IMAGE_UNITS), detail::kScratchUnit);
    limits.max_samplers_per_shader_stage = limits.max_sampled_textures_per_shader_stage;
    limits.max_uniform_buffers_per_shader_stage = gl_integer(GL_MAX_FRAGMENT_UNIFORM_BLOCKS);
    limits.max_buffer_size = 1ull << 30;
    limits.max_vertex_buffer_array_stride = 2048;
    return Adapter(window, std::move(info), limits);
}

Result<Device> Adapter::request_device(const DeviceDescriptor& descriptor) const {
    if (auto beyond = limit_beyond(descriptor.required_limits, limits_)) {
        return make_error(*beyond);
    }
    if (descriptor.required_limits.max_uniform_buffers_per_shader_stage >
        detail::kTrackedUniformBindings) {
        return make_error(
            "Limit 'max_uniform_buffers_per_shader_stage' value " +
            std::to_string(descriptor.required_limits.max_uniform_buffers_per_shader_stage) +
            " is better than allowed " + std::to_string(detail::kTrackedUniformBindings));
    }
    if (detail::window_has_device(window_.get())) {
        return make_error("The window's OpenGL context already has a device");
    }
    auto core = std::make_shared<detail::Core>(window_, descriptor.required_limits,
                                               std::string(descriptor.label));
    detail::register_core(core);
    return Device(std::move(core));
}

}  // namespace velto::gfx::gpu

// Instance, adapter and device creation, and the debug names of the layer's enums.
#include <cstring>

#include "veltogfx/gpu/core.hpp"
#include "veltogfx/gpu/surface_state.hpp"
#include "veltogfx/window/window.hpp"

// Instance, adapter and device creation, the window a back-end mask needs, and the debug names
// of the layer's enums.
#include "veltogfx/gpu/backends.hpp"
#include "veltogfx/gpu/core.hpp"
#include "veltogfx/gpu/driver.hpp"
#include "veltogfx/gpu/surface_state.hpp"
#include "veltogfx/window/window.hpp"

namespace velto::gfx::gpu {

namespace detail {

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

}  // namespace detail

namespace {
constexpr Backends kAvailable = backend_bit(Backend::gl) | backend_bit(Backend::vulkan);
}  // namespace

window::GraphicsApi window_api(Backends backends) {
    if ((backends & backend_bit(Backend::vulkan)) != 0) {
        if (!detail::vulkan::presentation_problem()) return window::GraphicsApi::vulkan;
        // Without Vulkan here, a mask that also allows OpenGL draws with it.
        return (backends & backend_bit(Backend::gl)) != 0 ? window::GraphicsApi::opengl
                                                          : window::GraphicsApi::none;
    }
    return (backends & backend_bit(Backend::gl)) != 0 ? window::GraphicsApi::opengl
                                                      : window::GraphicsApi::none;
}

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
    using detail::SurfaceState;
    switch (window->api()) {
        case window::GraphicsApi::opengl: {
            auto presenter = detail::gl::make_surface_backend(window);
            return detail::BackendAccess::make_surface(
                std::make_shared<SurfaceState>(window, Backend::gl, std::move(presenter)));
        }
        case window::GraphicsApi::vulkan: {
            auto presenter = detail::vulkan::make_surface_backend(window);
            auto state = std::make_shared<SurfaceState>(
                window, Backend::vulkan, presenter.ok() ? std::move(presenter).value() : nullptr);
            if (!state->presenter) state->unusable = presenter.error();
            return detail::BackendAccess::make_surface(std::move(state));
        }
        case window::GraphicsApi::none:
            break;
    }
    // A window that nothing can draw into: the adapter request says why.
    auto state = std::make_shared<SurfaceState>(window, Backend::vulkan, nullptr);
    state->unusable =
        detail::vulkan::presentation_problem().value_or("the window was made for no graphics API");
    return detail::BackendAccess::make_surface(std::move(state));
}

Result<Adapter> Instance::request_adapter(const RequestAdapterOptions& options) const {
    if ((descriptor_.backends & kAvailable) == 0) {
        return make_error(
            "No adapter for the enabled back ends: only OpenGL and Vulkan are available");
    }
    if (options.compatible_surface == nullptr) {
        return make_error(
            "No adapter without a compatible surface: an adapter is chosen for the window it "
            "presents in");
    }
    detail::SurfaceState& surface = detail::BackendAccess::state(*options.compatible_surface);
    if ((descriptor_.backends & backend_bit(surface.backend)) == 0) {
        return make_error("No adapter for the enabled back ends: the surface's window draws with " +
                          std::string(surface.backend == Backend::gl ? "OpenGL" : "Vulkan"));
    }
    if (!surface.presenter) return make_error(surface.unusable);
    if (surface.backend == Backend::gl) return detail::gl::request_adapter(surface.window);
    return detail::vulkan::request_adapter(surface);
}

Result<Device> Adapter::request_device(const DeviceDescriptor& descriptor) const {
    if (auto beyond = detail::limit_beyond(descriptor.required_limits, limits_)) {
        return make_error(*beyond);
    }
    auto core = std::make_shared<detail::Core>(window_, descriptor.required_limits,
                                               std::string(descriptor.label));
    auto driver = backend_->open_device(*core);
    if (!driver) return make_error(driver.error());
    core->driver = std::move(driver).value();
    detail::register_core(core);
    return Device(std::move(core));
}

}  // namespace velto::gfx::gpu

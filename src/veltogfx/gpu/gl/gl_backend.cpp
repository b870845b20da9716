// The OpenGL adapter (the window's context, seen as one GPU) and surface: the surface texture
// is shown upright by a flipped blit into the window and a buffer swap, or drawn straight into
// the window's back buffer and shown by the swap alone.
#include "veltogfx/gpu/backends.hpp"
#include "veltogfx/gpu/gl/gl_driver.hpp"
#include "veltogfx/window/window.hpp"

namespace velto::gfx::gpu::detail::gl {
namespace {

// glGetString returns null on failure, for instance for a name it does not accept; std::string
// must not be built from null, so that case becomes an empty string.
std::string gl_string(GLenum name) {
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text != nullptr ? std::string(text) : std::string();
}

// Matches by substring, so a renderer string such as "llvmpipe (LLVM ...)" counts as a CPU device.
// Any other name, the empty one included, gives DeviceType::other: the string alone is not used to
// tell integrated from discrete GPUs.
DeviceType device_type_of(const std::string& renderer) {
    for (const char* software : {"llvmpipe", "softpipe", "SwiftShader", "Software Rasterizer"}) {
        if (renderer.find(software) != std::string::npos) return DeviceType::cpu;
    }
    return DeviceType::other;
}

// The zero start value matters: a query GL rejects leaves it untouched, so the result is 0, and a
// negative answer also becomes 0 rather than a huge unsigned number.
std::uint32_t gl_integer(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value > 0 ? static_cast<std::uint32_t>(value) : 0;
}

class GlAdapter final : public AdapterBackend {
  public:
    Result<std::unique_ptr<Driver>> open_device(Core& core) override {
        // GlState::uniforms has kTrackedUniformBindings (16) slots indexed by binding number, so a
        // device asking for 16 uniform buffers per stage passes and one asking for 17 is refused.
        if (core.limits.max_uniform_buffers_per_shader_stage > kTrackedUniformBindings) {
            return make_error("Limit 'max_uniform_buffers_per_shader_stage' value " +
                              std::to_string(core.limits.max_uniform_buffers_per_shader_stage) +
                              " is better than allowed " + std::to_string(kTrackedUniformBindings));
        }
        // The driver's state cache describes a single context. A second driver on the same context
        // would change bindings behind the first one's back, and the first would then skip binds
        // it needs.
        if (window_has_device(core.window.get())) {
            return make_error("The window's OpenGL context already has a device");
        }
        return std::unique_ptr<Driver>(std::make_unique<GlDriver>(core));
    }
};

class GlSurface final : public SurfaceBackend {
  public:
    explicit GlSurface(std::shared_ptr<window::Window> window) : window_(std::move(window)) {}

    SurfaceCapabilities capabilities() const override {
        return {{TextureFormat::rgba8unorm},
                texture_usage::render_attachment | texture_usage::copy_src,
                {PresentMode::fifo},
                {CompositeAlphaMode::opaque}};
    }

    void configure(const std::shared_ptr<Core>& /*core*/,
                   const SurfaceConfiguration& /*configuration*/) override {}

    bool offers_window_texture(const Core& core,
                               const SurfaceConfiguration& configuration) const override {
        // The cast relies on the core's driver being the GlDriver that open_device made. Without
        // clip control set_window_orientation does nothing, so a picture drawn straight into the
        // window would come out upside down; present then has to flip it with a blit.
        return static_cast<const GlDriver&>(*core.driver).has_clip_control() &&
               configuration.format == TextureFormat::rgba8unorm;
    }

    void present(Core& core, TextureObject& texture) override {
        // The passes drew into the back buffer itself, so there is nothing to copy.
        if (texture.window) {
            window_->swap_buffers();
            return;
        }
        auto& driver = static_cast<GlDriver&>(*core.driver);
        const GLuint source = driver.framebuffer_of(texture);
        // framebuffer_of has already reported the failure through the core; the frame is dropped
        // without a swap, and the window keeps what it shows.
        if (source == 0) return;
        const auto width = static_cast<GLint>(texture.width);
        const auto height = static_cast<GLint>(texture.height);
        const auto window_height = static_cast<GLint>(window_->drawable_size().height);
        // Scissoring would clip both the clear and the blit, and sRGB encoding could alter the
        // copied values, so whatever the last draw left enabled is turned off first.
        driver.set_scissor_test(false);
        driver.set_framebuffer_srgb(false);
        driver.bind_read_framebuffer(source);
        // Bound after framebuffer_of, which leaves a newly made framebuffer bound for drawing.
        driver.bind_draw_framebuffer(0);
        // The blit covers only the texture's own size, so a window that has grown since shows
        // black in the rest. With a texture 600 rows high and a window of 700, the destination
        // runs from y 700 down to 100, and the lowest 100 rows stay black.
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // Row 0 of the texture is the top row; the window's row 0 is its bottom one.
        glBlitFramebuffer(0, 0, width, height, 0, window_height, width, window_height - height,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        window_->swap_buffers();
    }

  private:
    std::shared_ptr<window::Window> window_;
};

}  // namespace

std::unique_ptr<SurfaceBackend> make_surface_backend(std::shared_ptr<window::Window> window) {
    return std::make_unique<GlSurface>(std::move(window));
}

Result<Adapter> request_adapter(const std::shared_ptr<window::Window>& window) {
    // Each GL query below, epoxy's version check included, answers for the context current on this
    // thread.
    window->make_context_current();
    AdapterInfo info;
    info.name = gl_string(GL_RENDERER);
    info.driver = gl_string(GL_VERSION);
    info.backend = Backend::gl;
    info.device_type = device_type_of(info.name);
    // epoxy encodes the version as ten times the major number plus the minor, so 3.3 is 33. The
    // info is filled in before this test because the error message quotes the driver string.
    if (epoxy_gl_version() < 33) {
        return make_error("OpenGL 3.3 is not available (the context offers " + info.driver + ")");
    }
    Limits limits;
    // The override replaces the 2D limit only; the 1D limit still reports what GL offers.
    limits.max_texture_dimension_2d =
        max_texture_size_override().value_or(gl_integer(GL_MAX_TEXTURE_SIZE));
    limits.max_texture_dimension_1d = gl_integer(GL_MAX_TEXTURE_SIZE);
    limits.max_texture_dimension_3d = gl_integer(GL_MAX_3D_TEXTURE_SIZE);
    limits.max_texture_array_layers = gl_integer(GL_MAX_ARRAY_TEXTURE_LAYERS);
    limits.max_uniform_buffer_binding_size = gl_integer(GL_MAX_UNIFORM_BLOCK_SIZE);
    limits.max_vertex_attributes = gl_integer(GL_MAX_VERTEX_ATTRIBS);
    // The top unit, 31, is kept for uploads and copies, so shaders get units 0 to 30 at most: a
    // context with 16 units reports 16, one with 192 reports 31.
    limits.max_sampled_textures_per_shader_stage =
        std::min(gl_integer(GL_MAX_TEXTURE_IMAGE_UNITS), kScratchUnit);
    // Each texture and sampler pair takes a texture unit of its own, so samplers share the
    // textures' limit.
    limits.max_samplers_per_shader_stage = limits.max_sampled_textures_per_shader_stage;
    limits.max_uniform_buffers_per_shader_stage = gl_integer(GL_MAX_FRAGMENT_UNIFORM_BLOCKS);
    // Fixed at 1 GiB (1073741824 bytes) rather than queried, as is the vertex stride below.
    limits.max_buffer_size = 1ull << 30;
    limits.max_vertex_buffer_array_stride = 2048;
    return BackendAccess::make_adapter(window, std::move(info), limits,
                                       std::make_shared<GlAdapter>());
}

}  // namespace velto::gfx::gpu::detail::gl

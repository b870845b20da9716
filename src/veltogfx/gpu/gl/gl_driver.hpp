// The OpenGL 3.3 core back end. Nothing is recorded: each command runs on GL as it is called.
// Every texture is drawn through a framebuffer of its own, with clip y negated by the shaders so
// that row 0 is the top row as in WebGPU; the window's back buffer, drawn into directly, turns
// clip space over once more (glClipControl). Bindings map to GL units: a uniform block's binding
// point is its binding number, and every sampled (texture, sampler) pair gets a texture unit of
// its own. A cache of the GL state keeps programs, vertex arrays and textures from being bound
// twice in a row.
#pragma once

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "veltogfx/gpu/driver.hpp"

namespace velto::gfx::gpu::detail::gl {

struct GlBuffer final : Native {
    GLuint name = 0;                // 0 for read-back buffers, which live in `shadow`
    std::vector<std::byte> shadow;  // contents of a MAP_READ buffer
};

struct GlTexture final : Native {
    GLuint name = 0;
    GLuint fbo = 0;  // made on first use as a target or copy source
};

struct GlSampler final : Native {
    GLuint name = 0;
};

struct GlShaderModule final : Native {
    std::vector<GLuint> shaders;  // one per entry point
};

struct SamplerUnit {
    std::uint32_t unit = 0;
    std::uint32_t texture_binding = 0;
    std::uint32_t sampler_binding = 0;
};

struct GlPipeline final : Native {
    GLuint program = 0;
    std::uint32_t vertex_layout = 0;  // index into GlDriver's vertex layouts
    std::vector<SamplerUnit> samplers;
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

// GL pixel-transfer forms of a format.
[[nodiscard]] GLenum internal_format(TextureFormat format);
[[nodiscard]] GLenum transfer_format(TextureFormat format);

class GlDriver final : public Driver {
  public:
    explicit GlDriver(Core& core);
    ~GlDriver() override;

    void begin_teardown() override;

    std::optional<std::string> create_buffer(BufferObject& buffer, const std::byte* contents,
                                             std::size_t contents_size) override;
    void destroy_buffer(BufferObject& buffer) override;
    std::optional<std::string> create_texture(TextureObject& texture,
                                              const std::byte* pixels) override;
    void destroy_texture(TextureObject& texture) override;
    std::optional<std::string> create_sampler(SamplerObject& sampler,
                                              const SamplerDescriptor& descriptor) override;
    void destroy_sampler(SamplerObject& sampler) override;
    std::optional<std::string> create_shader_module(ShaderModuleObject& module) override;
    void destroy_shader_module(ShaderModuleObject& module) override;
    std::optional<std::string> create_render_pipeline(RenderPipelineObject& pipeline,
                                                      const PipelineInputs& inputs) override;
    void destroy_render_pipeline(RenderPipelineObject& pipeline) override;

    bool begin_pass(TextureObject& target, const Color* clear) override;
    void end_pass() override {}
    void set_viewport(float x, float y, float width, float height, float min_depth,
                      float max_depth) override;
    void set_scissor(std::uint32_t x, std::uint32_t y, std::uint32_t width,
                     std::uint32_t height) override;
    void draw(const DrawCall& call) override;

    void copy_texture_to_texture(TextureObject& from, const Origin3d& from_origin,
                                 TextureObject& to, const Origin3d& to_origin,
                                 const Extent3d& size) override;
    void copy_texture_to_buffer(TextureObject& from, const Origin3d& origin, BufferObject& to,
                                std::uint64_t offset, std::uint32_t bytes_per_row,
                                const Extent3d& size) override;
    void write_buffer(BufferObject& buffer, std::uint64_t offset, Bytes data) override;
    void write_texture(TextureObject& texture, const Origin3d& origin, const std::byte* first,
                       std::uint32_t bytes_per_row, const Extent3d& size) override;
    void submit() override { glFlush(); }
    void wait_idle() override { glFinish(); }
    bool buffer_settled(const BufferObject& /*buffer*/) override { return true; }
    Bytes readable_bytes(const BufferObject& buffer) override;

    // For the surface: the texture's framebuffer, made when first needed; 0 for the window's
    // back buffer or when it cannot be made.
    GLuint framebuffer_of(TextureObject& texture);
    void bind_read_framebuffer(GLuint framebuffer);
    void bind_draw_framebuffer(GLuint framebuffer);
    void set_scissor_test(bool enabled);
    void set_framebuffer_srgb(bool enabled);
    [[nodiscard]] bool has_clip_control() const { return has_clip_control_; }

  private:
    // GL state, changed only through these so the cache stays true.
    void use_program(GLuint program, std::string_view label);
    void bind_vertex_array(GLuint vertex_array);
    void bind_texture(std::uint32_t unit, GLuint texture, std::string_view label);
    void bind_sampler(std::uint32_t unit, GLuint sampler);
    void bind_uniform_buffer(std::uint32_t binding, const UniformBinding& range);
    void set_blend(const std::optional<BlendState>& blend);
    // Drawing into the window rather than a texture: clip space is turned over once more, so
    // that the picture the shaders turn upside down for textures comes out upright.
    void set_window_orientation(bool window);
    void forget_gl_texture(GLuint texture);
    void forget_gl_buffer(GLuint buffer);
    void forget_gl_program(GLuint program);
    void forget_gl_framebuffer(GLuint framebuffer);

    GLuint vertex_array_for(const VertexArrayKey& key);
    std::uint32_t intern_vertex_layout(const VertexBufferLayout& layout);
    void label_object(GLenum kind, GLuint name, std::string_view label) const;

    Core& core_;
    bool has_debug_labels_ = false;
    bool has_viewport_float_ = false;
    bool has_clip_control_ = false;  // needed to draw into the window directly
    GLuint pass_framebuffer_ = 0;
    GlState gl_;
    std::vector<std::vector<VertexAttribute>> vertex_layouts_;  // attributes with their stride
    std::vector<std::uint64_t> vertex_layout_strides_;
    std::unordered_map<VertexArrayKey, GLuint, VertexArrayKeyHash> vertex_arrays_;
};

}  // namespace velto::gfx::gpu::detail::gl

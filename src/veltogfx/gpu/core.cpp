// The device's inside: error reporting, device loss, and the GL state cache.
#include "veltogfx/gpu/core.hpp"

#include <algorithm>

#include "veltobase/log.hpp"
#include "veltogfx/window/window.hpp"

namespace velto::gfx::gpu::detail {
namespace {

void GLAPIENTRY on_gl_debug_message(GLenum /*source*/, GLenum type, GLuint /*id*/,
                                    GLenum /*severity*/, GLsizei length, const GLchar* message,
                                    const void* user) {
    if (type != GL_DEBUG_TYPE_ERROR) return;
    auto* core = static_cast<Core*>(const_cast<void*>(user));
    const std::string_view text = length >= 0
                                      ? std::string_view(message, static_cast<std::size_t>(length))
                                      : std::string_view(message);
    core->fail("OpenGL error: " + std::string(text), ErrorType::internal);
}

// Enables or disables a GL capability unless the cache says it already is.
void set_capability(GLenum capability, bool& cached, bool enabled) {
    if (cached == enabled) return;
    if (enabled) {
        glEnable(capability);
    } else {
        glDisable(capability);
    }
    cached = enabled;
}

GLenum gl_blend_factor(BlendFactor factor) {
    switch (factor) {
        case BlendFactor::zero:
            return GL_ZERO;
        case BlendFactor::one:
            return GL_ONE;
        case BlendFactor::src_alpha:
            return GL_SRC_ALPHA;
        case BlendFactor::one_minus_src_alpha:
            return GL_ONE_MINUS_SRC_ALPHA;
    }
    return GL_ONE;
}

}  // namespace

std::string quoted(std::string_view label) {
    return "'" + std::string(label) + "'";
}

Core::Core(std::shared_ptr<window::Window> window_, Limits limits_, std::string label_)
    : window(std::move(window_)), limits(limits_), label(std::move(label_)) {
    window->make_context_current();
    // The swap waits for the display where it can; presents are paced where it cannot.
    window->set_swap_interval(1);
    has_debug_labels = epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_KHR_debug");
    has_viewport_float =
        epoxy_gl_version() >= 41 || epoxy_has_gl_extension("GL_ARB_viewport_array");
    has_clip_control = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
    if (has_debug_labels) {
        glEnable(GL_DEBUG_OUTPUT);
        glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_FALSE);
        glDebugMessageControl(GL_DONT_CARE, GL_DEBUG_TYPE_ERROR, GL_DONT_CARE, 0, nullptr, GL_TRUE);
        glDebugMessageCallback(on_gl_debug_message, this);
    }
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_FRAMEBUFFER_SRGB);
    glBlendEquation(GL_FUNC_ADD);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
}

Core::~Core() {
    window->make_context_current();
    if (has_debug_labels) glDebugMessageCallback(nullptr, nullptr);
    buffers.for_each([](BufferObject& buffer) {
        if (buffer.gl != 0) glDeleteBuffers(1, &buffer.gl);
    });
    textures.for_each([](TextureObject& texture) {
        if (texture.fbo != 0) glDeleteFramebuffers(1, &texture.fbo);
        if (texture.gl != 0) glDeleteTextures(1, &texture.gl);
    });
    samplers.for_each([](SamplerObject& sampler) {
        if (sampler.gl != 0) glDeleteSamplers(1, &sampler.gl);
    });
    shader_modules.for_each([](ShaderModuleObject& module) {
        for (GLuint shader : module.shaders) {
            if (shader != 0) glDeleteShader(shader);
        }
    });
    pipelines.for_each([](RenderPipelineObject& pipeline) {
        if (pipeline.program != 0) glDeleteProgram(pipeline.program);
    });
    for (auto& [key, vertex_array] : vertex_arrays) glDeleteVertexArrays(1, &vertex_array);
}

void Core::fail(std::string message, ErrorType type) {
    if (lost) return;
    GpuError error{type, std::move(message)};
    if (on_error) {
        on_error(error);
    } else {
        log::line("[veltogfx]", "GPU error: " + error.message);
    }
}

void Core::lose(DeviceLostReason reason, std::string_view message) {
    if (lost) return;
    lost = true;
    if (on_lost) on_lost(reason, message);
}

void Core::use_program(GLuint program, std::string_view program_label) {
    if (gl.program == program) return;
    glUseProgram(program);
    gl.program = program;
    if (tracing()) trace(testing::TraceOp::gl_use_program, std::string(program_label), {}, program);
}

void Core::bind_vertex_array(GLuint vertex_array) {
    if (gl.vertex_array == vertex_array) return;
    glBindVertexArray(vertex_array);
    gl.vertex_array = vertex_array;
    if (tracing()) trace(testing::TraceOp::gl_bind_vertex_array, {}, {}, vertex_array);
}

// The unit is made active even when it holds the texture already: uploads and parameter calls
// that follow act on the active unit's texture, and a draw since may have made another unit
// active (the upload would then land in whatever texture that unit holds).
void Core::bind_texture(std::uint32_t unit, GLuint texture, std::string_view texture_label) {
    if (gl.active_unit != unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        gl.active_unit = unit;
    }
    if (gl.textures[unit] == texture) return;
    glBindTexture(GL_TEXTURE_2D, texture);
    gl.textures[unit] = texture;
    if (tracing() && unit != kScratchUnit) {
        trace(testing::TraceOp::gl_bind_texture, std::string(texture_label), {}, unit, texture);
    }
}

void Core::bind_sampler(std::uint32_t unit, GLuint sampler) {
    if (gl.samplers[unit] == sampler) return;
    glBindSampler(unit, sampler);
    gl.samplers[unit] = sampler;
}

void Core::bind_uniform_buffer(std::uint32_t binding, const UniformBinding& range) {
    if (gl.uniforms[binding] == range) return;
    glBindBufferRange(GL_UNIFORM_BUFFER, binding, range.buffer, range.offset, range.size);
    gl.uniforms[binding] = range;
}

void Core::bind_draw_framebuffer(GLuint framebuffer) {
    if (gl.draw_framebuffer == framebuffer) return;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    gl.draw_framebuffer = framebuffer;
}

void Core::bind_read_framebuffer(GLuint framebuffer) {
    if (gl.read_framebuffer == framebuffer) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    gl.read_framebuffer = framebuffer;
}

void Core::set_blend(const std::optional<BlendState>& blend) {
    const bool enabled = blend.has_value();
    set_capability(GL_BLEND, gl.blend, enabled);
    if (enabled && gl.blend_funcs != blend) {
        glBlendFuncSeparate(
            gl_blend_factor(blend->color.src_factor), gl_blend_factor(blend->color.dst_factor),
            gl_blend_factor(blend->alpha.src_factor), gl_blend_factor(blend->alpha.dst_factor));
        gl.blend_funcs = blend;
    }
}

void Core::set_scissor_test(bool enabled) {
    set_capability(GL_SCISSOR_TEST, gl.scissor, enabled);
}

void Core::set_framebuffer_srgb(bool enabled) {
    set_capability(GL_FRAMEBUFFER_SRGB, gl.framebuffer_srgb, enabled);
}

// GL unbinds deleted objects from the current context; the cache follows.
void Core::forget_gl_texture(GLuint texture) {
    for (GLuint& bound : gl.textures) {
        if (bound == texture) bound = 0;
    }
}

void Core::forget_gl_buffer(GLuint buffer) {
    for (UniformBinding& bound : gl.uniforms) {
        if (bound.buffer == buffer) bound = {};
    }
    for (auto it = vertex_arrays.begin(); it != vertex_arrays.end();) {
        if (it->first.vertex_buffer == buffer || it->first.index_buffer == buffer) {
            if (gl.vertex_array == it->second) gl.vertex_array = 0;
            glDeleteVertexArrays(1, &it->second);
            it = vertex_arrays.erase(it);
        } else {
            ++it;
        }
    }
}

void Core::forget_gl_program(GLuint program) {
    if (gl.program == program) gl.program = 0;
}

void Core::forget_gl_framebuffer(GLuint framebuffer) {
    if (gl.draw_framebuffer == framebuffer) gl.draw_framebuffer = 0;
    if (gl.read_framebuffer == framebuffer) gl.read_framebuffer = 0;
}

void Core::set_window_orientation(bool window) {
    if (gl.clip_upper_left == window || !has_clip_control) return;
    glClipControl(window ? GL_UPPER_LEFT : GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
    gl.clip_upper_left = window;
}

GLuint Core::framebuffer_of(TextureObject& texture) {
    if (texture.window) return 0;
    if (texture.fbo != 0) return texture.fbo;
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    bind_draw_framebuffer(fbo);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.gl, 0);
    if (glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        bind_draw_framebuffer(0);
        glDeleteFramebuffers(1, &fbo);
        fail("Texture " + quoted(texture.label) + " cannot be drawn into", ErrorType::internal);
        return 0;
    }
    label_object(GL_FRAMEBUFFER, fbo, texture.label);
    texture.fbo = fbo;
    return fbo;
}

std::uint32_t Core::intern_vertex_layout(const VertexBufferLayout& layout) {
    for (std::uint32_t i = 0; i < vertex_layouts.size(); ++i) {
        const auto& known = vertex_layouts[i];
        if (vertex_layout_strides[i] != layout.array_stride ||
            known.size() != layout.attributes.size()) {
            continue;
        }
        if (std::equal(known.begin(), known.end(), layout.attributes.begin(),
                       [](const VertexAttribute& a, const VertexAttribute& b) {
                           return a.format == b.format && a.offset == b.offset &&
                                  a.shader_location == b.shader_location;
                       })) {
            return i;
        }
    }
    vertex_layouts.push_back(layout.attributes);
    vertex_layout_strides.push_back(layout.array_stride);
    return static_cast<std::uint32_t>(vertex_layouts.size() - 1);
}

GLuint Core::vertex_array_for(const VertexArrayKey& key) {
    if (auto it = vertex_arrays.find(key); it != vertex_arrays.end()) return it->second;
    GLuint vertex_array = 0;
    glGenVertexArrays(1, &vertex_array);
    bind_vertex_array(vertex_array);
    if (key.vertex_buffer != 0 && key.layout < vertex_layouts.size()) {
        glBindBuffer(GL_ARRAY_BUFFER, key.vertex_buffer);
        const auto stride = static_cast<GLsizei>(vertex_layout_strides[key.layout]);
        for (const VertexAttribute& attribute : vertex_layouts[key.layout]) {
            glEnableVertexAttribArray(attribute.shader_location);
            glVertexAttribPointer(attribute.shader_location, 2, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(static_cast<std::uintptr_t>(
                                      key.vertex_offset + attribute.offset)));
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, key.index_buffer);
    vertex_arrays.emplace(key, vertex_array);
    return vertex_array;
}

void Core::label_object(GLenum kind, GLuint name, std::string_view object_label) const {
    if (!has_debug_labels || object_label.empty() || name == 0) return;
    glObjectLabel(kind, name, static_cast<GLsizei>(object_label.size()), object_label.data());
}

void Core::destroy_texture_storage(TextureObject& texture) {
    if (texture.fbo != 0) {
        forget_gl_framebuffer(texture.fbo);
        glDeleteFramebuffers(1, &texture.fbo);
        texture.fbo = 0;
    }
    if (texture.gl != 0) {
        forget_gl_texture(texture.gl);
        glDeleteTextures(1, &texture.gl);
        texture.gl = 0;
    }
    texture.destroyed = true;
}

void Core::delete_buffer_storage(BufferObject& buffer) {
    if (buffer.gl != 0) {
        forget_gl_buffer(buffer.gl);
        glDeleteBuffers(1, &buffer.gl);
        buffer.gl = 0;
    }
    buffer.shadow.clear();
    buffer.shadow.shrink_to_fit();
}

TextureObject* Core::live_texture(Texture handle, std::string_view what) {
    TextureObject* texture = textures.get(handle);
    if (texture == nullptr) {
        fail(std::string(what) + ": the texture does not exist (released or never made)");
        return nullptr;
    }
    if (!texture->valid) {
        fail(std::string(what) + ": texture " + quoted(texture->label) + " is invalid");
        return nullptr;
    }
    if (texture->destroyed) {
        fail(std::string(what) + ": texture " + quoted(texture->label) + " is destroyed");
        return nullptr;
    }
    return texture;
}

BufferObject* Core::live_buffer(Buffer handle, std::string_view what) {
    BufferObject* buffer = buffers.get(handle);
    if (buffer == nullptr) {
        fail(std::string(what) + ": the buffer does not exist (released or never made)");
        return nullptr;
    }
    if (!buffer->valid) {
        fail(std::string(what) + ": buffer " + quoted(buffer->label) + " is invalid");
        return nullptr;
    }
    return buffer;
}

}  // namespace velto::gfx::gpu::detail

// The OpenGL driver's set-up, the GL state cache, framebuffers and vertex arrays.
#include "veltogfx/gpu/gl/gl_driver.hpp"

#include <algorithm>

#include "veltogfx/window/window.hpp"

namespace velto::gfx::gpu::detail::gl {
namespace {

// GL hands back the pointer given to glDebugMessageCallback, here the Core, so errors inside GL
// surface as internal errors of the device.
void GLAPIENTRY on_gl_debug_message(GLenum /*source*/, GLenum type, GLuint /*id*/,
                                    GLenum /*severity*/, GLsizei length, const GLchar* message,
                                    const void* user) {
    if (type != GL_DEBUG_TYPE_ERROR) return;
    auto* core = static_cast<Core*>(const_cast<void*>(user));
    // A negative length is taken to mean that the text ends at its null character.
    const std::string_view text = length >= 0
                                      ? std::string_view(message, static_cast<std::size_t>(length))
                                      : std::string_view(message);
    core->fail("OpenGL error: " + std::string(text), ErrorType::internal);
}

// Enables or disables a GL capability unless the cache says it already is.
void set_capability(GLenum capability, bool& cached, bool enabled) {
    // The flag must be the cache field that belongs to this capability, because it alone decides
    // whether GL is called.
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
    // Reached only by a value outside the enumeration, as the switch handles its cases without a
    // default.
    return GL_ONE;
}

}  // namespace

GlDriver::GlDriver(Core& core) : core_(core) {
    // Must come first: the version and extension checks and the GL calls below need a current
    // context.
    core_.window->make_context_current();
    // The swap waits for the display where it can; presents are paced where it cannot.
    core_.window->set_swap_interval(1);
    // Each feature counts as present from the core version that includes it, or earlier through
    // its extension.
    has_debug_labels_ = epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_KHR_debug");
    has_viewport_float_ =
        epoxy_gl_version() >= 41 || epoxy_has_gl_extension("GL_ARB_viewport_array");
    has_clip_control_ = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
    if (has_debug_labels_) {
        glEnable(GL_DEBUG_OUTPUT);
        // Synchronous output runs the callback inside the GL call that failed, on the same thread,
        // so the error reaches the core before the next command.
        glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        // Order matters: everything is muted first, then errors alone are let through again. The
        // other way round would silence them too.
        glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_FALSE);
        glDebugMessageControl(GL_DONT_CARE, GL_DEBUG_TYPE_ERROR, GL_DONT_CARE, 0, nullptr, GL_TRUE);
        // GL keeps this raw pointer to the core, which is why begin_teardown removes the callback.
        glDebugMessageCallback(on_gl_debug_message, &core_);
    }
    // Brings the context in line with the defaults of GlState, whose flags start false; a
    // capability left on would otherwise never be disabled, as the cache would claim it is off.
    // Depth test, culling and the blend equation have no cache entry and are set just here.
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_FRAMEBUFFER_SRGB);
    glBlendEquation(GL_FUNC_ADD);
    // Rows may start at any byte. GL's default alignment of 4 would assume padding after rows
    // whose length is not a multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
}

// Detaches the callback while the core still exists, so errors raised during the rest of the
// teardown are not reported to it.
void GlDriver::begin_teardown() {
    core_.window->make_context_current();
    if (has_debug_labels_) glDebugMessageCallback(nullptr, nullptr);
}

// The context may have changed since the last command, and deleting names in another context would
// hit the wrong objects. Framebuffers are not deleted here, as their names are held by the
// textures.
GlDriver::~GlDriver() {
    core_.window->make_context_current();
    for (auto& [key, vertex_array] : vertex_arrays_) glDeleteVertexArrays(1, &vertex_array);
}

void GlDriver::use_program(GLuint program, std::string_view program_label) {
    if (gl_.program == program) return;
    glUseProgram(program);
    gl_.program = program;
    // Comes after the early return, so the trace shows the binds that reached GL and not the ones
    // the cache saved.
    if (tracing()) trace(testing::TraceOp::gl_use_program, std::string(program_label), {}, program);
}

void GlDriver::bind_vertex_array(GLuint vertex_array) {
    if (gl_.vertex_array == vertex_array) return;
    glBindVertexArray(vertex_array);
    gl_.vertex_array = vertex_array;
    if (tracing()) trace(testing::TraceOp::gl_bind_vertex_array, {}, {}, vertex_array);
}

// The unit is made active even when it holds the texture already: uploads and parameter calls
// that follow act on the active unit's texture, and a draw since may have made another unit
// active (the upload would then land in whatever texture that unit holds).
void GlDriver::bind_texture(std::uint32_t unit, GLuint texture, std::string_view texture_label) {
    if (gl_.active_unit != unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        gl_.active_unit = unit;
    }
    if (gl_.textures[unit] == texture) return;
    glBindTexture(GL_TEXTURE_2D, texture);
    gl_.textures[unit] = texture;
    // Binds on the scratch unit serve uploads and copies rather than draws, and are left out of
    // the trace.
    if (tracing() && unit != kScratchUnit) {
        trace(testing::TraceOp::gl_bind_texture, std::string(texture_label), {}, unit, texture);
    }
}

void GlDriver::bind_sampler(std::uint32_t unit, GLuint sampler) {
    // glBindSampler names its unit directly, so the active unit plays no part here.
    if (gl_.samplers[unit] == sampler) return;
    glBindSampler(unit, sampler);
    gl_.samplers[unit] = sampler;
}

void GlDriver::bind_uniform_buffer(std::uint32_t binding, const UniformBinding& range) {
    // Compares buffer, offset and size together: moving to another slice of the same buffer still
    // needs a new bind.
    if (gl_.uniforms[binding] == range) return;
    glBindBufferRange(GL_UNIFORM_BUFFER, binding, range.buffer, range.offset, range.size);
    gl_.uniforms[binding] = range;
}

void GlDriver::bind_draw_framebuffer(GLuint framebuffer) {
    if (gl_.draw_framebuffer == framebuffer) return;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    gl_.draw_framebuffer = framebuffer;
}

void GlDriver::bind_read_framebuffer(GLuint framebuffer) {
    if (gl_.read_framebuffer == framebuffer) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    gl_.read_framebuffer = framebuffer;
}

void GlDriver::set_blend(const std::optional<BlendState>& blend) {
    const bool enabled = blend.has_value();
    set_capability(GL_BLEND, gl_.blend, enabled);
    // The factors stay in GL while blending is off, and so does their cache entry. Drawing with
    // blend A, then without, then with A again toggles GL_BLEND but sends the factors once.
    if (enabled && gl_.blend_funcs != blend) {
        glBlendFuncSeparate(
            gl_blend_factor(blend->color.src_factor), gl_blend_factor(blend->color.dst_factor),
            gl_blend_factor(blend->alpha.src_factor), gl_blend_factor(blend->alpha.dst_factor));
        gl_.blend_funcs = blend;
    }
}

void GlDriver::set_scissor_test(bool enabled) {
    set_capability(GL_SCISSOR_TEST, gl_.scissor, enabled);
}

void GlDriver::set_framebuffer_srgb(bool enabled) {
    set_capability(GL_FRAMEBUFFER_SRGB, gl_.framebuffer_srgb, enabled);
}

// GL unbinds deleted objects from the current context; the cache follows.
void GlDriver::forget_gl_texture(GLuint texture) {
    // A texture may sit on several units, so all are checked. GL can reuse a deleted name, and a
    // stale entry would make bind_texture skip the bind for the new texture.
    for (GLuint& bound : gl_.textures) {
        if (bound == texture) bound = 0;
    }
}

void GlDriver::forget_gl_buffer(GLuint buffer) {
    for (UniformBinding& bound : gl_.uniforms) {
        if (bound.buffer == buffer) bound = {};
    }
    // A vertex array refers to the buffers it was built with. If it stayed in the map, a new
    // buffer that got the same name would find it and draw from the old buffer's attachment.
    for (auto it = vertex_arrays_.begin(); it != vertex_arrays_.end();) {
        if (it->first.vertex_buffer == buffer || it->first.index_buffer == buffer) {
            // Deleting the bound vertex array makes GL fall back to 0, and the cache must agree.
            if (gl_.vertex_array == it->second) gl_.vertex_array = 0;
            glDeleteVertexArrays(1, &it->second);
            it = vertex_arrays_.erase(it);
        } else {
            ++it;
        }
    }
}

void GlDriver::forget_gl_program(GLuint program) {
    // GL keeps a deleted program in use until another replaces it; the zero makes the next
    // use_program call glUseProgram instead of comparing with a dead name.
    if (gl_.program == program) gl_.program = 0;
}

void GlDriver::forget_gl_framebuffer(GLuint framebuffer) {
    // One framebuffer can hold both bindings at once, so the two are tested separately.
    if (gl_.draw_framebuffer == framebuffer) gl_.draw_framebuffer = 0;
    if (gl_.read_framebuffer == framebuffer) gl_.read_framebuffer = 0;
}

void GlDriver::set_window_orientation(bool window) {
    // Without clip control the cached value stays false, which matches GL's own default of a lower
    // left origin.
    if (gl_.clip_upper_left == window || !has_clip_control_) return;
    // The depth range given is GL's default; only the origin changes.
    glClipControl(window ? GL_UPPER_LEFT : GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
    gl_.clip_upper_left = window;
}

// Creates the framebuffer lazily and keeps it in the texture. A call that creates one also changes
// the draw binding, so callers bind their own target afterwards.
GLuint GlDriver::framebuffer_of(TextureObject& texture) {
    if (texture.window) return 0;
    auto& native = static_cast<GlTexture&>(*texture.native);
    if (native.fbo != 0) return native.fbo;
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    bind_draw_framebuffer(fbo);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, native.name,
                           0);
    if (glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        // Unbinding through the cache before the deletion keeps it from holding a dead name.
        // native.fbo stays 0, so a later call tries again and reports the failure again.
        bind_draw_framebuffer(0);
        glDeleteFramebuffers(1, &fbo);
        core_.fail("Texture " + quoted(texture.label) + " cannot be drawn into",
                   ErrorType::internal);
        return 0;
    }
    label_object(GL_FRAMEBUFFER, fbo, texture.label);
    native.fbo = fbo;
    return fbo;
}

// Gives equal layouts the same index, so pipelines with the same layout can share vertex arrays.
// Attribute order counts: the same attributes listed in another order get an index of their own.
std::uint32_t GlDriver::intern_vertex_layout(const VertexBufferLayout& layout) {
    for (std::uint32_t i = 0; i < vertex_layouts_.size(); ++i) {
        const auto& known = vertex_layouts_[i];
        // The size check also guards std::equal below, which reads as many elements from the
        // second range as the first one has.
        if (vertex_layout_strides_[i] != layout.array_stride ||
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
    // The two vectors run in parallel and must grow together. Entries are only appended, so an
    // index held by a pipeline or a key keeps its meaning.
    vertex_layouts_.push_back(layout.attributes);
    vertex_layout_strides_.push_back(layout.array_stride);
    return static_cast<std::uint32_t>(vertex_layouts_.size() - 1);
}

GLuint GlDriver::vertex_array_for(const VertexArrayKey& key) {
    if (auto it = vertex_arrays_.find(key); it != vertex_arrays_.end()) return it->second;
    GLuint vertex_array = 0;
    glGenVertexArrays(1, &vertex_array);
    // The attribute and index buffer calls below record into the bound vertex array, so this bind
    // has to precede them.
    bind_vertex_array(vertex_array);
    if (key.vertex_buffer != 0 && key.layout < vertex_layouts_.size()) {
        // glVertexAttribPointer stores the buffer bound to GL_ARRAY_BUFFER at the time of the
        // call.
        glBindBuffer(GL_ARRAY_BUFFER, key.vertex_buffer);
        const auto stride = static_cast<GLsizei>(vertex_layout_strides_[key.layout]);
        for (const VertexAttribute& attribute : vertex_layouts_[key.layout]) {
            glEnableVertexAttribArray(attribute.shader_location);
            // The draw's vertex offset is baked in: 1024 plus an attribute offset of 8 gives 1032.
            // A different offset therefore needs a different key and vertex array.
            glVertexAttribPointer(attribute.shader_location, 2, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(static_cast<std::uintptr_t>(
                                      key.vertex_offset + attribute.offset)));
        }
        // This binding is not part of the vertex array, so clearing it leaves the recorded
        // attributes intact.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    // The index buffer binding is part of the vertex array, so it is left in place; unbinding it
    // here would take the indices away from later draws.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, key.index_buffer);
    vertex_arrays_.emplace(key, vertex_array);
    return vertex_array;
}

void GlDriver::label_object(GLenum kind, GLuint name, std::string_view object_label) const {
    if (!has_debug_labels_ || object_label.empty() || name == 0) return;
    // The length is passed because a string_view need not end in a null character.
    glObjectLabel(kind, name, static_cast<GLsizei>(object_label.size()), object_label.data());
}

}  // namespace velto::gfx::gpu::detail::gl

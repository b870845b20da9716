// OpenGL passes, draws and copies, each run as it is called.
#include <cmath>

#include "veltogfx/gpu/gl/gl_driver.hpp"

namespace velto::gfx::gpu::detail::gl {
namespace {

// A linear search that returns the first match, or null if the group lacks the binding. draw
// dereferences the result untested, so the group it is given must hold each binding the pipeline
// names.
const BoundResource* resource_at(const BindGroupObject& group, std::uint32_t binding) {
    for (const BoundResource& resource : group.resources) {
        if (resource.binding == binding) return &resource;
    }
    return nullptr;
}

// Name 0 is GL's "no buffer", which is what the vertex array key needs when a draw has no index
// buffer.
GLuint buffer_name(const BufferObject* buffer) {
    return buffer == nullptr ? 0 : static_cast<const GlBuffer&>(*buffer->native).name;
}

}  // namespace

// Returns false, with no state of the pass set, when the target has no usable framebuffer. For a
// window texture 0 is the right name, hence the second half of the test below.
bool GlDriver::begin_pass(TextureObject& target, const Color* clear) {
    const GLuint framebuffer = framebuffer_of(target);
    if (framebuffer == 0 && !target.window) return false;
    // Remembered because copies and framebuffer creation rebind the draw framebuffer; set_viewport
    // and draw bind this one again.
    pass_framebuffer_ = framebuffer;
    bind_draw_framebuffer(framebuffer);
    // For an sRGB target GL encodes the linear colours on writing, and this covers the clear below
    // as well as the draws.
    set_framebuffer_srgb(is_srgb(target.format));
    // A clear covers the whole attachment, whatever viewport and scissor follow.
    set_scissor_test(false);
    glViewport(0, 0, static_cast<GLsizei>(target.width), static_cast<GLsizei>(target.height));
    // A null clear keeps what the target already holds.
    if (clear != nullptr) {
        glClearColor(static_cast<float>(clear->r), static_cast<float>(clear->g),
                     static_cast<float>(clear->b), static_cast<float>(clear->a));
        glClear(GL_COLOR_BUFFER_BIT);
    }
    return true;
}

void GlDriver::set_viewport(float x, float y, float width, float height, float /*min_depth*/,
                            float /*max_depth*/) {
    const PassState& pass = core_.pass;
    bind_draw_framebuffer(pass_framebuffer_);
    // The window's rows count from the bottom.
    const float gl_y = pass.window ? static_cast<float>(pass.height) - y - height : y;
    // The indexed call keeps fractions of a pixel. The fallback takes integers and rounds each
    // value by itself, halves away from zero, so x 10.5 becomes 11.
    if (has_viewport_float_) {
        glViewportIndexedf(0, x, gl_y, width, height);
    } else {
        glViewport(static_cast<GLint>(std::lround(x)), static_cast<GLint>(std::lround(gl_y)),
                   static_cast<GLsizei>(std::lround(width)),
                   static_cast<GLsizei>(std::lround(height)));
    }
}

void GlDriver::set_scissor(std::uint32_t x, std::uint32_t y, std::uint32_t width,
                           std::uint32_t height) {
    const PassState& pass = core_.pass;
    // Unsigned arithmetic: y + height must not exceed the pass height for a window target, or the
    // result wraps around. A strip 50 high at the top of a 600 high window lands at row 550.
    const std::uint32_t gl_y = pass.window ? pass.height - y - height : y;
    glScissor(static_cast<GLint>(x), static_cast<GLint>(gl_y), static_cast<GLsizei>(width),
              static_cast<GLsizei>(height));
    set_scissor_test(true);
}

// Sets all the state the draw depends on each time instead of trusting the previous draw, since
// copies and uploads may come between; the cache turns the repeated settings into cheap
// comparisons.
void GlDriver::draw(const DrawCall& call) {
    const PassState& pass = core_.pass;
    const RenderPipelineObject& pipeline = *call.pipeline;
    const auto& native = static_cast<const GlPipeline&>(*pipeline.native);
    bind_draw_framebuffer(pass_framebuffer_);
    set_window_orientation(pass.window);
    // begin_pass and the copies switch the test off, so it is restored here from the pass. The
    // rectangle itself stays in GL while the test is disabled.
    set_scissor_test(pass.scissor);
    set_framebuffer_srgb(is_srgb(pass.format));
    use_program(native.program, pipeline.label);
    set_blend(pipeline.blend);
    const GLuint index_gl = buffer_name(call.index_buffer);
    // Without a vertex buffer the layout and offset are zeroed, so such pipelines share one vertex
    // array per index buffer instead of each making its own.
    const VertexArrayKey key =
        pipeline.has_vertex_buffer
            ? VertexArrayKey{native.vertex_layout, buffer_name(call.vertex_buffer),
                             call.vertex_offset, index_gl}
            : VertexArrayKey{0, 0, 0, index_gl};
    bind_vertex_array(vertex_array_for(key));
    if (const BindGroupObject* group = call.group) {
        // The block's binding number is also its GL binding point and the index into the cache's
        // uniform slots.
        for (const UniformUse& use : pipeline.uniforms) {
            const BoundResource* resource = resource_at(*group, use.binding);
            bind_uniform_buffer(use.binding, {buffer_name(core_.buffers.get(resource->buffer)),
                                              static_cast<GLintptr>(resource->offset),
                                              static_cast<GLsizeiptr>(resource->size)});
        }
        // The pipeline lists one entry per texture and sampler pair, so a texture used with two
        // samplers is bound to two units.
        for (const SamplerUnit& use : native.samplers) {
            const BoundResource* texture_resource = resource_at(*group, use.texture_binding);
            // The group stores handles, not pointers: the view leads to its texture, and only the
            // texture holds the GL name. Both must still be alive at this point.
            const TextureObject* texture =
                core_.textures.get(core_.views.get(texture_resource->view)->texture);
            bind_texture(use.unit, static_cast<const GlTexture&>(*texture->native).name,
                         texture->label);
            // A texture only fetched from keeps its own nearest filtering: no sampler object.
            if (use.sampler_binding == kNoSamplerBinding) {
                // A sampler object left on the unit by an earlier draw would override the
                // texture's own filtering, so it is removed explicitly.
                bind_sampler(use.unit, 0);
                continue;
            }
            const BoundResource* sampler_resource = resource_at(*group, use.sampler_binding);
            bind_sampler(use.unit, static_cast<const GlSampler&>(
                                       *core_.samplers.get(sampler_resource->sampler)->native)
                                       .name);
        }
    }
    if (!call.indexed) {
        if (call.instance_count == 1) {
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(call.first),
                         static_cast<GLsizei>(call.count));
        } else {
            glDrawArraysInstanced(GL_TRIANGLES, static_cast<GLint>(call.first),
                                  static_cast<GLsizei>(call.count),
                                  static_cast<GLsizei>(call.instance_count));
        }
        return;
    }
    const bool short_indices = call.index_format == IndexFormat::uint16;
    const GLenum type = short_indices ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    // With an index buffer bound, GL reads this pointer as a byte offset. For index_offset 256,
    // first 6 and 16-bit indices it is 256 + 6 * 2 = 268. Widening first to 64 bits keeps the
    // product from overflowing.
    const auto* offset = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(
        call.index_offset + std::uint64_t{call.first} * (short_indices ? 2 : 4)));
    const auto count = static_cast<GLsizei>(call.count);
    // The plain call can express neither a base vertex nor an instance count other than 1; a count
    // of 0 therefore takes the other branch, where GL draws nothing.
    if (call.instance_count == 1 && call.base_vertex == 0) {
        glDrawElements(GL_TRIANGLES, count, type, offset);
    } else {
        glDrawElementsInstancedBaseVertex(GL_TRIANGLES, count, type, offset,
                                          static_cast<GLsizei>(call.instance_count),
                                          call.base_vertex);
    }
}

void GlDriver::copy_texture_to_texture(TextureObject& from, const Origin3d& from_origin,
                                       TextureObject& to, const Origin3d& to_origin,
                                       const Extent3d& size) {
    // Both framebuffers are looked up before either is bound, because making one changes the draw
    // binding. A result of 0, from a failure or a window texture, turns the copy into a no-op;
    // binding 0 would touch the window instead.
    const GLuint read = framebuffer_of(from);
    const GLuint draw = framebuffer_of(to);
    if (read == 0 || draw == 0) return;
    // A blit obeys the scissor rectangle and the sRGB switch, and either could be left on by the
    // pass before.
    set_scissor_test(false);
    set_framebuffer_srgb(false);
    bind_read_framebuffer(read);
    bind_draw_framebuffer(draw);
    const auto sx = static_cast<GLint>(from_origin.x);
    const auto sy = static_cast<GLint>(from_origin.y);
    const auto dx = static_cast<GLint>(to_origin.x);
    const auto dy = static_cast<GLint>(to_origin.y);
    const auto w = static_cast<GLint>(size.width);
    const auto h = static_cast<GLint>(size.height);
    // No flip is needed, as both textures keep their top row at row 0. The equal extents mean that
    // nothing is scaled.
    glBlitFramebuffer(sx, sy, sx + w, sy + h, dx, dy, dx + w, dy + h, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
}

void GlDriver::copy_texture_to_buffer(TextureObject& from, const Origin3d& origin, BufferObject& to,
                                      std::uint64_t offset, std::uint32_t bytes_per_row,
                                      const Extent3d& size) {
    const GLuint read = framebuffer_of(from);
    if (read == 0) return;
    bind_read_framebuffer(read);
    // GL counts the row length in texels, so the byte pitch is divided: if a texel takes 4 bytes,
    // a pitch of 1024 gives 256. The pitch should be a whole number of texels, since the division
    // drops any remainder.
    glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(bytes_per_row / kBytesPerTexel));
    const auto x = static_cast<GLint>(origin.x);
    const auto y = static_cast<GLint>(origin.y);
    const auto w = static_cast<GLsizei>(size.width);
    const auto h = static_cast<GLsizei>(size.height);
    const GLenum format = transfer_format(from.format);
    auto& native = static_cast<GlBuffer&>(*to.native);
    // Read-back buffers have no GL object; their pixels go straight into client memory, and the
    // call returns only once they are there. The shadow must already be large enough for the
    // offset plus the copied rows.
    if (native.name == 0) {
        glReadPixels(x, y, w, h, format, GL_UNSIGNED_BYTE, native.shadow.data() + offset);
    } else {
        // While a pack buffer is bound, GL takes the last argument of glReadPixels as a byte
        // offset into it, not as an address.
        glBindBuffer(GL_PIXEL_PACK_BUFFER, native.name);
        glReadPixels(x, y, w, h, format, GL_UNSIGNED_BYTE,
                     reinterpret_cast<void*>(static_cast<std::uintptr_t>(offset)));
        // Left bound, it would make the next read into a shadow treat the memory address as an
        // offset.
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    }
    // Back to 0, meaning rows as wide as the area read, so the pitch of this copy does not leak
    // into later reads.
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
}

}  // namespace velto::gfx::gpu::detail::gl

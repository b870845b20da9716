// OpenGL buffers, textures and samplers, and the writes into them.
#include <cstring>

#include "veltogfx/gpu/gl/gl_driver.hpp"

namespace velto::gfx::gpu::detail::gl {

GLenum internal_format(TextureFormat format) {
    return is_srgb(format) ? GL_SRGB8_ALPHA8 : GL_RGBA8;
}

GLenum transfer_format(TextureFormat format) {
    return format == TextureFormat::bgra8unorm || format == TextureFormat::bgra8unorm_srgb
               ? GL_BGRA
               : GL_RGBA;
}

// A GL buffer for drawing, or host memory for read-back.
std::optional<std::string> GlDriver::create_buffer(BufferObject& buffer, const std::byte* contents,
                                                   std::size_t contents_size) {
    auto native = std::make_unique<GlBuffer>();
    std::vector<std::byte> bytes(buffer.size);
    if (contents != nullptr) std::memcpy(bytes.data(), contents, contents_size);
    if ((buffer.usage & buffer_usage::map_read) != 0) {
        native->shadow = std::move(bytes);
    } else {
        glGenBuffers(1, &native->name);
        glBindBuffer(GL_COPY_WRITE_BUFFER, native->name);
        glBufferData(
            GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(buffer.size), bytes.data(),
            (buffer.usage & buffer_usage::copy_dst) != 0 ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
        label_object(GL_BUFFER, native->name, buffer.label);
    }
    buffer.native = std::move(native);
    return std::nullopt;
}

void GlDriver::destroy_buffer(BufferObject& buffer) {
    auto* native = static_cast<GlBuffer*>(buffer.native.get());
    if (native == nullptr) return;
    if (native->name != 0) {
        forget_gl_buffer(native->name);
        glDeleteBuffers(1, &native->name);
    }
    buffer.native.reset();
}

Bytes GlDriver::readable_bytes(const BufferObject& buffer) {
    const auto* native = static_cast<const GlBuffer*>(buffer.native.get());
    if (native == nullptr) return {};
    return Bytes(native->shadow.data(), native->shadow.size());
}

std::optional<std::string> GlDriver::create_texture(TextureObject& texture,
                                                    const std::byte* pixels) {
    auto owned = std::make_unique<GlTexture>();
    GlTexture& native = *owned;
    texture.native = std::move(owned);
    glGenTextures(1, &native.name);
    bind_texture(kScratchUnit, native.name, texture.label);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal_format(texture.format)),
                 static_cast<GLsizei>(texture.width), static_cast<GLsizei>(texture.height), 0,
                 transfer_format(texture.format), GL_UNSIGNED_BYTE, pixels);
    label_object(GL_TEXTURE, native.name, texture.label);
    if (pixels == nullptr) {
        // New textures read as transparent black.
        const GLuint fbo = framebuffer_of(texture);
        if (fbo != 0) {
            set_scissor_test(false);
            bind_draw_framebuffer(fbo);
            glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
    }
    return std::nullopt;
}

void GlDriver::destroy_texture(TextureObject& texture) {
    auto* native = static_cast<GlTexture*>(texture.native.get());
    if (native == nullptr) return;
    if (native->fbo != 0) {
        forget_gl_framebuffer(native->fbo);
        glDeleteFramebuffers(1, &native->fbo);
    }
    if (native->name != 0) {
        forget_gl_texture(native->name);
        glDeleteTextures(1, &native->name);
    }
    texture.native.reset();
}

std::optional<std::string> GlDriver::create_sampler(SamplerObject& sampler,
                                                    const SamplerDescriptor& descriptor) {
    auto native = std::make_unique<GlSampler>();
    glGenSamplers(1, &native->name);
    const GLuint name = native->name;
    const auto wrap = [](AddressMode mode) {
        return mode == AddressMode::repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    };
    glSamplerParameteri(name, GL_TEXTURE_WRAP_S, wrap(descriptor.address_mode_u));
    glSamplerParameteri(name, GL_TEXTURE_WRAP_T, wrap(descriptor.address_mode_v));
    glSamplerParameteri(name, GL_TEXTURE_WRAP_R, wrap(descriptor.address_mode_w));
    glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER,
                        descriptor.mag_filter == FilterMode::nearest ? GL_NEAREST : GL_LINEAR);
    // Every texture has one mip level, so the mipmap filter changes nothing; leaving it out of
    // GL's filter spares the per-pixel level selection.
    glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER,
                        descriptor.min_filter == FilterMode::nearest ? GL_NEAREST : GL_LINEAR);
    glSamplerParameterf(name, GL_TEXTURE_MIN_LOD, descriptor.lod_min_clamp);
    glSamplerParameterf(name, GL_TEXTURE_MAX_LOD, descriptor.lod_max_clamp);
    label_object(GL_SAMPLER, name, sampler.label);
    sampler.native = std::move(native);
    return std::nullopt;
}

void GlDriver::destroy_sampler(SamplerObject& sampler) {
    auto* native = static_cast<GlSampler*>(sampler.native.get());
    if (native == nullptr) return;
    for (std::uint32_t unit = 0; unit < kTrackedUnits; ++unit) {
        if (gl_.samplers[unit] == native->name) gl_.samplers[unit] = 0;
    }
    glDeleteSamplers(1, &native->name);
    sampler.native.reset();
}

void GlDriver::write_buffer(BufferObject& buffer, std::uint64_t offset, Bytes data) {
    auto& native = static_cast<GlBuffer&>(*buffer.native);
    if (native.name == 0) {
        std::copy(data.begin(), data.end(),
                  native.shadow.begin() + static_cast<std::ptrdiff_t>(offset));
        return;
    }
    glBindBuffer(GL_COPY_WRITE_BUFFER, native.name);
    glBufferSubData(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(offset),
                    static_cast<GLsizeiptr>(data.size()), data.data());
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
}

void GlDriver::write_texture(TextureObject& texture, const Origin3d& origin, const std::byte* first,
                             std::uint32_t bytes_per_row, const Extent3d& size) {
    bind_texture(kScratchUnit, static_cast<GlTexture&>(*texture.native).name, texture.label);
    const GLenum format = transfer_format(texture.format);
    const auto x = static_cast<GLint>(origin.x);
    const auto y = static_cast<GLint>(origin.y);
    const auto w = static_cast<GLsizei>(size.width);
    if (bytes_per_row % kBytesPerTexel == 0) {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(bytes_per_row / kBytesPerTexel));
        glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, static_cast<GLsizei>(size.height), format,
                        GL_UNSIGNED_BYTE, first);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        return;
    }
    // GL strides rows in whole texels; other strides go one row at a time.
    for (std::uint32_t row = 0; row < size.height; ++row) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, x, y + static_cast<GLint>(row), w, 1, format,
                        GL_UNSIGNED_BYTE, first + std::uint64_t{row} * bytes_per_row);
    }
}

}  // namespace velto::gfx::gpu::detail::gl

// The batch pass of a frame: each range of the shared screen geometry drawn by the first route
// that applies (the sprite's shader, the layer's shader, once per piece for a split target, or
// the plain textured pipelines). Shader bind groups are kept until another texture is drawn.
#include "veltobase/log.hpp"
#include "veltogfx/gpu_renderer/gpu_renderer.hpp"

namespace velto::gfx {
namespace {

using namespace gpu_renderer;

// Draws one batch of screen geometry into the surface view in a single render pass. draw_batch
// binds the shared vertex and index buffers once, then draw_range picks a route for a range; the
// sprite and layer routes answer false when they cannot draw, and the next route is tried. Both
// shader routes find a ShaderInstance by sprite or layer number and take the pipelines from the
// shader whose name it holds. The layer route also writes uniforms while the pass is being
// recorded, and those writes take effect ahead of commands submitted later.
constexpr std::string_view kLogTarget = "veltogfx::gpu_renderer";

// Float slots 9 to 12 of the parameters: how a layer's texture coordinates map onto a piece.
constexpr std::size_t kPieceSlot = 8 + 9;

}  // namespace

// A shader image is stored as a handle and turned into a view here, when a bind group is built. A
// binding without an image, or whose handle has no plain record, gets `fallback`.
gpu::TextureView GpuRenderer::image_param_view(const ShaderInstance& instance,
                                               std::uint32_t binding,
                                               gpu::TextureView fallback) const {
    const auto found = instance.images.find(binding);
    if (found == instance.images.end()) return fallback;
    const TextureRecord* record = table_.plain(found->second);
    return record != nullptr ? record->view : fallback;
}

std::vector<gpu::BindGroupEntry> GpuRenderer::user_shader_entries(const ShaderInstance& instance,
                                                                  gpu::Buffer uniforms,
                                                                  gpu::TextureView sampled,
                                                                  gpu::TextureView target) const {
    // The numbers must match user_layout in shader_slots.cpp: 0 the uniform block, 1 the drawn
    // texture, 2 the sampler, 3 the target and 4 to 7 the images. A bind group needs an entry for
    // each binding of its layout, so slots without an image are filled with the drawn texture.
    std::vector<gpu::BindGroupEntry> entries{
        {0, gpu::BufferBinding{uniforms}}, {1, sampled}, {2, builtins_.sampler}, {3, target}};
    for (std::uint32_t binding = 4; binding <= 7; ++binding) {
        entries.push_back({binding, image_param_view(instance, binding, sampled)});
    }
    return entries;
}

// Drops what was built from texture views and leaves the instance's own uniform buffer, parameters
// and images alone, so a later draw can build the groups again. Without a device the handles are
// merely forgotten.
void GpuRenderer::release_instance_caches(ShaderInstance& instance) {
    if (device_) {
        if (instance.bind_group) device_->release(*instance.bind_group);
        for (const LayerShaderPiece& piece : instance.pieces) {
            device_->release(piece.bind_group);
            device_->release(piece.uniforms);
        }
    }
    instance.bind_group.reset();
    instance.pieces.clear();
    instance.bound_texture.reset();
}

void GpuRenderer::draw_batch(gpu::CommandEncoder& encoder, gpu::TextureView surface,
                             const screen_draw::Batch& batch) {
    // `load` keeps what is already on the surface; a clear here would erase it.
    gpu::RenderPass pass =
        encoder.begin_render_pass({"present_draws", {surface, gpu::LoadOp::load}});
    set_screen_viewport(pass);
    pass.set_vertex_buffer(0, {screen_vb_.buffer});
    pass.set_index_buffer({screen_ib_.buffer}, gpu::IndexFormat::uint32);
    for (const DrawRange& range : batch.ranges) draw_range(pass, range);
    pass.end();
}

void GpuRenderer::draw_range(gpu::RenderPass& pass, const DrawRange& range) {
    const TextureRecord* texture = table_.plain(range.texture);
    if (texture == nullptr) return;
    if (range.sprite && draw_sprite_shaded(pass, range, *texture)) return;
    if (range.layer && draw_layer_shaded(pass, range, *texture)) return;
    const std::optional<gpu::BindGroup>& group =
        range.blend ? texture->blend_bind_group : texture->noblend_bind_group;
    if (!group) return;
    pass.set_pipeline(range.blend ? builtins_.screen_blend_pipeline
                                  : builtins_.textured_pipeline_noblend);
    pass.set_bind_group(0, *group);
    pass.draw_indexed(range.index_count, 1, range.first_index, 0, 0);
}

bool GpuRenderer::draw_sprite_shaded(gpu::RenderPass& pass, const DrawRange& range,
                                     const TextureRecord& texture) {
    const auto found = sprite_shaders_.find(*range.sprite);
    if (found == sprite_shaders_.end()) return false;
    ShaderInstance& instance = found->second;
    const auto shader = shaders_.find(instance.shader);
    if (shader == shaders_.end()) return false;
    // The bind group holds the view of the drawn texture, so it is rebuilt when the range shows
    // another one. The uniform buffer is bound as it stands: this route writes no uniforms.
    if (!instance.bind_group || instance.bound_texture != range.texture) {
        if (instance.bind_group) device_->release(*instance.bind_group);
        instance.bind_group = device_->create_bind_group(
            {"shader_bg_sprite_" + std::to_string(*range.sprite), shader->second.bind_group_layout,
             user_shader_entries(instance, instance.uniform_buffer, texture.view, texture.view)});
        instance.bound_texture = range.texture;
    }
    pass.set_pipeline(range.blend ? shader->second.pipeline_blend
                                  : shader->second.pipeline_noblend);
    pass.set_bind_group(0, *instance.bind_group);
    pass.draw_indexed(range.index_count, 1, range.first_index, 0, 0);
    return true;
}

void GpuRenderer::rebuild_layer_bind_groups(std::uint8_t layer, ShaderInstance& instance,
                                            const UserShader& shader, const DrawRange& range,
                                            const TextureRecord& texture) {
    release_instance_caches(instance);
    instance.bound_texture = range.texture;
    const std::string id = std::to_string(layer);
    const SplitTextureRecord* split =
        instance.target_texture ? table_.split(*instance.target_texture) : nullptr;
    if (split != nullptr) {
        for (const TexturePiece& piece : split->pieces) {
            const TextureRecord* record = table_.plain(piece.id);
            if (record == nullptr) continue;
            const std::string suffix =
                id + "_chunk_" + std::to_string(piece.x) + "_" + std::to_string(piece.y);
            // Each piece gets its own uniform buffer of 288 bytes, the 72 floats of a block. Queue
            // writes land before the recorded draws run, so with one shared buffer the draws would
            // see the last piece's mapping.
            const gpu::Buffer uniforms =
                device_->create_buffer({"shader_uniforms_layer_" + suffix, 288,
                                        gpu::buffer_usage::uniform | gpu::buffer_usage::copy_dst});
            const gpu::BindGroup group = device_->create_bind_group(
                {"shader_bg_layer_" + suffix, shader.bind_group_layout,
                 user_shader_entries(instance, uniforms, texture.view, record->view)});
            instance.pieces.push_back({group, uniforms, piece.x, piece.y, piece.width, piece.height,
                                       split->width, split->height});
        }
        return;
    }
    // Without a target texture, or with one that has no record, the drawn texture itself is bound
    // as the target.
    gpu::TextureView target = texture.view;
    if (instance.target_texture) {
        if (const TextureRecord* record = table_.plain(*instance.target_texture)) {
            target = record->view;
        } else if (log::enabled(log::Level::warn)) {
            log::warn(kLogTarget, "Layer " + id + " shader: target texture " +
                                      debug_text(*instance.target_texture) + " not found");
        }
    }
    instance.bind_group = device_->create_bind_group(
        {"shader_bg_layer_" + id, shader.bind_group_layout,
         user_shader_entries(instance, instance.uniform_buffer, texture.view, target)});
}

bool GpuRenderer::draw_layer_shaded(gpu::RenderPass& pass, const DrawRange& range,
                                    const TextureRecord& texture) {
    const auto found = layer_shaders_.find(*range.layer);
    if (found == layer_shaders_.end()) return false;
    ShaderInstance& instance = found->second;
    const auto shader = shaders_.find(instance.shader);
    if (shader == shaders_.end()) return false;
    if (!instance.bind_group || instance.bound_texture != range.texture) {
        rebuild_layer_bind_groups(*range.layer, instance, shader->second, range, texture);
    }
    // Neither exists if a split target had no piece with a record; answering false lets draw_range
    // go on to the plain pipelines.
    if (instance.pieces.empty() && !instance.bind_group) return false;
    pass.set_pipeline(range.blend ? shader->second.pipeline_blend
                                  : shader->second.pipeline_noblend);
    // Must come before the mapping is written below: it copies the parameters over floats 8 to 71,
    // and so over the four mapping floats at 17 to 20 as well.
    fill_uniforms(instance, 1.0f);
    if (!instance.pieces.empty()) {
        std::array<float, 72> block = instance.written;
        for (const LayerShaderPiece& piece : instance.pieces) {
            const auto pw = static_cast<float>(piece.width);
            const auto ph = static_cast<float>(piece.height);
            // Scale and offset from whole-texture to piece coordinates. For a piece 1000 wide at x
            // 2000 of a 3000 wide texture the scale is 3 and the offset -2, so u = 2/3 becomes 0
            // and u = 1 stays 1.
            block[kPieceSlot] = static_cast<float>(piece.full_width) / pw;
            block[kPieceSlot + 1] = static_cast<float>(piece.full_height) / ph;
            block[kPieceSlot + 2] = -static_cast<float>(piece.x) / pw;
            block[kPieceSlot + 3] = -static_cast<float>(piece.y) / ph;
            queue_->write_buffer(piece.uniforms, 0, std::as_bytes(std::span(block)));
            pass.set_bind_group(0, piece.bind_group);
            pass.draw_indexed(range.index_count, 1, range.first_index, 0, 0);
        }
        return true;
    }
    // A single target covers the full range of coordinates, so the mapping is the identity.
    // `block` is a reference here, which keeps `written` equal to what the buffer receives.
    std::array<float, 72>& block = instance.written;
    block[kPieceSlot] = 1.0f;
    block[kPieceSlot + 1] = 1.0f;
    block[kPieceSlot + 2] = 0.0f;
    block[kPieceSlot + 3] = 0.0f;
    queue_->write_buffer(instance.uniform_buffer, 0, std::as_bytes(std::span(block)));
    pass.set_bind_group(0, *instance.bind_group);
    pass.draw_indexed(range.index_count, 1, range.first_index, 0, 0);
    return true;
}

}  // namespace velto::gfx

// Makes the renderer's built-in GPU objects: the shared sampler, the bind-group and pipeline
// layouts, the built-in shader modules (WGSL through the translator) and the eight pipelines,
// in the order start-up shows its progress.
#pragma once

#include <string_view>

#include "veltogfx/gpu/device.hpp"
#include "veltogfx/gpu_renderer/gpu_renderer.hpp"
#include "veltogfx/renderer/builtin_shaders.hpp"

namespace velto::gfx::gpu_renderer {

// The vertex buffer layouts of the built-in and user pipelines.
[[nodiscard]] gpu::VertexBufferLayout colored_vertex_layout();   // 8 bytes: position
[[nodiscard]] gpu::VertexBufferLayout textured_vertex_layout();  // 16 bytes: position, uv

// A pipeline of the renderer's fixed state (triangle lists, one colour target of `format`).
[[nodiscard]] gpu::RenderPipeline make_render_pipeline(const gpu::Device& device,
                                                       std::string_view label,
                                                       gpu::PipelineLayout layout,
                                                       gpu::ShaderModule module,
                                                       gpu::VertexBufferLayout vertex_layout,
                                                       gpu::TextureFormat format, bool blend);

// The kind of map a tile-map draw shows (animation count params[9], wrap x and y params[14]
// and params[15]), and its place in `BuiltinObjects::fixed_tilemap_pipelines`.
[[nodiscard]] TilemapVariant tilemap_variant_of(const ParamArray& params);
[[nodiscard]] std::size_t tilemap_variant_index(const TilemapVariant& variant);

class BuiltinFactory {
  public:
    BuiltinFactory(const gpu::Device& device, gpu::TextureFormat format)
        : device_(device), format_(format) {}

    // The sampler, "colored_bgl", "textured_bgl", the coloured and textured shaders and their
    // pipeline layouts.
    void make_shared_objects(BuiltinObjects& objects) const;
    void make_colored_pipeline(BuiltinObjects& objects, bool blend) const;
    // "textured_pipeline" and "textured_pipeline_noblend".
    void make_textured_pipelines(BuiltinObjects& objects) const;
    void make_screen_blend_pipeline(BuiltinObjects& objects) const;
    // With "tinted_text_shader".
    void make_tinted_text_pipeline(BuiltinObjects& objects) const;
    // Each with its shader, bind-group layout and pipeline layout.
    void make_tilemap_pipeline(BuiltinObjects& objects) const;
    // The pipeline of one fixed-wrap kind of map, under the label "tilemap_pipeline"; needs the
    // tile-map layout.
    void make_fixed_tilemap_pipeline(BuiltinObjects& objects, const TilemapVariant& variant) const;
    void make_layer_wrap_pipeline(BuiltinObjects& objects) const;
    // The repeating sampler and the pipelines of still maps shown from their picture; needs the
    // tile-map layout.
    void make_tilemap_picture_pipelines(BuiltinObjects& objects) const;

  private:
    // Where the objects of a tile-map or layer-wrap pass go.
    struct PassPipeline {
        gpu::ShaderModule& shader;
        gpu::BindGroupLayout& bind_group_layout;
        gpu::PipelineLayout& layout;
        gpu::RenderPipeline& pipeline;
    };
    void make_pass_pipeline(std::string_view name, const std::string& source,
                            std::uint32_t textures, PassPipeline objects) const;
    [[nodiscard]] gpu::ShaderModule shader(std::string_view label, const std::string& source) const;

    const gpu::Device& device_;
    gpu::TextureFormat format_;
};

}  // namespace velto::gfx::gpu_renderer

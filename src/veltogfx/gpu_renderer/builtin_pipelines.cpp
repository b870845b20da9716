/*
 * Builds GPU objects into a caller's BuiltinObjects, where each step reads what earlier ones
 * stored. make_shared_objects has to come first: the coloured, textured, screen-blend and
 * tinted-text pipelines take their layouts from it. make_tilemap_pipeline sets tilemap_layout, and
 * the fixed-wrap and picture steps do nothing while that is empty. The tile-map and layer-wrap
 * steps skip work already done and can be called again, while the others build anew on each call.
 * Pipelines all go through make_render_pipeline and shader text through BuiltinFactory::shader.
 */
#include "veltogfx/gpu_renderer/builtin_pipelines.hpp"

#include "veltobase/log.hpp"
#include "veltogfx/renderer/builtin_shaders.hpp"
#include "veltogfx/wgsl/wgsl.hpp"

namespace velto::gfx::gpu_renderer {
namespace {

using gpu::BindingType;
namespace stages = gpu::shader_stages;

gpu::BindGroupLayoutEntry fragment(std::uint32_t binding, BindingType type) {
    return {binding, stages::fragment, type};
}

}  // namespace

// The flags travel as floats in the parameter array, hence the comparisons. over_clear cannot be
// told from the parameters and keeps its default.
TilemapVariant tilemap_variant_of(const ParamArray& params) {
    return {
        .animated = params[9] != 0.0f, .wrap_x = params[14] > 0.5f, .wrap_y = params[15] > 0.5f};
}

// Gives one of twelve slots: 0 to 3 still, 4 to 7 animated, 8 to 11 over a clear colour. Wrap x
// adds 2 and wrap y adds 1, so an animated map wrapped in x only gets 4 + 2 = 6. The fixed
// tile-map shaders and pipelines are both stored by this number, so two kinds must not share one.
std::size_t tilemap_variant_index(const TilemapVariant& variant) {
    const std::size_t wraps = (variant.wrap_x ? 2u : 0u) + (variant.wrap_y ? 1u : 0u);
    if (variant.over_clear) return 8u + wraps;  // still maps only
    return (variant.animated ? 4u : 0u) + wraps;
}

gpu::VertexBufferLayout colored_vertex_layout() {
    return {8, {{gpu::VertexFormat::float32x2, 0, 0}}};
}

// The offsets follow the order in which TexturedVertex is filled, x, y, u, v: the second pair
// starts after two 4-byte floats, at byte 8, and goes to shader location 1.
gpu::VertexBufferLayout textured_vertex_layout() {
    return {16, {{gpu::VertexFormat::float32x2, 0, 0}, {gpu::VertexFormat::float32x2, 8, 1}}};
}

gpu::RenderPipeline make_render_pipeline(const gpu::Device& device, std::string_view label,
                                         gpu::PipelineLayout layout, gpu::ShaderModule module,
                                         gpu::VertexBufferLayout vertex_layout,
                                         gpu::TextureFormat format, bool blend) {
    // Left empty, the blend state makes the fragment's colour replace the target, alpha included.
    std::optional<gpu::BlendState> blending;
    if (blend) blending = gpu::BlendState::alpha_blending();
    // Whatever the shader, its module must name its entry points vs_main and fs_main.
    return device.create_render_pipeline({.label = label,
                                          .layout = layout,
                                          .vertex = {module, "vs_main", {std::move(vertex_layout)}},
                                          .fragment = {module, "fs_main", {{format, blending}}}});
}

// Translates WGSL and hands the result to the device. A failed translation is logged and gives a
// module with empty source under the same label, so callers have no error path of their own.
gpu::ShaderModule BuiltinFactory::shader(std::string_view label, const std::string& source) const {
    auto translated = wgsl::translate({label, source});
    if (!translated.ok()) {
        // Our own sources: only a translator fault gets here. The device reports the empty module.
        log::error("veltogfx::gpu_renderer", translated.error());
        return device_.create_shader_module(label, {});
    }
    return device_.create_shader_module(label, translated.value());
}

void BuiltinFactory::make_shared_objects(BuiltinObjects& objects) const {
    objects.sampler = device_.create_sampler({.label = "veltogfx_sampler"});
    objects.colored_bgl = device_.create_bind_group_layout(
        {"colored_bgl", {fragment(0, BindingType::uniform_buffer)}});
    // The screen-blend, tinted-text and cached tile-map pipelines use this layout too, so a
    // changed binding reaches their shaders as well. The uniforms are visible to the fragment
    // stage only.
    objects.textured_bgl = device_.create_bind_group_layout(
        {"textured_bgl",
         {fragment(0, BindingType::uniform_buffer), fragment(1, BindingType::texture),
          fragment(2, BindingType::sampler)}});
    objects.colored_shader = shader("colored_shader", colored_shader_source());
    objects.textured_shader = shader("textured_shader", textured_shader_source());
    objects.colored_layout =
        device_.create_pipeline_layout({"colored_pipeline_layout", {objects.colored_bgl}});
    objects.textured_layout =
        device_.create_pipeline_layout({"textured_pipeline_layout", {objects.textured_bgl}});
}

// Fills one of the two coloured slots per call, so both kinds take two calls.
void BuiltinFactory::make_colored_pipeline(BuiltinObjects& objects, bool blend) const {
    (blend ? objects.colored_pipeline_blend : objects.colored_pipeline) = make_render_pipeline(
        device_, blend ? "colored_pipeline_blend" : "colored_pipeline", objects.colored_layout,
        objects.colored_shader, colored_vertex_layout(), format_, blend);
}

void BuiltinFactory::make_textured_pipelines(BuiltinObjects& objects) const {
    objects.textured_pipeline =
        make_render_pipeline(device_, "textured_pipeline", objects.textured_layout,
                             objects.textured_shader, textured_vertex_layout(), format_, true);
    objects.textured_pipeline_noblend =
        make_render_pipeline(device_, "textured_pipeline_noblend", objects.textured_layout,
                             objects.textured_shader, textured_vertex_layout(), format_, false);
}

void BuiltinFactory::make_screen_blend_pipeline(BuiltinObjects& objects) const {
    // Same shader, layout and blending as textured_pipeline; only the label and the slot differ.
    objects.screen_blend_pipeline =
        make_render_pipeline(device_, "screen_blend_pipeline", objects.textured_layout,
                             objects.textured_shader, textured_vertex_layout(), format_, true);
}

void BuiltinFactory::make_tinted_text_pipeline(BuiltinObjects& objects) const {
    // Only the shader is new. It runs with the textured layout, so its uniforms, texture and
    // sampler must sit at bindings 0, 1 and 2.
    objects.tinted_text_shader = shader("tinted_text_shader", tinted_text_shader_source());
    objects.tinted_text_pipeline =
        make_render_pipeline(device_, "tinted_text_pipeline", objects.textured_layout,
                             objects.tinted_text_shader, textured_vertex_layout(), format_, true);
}

// A pass's own pipeline: its shader, bind-group layout ("<name>_bind_group_layout"), pipeline
// layout and pipeline, all named after `name`; the uniforms at binding 0 are visible to both
// stages.
void BuiltinFactory::make_pass_pipeline(std::string_view name, const std::string& source,
                                        std::uint32_t textures, PassPipeline objects) const {
    // Copied to a string because the labels are made by appending to it.
    const std::string prefix(name);
    objects.shader = shader(prefix + "_shader", source);
    std::vector<gpu::BindGroupLayoutEntry> entries = {
        {0, stages::vertex | stages::fragment, BindingType::uniform_buffer},
        fragment(1, BindingType::texture),
        fragment(2, BindingType::sampler)};
    // The tile map asks for two textures and gets the second at binding 3, after the sampler; the
    // layer wrap asks for one and ends at binding 2.
    if (textures > 1) entries.push_back(fragment(3, BindingType::texture));
    // The order is fixed: the pipeline layout needs this layout, and the pipeline needs that one
    // and the shader. The references in `objects` write each result straight into the caller's
    // BuiltinObjects.
    objects.bind_group_layout =
        device_.create_bind_group_layout({prefix + "_bind_group_layout", std::move(entries)});
    objects.layout =
        device_.create_pipeline_layout({prefix + "_pipeline_layout", {objects.bind_group_layout}});
    objects.pipeline =
        make_render_pipeline(device_, prefix + "_pipeline", objects.layout, objects.shader,
                             textured_vertex_layout(), format_, true);
}

void BuiltinFactory::make_tilemap_pipeline(BuiltinObjects& objects) const {
    // This one pipeline stands for the whole step, the still pipeline included.
    if (objects.tilemap_pipeline) return;
    make_pass_pipeline("tilemap", tilemap_shader_source(), 2,
                       {objects.tilemap_shader, objects.tilemap_bgl, objects.tilemap_layout,
                        objects.tilemap_pipeline});
    // The same pipeline for maps without animations, under the same name.
    objects.still_tilemap_shader = shader("tilemap_still_shader", still_tilemap_shader_source());
    // Takes the layout made just above, so bind groups for the animated pipeline fit this one too.
    objects.still_tilemap_pipeline =
        make_render_pipeline(device_, "tilemap_pipeline", objects.tilemap_layout,
                             objects.still_tilemap_shader, textured_vertex_layout(), format_, true);
}

void BuiltinFactory::make_fixed_tilemap_pipeline(BuiltinObjects& objects,
                                                 const TilemapVariant& variant) const {
    // Without the layout the slot simply stays empty, and no error is reported.
    if (!objects.tilemap_layout) return;
    const std::size_t index = tilemap_variant_index(variant);
    if (objects.fixed_tilemap_pipelines[index]) return;
    objects.fixed_tilemap_shaders[index] =
        shader("tilemap_fixed_wrap_shader", fixed_tilemap_shader_source(variant));
    // Blending is off just for over_clear, where the shader's output replaces the target.
    objects.fixed_tilemap_pipelines[index] = make_render_pipeline(
        device_, "tilemap_pipeline", objects.tilemap_layout, objects.fixed_tilemap_shaders[index],
        textured_vertex_layout(), format_, !variant.over_clear);
}

void BuiltinFactory::make_tilemap_picture_pipelines(BuiltinObjects& objects) const {
    // The cached pipeline is made last, so its presence means that the picture pipelines and the
    // repeating sampler exist too.
    if (objects.cached_tilemap_pipeline || !objects.tilemap_layout) return;
    // The picture: the map without wrap, unblended over the cleared picture (its texels exactly
    // as the tile set has them), or (a still map) already blended over a clear colour.
    for (const bool animated : {false, true}) {
        const TilemapVariant variant{.animated = animated};
        // Called for its shader: the picture pipeline below takes it from the variant's slot, but
        // with blending off, where the slot's own pipeline blends.
        make_fixed_tilemap_pipeline(objects, variant);
        (animated ? objects.tilemap_picture_pipeline_animated : objects.tilemap_picture_pipeline) =
            make_render_pipeline(device_, "tilemap_picture_pipeline", objects.tilemap_layout,
                                 objects.fixed_tilemap_shaders[tilemap_variant_index(variant)],
                                 textured_vertex_layout(), format_, false);
    }
    // This slot's pipeline is unblended already, so it draws a picture over a clear colour without
    // a further pipeline.
    make_fixed_tilemap_pipeline(objects, {.over_clear = true});
    // Repeating in both directions lets texture coordinates outside 0 to 1 wrap round, so one quad
    // can show the picture several times.
    objects.repeat_sampler = device_.create_sampler({.label = "tilemap_picture_sampler",
                                                     .address_mode_u = gpu::AddressMode::repeat,
                                                     .address_mode_v = gpu::AddressMode::repeat});
    // Showing a finished picture is plain texturing, so these use the textured shader and layout
    // and need make_shared_objects to have run.
    for (const bool blend : {true, false}) {
        (blend ? objects.cached_tilemap_pipeline : objects.cached_tilemap_pipeline_noblend) =
            make_render_pipeline(device_, "tilemap_pipeline", objects.textured_layout,
                                 objects.textured_shader, textured_vertex_layout(), format_, blend);
    }
}

void BuiltinFactory::make_layer_wrap_pipeline(BuiltinObjects& objects) const {
    // Needs nothing from the other steps, since the pass makes its own shader and layouts.
    if (objects.layer_wrap_pipeline) return;
    make_pass_pipeline("layer_wrap", layer_wrap_shader_source(), 1,
                       {objects.layer_wrap_shader, objects.layer_wrap_bgl,
                        objects.layer_wrap_layout, objects.layer_wrap_pipeline});
}

}  // namespace velto::gfx::gpu_renderer

// Tile maps and wrapped layers inside `present`: one six-index draw each, straight onto the
// screen, or through a temporary texture when the layer has a shader. Uniform buffers and bind
// groups are made per draw and released once the frame is recorded.
#include <algorithm>

#include "veltobase/log.hpp"
#include "veltogfx/gpu_renderer/builtin_pipelines.hpp"
#include "veltogfx/gpu_renderer/gpu_renderer.hpp"

namespace velto::gfx {
namespace {

using namespace gpu_renderer;

constexpr std::string_view kLogTarget = "veltogfx::gpu_renderer";

// Callers build their text before this level check, so a disabled level saves the log call but not
// the string. The void result lets the draw methods write `return log_error(...)`.
void log_error(const std::string& text) {
    if (log::enabled(log::Level::error)) log::error(kLogTarget, text);
}

// The eight header floats and the 64 parameters.
std::array<float, 72> uniform_block(float time, float width, float height,
                                    const ParamArray& params) {
    // Starts at zero, so floats 1, 5, 6 and 7, which nothing below sets, reach the shader as 0.
    std::array<float, 72> block{};
    block[0] = time;
    block[2] = width;
    block[3] = height;
    block[4] = 1.0f;
    // Parameter i lands in float 8 + i, so params[16] becomes float 24. The shaders read by
    // position, so a shift here moves every parameter.
    std::copy(params.begin(), params.end(), block.begin() + 8);
    return block;
}

// A map picture's texture with its view and the bind group that shows it, when made.
void release_picture_texture(const gpu::Device& device, TileMapCacheEntry& entry) {
    // An entry that never had a picture made owns nothing yet. The handles are not cleared here
    // and the alpha uniform is not touched: the caller must overwrite the handles or erase the
    // entry straight afterwards.
    if (!entry.texture) return;
    device.release(entry.bind_group);
    device.release(entry.view);
    device.destroy(entry.texture);
    device.release(entry.texture);
}

}  // namespace

std::optional<std::pair<ShaderInstance*, const UserShader*>> GpuRenderer::layer_shader_of(
    std::optional<std::uint8_t> layer) {
    // Gives nothing in three cases: the draw has no layer, the layer has no shader instance, or
    // the instance names a shader that is no longer in `shaders_`. In each of them the layer is
    // drawn as if it had no shader.
    if (!layer) return std::nullopt;
    const auto instance = layer_shaders_.find(*layer);
    if (instance == layer_shaders_.end()) return std::nullopt;
    const auto shader = shaders_.find(instance->second.shader);
    if (shader == shaders_.end()) return std::nullopt;
    // Both pointers lead into the members' own entries, so they serve the current draw and must
    // not be kept past a change to either map.
    return std::pair{&instance->second, &shader->second};
}

gpu::TextureView GpuRenderer::ensure_temp(TempTexture& temp, std::string_view label,
                                          std::uint32_t width, std::uint32_t height) {
    // Reused only at exactly the same size, because the passes that fill it and read it both span
    // the whole texture. Two shaded maps of different sizes in one frame therefore make a new
    // texture at each draw.
    if (temp.texture && temp.width == width && temp.height == height) return temp.view;
    // Released but not destroyed: a pass recorded earlier in the same frame may still refer to the
    // old texture.
    if (temp.texture) {
        device_->release(temp.view);
        device_->release(temp.texture);
    }
    // Takes the surface's format because the same pipelines draw either here or straight to the
    // screen, and a pipeline fits only the target format it was made for.
    temp.texture = device_->create_texture(
        {.label = label,
         .size = {width, height, 1},
         .format = surface_format_.value_or(gpu::TextureFormat::bgra8unorm),
         .usage = gpu::texture_usage::texture_binding | gpu::texture_usage::render_attachment});
    temp.view = device_->create_view(temp.texture);
    temp.width = width;
    temp.height = height;
    return temp.view;
}

void GpuRenderer::shade_temp_to_screen(gpu::CommandEncoder& encoder, gpu::TextureView surface,
                                       std::string_view group_label, std::string_view pass_label,
                                       ShaderInstance& instance, const UserShader& shader,
                                       gpu::TextureView temp, gpu::Buffer vertices,
                                       gpu::Buffer indices) {
    // The shader's bind group takes a second texture besides the layer. The layer itself fills
    // that place when the instance names no target texture or the name no longer resolves.
    gpu::TextureView target = temp;
    if (instance.target_texture) {
        if (const TextureRecord* record = table_.plain(*instance.target_texture)) {
            target = record->view;
        }
    }
    const gpu::BindGroup group = device_->create_bind_group(
        {group_label, shader.bind_group_layout,
         user_shader_entries(instance, instance.uniform_buffer, temp, target)});
    frame_bind_groups_.push_back(group);
    // Loads instead of clearing, so what earlier draws put on the screen stays below the shaded
    // layer, which is blended over it.
    gpu::RenderPass pass = encoder.begin_render_pass({pass_label, {surface, gpu::LoadOp::load}});
    set_screen_viewport(pass);
    pass.set_pipeline(shader.pipeline_blend);
    pass.set_bind_group(0, group);
    pass.set_vertex_buffer(0, {vertices});
    pass.set_index_buffer({indices}, gpu::IndexFormat::uint16);
    pass.draw_indexed(6);
    pass.end();
}

void GpuRenderer::draw_tilemap(gpu::CommandEncoder& encoder, gpu::TextureView surface,
                               const present_item::TileMap& draw, const ColorF* clear_under) {
    // This pipeline is the last resort of the choice further down, so checking it here guarantees
    // that there is one to draw with.
    if (!builtins_.tilemap_pipeline) return log_error("Tilemap pipeline not initialized");
    if (!builtins_.tilemap_bgl) return;
    const TextureRecord* tileset = table_.plain(draw.tileset);
    if (tileset == nullptr)
        return log_error("Tileset texture not found: " + debug_text(draw.tileset));
    const TextureRecord* map = table_.plain(draw.map);
    if (map == nullptr) return log_error("Map texture not found: " + debug_text(draw.map));
    const DestRect& dest = draw.destination;
    if (dest.width == 0 || dest.height == 0) return;  // no texels to draw or to shade

    const auto w = static_cast<float>(logical_size_.width);
    const auto h = static_cast<float>(logical_size_.height);
    // A still map straight over the clear colour blends with it in the shader (params[4], free
    // without animations) and writes without blending; not through a layer shader's texture.
    const auto shaded = layer_shader_of(draw.layer);
    // Tried before any buffer or bind group is made, since a kept picture needs none of them. True
    // means the draw is dealt with, even if nothing was visible. A shaded map skips this because
    // the picture goes straight to the surface, past the shader.
    if (!shaded && draw_tilemap_picture(encoder, surface, draw, *tileset, *map, clear_under))
        return;
    TilemapVariant variant = tilemap_variant_of(draw.params);
    ParamArray params = draw.params;
    // Asks first whether the over-clear pipeline for this wrapping exists. The fallbacks below are
    // not over-clear pipelines, so setting the flag without it would lose the match between
    // parameters and pipeline.
    if (clear_under && !variant.animated && !shaded &&
        builtins_.fixed_tilemap_pipelines[tilemap_variant_index(
            {.wrap_x = variant.wrap_x, .wrap_y = variant.wrap_y, .over_clear = true})]) {
        variant.over_clear = true;
        // The shader's params[4] is a row of four floats, so it begins at float 4 * 4 = 16. The
        // colour goes into a copy, as `draw` is const.
        std::copy(clear_under->begin(), clear_under->end(), params.begin() + 16);
    }
    const std::array<float, 72> block = uniform_block(frame_time_total_, w, h, params);
    const gpu::Buffer uniforms = device_->create_buffer_init(
        {"tilemap_uniforms", std::as_bytes(std::span(block)), gpu::buffer_usage::uniform});
    frame_buffers_.push_back(uniforms);
    const gpu::BindGroup group = device_->create_bind_group({"tilemap_bind_group",
                                                             builtins_.tilemap_bgl,
                                                             {{0, gpu::BufferBinding{uniforms}},
                                                              {1, tileset->view},
                                                              {2, builtins_.sampler},
                                                              {3, map->view}}});
    frame_bind_groups_.push_back(group);

    // Logical pixels to clip coordinates, -1 to 1. On a 320 by 240 screen, a map at x 80, y 60 and
    // 160 wide gets left 80 / 320 * 2 - 1 = -0.5, right 240 / 320 * 2 - 1 = 0.5 and top 1 - 60 /
    // 240 * 2 = 0.5. The position and extent are summed as floats, so the sum cannot wrap as an
    // integer would.
    const float left = static_cast<float>(dest.x) / w * 2.0f - 1.0f;
    const float right =
        (static_cast<float>(dest.x) + static_cast<float>(dest.width)) / w * 2.0f - 1.0f;
    // Clip y grows upwards while dest.y grows downwards, hence the subtraction from 1.
    const float top = 1.0f - static_cast<float>(dest.y) / h * 2.0f;
    const float bottom =
        1.0f - (static_cast<float>(dest.y) + static_cast<float>(dest.height)) / h * 2.0f;
    // Four vertices of x, y, u, v, clockwise from the top left. With a layer shader this quad
    // places the finished temporary texture, not the map itself.
    update_viewport_quad(
        {left, top, 0, 0, right, top, 1, 0, right, bottom, 1, 1, left, bottom, 0, 1});

    // The kind of map's own pipeline once made; else the one reading the wrap settings per
    // fragment (slot 9: the number of animations).
    gpu::RenderPipeline pipeline =
        builtins_.fixed_tilemap_pipelines[tilemap_variant_index(variant)];
    // A still map prefers the still pipeline if it has been made; an animated one must take the
    // general pipeline, as the still one would not run its animations.
    if (!pipeline) {
        pipeline = !variant.animated && builtins_.still_tilemap_pipeline
                       ? builtins_.still_tilemap_pipeline
                       : builtins_.tilemap_pipeline;
    }
    // The map first fills a texture of the destination's size through the full-screen quad, then
    // the shader's pass puts that texture at the destination through the viewport quad. Swapping
    // the quads would apply the position twice or not at all.
    if (shaded) {
        const gpu::TextureView temp =
            ensure_temp(tilemap_temp_, "tilemap_temp_texture", dest.width, dest.height);
        draw_quad_pass(encoder, "tilemap_to_temp_pass", temp, Size{dest.width, dest.height},
                       pipeline, group, builtins_.fullscreen_quad_vb, builtins_.fullscreen_quad_ib);
        shade_temp_to_screen(encoder, surface, "tilemap_layer_shader_bind_group",
                             "tilemap_shader_to_screen_pass", *shaded->first, *shaded->second, temp,
                             builtins_.viewport_quad_vb, builtins_.viewport_quad_ib);
        return;
    }
    draw_quad_pass(encoder, "tilemap_pass", surface, std::nullopt, pipeline, group,
                   builtins_.viewport_quad_vb, builtins_.viewport_quad_ib);
}

// A map's picture is made the second time the map is drawn unchanged, so that a map that changes
// every frame costs no picture each frame. The entry of a map is found by its texture; its key
// (tile_map_cache.hpp) says whether the picture still shows the map: any write to the map or
// tile-set texture, another tile, tile-set or map size, another clear colour below, another
// animation table or another frame of an animation makes it stale, and the map is then drawn
// tile by tile until it is seen unchanged again.
bool GpuRenderer::draw_tilemap_picture(gpu::CommandEncoder& encoder, gpu::TextureView surface,
                                       const present_item::TileMap& draw,
                                       const TextureRecord& tileset, const TextureRecord& map,
                                       const ColorF* clear_under) {
    // False, here and below, leaves the map to the caller, which draws it tile by tile. An
    // unchanged map goes like this: the first draw adds its entry and returns false, the second
    // makes the picture and shows it, and the third only shows it.
    const std::optional<Size> picture = cacheable_picture(draw.params, max_texture_size_);
    // The format must be known from here on, since making the picture reads it without asking
    // again.
    if (!picture || !device_ || !surface_format_) return false;
    // Right at a change of an animation's frame the map is drawn tile by tile, whatever the
    // picture holds: the shader alone says which side of the change this frame is on.
    const auto frames = settled_animation_frames(draw.params);
    // Leaves before the entry is looked up, so the key and a finished picture survive this frame
    // and can serve the next one.
    if (!frames) return false;
    const TileMapCacheKey key =
        tile_map_cache_key(draw, map.contents_stamp, tileset.contents_stamp, clear_under, *frames);
    // There is one entry per map texture. A map drawn twice a frame with two different keys
    // replaces the key at every draw and so stays tile by tile.
    const auto entry =
        std::find_if(tilemap_pictures_.begin(), tilemap_pictures_.end(),
                     [&](const TileMapCacheEntry& e) { return e.key.map == draw.map; });
    if (entry == tilemap_pictures_.end()) {
        // Nothing is evicted when the cache is full: further maps are drawn tile by tile until
        // drop_tilemap_pictures makes room.
        if (tilemap_pictures_.size() < kMaxCachedMaps) tilemap_pictures_.push_back({key});
        return false;
    }
    if (entry->key != key) {
        // Only the key and the flag change. The texture stays with the entry, to be drawn over if
        // the next picture has the same size.
        entry->key = key;
        entry->built = false;
        return false;
    }
    // Recorded in the same encoder ahead of the pass below, so the picture is finished before it
    // is sampled. After a failure the entry stays unbuilt and the next unchanged draw tries again.
    if (!entry->built && !make_tilemap_picture(encoder, *entry, draw, tileset, map, *picture)) {
        return false;
    }
    // Scroll and destination enter only here, through the quad's corners and texture coordinates,
    // so a map that merely scrolls keeps its picture.
    const auto quad = cached_map_quad(draw.destination, draw.params, *picture, logical_size_);
    if (!quad) return true;  // the map lies outside its destination
    update_viewport_quad(*quad);
    // An over-clear picture already holds the clear colour mixed in, so it is written as it is;
    // blending it would mix that colour in a second time.
    draw_quad_pass(encoder, "tilemap_pass", surface, std::nullopt,
                   key.over_clear ? builtins_.cached_tilemap_pipeline_noblend
                                  : builtins_.cached_tilemap_pipeline,
                   entry->bind_group, builtins_.viewport_quad_vb, builtins_.viewport_quad_ib);
    return true;
}

bool GpuRenderer::make_tilemap_picture(gpu::CommandEncoder& encoder, TileMapCacheEntry& entry,
                                       const present_item::TileMap& draw,
                                       const TextureRecord& tileset, const TextureRecord& map,
                                       Size picture) {
    // Must come before the choice below, which reads the pipelines this call puts into
    // `builtins_`.
    BuiltinFactory(*device_, *surface_format_).make_tilemap_picture_pipelines(builtins_);
    // The over-clear choice names no wrapping because the picture shows the map exactly once;
    // repeating it is left to the quad that shows it.
    const gpu::RenderPipeline pipeline =
        entry.key.over_clear
            ? builtins_.fixed_tilemap_pipelines[tilemap_variant_index({.over_clear = true})]
        : entry.key.animation_count != 0.0f ? builtins_.tilemap_picture_pipeline_animated
                                            : builtins_.tilemap_picture_pipeline;
    // Checks the pipeline that makes the picture and one that shows it, before anything is
    // allocated, so a failure leaves the entry as it was.
    if (!pipeline || !builtins_.cached_tilemap_pipeline) return false;
    const gpu::Device& device = *device_;
    // A stale picture of the same size keeps its texture, view and bind group and is only drawn
    // again. The old handles must be released before they are overwritten, or they would leak.
    if (!entry.texture || entry.width != picture.width || entry.height != picture.height) {
        release_picture_texture(device, entry);
        entry.texture = device.create_texture(
            {.label = "tilemap_picture_texture",
             .size = {picture.width, picture.height, 1},
             .format = *surface_format_,
             .usage = gpu::texture_usage::texture_binding | gpu::texture_usage::render_attachment});
        entry.view = device.create_view(entry.texture);
        entry.width = picture.width;
        entry.height = picture.height;
        // Made once per entry and kept when the size changes, because it does not depend on the
        // texture.
        if (!entry.alpha_uniform) {
            const std::array<float, 4> alpha = {1.0f, 0.0f, 0.0f, 0.0f};
            entry.alpha_uniform =
                device.create_buffer_init({"tilemap_picture_alpha", std::as_bytes(std::span(alpha)),
                                           gpu::buffer_usage::uniform});
        }
        // Refers to the view, so it has to be made anew whenever the texture is.
        entry.bind_group = device.create_bind_group({"tilemap_picture_bind_group",
                                                     builtins_.textured_bgl,
                                                     {{0, gpu::BufferBinding{entry.alpha_uniform}},
                                                      {1, entry.view},
                                                      {2, builtins_.repeat_sampler}}});
    }
    // The whole map, unscrolled and unwrapped, one picture texel per map pixel.
    ParamArray params = draw.params;
    // The other parameters stay as the draw gave them. A map of 40 by 30 tiles of 16 pixels gets
    // params[12] = 640 and params[13] = 480, the size of its picture.
    params[0] = params[1] = 0.0f;
    params[12] = static_cast<float>(picture.width);
    params[13] = static_cast<float>(picture.height);
    params[14] = params[15] = 0.0f;
    if (entry.key.over_clear) {
        std::copy(entry.key.clear.begin(), entry.key.clear.end(), params.begin() + 16);
    }
    // The block carries the picture's size in place of the logical screen's, because the picture
    // is this pass's whole target.
    const std::array<float, 72> block =
        uniform_block(frame_time_total_, static_cast<float>(picture.width),
                      static_cast<float>(picture.height), params);
    const gpu::Buffer uniforms = device.create_buffer_init(
        {"tilemap_uniforms", std::as_bytes(std::span(block)), gpu::buffer_usage::uniform});
    frame_buffers_.push_back(uniforms);
    const gpu::BindGroup group = device.create_bind_group({"tilemap_bind_group",
                                                           builtins_.tilemap_bgl,
                                                           {{0, gpu::BufferBinding{uniforms}},
                                                            {1, tileset.view},
                                                            {2, builtins_.sampler},
                                                            {3, map.view}}});
    frame_bind_groups_.push_back(group);
    // Passing a size makes the pass clear to transparent first, so nothing of an older picture
    // shows through where the map has no tile.
    draw_quad_pass(encoder, "tilemap_picture_pass", entry.view, picture, pipeline, group,
                   builtins_.fullscreen_quad_vb, builtins_.fullscreen_quad_ib);
    // Set last, so no early return can leave an undrawn picture marked as ready.
    entry.built = true;
    return true;
}

void GpuRenderer::drop_tilemap_pictures(TextureHandle texture) {
    // A picture depends on two textures, so losing either the map or the tile set removes the
    // entry. Without a device there is nothing to release through and the entry is simply erased.
    std::erase_if(tilemap_pictures_, [&](TileMapCacheEntry& entry) {
        if (entry.key.map != texture && entry.key.tileset != texture) return false;
        if (!device_) return true;
        release_picture_texture(*device_, entry);
        // The texture's release leaves this buffer alone, so it needs its own release before the
        // entry goes.
        if (entry.alpha_uniform) device_->release(entry.alpha_uniform);
        return true;
    });
}

void GpuRenderer::draw_layer_wrap(gpu::CommandEncoder& encoder, gpu::TextureView surface,
                                  const present_item::LayerWrap& draw) {
    if (!builtins_.layer_wrap_pipeline) return log_error("Layer wrap pipeline not initialized");
    if (!builtins_.layer_wrap_bgl) return;
    const TextureRecord* texture = table_.plain(draw.texture);
    if (texture == nullptr)
        return log_error("Layer texture not found: " + debug_text(draw.texture));
    // Leaves before the uniforms and a temporary texture of zero size would be made.
    if (draw.destination_width == 0 || draw.destination_height == 0) return;

    // Unlike a tile map, the layer gives its destination's size here, not the logical screen's.
    const std::array<float, 72> block = uniform_block(
        frame_time_total_, static_cast<float>(draw.destination_width),
        static_cast<float>(draw.destination_height), layer_wrap_params(draw, texture->alpha));
    const gpu::Buffer uniforms = device_->create_buffer_init(
        {"layer_wrap_uniforms", std::as_bytes(std::span(block)), gpu::buffer_usage::uniform});
    frame_buffers_.push_back(uniforms);
    const gpu::BindGroup group = device_->create_bind_group(
        {"layer_wrap_bind_group",
         builtins_.layer_wrap_bgl,
         {{0, gpu::BufferBinding{uniforms}}, {1, texture->view}, {2, builtins_.sampler}}});
    frame_bind_groups_.push_back(group);

    // Both passes use the full-screen quad, since a wrapped layer has no position of its own and
    // covers the whole screen viewport. Its temporary texture is separate from the tile maps', so
    // a frame with both does not keep remaking one texture.
    if (const auto shaded = layer_shader_of(draw.layer)) {
        const gpu::TextureView temp = ensure_temp(layer_wrap_temp_, "layer_wrap_temp_texture",
                                                  draw.destination_width, draw.destination_height);
        draw_quad_pass(encoder, "layer_wrap_to_temp_pass", temp,
                       Size{draw.destination_width, draw.destination_height},
                       builtins_.layer_wrap_pipeline, group, builtins_.fullscreen_quad_vb,
                       builtins_.fullscreen_quad_ib);
        shade_temp_to_screen(encoder, surface, "layer_wrap_shader_bind_group",
                             "layer_wrap_shader_to_screen_pass", *shaded->first, *shaded->second,
                             temp, builtins_.fullscreen_quad_vb, builtins_.fullscreen_quad_ib);
        return;
    }
    draw_quad_pass(encoder, "layer_wrap_pass", surface, std::nullopt, builtins_.layer_wrap_pipeline,
                   group, builtins_.fullscreen_quad_vb, builtins_.fullscreen_quad_ib);
}

void GpuRenderer::draw_quad_pass(gpu::CommandEncoder& encoder, std::string_view label,
                                 gpu::TextureView target, std::optional<Size> temp_size,
                                 gpu::RenderPipeline pipeline, gpu::BindGroup group,
                                 gpu::Buffer vertices, gpu::Buffer indices) {
    // The presence of `temp_size` decides two things together: a texture of our own is cleared to
    // transparent and covered whole, while the screen keeps its contents and its own viewport.
    gpu::RenderPass pass =
        temp_size
            ? encoder.begin_render_pass({label, {target, gpu::LoadOp::clear, {0.0, 0.0, 0.0, 0.0}}})
            : encoder.begin_render_pass({label, {target, gpu::LoadOp::load}});
    if (temp_size) {
        pass.set_viewport(0.0f, 0.0f, static_cast<float>(temp_size->width),
                          static_cast<float>(temp_size->height), 0.0f, 1.0f);
    } else {
        // The quads' clip coordinates were worked out from the logical size, so they fit only
        // inside the logical screen's viewport.
        set_screen_viewport(pass);
    }
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, group);
    pass.set_vertex_buffer(0, {vertices});
    pass.set_index_buffer({indices}, gpu::IndexFormat::uint16);
    // Two triangles from four shared corners; the index buffers passed in must hold 16-bit
    // indices.
    pass.draw_indexed(6);
    pass.end();
}

}  // namespace velto::gfx

// User and effect shaders: WGSL checked and translated, then a module, a bind-group layout and two
// pipelines per name; and the shader instances of sprites and layers with their parameters and
// uniform blocks. A shader the device cannot link or bind is refused, not stored.
#include "veltobase/log.hpp"
#include "veltogfx/gpu_renderer/builtin_pipelines.hpp"
#include "veltogfx/gpu_renderer/gpu_renderer.hpp"
#include "veltogfx/renderer/renderer_errors.hpp"
#include "veltogfx/wgsl/wgsl.hpp"

namespace velto::gfx {
namespace {

using gpu_renderer::ParamArray;
using gpu_renderer::ShaderInstance;
using gpu_renderer::UserShader;

// Turns WGSL source into stored pipelines and ties them to sprites and layers. create_shader
// builds the GPU objects and files them by name in `shaders_`; set_sprite_shader and
// set_layer_shader then have make_instance build a ShaderInstance with parameters, images and a
// uniform buffer, which the update methods rewrite. An instance holds the shader's name and not a
// pointer, so the shader must still be stored under that name when the instance is updated or
// drawn. Bind groups are not made here, since they depend on the texture being drawn.
constexpr std::string_view kLogTarget = "veltogfx::gpu_renderer";

// The bindings of a user shader, in the numbering that user_shader_entries fills: uniform block,
// texture and sampler at 0 to 2, further textures at 3 to 7. They are visible to the fragment
// stage alone, so a vertex function cannot use them.
gpu::BindGroupLayoutDescriptor user_layout(std::string_view label) {
    using gpu::BindingType;
    constexpr auto fragment = gpu::shader_stages::fragment;
    gpu::BindGroupLayoutDescriptor descriptor{label,
                                              {{0, fragment, BindingType::uniform_buffer},
                                               {1, fragment, BindingType::texture},
                                               {2, fragment, BindingType::sampler}}};
    for (std::uint32_t binding = 3; binding <= 7; ++binding) {
        descriptor.entries.push_back({binding, fragment, BindingType::texture});
    }
    return descriptor;
}

// The slot of a parameter name below 64, if it has one.
std::optional<std::size_t> slot_of(const UserShader& shader, const std::string& name) {
    // A slot at or beyond kShaderParams counts as no slot, so what is returned can index the
    // parameter array directly.
    const auto found = shader.param_slots.find(name);
    if (found == shader.param_slots.end() || found->second >= gpu_renderer::kShaderParams) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found->second);
}

std::string optional_name(std::optional<std::string_view> name) {
    return name ? "Some(\"" + std::string(*name) + "\")" : std::string("None");
}

}  // namespace

Status GpuRenderer::create_shader(std::string_view name, std::string_view wgsl_source,
                                  const ParamSlots& param_slots,
                                  const ImageBindings& image_bindings,
                                  const ParamDefaults& defaults) {
    if (!device_) return make_error(std::string(errors::kGpuNotInitialized));
    if (!surface_format_) return make_error(std::string(errors::kRenderFormatNotSet));
    auto translated = wgsl::translate_user_shader({name, wgsl_source});
    if (!translated.ok()) return std::move(translated).take_error();

    const std::string key(name);
    UserShader shader;
    std::vector<std::string> errors;
    // Errors from the calls below are gathered in the local vector. No return may be added before
    // the pointer is cleared, or it would outlive the vector.
    error_capture_ = &errors;
    shader.module = device_->create_shader_module("shader_" + key, translated.value());
    shader.bind_group_layout = device_->create_bind_group_layout(user_layout("shader_bgl_" + key));
    shader.pipeline_layout =
        device_->create_pipeline_layout({"shader_layout_" + key, {shader.bind_group_layout}});
    shader.pipeline_blend = gpu_renderer::make_render_pipeline(
        *device_, "shader_pipeline_blend_" + key, shader.pipeline_layout, shader.module,
        gpu_renderer::textured_vertex_layout(), *surface_format_, true);
    shader.pipeline_noblend = gpu_renderer::make_render_pipeline(
        *device_, "shader_pipeline_noblend_" + key, shader.pipeline_layout, shader.module,
        gpu_renderer::textured_vertex_layout(), *surface_format_, false);
    error_capture_ = nullptr;
    // A captured error refuses the shader even if both pipelines look valid. The objects made so
    // far are released, and a shader stored earlier under this name stays in place because
    // `shaders_` has not been touched yet.
    if (!errors.empty() || !device_->is_valid(shader.pipeline_blend) ||
        !device_->is_valid(shader.pipeline_noblend)) {
        release_user_shader(shader);
        return make_error(wgsl::validation_failure(
            name, errors.empty() ? "the pipelines could not be created" : errors.front()));
    }
    shader.param_slots.insert(param_slots.begin(), param_slots.end());
    shader.image_bindings.insert(image_bindings.begin(), image_bindings.end());
    shader.defaults.insert(defaults.begin(), defaults.end());
    // A name used before keeps its entry: the old GPU objects are released first, as the
    // assignment below overwrites their handles.
    const auto [entry, inserted] = shaders_.try_emplace(key);
    if (!inserted) release_user_shader(entry->second);
    entry->second = std::move(shader);
    if (log::enabled(log::Level::info)) {
        log::info(kLogTarget, "Created shader '" + key + "' with " +
                                  std::to_string(param_slots.size()) + " parameters");
    }
    return ok_status();
}

// Leaves the released handles in the struct, which create_shader then discards or overwrites.
// Without a device it does nothing.
void GpuRenderer::release_user_shader(UserShader& shader) {
    if (!device_) return;
    device_->release(shader.pipeline_blend);
    device_->release(shader.pipeline_noblend);
    device_->release(shader.pipeline_layout);
    device_->release(shader.bind_group_layout);
    device_->release(shader.module);
}

// Gives up the bind groups first, then the uniform buffer they refer to. The handle is cleared, so
// a second call has nothing left to release.
void GpuRenderer::release_instance(ShaderInstance& instance) {
    release_instance_caches(instance);
    if (device_ && instance.uniform_buffer) device_->release(instance.uniform_buffer);
    instance.uniform_buffer = {};
}

// Later writes win: zero, then the shader's default, then the caller's value. With a default of 2
// and a given value of 5 the slot holds 5, without the given value 2, and with neither 0. Names
// without a slot are ignored.
ParamArray GpuRenderer::build_params(const UserShader& shader, const ShaderParams& params) const {
    ParamArray values{};
    for (const auto& [name, value] : shader.defaults) {
        if (const auto slot = slot_of(shader, name)) values[*slot] = value;
    }
    for (const auto& [name, value] : params) {
        if (const auto slot = slot_of(shader, name)) values[*slot] = value;
    }
    return values;
}

// The header (time, tick, screen size, balpha, three pads) and the 64 parameters, kept in
// `written` as the instance's buffer gets them.
void GpuRenderer::fill_uniforms(ShaderInstance& instance, float balpha) const {
    // `block` refers to the instance's own copy, and the GPU buffer is not touched: the caller has
    // to write it.
    std::array<float, 72>& block = instance.written;
    block[0] = frame_time_total_;
    block[1] = static_cast<float>(instance.tick);
    block[2] = static_cast<float>(logical_size_.width);
    block[3] = static_cast<float>(logical_size_.height);
    block[4] = balpha;
    block[5] = block[6] = block[7] = 0.0f;
    // Parameter slot n lands at float 8 + n, so slot 9 is float 17, where the layer route puts its
    // piece mapping.
    std::copy(instance.params.begin(), instance.params.end(), block.begin() + 8);
}

// Builds a complete instance or returns an error; the buffer is made last, after the lookups that
// can fail, so an early return has nothing to release. The caller takes over the buffer and gives
// it up through release_instance. The bind group is left for the first draw to build.
Result<ShaderInstance> GpuRenderer::make_instance(std::string_view shader_name,
                                                  const ShaderParams& params,
                                                  const ShaderImageParams& image_params,
                                                  const std::string& buffer_label) {
    const auto found = shaders_.find(std::string(shader_name));
    if (found == shaders_.end()) return make_error(errors::shader_not_found(shader_name));
    if (!device_) return make_error(std::string(errors::kGpuNotInitialized));
    const UserShader& shader = found->second;
    ShaderInstance instance;
    instance.shader = std::string(shader_name);
    instance.params = build_params(shader, params);
    // Images are kept by binding number as handles, not views; names the shader does not know are
    // dropped.
    for (const auto& [name, texture] : image_params) {
        const auto binding = shader.image_bindings.find(name);
        if (binding != shader.image_bindings.end()) instance.images[binding->second] = texture;
    }
    fill_uniforms(instance, 1.0f);
    instance.uniform_buffer =
        device_->create_buffer_init({buffer_label, std::as_bytes(std::span(instance.written)),
                                     gpu::buffer_usage::uniform | gpu::buffer_usage::copy_dst});
    return instance;
}

// Changes the parameters named in `params` and keeps the others at their last values, unlike
// make_instance, which starts from the defaults. The whole block is then rewritten, so the time
// and screen size in it are refreshed too.
Status GpuRenderer::update_instance(ShaderInstance& instance, const ShaderParams& params,
                                    float balpha) {
    const auto found = shaders_.find(instance.shader);
    if (found == shaders_.end()) return make_error(errors::shader_not_found(instance.shader));
    for (const auto& [name, value] : params) {
        if (const auto slot = slot_of(found->second, name)) instance.params[*slot] = value;
    }
    if (!queue_) return make_error(std::string(errors::kGpuNotInitialized));
    fill_uniforms(instance, balpha);
    queue_->write_buffer(instance.uniform_buffer, 0, std::as_bytes(std::span(instance.written)));
    return ok_status();
}

Status GpuRenderer::set_sprite_shader(std::uint16_t sprite, std::optional<std::string_view> shader,
                                      const ShaderParams& params,
                                      const ShaderImageParams& image_params) {
    if (!shader) {
        if (auto found = sprite_shaders_.find(sprite); found != sprite_shaders_.end()) {
            release_instance(found->second);
            sprite_shaders_.erase(found);
        }
        return ok_status();
    }
    // Built before the old instance is touched, so an unknown shader name or a missing device
    // leaves the sprite with the shader it had.
    auto instance = make_instance(*shader, params, image_params,
                                  "shader_uniforms_sprite_" + std::to_string(sprite));
    if (!instance.ok()) return std::move(instance).take_error();
    auto [entry, inserted] = sprite_shaders_.try_emplace(sprite);
    // The new instance replaces the old one whole: parameters, images and alpha set earlier are
    // not carried over.
    if (!inserted) release_instance(entry->second);
    entry->second = std::move(instance).value();
    return ok_status();
}

// Passes the stored alpha along, because the rewrite covers the whole block and would otherwise
// undo what set_sprite_shader_alpha wrote.
Status GpuRenderer::update_sprite_shader_params(std::uint16_t sprite, const ShaderParams& params,
                                                std::uint32_t /*tick*/) {
    const auto found = sprite_shaders_.find(sprite);
    if (found == sprite_shaders_.end()) return make_error(errors::sprite_has_no_shader(sprite));
    return update_instance(found->second, params, found->second.alpha);
}

bool GpuRenderer::has_sprite_shader(std::uint16_t sprite) const {
    return sprite_shaders_.contains(sprite);
}

// A sprite without a shader is ignored. The value is kept in the instance even with no queue, so a
// later parameter update sends it. With a queue just the 4 bytes at offset 16 are written, float 4
// of the block, and `written` is patched to match.
void GpuRenderer::set_sprite_shader_alpha(std::uint16_t sprite, float alpha) {
    const auto found = sprite_shaders_.find(sprite);
    if (found == sprite_shaders_.end()) return;
    ShaderInstance& instance = found->second;
    instance.alpha = alpha;
    if (queue_) {
        instance.written[4] = alpha;
        queue_->write_buffer(instance.uniform_buffer, 16, std::as_bytes(std::span(&alpha, 1)));
    }
}

Status GpuRenderer::set_layer_shader(std::uint8_t layer, std::optional<std::string_view> shader,
                                     const ShaderParams& params,
                                     const ShaderImageParams& image_params) {
    if (log::enabled(log::Level::info)) {
        log::info(kLogTarget, "[set_layer_shader] layer=" + std::to_string(layer) +
                                  ", shader=" + optional_name(shader));
        std::string names;
        for (const auto& [name, _] : shaders_) {
            names += (names.empty() ? "\"" : ", \"") + name + "\"";
        }
        log::info(kLogTarget, "[set_layer_shader] Available shaders: [" + names + "]");
    }
    if (!shader) {
        if (auto found = layer_shaders_.find(layer); found != layer_shaders_.end()) {
            release_instance(found->second);
            layer_shaders_.erase(found);
        }
        return ok_status();
    }
    if (!shaders_.contains(std::string(*shader))) {
        if (log::enabled(log::Level::error)) {
            log::error(kLogTarget,
                       "[set_layer_shader] Shader '" + std::string(*shader) + "' not found!");
        }
        return make_error(errors::shader_not_found(*shader));
    }
    auto instance = make_instance(*shader, params, image_params,
                                  "shader_uniforms_layer_" + std::to_string(layer));
    if (!instance.ok()) return std::move(instance).take_error();
    auto [entry, inserted] = layer_shaders_.try_emplace(layer);
    // Releases the buffer and bind groups of the previous instance before it is overwritten. The
    // target texture set on it is not carried over, so set_layer_shader_target_texture has to be
    // called again after a change of shader.
    if (!inserted) release_instance(entry->second);
    entry->second = std::move(instance).value();
    if (log::enabled(log::Level::info)) {
        log::info(kLogTarget, "[set_layer_shader] Successfully set shader '" +
                                  std::string(*shader) + "' on layer " + std::to_string(layer));
    }
    return ok_status();
}

// Layers have no stored alpha to pass on: the slot gets 1 here and again in draw_layer_shaded,
// which refills the block from the instance's parameters before it draws.
Status GpuRenderer::update_layer_shader_params(std::uint8_t layer, const ShaderParams& params,
                                               std::uint32_t /*tick*/) {
    const auto found = layer_shaders_.find(layer);
    if (found == layer_shaders_.end()) return make_error(errors::layer_has_no_shader(layer));
    return update_instance(found->second, params, 1.0f);
}

Status GpuRenderer::set_layer_shader_target_texture(std::uint8_t layer,
                                                    std::optional<TextureHandle> texture) {
    if (log::enabled(log::Level::trace)) {
        log::trace(kLogTarget,
                   "set_layer_shader_target_texture: layer " + std::to_string(layer) +
                       ", texture " +
                       (texture ? "Some(" + debug_text(*texture) + ")" : std::string("None")));
    }
    const auto found = layer_shaders_.find(layer);
    if (found == layer_shaders_.end()) return make_error(errors::layer_has_no_shader(layer));
    // The bind groups hold a view of the old target, so a change of target drops them and a later
    // draw builds new ones. Setting the same target again releases nothing.
    if (found->second.target_texture != texture) release_instance_caches(found->second);
    found->second.target_texture = texture;
    return ok_status();
}

// Points into the map, or is null for a sprite without a shader. Do not keep it across
// set_sprite_shader, which can erase or overwrite the entry.
const gpu_renderer::ShaderInstance* GpuRenderer::sprite_shader_instance(
    std::uint16_t sprite) const {
    const auto found = sprite_shaders_.find(sprite);
    return found == sprite_shaders_.end() ? nullptr : &found->second;
}

const gpu_renderer::ShaderInstance* GpuRenderer::layer_shader_instance(std::uint8_t layer) const {
    const auto found = layer_shaders_.find(layer);
    return found == layer_shaders_.end() ? nullptr : &found->second;
}

}  // namespace velto::gfx

// The shader commands: a game's shaders are compiled and kept by the renderer; the engine only
// records which shader each layer and sprite has bound and for how many frames.
#include "veltogfx/engine/command_handlers.hpp"
#include "veltogfx/engine/gfx_engine.hpp"
#include "veltogfx/engine/request_replies.hpp"

namespace velto::gfx::command_handlers {

namespace {

namespace ev = gfxproto::event;
using Reply = std::optional<gfxproto::GfxEvent>;

// The textures of the shader's image parameters, or the Error for the first image missing.
std::variant<ShaderImageParams, GfxEvent> image_textures(GfxEngine& engine,
                                                         const gfxproto::ImageParams& images,
                                                         std::string_view operation) {
    // Filled one parameter at a time; the first image without a texture ends the loop, and the
    // Error returned then replaces the whole map.
    ShaderImageParams textures;
    for (const auto& [parameter, image] : images) {
        const std::optional<TextureHandle> texture =
            engine.textures().ensure_sprite_texture(engine.renderer(), image);
        if (!texture) return replies::shader_image_missing(operation, image, parameter);
        textures.emplace(parameter, *texture);
    }
    return textures;
}

// The view points into the given string, so the command must outlive its use. An empty optional
// stays empty and reaches the renderer as no shader name.
std::optional<std::string_view> name_of(const std::optional<std::string>& shader) {
    return shader ? std::optional<std::string_view>(*shader) : std::nullopt;
}

// Turns a renderer status into a reply: Ack on success, otherwise an Error naming the operation.
Reply answer(const Status& status, std::string_view operation) {
    if (status.ok()) return ev::Ack{};
    return graphics_error_event(operation, status.error());
}

}  // namespace

// The slots and bindings are copied into the renderer's own container types. The source text is
// compiled there, and the program waits for the Ack or the Error.
Reply run(GfxEngine& engine, gfxproto::CreateShader& command) {
    const ParamSlots slots(command.param_slots.begin(), command.param_slots.end());
    const ImageBindings bindings(command.image_bindings.begin(), command.image_bindings.end());
    const Status made = engine.renderer().create_shader(command.name, command.wgsl, slots, bindings,
                                                        command.defaults);
    if (made.ok()) return ev::Ack{};
    // Built by hand instead of through answer(), to add the shader's name and a hint. For a shader
    // called wave the text begins: Failed to create shader 'wave'.
    return graphics_error_event(
        "CreateShader", "Failed to create shader '" + command.name + "': " + made.error(),
        "This may be a bug in the shader compiler. Check the SHADER block syntax.");
}

// Records the binding in the sprite store, finds the image textures, then tells the renderer. The
// record is made whatever the reply turns out to be.
Reply run(GfxEngine& engine, gfxproto::SetSpriteShader& command) {
    engine.sprites().bind_shader(command.id, command.shader);
    auto textures = image_textures(engine, command.image_params, "SetSpriteShader");
    // The variant holds either the textures or the Error. Returning here is what makes the
    // std::get below valid; on the other alternative it would throw.
    if (auto* error = std::get_if<GfxEvent>(&textures)) return std::move(*error);
    return answer(
        engine.renderer().set_sprite_shader(command.id, name_of(command.shader), command.params,
                                            std::get<ShaderImageParams>(textures)),
        "SetSpriteShader");
}

// Changes only the parameters and the tick, not the binding or the images, and still answers Ack.
Reply run(GfxEngine& engine, gfxproto::UpdateSpriteShaderParams& command) {
    return answer(
        engine.renderer().update_sprite_shader_params(command.id, command.params, command.tick),
        "UpdateSpriteShaderParams");
}

// Same steps as SetSpriteShader, but the engine itself keeps the binding of a layer.
Reply run(GfxEngine& engine, gfxproto::SetLayerShader& command) {
    engine.bind_layer_shader(command.id, command.shader);
    auto textures = image_textures(engine, command.image_params, "SetLayerShader");
    if (auto* error = std::get_if<GfxEvent>(&textures)) return std::move(*error);
    return answer(
        engine.renderer().set_layer_shader(command.id, name_of(command.shader), command.params,
                                           std::get<ShaderImageParams>(textures)),
        "SetLayerShader");
}

// Silent on success, unlike the sprite version, so a sender must not wait for an Ack here; only a
// failure is answered.
Reply run(GfxEngine& engine, gfxproto::UpdateLayerShaderParams& command) {
    const Status updated =
        engine.renderer().update_layer_shader_params(command.id, command.params, command.tick);
    if (updated.ok()) return std::nullopt;
    return graphics_error_event("UpdateLayerShaderParams", updated.error());
}

}  // namespace velto::gfx::command_handlers

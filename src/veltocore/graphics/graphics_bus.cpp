// The graphics bus stand-in.
#include "veltocore/graphics/graphics_bus.hpp"

namespace velto::core {

Status GraphicsBus::send(gfxproto::GfxCommand command) {
    if (!channel_) return ok_status();
    return channel_->send(std::move(command));
}

Result<gfxproto::GfxEvent> GraphicsBus::send_and_wait(gfxproto::GfxCommand command) {
    if (!channel_) return make_error("GfxChannel send_blocking failed: no engine is attached");
    return channel_->send_blocking(std::move(command));
}

// Waiting for the graphics statements subsystem, whose bus asks the engine for the window with a
// blocking CreateWindow; until then the default screen is only recorded.
Status GraphicsBus::init_default_screen() {
    mark_screen_initialized();
    return ok_status();
}

Status GraphicsBus::request(gfxproto::GfxCommand command) {
    if (!channel_) return ok_status();
    auto reply = channel_->send_blocking(std::move(command));
    if (!reply) return std::move(reply).take_error();
    return ok_status();
}

Status GraphicsBus::set_sprite_shader(std::uint16_t id, std::optional<std::string> shader) {
    gfxproto::SetSpriteShader command;
    command.id = id;
    command.shader = std::move(shader);
    return request(std::move(command));
}

Status GraphicsBus::set_layer_shader(std::uint8_t id, std::optional<std::string> shader) {
    gfxproto::SetLayerShader command;
    command.id = id;
    command.shader = std::move(shader);
    return request(std::move(command));
}

Status GraphicsBus::begin_frame() {
    if (!is_screen_initialized()) return make_error("Screen not initialized");
    std::lock_guard lock(frame_mutex_);
    if (frame_depth_.fetch_add(1) == 0) return send(gfxproto::BeginFrame{});
    return ok_status();
}

Status GraphicsBus::end_frame() {
    {
        std::lock_guard lock(frame_mutex_);
        if (frame_depth_.load() == 0) return make_error("Not in a frame");
        if (frame_depth_.fetch_sub(1) != 1) return ok_status();
    }
    return send(gfxproto::EndFrame{});
}

}  // namespace velto::core

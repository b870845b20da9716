// The recording system channel and the stand-ins of services.hpp.
#include "veltocore/eval/services.hpp"

namespace velto::core {

// ---- recording system channel

Status RecordingSystemSink::send(SystemCommand command) {
    std::lock_guard lock(mutex_);
    commands_.push_back(std::move(command));
    return ok_status();
}

Result<SystemEvent> RecordingSystemSink::send_blocking(SystemCommand command) {
    std::lock_guard lock(mutex_);
    commands_.push_back(std::move(command));
    return SystemEvent(system::Error{"No host is attached"});
}

Result<std::optional<SystemEvent>> RecordingSystemSink::try_recv_event() {
    return std::optional<SystemEvent>{};
}

Result<SystemEvent> RecordingSystemSink::recv_event() {
    return make_error("SystemChannel recv event failed: no host is attached");
}

std::vector<SystemCommand> RecordingSystemSink::commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

std::vector<ErrorReport> RecordingSystemSink::reports() const {
    std::vector<ErrorReport> out;
    for (const SystemCommand& command : commands())
        if (const auto* error = std::get_if<system::RuntimeError>(&command))
            out.push_back(error->report);
    return out;
}

// ---- graphics bus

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

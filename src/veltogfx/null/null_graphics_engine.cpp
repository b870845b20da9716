#include "veltogfx/null/null_graphics_engine.hpp"

#include <utility>

namespace velto::gfx {

namespace ev = gfxproto::event;

std::vector<GfxEvent> NullGraphicsEngine::poll_events() {
    return std::exchange(input_, {});
}

GraphicsEngine::Outcome NullGraphicsEngine::handle_command(GfxCommand command) {
    Outcome outcome;
    if (const auto* window = std::get_if<gfxproto::CreateWindow>(&command)) {
        outcome.reply = ev::Ready{window->width, window->height, false, std::nullopt};
    } else if (const auto* text_window = std::get_if<gfxproto::CreateTextWindow>(&command)) {
        (void)text_window;
        outcome.reply = ev::Ready{};
    } else if (std::holds_alternative<gfxproto::StartLineInput>(command)) {
        input_.push_back(ev::LineInputComplete{});
        outcome.reply = ev::Ack{};
    } else {
        if (std::holds_alternative<gfxproto::BeginFrame>(command)) ++frame_depth_;
        if (std::holds_alternative<gfxproto::EndFrame>(command) && frame_depth_ > 0) --frame_depth_;
        outcome.reply = ev::Ack{};
    }
    return outcome;
}

std::unique_ptr<GraphicsEngine> make_null_graphics_engine() {
    return std::make_unique<NullGraphicsEngine>();
}

}  // namespace velto::gfx

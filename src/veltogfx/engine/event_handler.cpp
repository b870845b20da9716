#include "veltogfx/engine/event_handler.hpp"

#include "veltogfx/engine/gfx_engine.hpp"

namespace velto::gfx {

// Pumping the window every turn keeps it responsive. Only the close button becomes an event for
// now; keys, the pointer, touches and resizes come with the engine's input handling.
void handle_window_event(GfxEngine& engine) {
    for (const WindowInputEvent& input : engine.renderer().take_window_events()) {
        if (std::holds_alternative<input::CloseRequested>(input))
            engine.queue_event(gfxproto::event::WindowClosed{});
    }
}

}  // namespace velto::gfx

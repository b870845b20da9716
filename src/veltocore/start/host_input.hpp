// Window input as the host loop records it in the process-wide input state, which builtins read
// on the interpreter's threads.
#pragma once

#include "veltogfx_protocol/gfx_event.hpp"

namespace velto::core {

// Records what an event says about the player's input (screen size, last key, mouse position,
// typing, the engine's frame rate); other events leave the state as it is.
void record_input_event(const gfxproto::GfxEvent& event);

}  // namespace velto::core

// The engine's input turn: the window input the renderer gathered becomes graphics events in the
// engine's pending list, in the order it arrived.
#pragma once

namespace velto::gfx {

class GfxEngine;

void handle_window_event(GfxEngine& engine);

}  // namespace velto::gfx

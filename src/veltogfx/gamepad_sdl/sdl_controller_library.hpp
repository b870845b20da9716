// The controller library on SDL2's game-controller API. SDL's event queue belongs to the window
// pump, which drains it, so this library reads the controllers' states at each poll instead and
// makes the button and disconnection events from what changed.
#pragma once

#include <cstdint>
#include <memory>

#include "veltogfx/engine/controller_library.hpp"

namespace velto::gfx {

[[nodiscard]] std::unique_ptr<ControllerLibrary> make_sdl_controller_library();

namespace sdl_controllers {
// The pad button an SDL_GameControllerButton stands for.
[[nodiscard]] ControllerButton button_kind(int sdl_button);
// An SDL axis reading as -1..1; `flip` for the Y axes, which SDL counts downward.
[[nodiscard]] float axis_value(std::int16_t raw, bool flip);
}  // namespace sdl_controllers

}  // namespace velto::gfx

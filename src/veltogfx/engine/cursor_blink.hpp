// How often a text cursor the engine draws itself blinks: the line input's and the dialogs'.
#pragma once

#include <chrono>

namespace velto::gfx {

inline constexpr std::chrono::milliseconds kCursorBlink{500};

}  // namespace velto::gfx

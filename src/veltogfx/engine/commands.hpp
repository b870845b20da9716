// Command execution: one dispatch over every graphics command kind. Each command is timed for
// the profiler under its kind name and runs its kind's handler (command_handlers.hpp); the
// result is the command's reply, if it has one.
#pragma once

#include <optional>

#include "veltogfx/engine/layer_manager.hpp"
#include "veltogfx_protocol/gfx_command.hpp"
#include "veltogfx_protocol/gfx_event.hpp"

namespace velto::gfx {

class GfxEngine;

[[nodiscard]] std::optional<gfxproto::GfxEvent> execute_command(GfxEngine& engine,
                                                                gfxproto::GfxCommand&& command);

// Draws what the layer's tile map shows on screen into the layer itself and zeroes the layer's
// scroll, so that a screen transition works on the visible picture.
void bake_tile_map(GfxEngine& engine, LayerId layer);

}  // namespace velto::gfx

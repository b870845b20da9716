// Command execution: one dispatch over every graphics command kind. Each command is timed for
// the profiler under its kind name and runs its kind's handler (command_handlers.hpp); the
// result is the command's reply, if it has one.
#pragma once

#include <optional>
#include <string>

#include "veltogfx/engine/layer_manager.hpp"
#include "veltogfx_protocol/gfx_command.hpp"
#include "veltogfx_protocol/gfx_event.hpp"

namespace velto::gfx {

class GfxEngine;

[[nodiscard]] std::optional<gfxproto::GfxEvent> execute_command(GfxEngine& engine,
                                                                gfxproto::GfxCommand&& command);

// The texture a textured Polygon samples: the image's render target when it has or can make
// one, else its sprite texture; none without a name.
[[nodiscard]] std::optional<TextureHandle> polygon_texture(GfxEngine& engine,
                                                           const std::optional<std::string>& image);

// The image a Cls clears into (TOIMAGE): its sprite texture, made when missing; none without a
// name. Whether it was found is logged.
[[nodiscard]] std::optional<TextureHandle> cls_target_texture(
    GfxEngine& engine, const std::optional<std::string>& image);

// Draws what the layer's tile map shows on screen into the layer itself and zeroes the layer's
// scroll, so that a screen transition works on the visible picture.
void bake_tile_map(GfxEngine& engine, LayerId layer);

}  // namespace velto::gfx

// The handler of each graphics command kind, declared from the command list itself and defined
// in the family file of its kind (commands_*.cpp): a kind added to the list without a handler
// fails to link. A handler returns the command's reply, or none.
#pragma once

#include <optional>

#include "veltogfx_protocol/gfx_command.hpp"
#include "veltogfx_protocol/gfx_event.hpp"

namespace velto::gfx {

class GfxEngine;

namespace command_handlers {

#define VELTO_DECLARE_GFX_HANDLER(number, Type) \
    std::optional<gfxproto::GfxEvent> run(GfxEngine& engine, gfxproto::Type& command);
VELTO_GFX_COMMAND_KINDS(VELTO_DECLARE_GFX_HANDLER)
#undef VELTO_DECLARE_GFX_HANDLER

}  // namespace command_handlers
}  // namespace velto::gfx

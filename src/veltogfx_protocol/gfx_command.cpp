/*
 * Expands the closed unions' member definitions in one source file.
 */
#include "veltogfx_protocol/gfx_command.hpp"

namespace velto::gfxproto {

VELTO_CLOSED_UNION_MEMBERS(VariantValue)
VELTO_CLOSED_UNION_MEMBERS(BehaviorCmd)
VELTO_CLOSED_UNION_MEMBERS(GfxCommand)

}  // namespace velto::gfxproto

/*
 * Expands the member macro for the protocol's three closed unions and names stop reasons for
 * display.
 */
#include "veltocore/debug/debug_protocol.hpp"

#include <array>

namespace velto::core {

VELTO_CLOSED_UNION_MEMBERS(StopReason)
VELTO_CLOSED_UNION_MEMBERS(DebugCommand)
VELTO_CLOSED_UNION_MEMBERS(DebugEvent)

std::string_view stop_reason_name(const StopReason& reason) {
    // Indexed by the tag, so the order must follow VELTO_STOP_REASON_KINDS: tag 2 gives "pause".
    static constexpr std::array<std::string_view, StopReason::kind_count> kNames{
        "breakpoint", "step", "pause", "entry", "exception"};
    return kNames[reason.index()];
}

}  // namespace velto::core

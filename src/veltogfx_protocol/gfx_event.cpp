/*
 * Renders events as diagnostic text, either alone or at the end of a sentence naming the operation
 * that got the wrong reply.
 */
#include "veltogfx_protocol/gfx_event.hpp"

#include "veltobase/debug_text.hpp"

namespace velto::gfxproto {

VELTO_CLOSED_UNION_MEMBERS(GfxEvent)

std::string render_event(const GfxEvent& event) {
    return debug_text(event);
}

std::string unexpected_response(std::string_view operation, const GfxEvent& event) {
    std::string text = "Unexpected response to ";
    text += operation;
    text += ": ";
    append_debug_text(text, event);
    return text;
}

}  // namespace velto::gfxproto

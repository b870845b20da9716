/*
 * Compiles the copy, move, destruction and equality code of both audio unions here, and renders
 * events as diagnostic text.
 */
#include "veltoaudio_protocol/audio_command.hpp"
#include "veltoaudio_protocol/audio_event.hpp"
#include "veltobase/debug_text.hpp"

namespace velto::audioproto {

VELTO_CLOSED_UNION_MEMBERS(AudioCommand)
VELTO_CLOSED_UNION_MEMBERS(AudioEvent)

std::string render_event(const AudioEvent& event) {
    return debug_text(event);
}

}  // namespace velto::audioproto

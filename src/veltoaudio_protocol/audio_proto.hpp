// Protocol Buffers forms of audio commands and events (AudioCommandProto, AudioEventProto).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "veltoaudio_protocol/audio_command.hpp"
#include "veltoaudio_protocol/audio_event.hpp"
#include "veltobase/result.hpp"

namespace velto::audioproto {

// Decodes an AudioCommandProto payload. Fails on malformed data and on a message without a
// command ("AudioCommandProto missing command"). A format above 3 becomes Wav, a base_note above
// 127 becomes 127, channel numbers keep their low byte, absent pan_x and pan_y are 0, has_layer
// and has_loop decide whether the layer and the loop points are present.
Result<AudioCommand> audio_command_from_proto(std::span<const std::uint8_t> payload);
std::vector<std::uint8_t> encode_audio_command(const AudioCommand& command);

// The AudioEventProto bytes of an event (Ready encodes as 0A 00).
std::vector<std::uint8_t> encode_audio_event(const AudioEvent& event);
Result<AudioEvent> audio_event_from_proto(std::span<const std::uint8_t> payload);

}  // namespace velto::audioproto

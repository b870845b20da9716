/*
 * Converts audio commands and events to and from protobuf bytes. Decoding first parses the payload
 * into a wire message and then maps that to the closed union, and either step can fail; encoding
 * runs the same two steps backwards and returns plain bytes. SetInstrumentWav has its own pair of
 * functions, which must stay mirror images of each other.
 */
#include "veltoaudio_protocol/audio_proto.hpp"

#include "veltoaudio_protocol/proto/audio_protocol.pb.h"
#include "veltobase/proto_codec.hpp"

namespace velto::audioproto {

namespace wire = veltoaudio::protocol;

// SetInstrumentWav's wire form carries has_layer and has_loop flags instead of presence.
void custom_write_proto(const SetInstrumentWav& command, google::protobuf::Message& message) {
    // The cast is unchecked, so the caller must pass a message of exactly this wire type.
    auto& out = static_cast<wire::SetInstrumentWavCmd&>(message);
    out.set_instrument(command.instrument);
    out.set_wav_handle(command.wav_handle);
    out.set_has_layer(command.layer.has_value());
    // An absent layer is sent as 0 with has_layer false; the reader goes by the flag and ignores
    // the number.
    out.set_layer(command.layer.value_or(0));
    out.set_base_note(command.base_note);
    out.set_has_loop(command.loop.has_value());
    if (command.loop) {
        out.set_loop_start(command.loop->loop_start);
        out.set_loop_end(command.loop->loop_end);
    }
}

Status custom_read_proto(SetInstrumentWav& command, const google::protobuf::Message& message) {
    const auto& in = static_cast<const wire::SetInstrumentWavCmd&>(message);
    command.instrument = in.instrument();
    command.wav_handle = in.wav_handle();
    command.layer = in.has_layer() ? std::optional<std::uint32_t>(in.layer()) : std::nullopt;
    // Capped before narrowing: 300 becomes 127, where a bare cast to 8 bits would wrap it to 44.
    command.base_note = static_cast<std::uint8_t>(std::min<std::uint32_t>(in.base_note(), 127));
    command.loop =
        in.has_loop() ? std::optional<LoopPoints>({in.loop_start(), in.loop_end()}) : std::nullopt;
    return ok_status();
}

Result<AudioCommand> audio_command_from_proto(std::span<const std::uint8_t> payload) {
    wire::AudioCommandProto message;
    // A payload that fails here never reaches the mapping, so this text means bad bytes and not an
    // unsuitable command.
    if (!proto::parse_bounded(message, payload)) {
        return make_error("Malformed AudioCommandProto: invalid wire data or nesting too deep");
    }
    return proto::from_message<AudioCommand>(message);
}

std::vector<std::uint8_t> encode_audio_command(const AudioCommand& command) {
    wire::AudioCommandProto message;
    proto::to_message(command, message);
    return proto::encode_to_vec(message);
}

std::vector<std::uint8_t> encode_audio_event(const AudioEvent& event) {
    wire::AudioEventProto message;
    proto::to_message(event, message);
    return proto::encode_to_vec(message);
}

Result<AudioEvent> audio_event_from_proto(std::span<const std::uint8_t> payload) {
    wire::AudioEventProto message;
    if (!proto::parse_bounded(message, payload)) {
        return make_error("Malformed AudioEventProto: invalid wire data or nesting too deep");
    }
    // Can still fail after a good parse, and that error is passed on unchanged.
    return proto::from_message<AudioEvent>(message);
}

}  // namespace velto::audioproto

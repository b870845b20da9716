/*
 * Checks that audio commands and events survive the trip to protobuf bytes and back, that events
 * render as text, and that a reply reaches the thread that asked. The round-trip tables hold one
 * value per kind in index order, so a kind added to the variant without an entry here fails the
 * size check. The tests of decoder rules and malformed input bypass the project's encoder: they
 * fill the generated message or write raw bytes, and so choose exactly what the decoder sees.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "veltoaudio_protocol/audio_channel.hpp"
#include "veltoaudio_protocol/audio_proto.hpp"
#include "veltoaudio_protocol/proto/audio_protocol.pb.h"

namespace velto::audioproto {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace wire = veltoaudio::protocol;

// Takes ints so that byte values need no casts at the call; each keeps its low 8 bits.
Bytes bytes_of(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

// Serializes the generated message directly, so fields left unset by a test stay unset on the
// wire.
Bytes encode(const wire::AudioCommandProto& message) {
    std::string out = message.SerializeAsString();
    return Bytes(out.begin(), out.end());
}

// A fatal ASSERT works only in a void function, so a failure is recorded here and a default
// command is returned in its place.
AudioCommand decode(const wire::AudioCommandProto& message) {
    auto decoded = audio_command_from_proto(encode(message));
    EXPECT_TRUE(decoded.ok()) << decoded.error();
    return decoded.ok() ? *decoded : AudioCommand{};
}

// The order must match the alternatives of AudioCommand, because the round-trip test compares each
// entry's index() with its position. A new kind goes in at its own index, not at the end by habit.
// Give its fields non-default values where possible: a lost field that held its default would
// still compare equal.
std::vector<AudioCommand> sample_commands() {
    return {
        LoadWav{"sfx/jump.wav", "JUMP"},
        LoadMp3{"music/theme.mp3", "THEME"},
        LoadAudioData{"CLIP", "data:audio/wav;base64,UklGRg==", "ab12", AudioFormat::Flac},
        UnloadSound{"CLIP"},
        PlayWav{"JUMP", 0.5f, -1.0f, 2.0f, true},
        PlayMp3{"THEME", 0.75f, true, {1.5f, 3.0f}},
        StopWav{"JUMP"},
        FadeMp3{"THEME", "out", 2.5f},
        StopMp3{""},
        StopAll{},
        PauseAll{},
        ResumeAll{},
        SetMasterVolume{0.25f},
        SetSoundVolume{"JUMP", 0.125f},
        QueryPlaying{"JUMP"},
        PlayNote{"C#4", 0.5f, 3, 250, 9},
        StopNote{"60", 15},
        AllNotesOff{2},
        StopAllNotes{},
        SetSynthVolume{0.5f},
        LoadInstrument{12, R"({"wave":"square"})"},
        LoadInstrumentBank{"{}"},
        PlayMml{"T120 CDE"},
        PlayMmlBackground{"O4 G"},
        StopMml{},
        QueryMmlPlaying{},
        PlaySound{440.5, 18.2},
        Beep{},
        LoadMusicBank{R"({"songs":{}})"},
        PlayMusic{"intro", 7, false},
        StopMusic{},
        PauseMusic{},
        ResumeMusic{},
        FadeMusic{"intro", "in", 1.5f},
        QueryMusicPlaying{},
        QueryMusicPosition{},
        QueryMusicLength{"intro"},
        SetInstrumentWav{4, "PIANO", 2u, 60, LoopPoints{100, 2000}},
        SetInstrumentMode{"retro"},
        SetMusicTrackState{{1, 2}, {3}},
        Initialize{},
        Shutdown{},
    };
}

TEST(AudioCommandProto, EveryKindRoundTrips) {
    const auto samples = sample_commands();
    // Must stop the test on a mismatch, since the loop uses the sample position to index
    // kind_names.
    ASSERT_EQ(samples.size(), AudioCommand::kind_count);
    for (std::size_t kind = 0; kind < samples.size(); ++kind) {
        SCOPED_TRACE(std::string(AudioCommand::kind_names[kind]));
        // Catches swapped entries, which the round trip alone would let pass under the wrong kind
        // name.
        ASSERT_EQ(samples[kind].index(), kind);
        auto decoded = audio_command_from_proto(encode_audio_command(samples[kind]));
        ASSERT_TRUE(decoded.ok()) << decoded.error();
        EXPECT_EQ(*decoded, samples[kind]);
    }
}

TEST(AudioCommandProto, PresenceSurvivesTheWire) {
    // An absent stop name (every clip) and an absent loop override stay absent.
    EXPECT_EQ(std::get<StopWav>(*audio_command_from_proto(encode_audio_command(StopWav{}))).name,
              std::nullopt);
    EXPECT_EQ(std::get<PlayMusic>(*audio_command_from_proto(encode_audio_command(PlayMusic{"s"})))
                  .loop_override,
              std::nullopt);
    // Layer and loop are absent and the base note is 0, so the comparison fails if absence decodes
    // as zero or if 0 is taken for a missing note.
    SetInstrumentWav bare{1, "W", std::nullopt, 0, std::nullopt};
    EXPECT_EQ(*audio_command_from_proto(encode_audio_command(bare)), AudioCommand(bare));
}

// Odd field values are normalised and do not fail the decode, but each field has its own rule:
// fallback, truncation, zero or clamping.
TEST(AudioCommandProto, DecoderRules) {
    wire::AudioCommandProto format;
    format.mutable_load_audio_data()->set_name("X");
    // The decoder falls back to Wav for 9 and reports no error.
    format.mutable_load_audio_data()->set_format(9);
    EXPECT_EQ(std::get<LoadAudioData>(decode(format)).format, AudioFormat::Wav);

    wire::AudioCommandProto note;
    // The channel keeps its low byte, so 0x1234 becomes 0x34; clamping would give another number.
    note.mutable_play_note()->set_channel(0x1234);
    EXPECT_EQ(std::get<PlayNote>(decode(note)).channel, 0x34);

    wire::AudioCommandProto pan;
    pan.mutable_play_wav()->set_name("X");
    pan.mutable_play_wav()->set_volume(1.0f);
    // Neither pan field was set on the message, so both must read as 0.
    const auto play = std::get<PlayWav>(decode(pan));
    EXPECT_EQ(play.pan_x, 0.0f);
    EXPECT_EQ(play.pan_y, 0.0f);

    wire::AudioCommandProto sample;
    auto* wav = sample.mutable_set_instrument_wav();
    // Clamped to 127, the highest MIDI note; keeping the low byte would leave 200 as it is.
    wav->set_base_note(200);
    wav->set_layer(5);  // ignored without has_layer
    wav->set_loop_start(10);
    wav->set_loop_end(20);
    // This flag makes the two loop points count, as has_layer would for the layer.
    wav->set_has_loop(true);
    auto decoded = std::get<SetInstrumentWav>(decode(sample));
    EXPECT_EQ(decoded.base_note, 127);
    EXPECT_EQ(decoded.layer, std::nullopt);
    // Must be fatal, because the next lines dereference the optional.
    ASSERT_TRUE(decoded.loop.has_value());
    EXPECT_EQ(decoded.loop->loop_start, 10u);
    EXPECT_EQ(decoded.loop->loop_end, 20u);
}

TEST(AudioCommandProto, MalformedPayloadsAreRejected) {
    // Zero bytes are a valid protobuf message with no fields, so parsing succeeds and the fault is
    // the missing command.
    EXPECT_EQ(audio_command_from_proto({}).error(), "AudioCommandProto missing command");
    // The first byte opens field 1 as length-delimited and the second promises 9 bytes, but none
    // follow, so parsing itself fails.
    EXPECT_EQ(audio_command_from_proto(bytes_of({0x0A, 0x09})).error(),
              "Malformed AudioCommandProto: invalid wire data or nesting too deep");
}

TEST(AudioEventProto, ReadyIsAnEmptyFirstArmAndEveryKindRoundTrips) {
    // Field 1 with length 0. The empty arm must still be written, otherwise Ready would encode to
    // no bytes and could not be told from a message without an event.
    EXPECT_EQ(encode_audio_event(event::Ready{}), bytes_of({0x0A, 0x00}));
    // In the order of AudioEvent's alternatives, as the index check below requires.
    const std::vector<AudioEvent> samples = {
        event::Ready{},
        event::SoundLoaded{"A"},
        event::SoundLoadError{"A", "bad"},
        event::CacheMiss{"ab"},
        event::PlaybackComplete{"A"},
        event::MmlComplete{},
        event::Error{"oops"},
        event::PlayingState{"A", true},
        event::MmlPlayingState{true},
        event::MusicPlayingState{true},
        event::MusicPosition{42},
        event::MusicLength{"song", 960},
        event::Mp3Cue{"A", 1.5f},
        event::MusicComplete{"song"},
    };
    ASSERT_EQ(samples.size(), AudioEvent::kind_count);
    for (std::size_t kind = 0; kind < samples.size(); ++kind) {
        ASSERT_EQ(samples[kind].index(), kind);
        auto decoded = audio_event_from_proto(encode_audio_event(samples[kind]));
        ASSERT_TRUE(decoded.ok()) << decoded.error();
        EXPECT_EQ(*decoded, samples[kind]);
    }
}

// A kind without fields renders as its bare name, with no braces. The float 0.1f must print as
// 0.1, not as the longer digits it would show after widening to double.
TEST(AudioEventRendering, KindNameThenFields) {
    EXPECT_EQ(render_event(event::MmlComplete{}), "MmlComplete");
    EXPECT_EQ(render_event(event::SoundLoadError{"JUMP", "No audio data provided"}),
              R"(SoundLoadError { name: "JUMP", message: "No audio data provided" })");
    EXPECT_EQ(render_event(event::Mp3Cue{"A", 0.1f}), R"(Mp3Cue { name: "A", timestamp: 0.1 })");
}

// send_blocking holds its thread until the reply comes, so the request runs on a second thread
// while this one plays the host.
TEST(AudioChannel, ReplyCallbackAnswersTheRequester) {
    auto [channel, host] = AudioChannel::create();
    // The init-capture gives the thread its own copy of the channel handle.
    std::thread requester([channel = channel] {
        auto reply = channel->send_blocking(PlayMml{"CDE"});
        // A fatal failure here leaves only the lambda, not the test body.
        ASSERT_TRUE(reply.ok());
        EXPECT_TRUE(std::holds_alternative<event::MmlComplete>(*reply));
    });
    // The first drains may come before the requester has sent anything, so the loop polls until
    // one request has been answered.
    for (bool answered = false; !answered;) {
        for (auto& request : host.drain_requests()) {
            // Takes over the request and splits it into the command and the function that answers
            // it.
            auto [command, respond] = make_reply_callback(std::move(request));
            EXPECT_EQ(std::get<PlayMml>(command).mml, "CDE");
            EXPECT_TRUE(respond(event::MmlComplete{}).ok());
            answered = true;
        }
    }
    // Destroying a thread that is still joinable ends the process, so the join must come before
    // the scope closes.
    requester.join();
}

}  // namespace
}  // namespace velto::audioproto

// AudioCommand: one instruction to the audio engine, 42 kinds whose variant index is the kind
// number. The audio bus, the start-up code and the video service build them; the host loop hands
// them to the audio engine. A handle is the name a clip was loaded under.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veltobase/closed_union.hpp"
#include "veltobase/record_fields.hpp"

namespace velto::audioproto {

// The format of clip bytes sent inline.
enum class AudioFormat : std::uint8_t { Wav = 0, Mp3 = 1, Ogg = 2, Flac = 3 };
// Has to grow with the enum. The values run from 0 without gaps, so a number is a valid format
// exactly when it is below this count.
constexpr std::uint32_t enum_value_count(AudioFormat) {
    return 4;
}

// The name given here is the key by which later commands such as PlayWav, SetSoundVolume and
// UnloadSound refer to the clip; the path is not repeated in them.
struct LoadWav {
    std::string path{};
    std::string name{};
    VELTO_FIELDS(LoadWav, path, name);
};
struct LoadMp3 {
    std::string path{};
    std::string name{};
    VELTO_FIELDS(LoadMp3, path, name);
};
// Data and hash are optional independently of each other, so the type allows a command with the
// hash alone and no bytes. The CacheMiss event carries a hash in the same way.
struct LoadAudioData {
    std::string name{};
    std::optional<std::string> data{};  // Base64, bare or as a data: URL
    std::optional<std::string> hash{};  // content key of the bytes
    AudioFormat format = AudioFormat::Wav;
    VELTO_FIELDS(LoadAudioData, name, data, hash, format);
};
// Says nothing of the clip's kind, so the name alone has to identify it.
struct UnloadSound {
    std::string name{};
    VELTO_FIELDS(UnloadSound, name);
};
struct PlayWav {
    std::string name{};
    // Defaults to 0, which is silence for a factor, so a sender has to set it to be heard.
    float volume = 0;  // factor, 1.0 full
    float pan_x = 0;
    float pan_y = 0;
    bool looping = false;
    VELTO_FIELDS(PlayWav, name, volume, pan_x, pan_y, looping);
};
// Has no pan, unlike PlayWav. An empty events_on asks for no cues; the Mp3Cue event reports a clip
// name and a time in seconds.
struct PlayMp3 {
    std::string name{};
    float volume = 0;
    bool looping = false;
    std::vector<float> events_on{};  // cue times in seconds
    VELTO_FIELDS(PlayMp3, name, volume, looping, events_on);
};
struct StopWav {
    // Absent and empty differ: an empty string is still a name and does not ask for every clip.
    std::optional<std::string> name{};  // absent: every WAV clip
    VELTO_FIELDS(StopWav, name);
};
struct FadeMp3 {
    std::string name{};
    // Plain text, so the type also lets other words through and the receiver has to handle them.
    std::string direction{};  // "in" or "out"
    // Seconds here, but PlayNote counts milliseconds and PlaySound clock ticks: 1.5 seconds are
    // 1500 milliseconds or 27.3 ticks.
    float duration_secs = 0;
    VELTO_FIELDS(FadeMp3, name, direction, duration_secs);
};
struct StopMp3 {
    std::optional<std::string> name{};  // absent: every MP3 clip
    VELTO_FIELDS(StopMp3, name);
};
struct StopAll {
    VELTO_NO_FIELDS(StopAll);
};
struct PauseAll {
    VELTO_NO_FIELDS(PauseAll);
};
struct ResumeAll {
    VELTO_NO_FIELDS(ResumeAll);
};
struct SetMasterVolume {
    float volume = 0;
    VELTO_FIELDS(SetMasterVolume, volume);
};
struct SetSoundVolume {
    std::string name{};
    float volume = 0;
    VELTO_FIELDS(SetSoundVolume, name, volume);
};
struct QueryPlaying {
    std::string name{};
    VELTO_FIELDS(QueryPlaying, name);
};
// The note is text so that one field can hold either form; a number travels as its digits, such as
// "60".
struct PlayNote {
    std::string note{};  // a note number or a note name
    float velocity = 0;
    std::uint32_t instrument = 0;
    std::uint32_t duration_ms = 0;
    std::uint8_t channel = 0;
    VELTO_FIELDS(PlayNote, note, velocity, instrument, duration_ms, channel);
};
// Carries no instrument, so the note and the channel are all it has to pick out what should stop.
struct StopNote {
    std::string note{};
    std::uint8_t channel = 0;
    VELTO_FIELDS(StopNote, note, channel);
};
// Limited to one channel, whereas StopAllNotes carries no channel at all.
struct AllNotesOff {
    std::uint8_t channel = 0;
    VELTO_FIELDS(AllNotesOff, channel);
};
struct StopAllNotes {
    VELTO_NO_FIELDS(StopAllNotes);
};
struct SetSynthVolume {
    float volume = 0;
    VELTO_FIELDS(SetSynthVolume, volume);
};
struct LoadInstrument {
    std::uint32_t number = 0;
    std::string definition{};  // JSON of one instrument
    VELTO_FIELDS(LoadInstrument, number, definition);
};
// Has no number field like LoadInstrument's, so any numbering has to come from the JSON itself.
struct LoadInstrumentBank {
    std::string json{};
    VELTO_FIELDS(LoadInstrumentBank, json);
};
struct PlayMml {
    std::string mml{};
    VELTO_FIELDS(PlayMml, mml);
};
// Has the same field as PlayMml; only the kind number, 23 against 22, tells the two apart.
struct PlayMmlBackground {
    std::string mml{};
    VELTO_FIELDS(PlayMmlBackground, mml);
};
struct StopMml {
    VELTO_NO_FIELDS(StopMml);
};
struct QueryMmlPlaying {
    VELTO_NO_FIELDS(QueryMmlPlaying);
};
struct PlaySound {
    double frequency = 0;       // Hz
    // Fractions are allowed: 18.2 ticks last one second and 9.1 ticks half a second.
    double duration_ticks = 0;  // clock ticks of 18.2 per second
    VELTO_FIELDS(PlaySound, frequency, duration_ticks);
};
struct Beep {
    VELTO_NO_FIELDS(Beep);
};
struct LoadMusicBank {
    std::string json{};
    VELTO_FIELDS(LoadMusicBank, json);
};
struct PlayMusic {
    std::string song_name{};
    std::uint32_t start_ticks = 0;
    // Three states: true and false both replace the song's setting, so false is not the same as
    // absent.
    std::optional<bool> loop_override{};  // absent: the song's own setting
    VELTO_FIELDS(PlayMusic, song_name, start_ticks, loop_override);
};
struct StopMusic {
    VELTO_NO_FIELDS(StopMusic);
};
struct PauseMusic {
    VELTO_NO_FIELDS(PauseMusic);
};
struct ResumeMusic {
    VELTO_NO_FIELDS(ResumeMusic);
};
struct FadeMusic {
    std::string song_name{};
    std::string direction{};
    float duration_secs = 0;
    VELTO_FIELDS(FadeMusic, song_name, direction, duration_secs);
};
struct QueryMusicPlaying {
    VELTO_NO_FIELDS(QueryMusicPlaying);
};
struct QueryMusicPosition {
    VELTO_NO_FIELDS(QueryMusicPosition);
};
// Names a song, while the position and playing queries carry no name; the MusicLength event holds
// the song name beside the length.
struct QueryMusicLength {
    std::string song_name{};
    VELTO_FIELDS(QueryMusicLength, song_name);
};
// Sample positions within the clip; present together or not at all.
struct LoopPoints {
    std::uint32_t loop_start = 0;
    std::uint32_t loop_end = 0;
    VELTO_FIELDS(LoopPoints, loop_start, loop_end);
};
// Converted field by field in audio_proto.cpp, so a field added here also has to be added to both
// custom functions there, or it is lost on the wire.
struct SetInstrumentWav {
    std::uint32_t instrument = 0;
    std::string wav_handle{};
    // Layer 0 is a real value and differs from no layer, which is why the wire form needs a flag
    // beside the number.
    std::optional<std::uint32_t> layer{};
    // With a base note of 60, note 72 lies an octave higher and so sounds at twice the clip's
    // pitch. Decoding caps the value at 127.
    std::uint8_t base_note = 0;  // MIDI note at which the clip sounds unchanged
    std::optional<LoopPoints> loop{};
    VELTO_FIELDS(SetInstrumentWav, instrument, wav_handle, layer, base_note, loop);
};
struct SetInstrumentMode {
    std::string mode{};  // "modern" or "retro"
    VELTO_FIELDS(SetInstrumentMode, mode);
};
struct SetMusicTrackState {
    // Nothing in the type keeps a track number out of the other list, so the receiver settles what
    // being both muted and soloed means.
    std::vector<std::uint32_t> muted_tracks{};
    std::vector<std::uint32_t> soloed_tracks{};
    VELTO_FIELDS(SetMusicTrackState, muted_tracks, soloed_tracks);
};
struct Initialize {
    VELTO_NO_FIELDS(Initialize);
};
struct Shutdown {
    VELTO_NO_FIELDS(Shutdown);
};

// The number in each row is the kind's variant index, so rows stay in numeric order without gaps.
// Inserting a row in the middle would renumber the kinds after it; a new kind goes at the end as
// 42.
#define VELTO_AUDIO_COMMAND_KINDS(X) \
    X(0, LoadWav)                    \
    X(1, LoadMp3)                    \
    X(2, LoadAudioData)              \
    X(3, UnloadSound)                \
    X(4, PlayWav)                    \
    X(5, PlayMp3)                    \
    X(6, StopWav)                    \
    X(7, FadeMp3)                    \
    X(8, StopMp3)                    \
    X(9, StopAll)                    \
    X(10, PauseAll)                  \
    X(11, ResumeAll)                 \
    X(12, SetMasterVolume)           \
    X(13, SetSoundVolume)            \
    X(14, QueryPlaying)              \
    X(15, PlayNote)                  \
    X(16, StopNote)                  \
    X(17, AllNotesOff)               \
    X(18, StopAllNotes)              \
    X(19, SetSynthVolume)            \
    X(20, LoadInstrument)            \
    X(21, LoadInstrumentBank)        \
    X(22, PlayMml)                   \
    X(23, PlayMmlBackground)         \
    X(24, StopMml)                   \
    X(25, QueryMmlPlaying)           \
    X(26, PlaySound)                 \
    X(27, Beep)                      \
    X(28, LoadMusicBank)             \
    X(29, PlayMusic)                 \
    X(30, StopMusic)                 \
    X(31, PauseMusic)                \
    X(32, ResumeMusic)               \
    X(33, FadeMusic)                 \
    X(34, QueryMusicPlaying)         \
    X(35, QueryMusicPosition)        \
    X(36, QueryMusicLength)          \
    X(37, SetInstrumentWav)          \
    X(38, SetInstrumentMode)         \
    X(39, SetMusicTrackState)        \
    X(40, Initialize)                \
    X(41, Shutdown)

VELTO_CLOSED_UNION(AudioCommand, VELTO_AUDIO_COMMAND_KINDS);
// Catches a row added or dropped without thought, but not two rows that changed places.
static_assert(AudioCommand::kind_count == 42);
// The argument only selects the overload by its type and its value is not read; AudioEvent has a
// matching overload with its own text.
inline std::string_view proto_missing_text(const AudioCommand&) {
    return "AudioCommandProto missing command";
}

}  // namespace velto::audioproto

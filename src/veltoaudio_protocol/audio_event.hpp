// AudioEvent: the audio engine's answers to requests and the events it raises on its own
// (clip ends, MP3 cues), 14 kinds whose variant index is the kind number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "veltobase/closed_union.hpp"
#include "veltobase/record_fields.hpp"

namespace velto::audioproto {

namespace event {
struct Ready {
    VELTO_NO_FIELDS(Ready);
};
struct SoundLoaded {
    std::string name{};
    VELTO_FIELDS(SoundLoaded, name);
};
struct SoundLoadError {
    std::string name{};
    std::string message{};
    VELTO_FIELDS(SoundLoadError, name, message);
};
struct CacheMiss {
    std::string hash{};
    VELTO_FIELDS(CacheMiss, hash);
};
struct PlaybackComplete {
    std::string name{};
    VELTO_FIELDS(PlaybackComplete, name);
};
struct MmlComplete {
    VELTO_NO_FIELDS(MmlComplete);
};
struct Error {
    std::string message{};
    VELTO_FIELDS(Error, message);
};
struct PlayingState {
    std::string name{};
    bool playing = false;
    VELTO_FIELDS(PlayingState, name, playing);
};
struct MmlPlayingState {
    bool playing = false;
    VELTO_FIELDS(MmlPlayingState, playing);
};
struct MusicPlayingState {
    bool playing = false;
    VELTO_FIELDS(MusicPlayingState, playing);
};
struct MusicPosition {
    std::uint32_t position_ticks = 0;
    VELTO_FIELDS(MusicPosition, position_ticks);
};
struct MusicLength {
    std::string song_name{};
    std::uint32_t length_ticks = 0;
    VELTO_FIELDS(MusicLength, song_name, length_ticks);
};
struct Mp3Cue {
    std::string name{};
    float timestamp = 0;  // seconds
    VELTO_FIELDS(Mp3Cue, name, timestamp);
};
struct MusicComplete {
    std::string song_name{};
    VELTO_FIELDS(MusicComplete, song_name);
};
}  // namespace event

#define VELTO_AUDIO_EVENT_KINDS(X) \
    X(0, event::Ready)             \
    X(1, event::SoundLoaded)       \
    X(2, event::SoundLoadError)    \
    X(3, event::CacheMiss)         \
    X(4, event::PlaybackComplete)  \
    X(5, event::MmlComplete)       \
    X(6, event::Error)             \
    X(7, event::PlayingState)      \
    X(8, event::MmlPlayingState)   \
    X(9, event::MusicPlayingState) \
    X(10, event::MusicPosition)    \
    X(11, event::MusicLength)      \
    X(12, event::Mp3Cue)           \
    X(13, event::MusicComplete)

VELTO_CLOSED_UNION(AudioEvent, VELTO_AUDIO_EVENT_KINDS);
static_assert(AudioEvent::kind_count == 14);
inline std::string_view proto_missing_text(const AudioEvent&) {
    return "AudioEventProto missing event";
}

// The debug text of an event (kind name, then the fields by name), as the audio bus's
// unexpected-answer messages show it.
std::string render_event(const AudioEvent& event);

}  // namespace velto::audioproto

// The audio engine as the host loop drives it, on the main thread: it runs the audio commands,
// answers the blocking requests and advances its clips, music and synthesizer with the wall
// clock. Backends live in the subfolders: null/ (accepts everything, plays nothing: headless runs
// and CI) and sdl/ (the sound device).
#pragma once

#include <optional>
#include <vector>

#include "veltoaudio_protocol/audio_command.hpp"
#include "veltoaudio_protocol/audio_event.hpp"

namespace velto::audio {

using audioproto::AudioCommand;
using audioproto::AudioEvent;

class AudioEngine {
  public:
    struct Outcome {
        std::optional<AudioEvent> reply;  // absent for commands without one
        std::vector<AudioEvent> events;
        // The reply comes later, from take_following_reply (a foreground PLAY string, answered
        // when it has been played while the host loop goes on turning).
        bool reply_follows = false;
    };

    virtual ~AudioEngine() = default;
    // Runs one command on the calling thread, then advances the engine.
    virtual Outcome handle_command(AudioCommand command) = 0;
    // Advances by the wall-clock time since the last call: scheduled events, fades, finished
    // sounds.
    virtual std::vector<AudioEvent> update() = 0;
    // The reply of the command whose outcome said reply_follows, once it is ready.
    virtual std::optional<AudioEvent> take_following_reply() { return std::nullopt; }
};

}  // namespace velto::audio

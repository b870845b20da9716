/*
 * Answers audio commands without making a sound, so that a program runs on with no audio output.
 * Loads are reported as done, queries say that nothing is playing, and positions and lengths are
 * 0. No state is kept between commands, so a query does not depend on what was sent before.
 */
#include "veltoaudio/null/null_audio_engine.hpp"

namespace velto::audio {

namespace ev = audioproto::event;

// A foreground string is reported complete at once, so a caller waiting for its end is not held
// up. Commands not listed here leave the outcome as constructed.
AudioEngine::Outcome NullAudioEngine::handle_command(AudioCommand command) {
    namespace ap = audioproto;
    Outcome outcome;
    if (const auto* wav = std::get_if<ap::LoadWav>(&command))
        outcome.reply = ev::SoundLoaded{wav->name};
    else if (const auto* mp3 = std::get_if<ap::LoadMp3>(&command))
        outcome.reply = ev::SoundLoaded{mp3->name};
    else if (const auto* data = std::get_if<ap::LoadAudioData>(&command))
        outcome.reply = ev::SoundLoaded{data->name};
    else if (const auto* query = std::get_if<ap::QueryPlaying>(&command))
        outcome.reply = ev::PlayingState{query->name, false};
    else if (std::holds_alternative<ap::QueryMmlPlaying>(command))
        outcome.reply = ev::MmlPlayingState{false};
    else if (std::holds_alternative<ap::QueryMusicPlaying>(command))
        outcome.reply = ev::MusicPlayingState{false};
    else if (std::holds_alternative<ap::QueryMusicPosition>(command))
        outcome.reply = ev::MusicPosition{0};
    else if (const auto* length = std::get_if<ap::QueryMusicLength>(&command))
        outcome.reply = ev::MusicLength{length->song_name, 0};
    else if (std::holds_alternative<ap::PlayMml>(command))
        outcome.reply = ev::MmlComplete{};
    return outcome;
}

std::unique_ptr<AudioEngine> make_null_audio_engine() {
    return std::make_unique<NullAudioEngine>();
}

}  // namespace velto::audio

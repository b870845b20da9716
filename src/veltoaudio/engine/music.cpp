// The music side of the engine: music-bank songs are rendered into two clips each (one that
// loops, one that plays once) and then play, fade, pause and stop like any clip.
#include "veltoaudio/engine/mixer_audio_engine.hpp"
#include "veltoaudio/song_renderer.hpp"
#include "veltobase/log.hpp"
#include "veltobase/unicode_case.hpp"

namespace velto::audio {

namespace ap = audioproto;
namespace ev = audioproto::event;

namespace {

constexpr std::string_view kMusicPrefix = "__music__";
// Milliseconds in one music tick.
constexpr std::uint32_t kMsPerTick = 125;

}  // namespace

// "Intro" looping gives "__music__INTRO__loop". Upper-casing makes the spellings of one song share
// a clip, and the suffix lets its looping and one-shot renderings sit side by side in clips_.
std::string music_clip_name(std::string_view song, bool loop) {
    std::string name(kMusicPrefix);
    name += unicode::to_upper(song);
    name += loop ? "__loop" : "__oneshot";
    return name;
}

// The prefix alone marks a sound as music, so any name built by music_clip_name passes, whichever
// song or variant it stands for.
bool is_music_sound(std::string_view name) {
    return name.starts_with(kMusicPrefix);
}

// Returns the clip key of one variant of a song, rendering the WAV and loading it into the backend
// only when that clip is not there yet. It uses music_ unchecked, so the caller must have had
// ensure_music_manager succeed first.
Result<std::string> MixerAudioEngine::ensure_song_clip(const std::string& song, bool loop) {
    std::string key = music_clip_name(song, loop);
    // A clip found here is used without asking the bank again. That holds only because
    // prerender_music drops every music clip after a bank is loaded.
    if (clips_.contains(key)) return key;
    if (!music_->has_song(song)) return make_error("Song '" + song + "' not found in music bank");
    Result<std::vector<std::uint8_t>> bytes = render_song_wav(*music_, song, loop);
    if (!bytes) return std::move(bytes).take_error();
    Result<std::uint32_t> handle = backend_->load_chunk(bytes.value());
    if (!handle) return make_error("Failed to load rendered music: " + handle.error());
    set_clip(key, Clip{handle.value(), {}});
    return key;
}

void MixerAudioEngine::warn_once(std::string text) {
    // The text itself is the identity of the fault: insert reports true only for a text not seen
    // before, so the same song failing for another reason is logged again.
    if (warned_.insert(text).second) log::warning("[veltoaudio]", text);
}

// A song that cannot be rendered is left without clips (PlayMusic tries again and says why);
// the others are rendered all the same.
std::optional<AudioEvent> MixerAudioEngine::prerender_music() {
    if (!music_) return std::nullopt;
    // Takes every song the manager knows, not just those of the last load, because the loop below
    // removes the clips of all of them.
    const std::vector<std::string> songs = music_->song_keys();
    for (auto clip = clips_.begin(); clip != clips_.end();) {
        if (!is_music_sound(clip->first)) {
            ++clip;
            continue;
        }
        // The handle is copied before the erase destroys the entry that holds it. The chunk is
        // retired only after its clip is gone, and one that a playing sound still uses waits in
        // retired_ until that sound ends.
        const std::uint32_t handle = clip->second.handle;
        clip = clips_.erase(clip);
        retire_chunk(handle);
    }
    for (const std::string& song : songs) {
        for (const bool loop : {true, false}) {
            Result<std::vector<std::uint8_t>> bytes = render_song_wav(*music_, song, loop);
            // A render error is carried over into the handle's Result, so the one check below
            // covers both rendering and loading.
            Result<std::uint32_t> handle = bytes ? backend_->load_chunk(bytes.value())
                                                 : Result<std::uint32_t>(make_error(bytes.error()));
            if (!handle) {
                warn_once("Song '" + song + "' of the music bank was not rendered: " +
                          handle.error() + "; the bank's other songs play");
                // Leaves only the inner loop: when the looping variant fails the one-shot is not
                // tried, and the next song goes on.
                break;
            }
            set_clip(music_clip_name(song, loop), Clip{handle.value(), {}});
        }
    }
    return std::nullopt;
}

// The most recently started music sound whose channel still plays, or null. Two songs can overlap
// because a fade-in does not stop the others, and playing_ is ordered by name, so `started`
// decides: of starts 5 and 8, 8 wins. The pointer goes stale once that sound leaves playing_.
const MixerAudioEngine::PlayingSound* MixerAudioEngine::current_music() const {
    const PlayingSound* latest = nullptr;
    for (const auto& [name, sound] : playing_) {
        if (!is_music_sound(name) || !backend_->is_playing(sound.channel)) continue;
        if (latest == nullptr || sound.started > latest->started) latest = &sound;
    }
    return latest;
}

std::optional<AudioEvent> MixerAudioEngine::run(ap::LoadMusicBank& command) {
    Result<MusicManager*> music = ensure_music_manager();
    if (!music) return ev::Error{music.error()};
    Result<std::vector<std::string>> loaded = music.value()->load_bank(command.json);
    // A bank that fails to load returns here, before prerender_music, so the clips rendered
    // earlier stay in place.
    if (!loaded) return ev::Error{loaded.error()};
    for (const std::string& key : loaded.value())
        for (const std::string& pattern : music.value()->find_song(key)->missing_patterns)
            warn_once("Song '" + key + "' of the music bank plays pattern '" + pattern +
                      "', which the song does not define; its steps play without it");
    return prerender_music();
}

// The game hears nothing of a song that cannot play: the reason is told once on standard error.
std::optional<AudioEvent> MixerAudioEngine::run(ap::PlayMusic& command) {
    std::optional<AudioEvent> reply = start_song(command);
    if (reply)
        if (const auto* error = std::get_if<ev::Error>(&*reply))
            warn_once("PLAYMUSIC: " + error->message);
    return reply;
}

// Wraps fade_song as PLAYMUSIC wraps start_song: an error is logged once per distinct text, and
// the reply is passed on unchanged.
std::optional<AudioEvent> MixerAudioEngine::run(ap::FadeMusic& command) {
    std::optional<AudioEvent> reply = fade_song(command);
    if (reply)
        if (const auto* error = std::get_if<ev::Error>(&*reply))
            warn_once("FADEMUSIC: " + error->message);
    return reply;
}

std::optional<AudioEvent> MixerAudioEngine::start_song(ap::PlayMusic& command) {
    Result<MusicManager*> music = ensure_music_manager();
    if (!music) return ev::Error{music.error()};
    // The music stops before the song is looked up, so a request that fails further down still
    // ends what was playing. Only a failure to make the music manager leaves it running.
    stop_music_clips();
    // The command's override wins over the song's own loop setting. The result also picks the clip
    // variant, so the two must not be decided separately.
    const bool loop = command.loop_override.value_or(music.value()->song_loops(command.song_name));
    Result<std::string> key = ensure_song_clip(command.song_name, loop);
    if (!key) return ev::Error{key.error()};
    PlayingSound record;
    record.volume = master_volume_;
    // Both the record and the backend get the master volume, since the song starts at full level
    // without a fade. The at() relies on ensure_song_clip having left a clip under the key it
    // returned.
    if (Status started = start_sound(key.value(), clips_.at(key.value()).handle, loop,
                                     master_volume_, 0.0f, std::move(record));
        !started)
        return ev::Error{"Failed to play music: " + started.error()};
    return std::nullopt;
}

std::optional<AudioEvent> MixerAudioEngine::run(ap::StopMusic&) {
    stop_music_clips();
    return std::nullopt;
}

// Pausing acts on the channels only. The sounds keep their entries in playing_, which is how
// ResumeMusic finds them again.
std::optional<AudioEvent> MixerAudioEngine::run(ap::PauseMusic&) {
    for (const auto& [name, sound] : playing_)
        if (is_music_sound(name)) backend_->pause_channel(sound.channel);
    return std::nullopt;
}

std::optional<AudioEvent> MixerAudioEngine::run(ap::ResumeMusic&) {
    for (const auto& [name, sound] : playing_)
        if (is_music_sound(name)) backend_->resume_channel(sound.channel);
    return std::nullopt;
}

// Fades one song without stopping other music, so fading one out and another in makes a crossfade.
// There is no loop override here: the song's own setting picks the variant.
std::optional<AudioEvent> MixerAudioEngine::fade_song(ap::FadeMusic& command) {
    Result<MusicManager*> music = ensure_music_manager();
    if (!music) return ev::Error{music.error()};
    const bool loop = music.value()->song_loops(command.song_name);
    // Done for both directions, so fading out a song with neither clip nor bank entry reports it
    // as not found rather than as not playing.
    Result<std::string> key = ensure_song_clip(command.song_name, loop);
    if (!key) return ev::Error{key.error()};
    const auto sound = playing_.find(key.value());
    // Any direction other than exactly "in" is a fade-out, which needs the song to have an entry
    // in playing_.
    if (command.direction != "in") {
        if (sound == playing_.end())
            return ev::Error{"FADEMUSIC OUT '" + command.song_name +
                             "': song is not currently playing"};
        fade_out(sound->second, command.duration_secs);
        return std::nullopt;
    }
    // A song already in playing_ is not started again. It rises from its present level, which also
    // turns a fade-out under way back up without a jump.
    if (sound != playing_.end()) {
        fade_in_from_current(sound->second, command.duration_secs);
        return std::nullopt;
    }
    // Starts at volume 0 to match the record from silent_fade_in. A louder start would be heard
    // before the fade first sets the volume.
    if (Status started = start_sound(key.value(), clips_.at(key.value()).handle, loop, 0.0f, 0.0f,
                                     silent_fade_in(command.duration_secs));
        !started)
        return ev::Error{started.error()};
    return std::nullopt;
}

std::optional<AudioEvent> MixerAudioEngine::run(ap::QueryMusicPlaying&) {
    return ev::MusicPlayingState{current_music() != nullptr};
}

std::optional<AudioEvent> MixerAudioEngine::run(ap::QueryMusicPosition&) {
    const PlayingSound* music = current_music();
    // The cap lies just below 2^32, because converting a float beyond the range of the integer
    // type is undefined. At 125 ms a tick, 1.1 s is 1100 ms and gives tick 8, the part tick being
    // dropped. With no music the position is 0.
    const std::uint32_t ms =
        music == nullptr ? 0
                         : static_cast<std::uint32_t>(std::min(music->elapsed * 1000.0f, 4.29e9f));
    return ev::MusicPosition{ms / kMsPerTick};
}

// Asks only a manager that already exists and does not create one. Without a manager or a known
// length the answer is 0 ticks; 10000 ms gives 80. The name is moved into the reply only after the
// lookup has used it.
std::optional<AudioEvent> MixerAudioEngine::run(ap::QueryMusicLength& command) {
    std::uint32_t ticks = 0;
    if (music_)
        if (const auto length = music_->song_length_ms(command.song_name))
            ticks = *length / kMsPerTick;
    return ev::MusicLength{std::move(command.song_name), ticks};
}

}  // namespace velto::audio

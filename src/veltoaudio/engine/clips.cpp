// The clip side of the engine: sound files and inline data become chunks under a clip name,
// clips play as sounds on mixer channels, and each update advances their play time, reports
// cues, runs linear fades and notices sounds that have finished.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "veltoaudio/engine/mixer_audio_engine.hpp"
#include "veltobase/log.hpp"
#include "veltocache/base64.hpp"
#include "veltocache/content_key.hpp"

namespace velto::audio {

namespace ap = audioproto;
namespace ev = audioproto::event;

namespace {

// A volume as the mixer takes it: 0..1, NaN silent.
float level(float volume) {
    return volume > 0 ? std::min(volume, 1.0f) : 0.0f;
}

// Reads the whole file into memory. An empty file is no error here and gives an empty vector, so
// whether those bytes are usable is left to the decoder.
Result<std::vector<std::uint8_t>> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A stream need not set errno when it fails, and strerror(0) would describe no error at all,
    // so a zero errno falls back to a fixed code.
    if (!in) return make_error(std::strerror(errno != 0 ? errno : ENOENT));
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (in.bad()) return make_error(std::strerror(errno != 0 ? errno : EIO));
    return bytes;
}

// How far a fade has come, 0..1. A fade without length ends at the first update that moves.
float fade_progress(float elapsed, float duration) {
    // Written as a negated test so that a NaN duration also counts as a fade without length.
    // Otherwise 0.5 s into a 2 s fade gives 0.25.
    if (!(duration > 0)) return elapsed > 0 ? 1.0f : 0.0f;
    const float t = elapsed / duration;
    return t > 0 ? std::min(t, 1.0f) : 0.0f;
}

}  // namespace

std::optional<std::uint32_t> MixerAudioEngine::clip_handle(std::string_view name) const {
    const auto found = clips_.find(name);
    if (found == clips_.end()) return std::nullopt;
    return found->second.handle;
}

std::vector<std::string> MixerAudioEngine::clip_names() const {
    std::vector<std::string> names;
    for (const auto& [name, clip] : clips_) names.push_back(name);
    return names;
}

// May list a sound that has just ended: its record is dropped by the next update or by a stop, not
// at the moment the channel falls silent.
std::vector<std::string> MixerAudioEngine::playing_names() const {
    std::vector<std::string> names;
    for (const auto& [name, sound] : playing_) names.push_back(name);
    return names;
}

// ---- loading

Status MixerAudioEngine::load_sound_file(const std::string& name, const std::string& path,
                                         bool is_mp3) {
    Result<std::vector<std::uint8_t>> bytes = read_file(path);
    if (!bytes) return make_error("Failed to read audio file '" + path + "': " + bytes.error());
    return add_clip(name, bytes.value(), !is_mp3, "Failed to decode audio file '" + path + "': ");
}

Status MixerAudioEngine::load_sound_data(const std::string& name, std::string_view data,
                                         ap::AudioFormat format) {
    // A data URL prefix is stripped before decoding; text of four characters or fewer is taken as
    // Base64 as it stands.
    const std::string_view payload = data.size() > 4 ? cache::data_url_payload(data) : data;
    std::optional<std::vector<std::uint8_t>> bytes = cache::base64_decode(payload);
    if (!bytes)
        return make_error("Failed to decode base64 audio data: the text is not valid Base64");
    return add_clip(name, *bytes, format == ap::AudioFormat::Wav, "Failed to decode audio data: ");
}

Status MixerAudioEngine::add_clip(const std::string& name, std::span<const std::uint8_t> bytes,
                                  bool wav, std::string_view load_failure) {
    // WAV bytes go to two places: the sample library for the synthesizer and the backend for
    // playback. The library comes first and cannot fail the load.
    if (wav) register_wav_sample(bytes, name);
    Result<std::uint32_t> handle = backend_->load_chunk(bytes);
    // Returning here leaves a clip already held under this name in place, since set_clip has not
    // run.
    if (!handle) return make_error(std::string(load_failure) + handle.error());
    // The key is computed from the decoded bytes, not from the Base64 text. LoadAudioData compares
    // its hash with this key, so both must be made over the same bytes.
    set_clip(name, Clip{handle.value(), cache::content_key(bytes)});
    return ok_status();
}

void MixerAudioEngine::register_wav_sample(std::span<const std::uint8_t> bytes,
                                           const std::string& name) {
    // The library belongs to the synthesizer, which is made here if need be. If that fails,
    // samples_ stays null and the clip still loads for playback.
    if (!samples_) (void)ensure_synthesizer();
    if (!samples_) return;
    Result<DecodedSample> sample = decode_wav_mono(bytes);
    if (!sample) {
        log::raw("[veltoaudio] LOADWAV \"" + name +
                 "\" decoded for playback but sample-library decode failed: " + sample.error() +
                 "\n");
        return;
    }
    samples_->insert(name, std::move(sample).value());
}

// Stores the clip under its name and gives up the chunk it replaces. Sounds already playing keep
// the old chunk in their own record, so they play on to their end.
void MixerAudioEngine::set_clip(const std::string& name, Clip clip) {
    const auto [entry, added] = clips_.try_emplace(name, clip);
    if (added) return;
    const std::uint32_t old = entry->second.handle;
    entry->second = std::move(clip);
    // The new clip is in place before the old chunk is given up. An unchanged handle is not
    // retired, because the clip still needs it.
    if (old != entry->second.handle) retire_chunk(old);
}

bool MixerAudioEngine::chunk_in_use(std::uint32_t handle) const {
    return std::any_of(playing_.begin(), playing_.end(),
                       [&](const auto& sound) { return sound.second.chunk == handle; });
}

// Frees a chunk that no clip name needs any more, or puts it in retired_ until forget_sound drops
// the last sound playing it.
void MixerAudioEngine::retire_chunk(std::uint32_t handle) {
    // Freeing a chunk halts the channels that play it, and a replaced clip plays on.
    if (chunk_in_use(handle))
        retired_.insert(handle);
    else
        backend_->free_chunk(handle);
}

std::map<std::string, MixerAudioEngine::PlayingSound, std::less<>>::iterator
MixerAudioEngine::forget_sound(std::map<std::string, PlayingSound, std::less<>>::iterator sound) {
    // Copied first, because the erase below destroys the record it is read from.
    const std::uint32_t chunk = sound->second.chunk;
    auto next = playing_.erase(sound);
    // Tested after the erase, so that the sound being dropped no longer counts as a user. With two
    // sounds on one retired chunk, the first to go leaves it alone and the second frees it.
    if (retired_.contains(chunk) && !chunk_in_use(chunk)) {
        retired_.erase(chunk);
        backend_->free_chunk(chunk);
    }
    return next;
}

// ---- playing and stopping

Status MixerAudioEngine::start_sound(const std::string& name, std::uint32_t handle, bool looping,
                                     float volume, float pan, PlayingSound record) {
    // The volume is limited to 0..1 for the channel only; the record keeps the value its caller
    // gave it.
    Result<int> channel = backend_->play_chunk(handle, looping ? -1 : 0, level(volume), pan);
    if (!channel) return std::move(channel).take_error();
    record.channel = channel.value();
    record.looping = looping;
    record.chunk = handle;
    record.started = ++starts_;
    // An earlier record under this name would be overwritten without its channel being halted.
    // play_clip therefore stops the name first, and FadeMp3 comes here only when the name is not
    // playing.
    playing_.insert_or_assign(name, std::move(record));
    return ok_status();
}

// Starts a clip from the beginning. A name has at most one playing sound, so playing it again cuts
// off the earlier one.
Status MixerAudioEngine::play_clip(const std::string& name, bool looping, float volume, float pan) {
    const auto clip = clips_.find(name);
    // Checked before anything is stopped, so a request for an unknown clip leaves the playing
    // sounds as they are.
    if (clip == clips_.end()) return make_error("Audio clip '" + name + "' not found");
    const std::uint32_t handle = clip->second.handle;
    stop_sound(name);
    PlayingSound record;
    record.volume = volume;
    if (Status started = start_sound(name, handle, looping, volume, pan, std::move(record));
        !started)
        return make_error("Failed to play audio: " + started.error());
    return ok_status();
}

void MixerAudioEngine::stop_sound(std::string_view name) {
    const auto found = playing_.find(name);
    if (found == playing_.end()) return;
    // The channel is halted before the record goes, because forget_sound may free the chunk it was
    // playing. No PlaybackComplete is sent for a sound stopped this way.
    backend_->halt_channel(found->second.channel);
    forget_sound(found);
}

void MixerAudioEngine::stop_every_sound() {
    backend_->halt_all();
    playing_.clear();
    // With every channel halted and no record left, no retired chunk can be in use, so they are
    // freed without asking chunk_in_use.
    for (const std::uint32_t chunk : retired_) backend_->free_chunk(chunk);
    retired_.clear();
}

void MixerAudioEngine::stop_music_clips() {
    // The names are collected first, because stop_sound erases from playing_ and would invalidate
    // the iterator of a loop over it.
    std::vector<std::string> music;
    for (const auto& [name, sound] : playing_)
        if (is_music_sound(name)) music.push_back(name);
    for (const std::string& name : music) stop_sound(name);
}

// ---- fades

void MixerAudioEngine::fade_in_from_current(PlayingSound& sound, float duration) const {
    // The new fade starts at the level the running one has reached, so there is no jump. A sound
    // of volume 0.8 that is 0.5 s into a 2 s fade-out has come 0.25 of the way and stands at 0.6;
    // it climbs back from there to 0.8.
    float current = sound.volume;
    if (sound.fade != PlayingSound::NoFade)
        current = sound.fade_from + (sound.fade_to - sound.fade_from) *
                                        fade_progress(sound.fade_elapsed, sound.fade_duration);
    sound.fade_from = current;
    // A sound recorded as silent has no level of its own to return to, so it rises to the master
    // volume.
    sound.fade_to = sound.volume > 0 ? sound.volume : master_volume_;
    sound.fade_duration = duration;
    sound.fade_elapsed = 0;
    sound.fade = PlayingSound::FadingIn;
}

// Builds the record of a clip that is started at volume 0 and raised by update. Its volume is
// already the target, so a later fade has a level to work from.
MixerAudioEngine::PlayingSound MixerAudioEngine::silent_fade_in(float duration) const {
    PlayingSound record;
    record.fade_to = master_volume_;
    record.fade_duration = duration;
    record.fade = PlayingSound::FadingIn;
    record.volume = master_volume_;
    return record;
}

void MixerAudioEngine::fade_out(PlayingSound& sound, float duration) {
    sound.fade_from = sound.volume;
    sound.fade_to = 0;
    sound.fade_duration = duration;
    sound.fade_elapsed = 0;
    sound.fade = PlayingSound::FadingOut;
}

// ---- commands

std::optional<AudioEvent> MixerAudioEngine::run(ap::LoadWav& command) {
    if (Status loaded = load_sound_file(command.name, command.path, false); !loaded)
        return ev::SoundLoadError{std::move(command.name), loaded.error()};
    return ev::SoundLoaded{std::move(command.name)};
}

std::optional<AudioEvent> MixerAudioEngine::run(ap::LoadMp3& command) {
    if (Status loaded = load_sound_file(command.name, command.path, true); !loaded)
        return ev::SoundLoadError{std::move(command.name), loaded.error()};
    return ev::SoundLoaded{std::move(command.name)};
}

std::optional<AudioEvent> MixerAudioEngine::run(ap::LoadAudioData& command) {
    // With data the clip is always loaded anew. Without data the command asks whether the name is
    // already held: yes gives SoundLoaded, a missing or different hash gives CacheMiss, and no
    // hash on an unknown name is an error.
    if (command.data) {
        if (Status loaded = load_sound_data(command.name, *command.data, command.format); !loaded)
            return ev::SoundLoadError{std::move(command.name), loaded.error()};
        return ev::SoundLoaded{std::move(command.name)};
    }
    const auto held = clips_.find(command.name);
    // A name held with other bytes than the hash names must not keep its old sound.
    const bool current =
        held != clips_.end() && (!command.hash || *command.hash == held->second.key);
    if (current) return ev::SoundLoaded{std::move(command.name)};
    if (command.hash) return ev::CacheMiss{std::move(*command.hash)};
    return ev::SoundLoadError{std::move(command.name), "No audio data provided"};
}

std::optional<AudioEvent> MixerAudioEngine::run(ap::UnloadSound& command) {
    // Stopped before the clip goes, so that its chunk is normally free to be released at once.
    // This happens even when no clip has the name, which is not an error.
    stop_sound(command.name);
    const auto clip = clips_.find(command.name);
    if (clip == clips_.end()) return std::nullopt;
    const std::uint32_t handle = clip->second.handle;
    clips_.erase(clip);
    retire_chunk(handle);
    return std::nullopt;
}

std::optional<AudioEvent> MixerAudioEngine::run(ap::PlayWav& command) {
    // pan_y has no meaning on a stereo mixer.
    if (Status played = play_clip(command.name, command.looping, command.volume * master_volume_,
                                  command.pan_x);
        !played)
        return ev::Error{played.error()};
    return std::nullopt;
}

std::optional<AudioEvent> MixerAudioEngine::run(ap::PlayMp3& command) {
    if (Status played =
            play_clip(command.name, command.looping, command.volume * master_volume_, 0.0f);
        !played)
        return ev::Error{played.error()};
    if (!command.events_on.empty()) {
        std::vector<float> cues = std::move(command.events_on);
        std::sort(cues.begin(), cues.end());
        // play_clip has just succeeded and stored the record, so the lookup cannot miss. The cues
        // are sorted because update stops at the first one not yet reached.
        playing_.find(command.name)->second.cues = std::move(cues);
    }
    return std::nullopt;
}

void MixerAudioEngine::stop_named_or_every(const std::optional<std::string>& name) {
    if (name)
        stop_sound(*name);
    else
        stop_every_sound();
}

std::optional<AudioEvent> MixerAudioEngine::run(ap::StopWav& command) {
    stop_named_or_every(command.name);
    return std::nullopt;
}

std::optional<AudioEvent> MixerAudioEngine::run(ap::StopMp3& command) {
    stop_named_or_every(command.name);
    return std::nullopt;
}

std::optional<AudioEvent> MixerAudioEngine::run(ap::FadeMp3& command) {
    const auto sound = playing_.find(command.name);
    // Every direction other than "in" fades out, and does nothing if the name is not playing.
    if (command.direction != "in") {
        if (sound != playing_.end()) fade_out(sound->second, command.duration_secs);
        return std::nullopt;
    }
    if (sound != playing_.end()) {
        fade_in_from_current(sound->second, command.duration_secs);
        return std::nullopt;
    }
    const auto clip = clips_.find(command.name);
    if (clip == clips_.end()) return ev::Error{"Audio clip '" + command.name + "' not found"};
    // Fading in a clip that is not playing starts it silent and looping; update then raises it to
    // the master volume.
    if (Status started = start_sound(command.name, clip->second.handle, true, 0.0f, 0.0f,
                                     silent_fade_in(command.duration_secs));
        !started)
        return ev::Error{started.error()};
    return std::nullopt;
}

std::optional<AudioEvent> MixerAudioEngine::run(ap::SetSoundVolume& command) {
    const auto sound = playing_.find(command.name);
    if (sound != playing_.end())
        backend_->set_channel_volume(sound->second.channel, level(command.volume * master_volume_));
    return std::nullopt;
}

// ---- the update

std::vector<AudioEvent> MixerAudioEngine::update() {
    // Works in a fixed order: cues, then fades, then finished sounds. A cue reached in the same
    // update as the end of its sound is thus reported before the PlaybackComplete.
    const AudioClock::TimePoint now = clock_->now();
    float dt = 0;
    if (now > last_update_) dt = std::chrono::duration<float>(now - last_update_).count();
    // Keeping the later time means a clock reading that goes back adds nothing and no stretch of
    // time is counted twice.
    last_update_ = std::max(now, last_update_);

    std::vector<AudioEvent> events;
    for (auto& [name, sound] : playing_) {
        sound.elapsed += dt;
        // One update can pass several cues. With cues at 1.0 and 2.5, a step from 0.9 to 2.6
        // seconds reports both, in order, and the erase below keeps them from being reported
        // again.
        std::size_t reached = 0;
        while (reached < sound.cues.size() && sound.elapsed >= sound.cues[reached])
            events.push_back(ev::Mp3Cue{name, sound.cues[reached++]});
        sound.cues.erase(sound.cues.begin(), sound.cues.begin() + static_cast<long>(reached));
    }

    // Faded-out sounds are stopped after the loop, since stopping erases from the map being
    // walked. They are gone before the last loop, so they send no PlaybackComplete.
    std::vector<std::string> faded_out;
    for (auto& [name, sound] : playing_) {
        if (sound.fade == PlayingSound::NoFade) continue;
        sound.fade_elapsed += dt;
        const float t = fade_progress(sound.fade_elapsed, sound.fade_duration);
        // A fade from 0 to 0.8 over 2 s stands at t = 0.75 after 1.5 s and sets the channel to
        // 0.6.
        backend_->set_channel_volume(
            sound.channel, level(sound.fade_from + (sound.fade_to - sound.fade_from) * t));
        if (t < 1) continue;
        if (sound.fade == PlayingSound::FadingOut) {
            faded_out.push_back(name);
        } else {
            // A finished fade-in leaves the sound at its target, which becomes the level for later
            // fades.
            sound.volume = sound.fade_to;
            sound.fade = PlayingSound::NoFade;
        }
    }
    for (const std::string& name : faded_out) stop_sound(name);

    for (auto sound = playing_.begin(); sound != playing_.end();) {
        // A looping sound never ends by itself, so it stays until something stops it.
        if (sound->second.looping || backend_->is_playing(sound->second.channel)) {
            ++sound;
            continue;
        }
        // The name is copied into the event before forget_sound destroys the key. The iterator it
        // returns carries the loop on past the erased entry.
        events.push_back(ev::PlaybackComplete{sound->first});
        sound = forget_sound(sound);
    }
    return events;
}

}  // namespace velto::audio

// The audio engine on a mixer backend: clips loaded and played on mixer channels with cues and
// fades, music-bank songs rendered into clips, and the synthesizer with its note player for
// notes, SOUND, BEEP and PLAY. The host loop owns it on the main thread and hands it every
// command; the synthesizer, the note player and the music manager are made by the first command
// that needs them. Clip side in clips.cpp, music in music.cpp, the other commands in
// dispatch.cpp.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "veltoaudio/audio_backend.hpp"
#include "veltoaudio/audio_clock.hpp"
#include "veltoaudio/audio_engine.hpp"
#include "veltoaudio/music_manager.hpp"
#include "veltoaudio/notes/note_off_timer.hpp"
#include "veltoaudio/notes/note_player.hpp"
#include "veltoaudio/synth/synthesizer.hpp"

namespace velto::audio {

// "__music__" + the song key upper-cased + "__loop" or "__oneshot".
[[nodiscard]] std::string music_clip_name(std::string_view song, bool loop);
[[nodiscard]] bool is_music_sound(std::string_view name);

class MixerAudioEngine final : public AudioEngine {
  public:
    // Opens the backend at 44100 frames per second with 32 mixing channels.
    [[nodiscard]] static Result<std::unique_ptr<MixerAudioEngine>> create(
        std::unique_ptr<AudioBackend> backend,
        std::shared_ptr<AudioClock> clock = steady_audio_clock());
    ~MixerAudioEngine() override;

    Outcome handle_command(AudioCommand command) override;
    std::vector<AudioEvent> update() override;
    std::optional<AudioEvent> take_following_reply() override;

    // Runs one command; its reply, if it has one now.
    std::optional<AudioEvent> execute_command(AudioCommand command);

    [[nodiscard]] float master_volume() const { return master_volume_; }
    [[nodiscard]] bool has_synthesizer() const { return synth_ != nullptr; }
    [[nodiscard]] bool has_note_player() const { return note_player_ != nullptr; }
    [[nodiscard]] bool has_music_manager() const { return music_ != nullptr; }
    [[nodiscard]] std::optional<std::uint32_t> clip_handle(std::string_view name) const;
    [[nodiscard]] std::vector<std::string> clip_names() const;
    [[nodiscard]] std::vector<std::string> playing_names() const;
    // The synthesizer's bank, once it exists.
    [[nodiscard]] const std::shared_ptr<SharedInstrumentBank>& bank() const { return bank_; }
    [[nodiscard]] NotePlayer* note_player() const { return note_player_.get(); }
    [[nodiscard]] NoteOffTimer* note_off_timer() const { return timer_.get(); }

  private:
    // A sound started on a mixer channel, under its clip's name.
    struct PlayingSound {
        enum Fade : std::uint8_t { FadingIn, FadingOut, NoFade };
        std::vector<float> cues;  // seconds of play time still to be reported, ascending
        float fade_from = 0;
        float fade_to = 0;
        float fade_duration = 0;
        float fade_elapsed = 0;
        Fade fade = NoFade;
        int channel = 0;
        float volume = 0;   // master volume applied
        float elapsed = 0;  // seconds since the start
        bool looping = false;
        std::uint32_t chunk = 0;
        std::uint64_t started = 0;  // start order, for the music position
    };
    struct Clip {
        std::uint32_t handle = 0;
        std::string key;  // content key of the bytes; empty for rendered songs
    };

    MixerAudioEngine(std::unique_ptr<AudioBackend> backend, std::shared_ptr<AudioClock> clock);

#define VELTO_AUDIO_ENGINE_RUN(number, Kind) \
    std::optional<AudioEvent> run(audioproto::Kind& command);
    VELTO_AUDIO_COMMAND_KINDS(VELTO_AUDIO_ENGINE_RUN)
#undef VELTO_AUDIO_ENGINE_RUN

    // Parts made on first need; the error text of the synthesizer's creation.
    Result<Synthesizer*> ensure_synthesizer();
    Result<NotePlayer*> ensure_note_player();
    Result<MusicManager*> ensure_music_manager();

    // Clips (clips.cpp).
    Status load_sound_file(const std::string& name, const std::string& path, bool is_mp3);
    Status load_sound_data(const std::string& name, std::string_view data,
                           audioproto::AudioFormat format);
    Status add_clip(const std::string& name, std::span<const std::uint8_t> bytes, bool wav,
                    std::string_view load_failure);
    void register_wav_sample(std::span<const std::uint8_t> bytes, const std::string& name);
    void set_clip(const std::string& name, Clip clip);
    Status play_clip(const std::string& name, bool looping, float volume, float pan);
    // Starts a chunk and records it under `name`; the backend's error text.
    Status start_sound(const std::string& name, std::uint32_t handle, bool looping, float volume,
                       float pan, PlayingSound record);
    void stop_sound(std::string_view name);
    void stop_every_sound();
    void stop_music_clips();
    // A fade toward the sound's own volume (or the master volume) from where it is now.
    void fade_in_from_current(PlayingSound& sound, float duration) const;
    static void fade_out(PlayingSound& sound, float duration);
    // The record of a sound that starts silent and fades in to the master volume.
    [[nodiscard]] PlayingSound silent_fade_in(float duration) const;
    void stop_named_or_every(const std::optional<std::string>& name);
    std::map<std::string, PlayingSound, std::less<>>::iterator forget_sound(
        std::map<std::string, PlayingSound, std::less<>>::iterator sound);
    // A chunk no clip names any more: freed now, or once no playing sound uses it.
    void retire_chunk(std::uint32_t handle);
    [[nodiscard]] bool chunk_in_use(std::uint32_t handle) const;

    // Music (music.cpp).
    Result<std::string> ensure_song_clip(const std::string& song, bool loop);
    std::optional<AudioEvent> start_song(audioproto::PlayMusic& command);
    std::optional<AudioEvent> fade_song(audioproto::FadeMusic& command);
    // A "[veltoaudio] Warning: " line, the first time the engine meets this fault.
    void warn_once(std::string text);
    std::optional<AudioEvent> prerender_music();
    [[nodiscard]] const PlayingSound* current_music() const;

    std::unique_ptr<AudioBackend> backend_;
    std::shared_ptr<AudioClock> clock_;
    AudioClock::TimePoint last_update_;
    std::map<std::string, Clip, std::less<>> clips_;
    std::map<std::string, PlayingSound, std::less<>> playing_;
    std::set<std::uint32_t> retired_;  // chunks waiting for their last sound to end
    std::uint64_t starts_ = 0;
    float master_volume_ = 1.0f;
    std::unique_ptr<Synthesizer> synth_;
    std::shared_ptr<SharedInstrumentBank> bank_;
    std::shared_ptr<SampleStore> samples_;
    std::shared_ptr<NoteOffTimer> timer_;
    std::unique_ptr<NotePlayer> note_player_;
    std::unique_ptr<MusicManager> music_;
    bool reply_follows_ = false;
    bool foreground_playing_ = false;
    std::set<std::string, std::less<>> warned_;
};

}  // namespace velto::audio

// The sounds of the classic statements on the synthesizer: SOUND (a frequency for a number of
// clock ticks), BEEP, and PLAY strings of the Music Macro Language, in the foreground (the
// caller learns when the string has been played) or in the background (each string on a thread
// of its own, on channel id mod 16, held by pause and ended by stop). Timed note-offs go to the
// shared NoteOffTimer.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "veltoaudio/audio_clock.hpp"
#include "veltoaudio/mml.hpp"
#include "veltoaudio/notes/note_off_timer.hpp"
#include "veltoaudio/synth/synthesizer.hpp"

namespace velto::audio {

// SOUND's note for a frequency: the nearest MIDI note (halves away from zero) in 0..127, and 0
// for frequencies of 0 or less.
[[nodiscard]] std::uint8_t sound_note(double frequency);
// SOUND's duration in clock ticks (18.2 per second) as whole milliseconds; negative gives 0.
[[nodiscard]] std::chrono::milliseconds sound_duration(double ticks);

class NotePlayer {
  public:
    NotePlayer(SynthSender synth, std::shared_ptr<AudioClock> clock,
               std::shared_ptr<NoteOffTimer> timer);
    ~NotePlayer();
    NotePlayer(const NotePlayer&) = delete;
    NotePlayer& operator=(const NotePlayer&) = delete;

    void play_sound(double frequency, double duration_ticks);
    void beep();

    // Plays a string on this thread from the initial MML state, returning when it has been
    // played.
    void play_mml(std::string_view mml);
    // The same string played by a worker thread, so that the caller's loop goes on meanwhile;
    // take_foreground_finished() tells when it is over. Without a thread it plays here at once.
    void start_foreground(std::string_view mml);
    // True once, when the string of start_foreground has been played (or stopped).
    [[nodiscard]] bool take_foreground_finished();

    void play_mml_background(std::string_view mml);
    // Ends the background strings and a foreground one, waiting for their threads, then
    // silences every voice.
    void stop();
    // Whether a background string is still playing.
    [[nodiscard]] bool is_playing() const;
    void set_paused(bool paused);

    // The number of the next background play, whose channel is that number mod 16.
    [[nodiscard]] std::uint32_t next_play_id() const { return counter_.load(); }

  private:
    struct BackgroundPlay {
        std::shared_ptr<std::atomic<bool>> stop;
        std::thread thread;
        std::uint32_t id = 0;
    };
    // What the player's threads share with it.
    struct Shared {
        std::shared_ptr<AudioClock> clock;
        std::mutex wait_mutex;
        std::condition_variable wake;
        std::atomic<bool> stop_all{false};
        std::atomic<bool> paused{false};
        std::atomic<bool> foreground_stop{false};
        std::atomic<bool> foreground_done{false};
        mutable std::mutex plays_mutex;
        std::vector<BackgroundPlay> plays;
    };

    static void play_foreground_events(const SynthSender& synth, Shared& shared,
                                       const std::vector<MmlEvent>& events);
    static void run_background(SynthSender synth, std::shared_ptr<Shared> shared,
                               std::vector<MmlEvent> events, std::uint8_t channel,
                               std::shared_ptr<std::atomic<bool>> stop, std::uint32_t id);
    void finish_foreground();

    SynthSender synth_;
    std::shared_ptr<NoteOffTimer> timer_;
    std::shared_ptr<Shared> shared_;
    MmlState state_;
    std::thread foreground_;
    bool foreground_waiting_ = false;  // started and not yet reported finished
    std::atomic<std::uint32_t> counter_{0};
};

}  // namespace velto::audio

/*
 * Plays single tones and parsed MML strings by sending note-ons and note-offs to the synthesizer.
 * Tones return at once and leave their ending to the timer, while strings are timed here by
 * waiting on the shared clock. A foreground string runs against accumulated deadlines; a
 * background string polls, so that it can react to pause. Threads hold the shared state by shared
 * pointer, and stop flags plus one condition variable end their waits. The list of background
 * plays has its own mutex, which must not be held while joining a thread.
 */
#include "veltoaudio/notes/note_player.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "veltoaudio/synth/dsp_math.hpp"
#include "veltobase/overloaded.hpp"

namespace velto::audio {
namespace {

using Ms = std::chrono::milliseconds;
using TimePoint = AudioClock::TimePoint;

// Tones and foreground strings share this channel, and so does every sixteenth background string,
// beginning with the first.
constexpr std::uint8_t kSoundChannel = 0;
constexpr double kSoundVelocity = 0.8;
constexpr std::uint8_t kBeepNote = 79;
constexpr double kBeepVelocity = 0.6;
constexpr Ms kBeepLength{200};
// Setting pause wakes nobody, so this step bounds how long a sounding background note waits before
// it looks at the flag; kPausedStep does the same for resuming.
constexpr Ms kPollStep{10};
constexpr Ms kPausedStep{50};
constexpr std::uint32_t kBackgroundChannels = 16;

// The notes an event sounds, with their volume and instrument; none for the others.
template <typename F>
void for_each_note(const MmlEvent& event, F f) {
    if (const auto* note = std::get_if<mml::Note>(&event)) {
        f(note->note, note->volume, note->instrument);
    } else if (const auto* chord = std::get_if<mml::Chord>(&event)) {
        for (const mml::ChordNote& n : chord->notes) f(n.note, n.volume, n.instrument);
    }
}

void notes_on(const SynthSender& synth, std::uint8_t channel, const MmlEvent& event) {
    for_each_note(event, [&](std::uint8_t note, double volume, std::uint32_t instrument) {
        synth.note_on(channel, note, volume, instrument);
    });
}

// Reads the same event as notes_on, so each note started gets its matching note-off.
void notes_off(const SynthSender& synth, std::uint8_t channel, const MmlEvent& event) {
    for_each_note(event,
                  [&](std::uint8_t note, double, std::uint32_t) { synth.note_off(channel, note); });
}

// The gate of a note or chord; 0 for the other events.
std::uint32_t event_gate(const MmlEvent& event) {
    if (const auto* note = std::get_if<mml::Note>(&event)) return note->gate;
    if (const auto* chord = std::get_if<mml::Chord>(&event)) return chord->gate;
    return 0;
}

bool sounds(const MmlEvent& event) {
    return std::holds_alternative<mml::Note>(event) || std::holds_alternative<mml::Chord>(event);
}

}  // namespace

std::uint8_t sound_note(double frequency) {
    // Written as a negated comparison so that NaN also gives 0.
    if (!(frequency > 0)) return 0;
    // 440 Hz gives 69, and 880 Hz, one octave up, gives 12 + 69 = 81. Clamping comes before the
    // cast, as a value outside the target's range must not be converted.
    const double note = std::round(12.0 * std::log2(frequency / 440.0) + 69.0);
    return static_cast<std::uint8_t>(std::clamp(note, 0.0, 127.0));
}

std::chrono::milliseconds sound_duration(double ticks) {
    const std::uint64_t ms = saturating_index(ticks * 1000.0 / 18.2);
    // The cap keeps the unsigned count within the signed type of milliseconds; time_after then
    // saturates whatever the clock cannot hold.
    return Ms(static_cast<Ms::rep>(std::min<std::uint64_t>(ms, INT64_MAX)));
}

NotePlayer::NotePlayer(SynthSender synth, std::shared_ptr<AudioClock> clock,
                       std::shared_ptr<NoteOffTimer> timer)
    : synth_(std::move(synth)), timer_(std::move(timer)), shared_(std::make_shared<Shared>()) {
    shared_->clock = std::move(clock);
}

NotePlayer::~NotePlayer() {
    stop();
}

// A frequency of 0 is not skipped: it is sent as note 0 and timed like any other.
void NotePlayer::play_sound(double frequency, double duration_ticks) {
    const std::uint8_t note = sound_note(frequency);
    synth_.note_on(kSoundChannel, note, kSoundVelocity, 0);
    timer_->schedule(sound_duration(duration_ticks), kSoundChannel, note);
}

void NotePlayer::beep() {
    synth_.note_on(kSoundChannel, kBeepNote, kBeepVelocity, 0);
    timer_->schedule(kBeepLength, kSoundChannel, kBeepNote);
}

// ---- foreground

void NotePlayer::play_foreground_events(const SynthSender& synth, Shared& shared,
                                        const std::vector<MmlEvent>& events) {
    // Waits until the deadline; false when the play is to stop. Deadlines add up from the start,
    // so the notes keep their time however late a wake-up comes.
    const auto wait_until = [&](TimePoint deadline) {
        std::unique_lock lock(shared.wait_mutex);
        // The loop tests again after each wake, since a wake may come early or be meant for
        // another thread.
        while (!shared.foreground_stop.load() && shared.clock->now() < deadline)
            shared.clock->wait_until(shared.wake, lock, deadline);
        return !shared.foreground_stop.load();
    };
    TimePoint t = shared.clock->now();
    for (const MmlEvent& event : events) {
        if (shared.foreground_stop.load()) return;
        const std::uint32_t duration = event_duration(event);
        if (sounds(event)) {
            const std::uint32_t gate = event_gate(event);
            notes_on(synth, kSoundChannel, event);
            // With gate 200 and duration 250, a note begun at t is released at t + 200 and the
            // next event begins at t + 250. A gate longer than the duration delays the next event
            // instead.
            const bool go_on = wait_until(time_after(t, Ms(gate)));
            // Sent before the stop result is looked at, so a stopped string leaves no note on.
            notes_off(synth, kSoundChannel, event);
            if (!go_on) return;
            t = time_after(t, Ms(std::max(gate, duration)));
        } else if (std::holds_alternative<mml::Rest>(event)) {
            t = time_after(t, Ms(duration));
        } else {
            continue;  // tempo, instrument and volume are applied by the parser
        }
        if (!wait_until(t)) return;
    }
}

void NotePlayer::play_mml(std::string_view mml) {
    // Waits for an earlier foreground string to play to its end; it is not cut short.
    finish_foreground();
    state_ = MmlState{};
    const std::vector<MmlEvent> events = parse_mml(state_, mml);
    // stop() leaves this flag set, and a string started without clearing it would return at its
    // first event.
    shared_->foreground_stop.store(false);
    play_foreground_events(synth_, *shared_, events);
}

void NotePlayer::start_foreground(std::string_view mml) {
    finish_foreground();
    state_ = MmlState{};
    std::vector<MmlEvent> events = parse_mml(state_, mml);
    shared_->foreground_stop.store(false);
    // Cleared before the thread exists; a value left from the previous string would report this
    // one finished at once.
    shared_->foreground_done.store(false);
    foreground_waiting_ = true;
    try {
        foreground_ = std::thread([synth = synth_, shared = shared_, events = std::move(events)] {
            play_foreground_events(synth, *shared, events);
            shared->foreground_done.store(true);
        });
    } catch (const std::system_error&) {
        // The events were already moved into the thread's closure, so the string is parsed again
        // from a fresh state.
        play_foreground_events(synth_, *shared_, parse_mml(state_ = MmlState{}, mml));
        shared_->foreground_done.store(true);
    }
}

bool NotePlayer::take_foreground_finished() {
    if (!foreground_waiting_ || !shared_->foreground_done.load()) return false;
    // Setting the done flag is the worker's last step, so this join hardly waits.
    if (foreground_.joinable()) foreground_.join();
    foreground_waiting_ = false;
    return true;
}

void NotePlayer::finish_foreground() {
    if (foreground_.joinable()) foreground_.join();
}

// ---- background

void NotePlayer::play_mml_background(std::string_view mml) {
    // Undoes an earlier stop(), whose flag would otherwise end the new string before its first
    // note.
    shared_->stop_all.store(false);
    {
        std::lock_guard lock(shared_->plays_mutex);
        // Removes plays that have finished but not yet taken themselves off the list. They are
        // detached first, because destroying a joinable std::thread terminates the program; such a
        // thread later finds no entry and just returns.
        std::erase_if(shared_->plays, [](BackgroundPlay& play) {
            if (!play.stop->load()) return false;
            if (play.thread.joinable()) play.thread.detach();
            return true;
        });
    }
    const std::uint32_t id = counter_.fetch_add(1);
    // The first play has id 0 and channel 0; id 17 gets channel 1.
    const auto channel = static_cast<std::uint8_t>(id % kBackgroundChannels);
    MmlState state;
    std::vector<MmlEvent> events = parse_mml(state, mml);
    auto stop = std::make_shared<std::atomic<bool>>(false);
    // Listed before the thread starts, so that the thread always finds its entry at its end.
    std::lock_guard lock(shared_->plays_mutex);
    shared_->plays.push_back(BackgroundPlay{stop, std::thread(), id});
    try {
        // The list stays locked until the handle is stored, so even an empty string's thread
        // cannot remove its entry before that.
        shared_->plays.back().thread =
            std::thread(run_background, synth_, shared_, std::move(events), channel, stop, id);
    } catch (const std::system_error&) {
        shared_->plays.pop_back();  // no thread: the string is dropped
    }
}

void NotePlayer::run_background(SynthSender synth, std::shared_ptr<Shared> shared,
                                std::vector<MmlEvent> events, std::uint8_t channel,
                                std::shared_ptr<std::atomic<bool>> stop, std::uint32_t id) {
    AudioClock& clock = *shared->clock;
    const auto stopped = [&] { return stop->load() || shared->stop_all.load(); };
    const auto sleep_until = [&](TimePoint deadline) {
        std::unique_lock lock(shared->wait_mutex);
        // A single wait that may return early; the callers loop over it. Testing the flags under
        // the wait lock pairs with stop(), which notifies under the same lock.
        if (!stopped() && clock.now() < deadline) clock.wait_until(shared->wake, lock, deadline);
    };
    const auto sleep_for = [&](Ms step) { sleep_until(time_after(clock.now(), step)); };
    // Holds while paused; false when the play is to stop meanwhile.
    const auto wait_while_paused = [&] {
        while (shared->paused.load()) {
            if (stopped()) return false;
            sleep_for(kPausedStep);
        }
        return !stopped();
    };

    const auto play = [&] {
        for (const MmlEvent& event : events) {
            if (stopped() || !wait_while_paused()) return;
            const Ms duration(event_duration(event));
            // Taken anew for each event, so a late wake-up moves the rest of the string, unlike in
            // the foreground.
            const TimePoint t0 = clock.now();
            if (sounds(event)) {
                const Ms gate(event_gate(event));
                notes_on(synth, channel, event);
                bool off = false;
                // Gate, pause, stop and the end of the note all come through here, and the flag
                // makes sure that only the first sends the note-off. A second one could cut a note
                // of the same number begun elsewhere on the channel.
                const auto release = [&] {
                    if (!off) notes_off(synth, channel, event);
                    off = true;
                };
                bool skip_rest = false;
                // The duration bounds the loop, so a gate as long or longer ends with it, in the
                // release after the loop.
                while (!skip_rest && clock.now() - t0 < duration) {
                    if (stopped()) {
                        release();
                        return;
                    }
                    if (shared->paused.load()) {
                        // The rest of this note's time is dropped.
                        release();
                        if (!wait_while_paused()) return;
                        skip_rest = true;
                        continue;
                    }
                    if (!off && clock.now() - t0 >= gate) release();
                    const TimePoint next = off ? t0 + duration : t0 + gate;
                    sleep_until(std::min(time_after(clock.now(), kPollStep), next));
                }
                release();
            } else if (std::holds_alternative<mml::Rest>(event)) {
                // The rest's time runs on while paused.
                while (clock.now() - t0 < duration) {
                    if (stopped()) return;
                    while (shared->paused.load()) {
                        if (stopped()) return;
                        sleep_for(kPausedStep);
                    }
                    sleep_until(std::min(time_after(clock.now(), kPollStep), t0 + duration));
                }
            }
        }
    };
    // The playing sits in a lambda so that each early return in it still reaches the clean-up
    // below.
    play();

    stop->store(true);
    std::lock_guard lock(shared->plays_mutex);
    auto& plays = shared->plays;
    const auto own = std::find_if(plays.begin(), plays.end(),
                                  [&](const BackgroundPlay& entry) { return entry.id == id; });
    // No entry means that stop() has taken it and will join this thread, or that a newer play has
    // detached it. Otherwise the thread detaches itself, as it cannot join itself.
    if (own != plays.end()) {
        own->thread.detach();
        plays.erase(own);
    }
}

// The flags are set before the wake, and the synthesizer is silenced only after the threads have
// ended, so none of them can start a note afterwards.
void NotePlayer::stop() {
    shared_->stop_all.store(true);
    shared_->foreground_stop.store(true);
    std::vector<BackgroundPlay> taken;
    {
        std::lock_guard lock(shared_->plays_mutex);
        for (BackgroundPlay& play : shared_->plays) play.stop->store(true);
        // Taken out of the list so that the joins run without plays_mutex, which each ending
        // thread locks.
        taken.swap(shared_->plays);
    }
    {
        // Under the wait lock, so that no thread misses the wake between its test and its wait.
        std::lock_guard lock(shared_->wait_mutex);
        shared_->wake.notify_all();
    }
    for (BackgroundPlay& play : taken)
        if (play.thread.joinable()) play.thread.join();
    finish_foreground();
    {
        std::lock_guard lock(shared_->plays_mutex);
        shared_->plays.clear();
    }
    synth_.stop_all();
}

bool NotePlayer::is_playing() const {
    std::lock_guard lock(shared_->plays_mutex);
    return !shared_->plays.empty();
}

// Holds background strings only; foreground playing does not read this flag.
void NotePlayer::set_paused(bool paused) {
    shared_->paused.store(paused);
}

}  // namespace velto::audio

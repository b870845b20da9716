// SOUND, BEEP and PLAY on the synthesizer's queue, timed by a manual clock: the notes and their
// channels, when the note-offs come, foreground and background strings, pause and stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "veltoaudio/notes/note_player.hpp"
#include "veltoaudio/testing/manual_audio_clock.hpp"

namespace velto::audio {
namespace {

namespace sm = synth_message;
using std::chrono::milliseconds;

// A message as text: "on 0 69 0.80 i0", "off 0 69", "stop".
std::string text_of(const SynthMessage& message) {
    // Velocity is cut to two decimals, so the default volume of 10 / 15 reads 0.67 in the expected
    // lists.
    char text[64];
    if (const auto* on = std::get_if<sm::NoteOn>(&message))
        std::snprintf(text, sizeof text, "on %d %d %.2f i%u", on->channel, on->note, on->velocity,
                      on->instrument);
    else if (const auto* off = std::get_if<sm::NoteOff>(&message))
        std::snprintf(text, sizeof text, "off %d %d", off->channel, off->note);
    else if (std::holds_alternative<sm::StopAll>(message))
        std::snprintf(text, sizeof text, "stop");
    else
        std::snprintf(text, sizeof text, "other");
    return text;
}

// The time is what the manual clock showed when the timer called back, which makes an early or
// late note-off visible. Equality is needed to compare lists of these.
struct Fired {
    long long at_ms;
    int channel;
    int note;
    bool operator==(const Fired&) const = default;
};

// Clock, queue and timer are shared with the player, so a test can move time and read messages
// while the player's own threads run. Members are destroyed in reverse order: the player goes
// first, and the mutex and list used by the timer's callback are declared before the timer so that
// they outlive the fixture's hold on it.
class NotePlayerTest : public ::testing::Test {
  protected:
    // Taking empties the queue, so each call returns only what was sent since the last one.
    // try_take can fail without waiting, hence the loop.
    std::vector<std::string> take_messages() {
        std::vector<SynthMessage> taken;
        while (!queue->try_take(taken)) {
        }
        std::vector<std::string> out;
        for (const SynthMessage& m : taken) out.push_back(text_of(m));
        return out;
    }
    // Waits (without a time limit of its own) until the timer has sent n note-offs.
    std::vector<Fired> wait_for_note_offs(std::size_t n) {
        std::unique_lock lock(fired_mutex);
        // The condition is checked under the lock before sleeping, so note-offs that fired before
        // the call are counted. The list may hold more than n entries.
        fired_changed.wait(lock, [&] { return fired.size() >= n; });
        return fired;
    }

    std::shared_ptr<testing::ManualAudioClock> clock =
        std::make_shared<testing::ManualAudioClock>();
    std::shared_ptr<SynthQueue> queue = std::make_shared<SynthQueue>();
    std::mutex fired_mutex;
    std::condition_variable fired_changed;
    std::vector<Fired> fired;
    // Note-offs of SOUND and BEEP arrive here and not in the queue, which is why the queue shows
    // only their "on" messages. The callback may run on another thread than the test, so it takes
    // the lock.
    std::shared_ptr<NoteOffTimer> timer =
        std::make_shared<NoteOffTimer>(clock, [this](std::uint8_t channel, std::uint8_t note) {
            std::lock_guard lock(fired_mutex);
            fired.push_back({clock->elapsed_ms(), channel, note});
            fired_changed.notify_all();
        });
    NotePlayer player{SynthSender(queue), clock, timer};
};

// There are 18.2 ticks to a second and the result is cut: 5 ticks are 274.7 ms and give 274.
// Frequencies too low, negative or NaN give note 0, high ones stop at 127. A negative duration
// becomes 0 and a huge one saturates at INT64_MAX instead of overflowing.
TEST(SoundNote, FrequencyAndTicksBecomeNoteAndMilliseconds) {
    const struct {
        double frequency;
        double ticks;
        std::uint8_t note;
        long long ms;
    } cases[] = {{440, 18.2, 69, 1000}, {262, 9.1, 60, 500},
                 {0, 5, 0, 274},        {30000, 1, 127, 54},
                 {8, 1, 0, 54},         {-5, -3, 0, 0},
                 {466.16, 0, 70, 0},    {std::nan(""), 1e300, 0, INT64_MAX}};
    for (const auto& c : cases) {
        EXPECT_EQ(sound_note(c.frequency), c.note) << c.frequency;
        EXPECT_EQ(sound_duration(c.ticks).count(), c.ms) << c.ticks;
    }
}

TEST_F(NotePlayerTest, SoundAndBeepEndTheirNotesOnTheTimerAtTheirTime) {
    // With jumping off, a wait does not move the clock, so all three notes are still pending when
    // they are counted.
    clock->set_jump_on_wait(false);
    player.play_sound(440, 18.2);
    player.beep();
    player.play_sound(262, 9.1);
    EXPECT_EQ(take_messages(),
              (std::vector<std::string>{"on 0 69 0.80 i0", "on 0 79 0.60 i0", "on 0 60 0.80 i0"}));
    EXPECT_EQ(timer->pending(), 3u);
    // The beep was the second to start but lasts only 200 ms, so it ends first. Each step forward
    // reaches exactly one more deadline, and waiting for its note-off before moving on keeps the
    // recorded time exact.
    clock->advance(milliseconds(200));
    EXPECT_EQ(wait_for_note_offs(1), (std::vector<Fired>{{200, 0, 79}}));
    clock->advance(milliseconds(300));
    EXPECT_EQ(wait_for_note_offs(2).back(), (Fired{500, 0, 60}));
    clock->advance(milliseconds(500));
    EXPECT_EQ(wait_for_note_offs(3).back(), (Fired{1000, 0, 69}));
}

TEST_F(NotePlayerTest, ForegroundStringPlaysItsLengthFromTheInitialStateEveryTime) {
    // Two quarter notes at tempo 120 then a quarter rest: 1.5 s; the tempo does not carry over.
    player.play_mml("T120 C D R");
    // play_mml returns when the string is over, and the jumping clock has then moved by its full
    // length, the final rest included.
    EXPECT_EQ(clock->elapsed_ms(), 1500);
    player.play_mml("C");
    EXPECT_EQ(clock->elapsed_ms(), 2000) << "tempo 120 again";
    const std::vector<std::string> messages = take_messages();
    EXPECT_EQ(messages, (std::vector<std::string>{"on 0 60 0.67 i1", "off 0 60", "on 0 62 0.67 i1",
                                                  "off 0 62", "on 0 60 0.67 i1", "off 0 60"}));
}

TEST_F(NotePlayerTest, ForegroundWorkerReportsTheEndAndStopEndsItEarly) {
    // The string runs on a worker and the test polls for its end. Reading the flag clears it, so a
    // second read must find nothing.
    player.start_foreground("C D E");
    while (!player.take_foreground_finished()) std::this_thread::yield();
    EXPECT_EQ(clock->elapsed_ms(), 1500);
    EXPECT_FALSE(player.take_foreground_finished()) << "reported once";

    // A string of more than an hour, stopped: the worker ends and its note is released.
    std::string long_string = "T32";
    // A whole note at tempo 32 takes 60000 / 32 * 4 = 7500 ms, so 600 of them make 75 minutes.
    for (int i = 0; i < 600; ++i) long_string += " L1 C";
    (void)take_messages();
    // This has to come before the start; a jumping clock would run through the whole string at
    // once.
    clock->set_jump_on_wait(false);  // the string stands at its first note
    player.start_foreground(long_string);
    // Waiting for the first message makes sure that the stop falls within a sounding note, so that
    // there is a note to release.
    std::vector<std::string> messages;
    while (messages.empty()) messages = take_messages();
    player.stop();
    // No polling here: the end must already be recorded when stop returns. The note-off comes
    // before the final "stop".
    EXPECT_TRUE(player.take_foreground_finished());
    for (std::string& m : take_messages()) messages.push_back(std::move(m));
    EXPECT_EQ(messages, (std::vector<std::string>{"on 0 60 0.67 i1", "off 0 60", "stop"}));
}

TEST_F(NotePlayerTest, BackgroundStringsTakeChannelsInTurnAndListThemselvesUntilTheyEnd) {
    player.play_mml_background("C");
    player.play_mml_background("D");
    player.play_mml_background("E");
    // Each background string takes one id, and the count starts at 0.
    EXPECT_EQ(player.next_play_id(), 3u);
    while (player.is_playing()) std::this_thread::yield();
    std::vector<std::string> messages = take_messages();
    // The three strings run side by side and their messages can interleave in any order, so only
    // the set is compared. Sorting puts "off" before "on".
    std::sort(messages.begin(), messages.end());
    EXPECT_EQ(messages,
              (std::vector<std::string>{"off 0 60", "off 1 62", "off 2 64", "on 0 60 0.67 i1",
                                        "on 1 62 0.67 i1", "on 2 64 0.67 i1"}));
}

TEST_F(NotePlayerTest, StopEndsLongBackgroundNotesAndSilencesEveryVoice) {
    // The clock stands still, so neither string can end by itself and only stop can finish them,
    // one inside a note and one inside a rest.
    clock->set_jump_on_wait(false);
    player.play_mml_background("T32 L1 C C C C C C C C");
    player.play_mml_background("T32 L1 R R R R R R R R");
    player.stop();
    EXPECT_FALSE(player.is_playing());
    // How many messages come before the "stop" depends on how far the first string got, so only
    // the last one is fixed.
    const std::vector<std::string> messages = take_messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "stop");
    player.stop();
    EXPECT_EQ(take_messages(), std::vector<std::string>{"stop"}) << "also with nothing playing";
}

TEST_F(NotePlayerTest, PauseHoldsABackgroundStringUntilResume) {
    // Pausing first means that the string starts out held; it still counts as playing while it
    // waits.
    player.set_paused(true);
    player.play_mml_background("C D");
    // Held before its first note.
    for (int i = 0; i < 50; ++i) std::this_thread::yield();
    EXPECT_TRUE(player.is_playing());
    player.set_paused(false);
    while (player.is_playing()) std::this_thread::yield();
    // Nothing is lost by a pause before the first note: both notes come out in full after the
    // resume.
    EXPECT_EQ(take_messages(), (std::vector<std::string>{"on 0 60 0.67 i1", "off 0 60",
                                                         "on 0 62 0.67 i1", "off 0 62"}));
}

TEST_F(NotePlayerTest, PauseDuringABackgroundNoteReleasesItAndResumeGoesOnWithTheNextEvent) {
    clock->set_jump_on_wait(false);  // time moves only when the test says so
    player.play_mml_background("C D");
    std::vector<std::string> messages;
    // Waits for the messages up to `count` (a safety net against a hang, not a timing check).
    const auto collect = [&](std::size_t count) {
        // Uses the real clock, because the manual one stands still in this test and would never
        // reach the limit.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (messages.size() < count && std::chrono::steady_clock::now() < give_up)
            for (std::string& m : take_messages()) messages.push_back(std::move(m));
    };
    // C must be sounding before the pause, or the string would be held before its first note and
    // there would be nothing to release.
    collect(1);
    player.set_paused(true);
    collect(2);
    EXPECT_EQ(messages, (std::vector<std::string>{"on 0 60 0.67 i1", "off 0 60"}))
        << "released while paused";
    player.set_paused(false);
    collect(3);  // D starts without the clock having moved: the rest of C's time is dropped
    // D lasts 500 ms and its gate covers all of it, so this one step brings its note-off.
    clock->advance(milliseconds(500));
    collect(4);
    EXPECT_EQ(messages, (std::vector<std::string>{"on 0 60 0.67 i1", "off 0 60", "on 0 62 0.67 i1",
                                                  "off 0 62"}));
    player.stop();
}

}  // namespace
}  // namespace velto::audio

// The one thread that ends timed notes (SOUND, BEEP, PlayNote with a duration): a queue of due
// note-offs, each sent at its time and never cancelled, so a note-off may also end a later note
// of the same channel and number. One thread for all of them, however many notes a game starts.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

#include "veltoaudio/audio_clock.hpp"

namespace velto::audio {

class NoteOffTimer {
  public:
    using Sink = std::function<void(std::uint8_t channel, std::uint8_t note)>;

    NoteOffTimer(std::shared_ptr<AudioClock> clock, Sink sink);
    ~NoteOffTimer();
    NoteOffTimer(const NoteOffTimer&) = delete;
    NoteOffTimer& operator=(const NoteOffTimer&) = delete;

    // Queues a note-off `after` from now. The thread starts with the first one; when it cannot
    // start, the note-offs wait in the queue and the start is tried again with the next one.
    void schedule(std::chrono::milliseconds after, std::uint8_t channel, std::uint8_t note);
    // Ends the thread; note-offs still due are dropped. Idempotent.
    void stop();
    [[nodiscard]] std::size_t pending() const;

  private:
    struct Due {
        AudioClock::TimePoint at;
        std::uint64_t order;  // first queued, first sent among equal times
        std::uint8_t channel;
        std::uint8_t note;
        bool operator>(const Due& other) const {
            return at != other.at ? at > other.at : order > other.order;
        }
    };

    void run();

    std::shared_ptr<AudioClock> clock_;
    Sink sink_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::priority_queue<Due, std::vector<Due>, std::greater<>> due_;
    std::uint64_t next_order_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

// `now + after`, saturating at the clock's end instead of overflowing.
[[nodiscard]] AudioClock::TimePoint time_after(AudioClock::TimePoint now,
                                               std::chrono::milliseconds after);

}  // namespace velto::audio

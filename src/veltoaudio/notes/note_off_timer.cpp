/*
 * Keeps note-offs in a queue ordered by time and sends them from a single worker thread.
 * Scheduling pushes an entry and wakes the worker, which sleeps until the earliest one is due; one
 * mutex guards the queue and the stop flag.
 */
#include "veltoaudio/notes/note_off_timer.hpp"

#include <system_error>

namespace velto::audio {

AudioClock::TimePoint time_after(AudioClock::TimePoint now, std::chrono::milliseconds after) {
    using Duration = AudioClock::TimePoint::duration;
    const auto room =
        std::chrono::duration_cast<std::chrono::milliseconds>(AudioClock::TimePoint::max() - now);
    // Compared in milliseconds first, since converting a huge delay to the clock's finer unit
    // could overflow.
    if (after >= room) return AudioClock::TimePoint::max();
    return now + std::chrono::duration_cast<Duration>(after);
}

NoteOffTimer::NoteOffTimer(std::shared_ptr<AudioClock> clock, Sink sink)
    : clock_(std::move(clock)), sink_(std::move(sink)) {}

NoteOffTimer::~NoteOffTimer() {
    stop();
}

void NoteOffTimer::schedule(std::chrono::milliseconds after, std::uint8_t channel,
                            std::uint8_t note) {
    std::lock_guard lock(mutex_);
    // The flag is never cleared, so requests after stop are ignored.
    if (stopping_) return;
    due_.push(Due{time_after(clock_->now(), after), next_order_++, channel, note});
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            return;  // tried again with the next note-off
        }
    }
    wake_.notify_one();
}

void NoteOffTimer::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        due_ = {};
    }
    wake_.notify_one();
    // Joined without the mutex, which the worker needs in order to leave its loop.
    if (thread_.joinable()) thread_.join();
}

std::size_t NoteOffTimer::pending() const {
    std::lock_guard lock(mutex_);
    return due_.size();
}

void NoteOffTimer::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (due_.empty()) {
            wake_.wait(lock);
            continue;
        }
        const Due next = due_.top();
        if (clock_->now() < next.at) {
            // After waking, the top is read again: an earlier note-off may have arrived.
            clock_->wait_until(wake_, lock, next.at);
            continue;
        }
        due_.pop();
        // The sink runs unlocked, so scheduling is not held up by it.
        lock.unlock();
        sink_(next.channel, next.note);
        lock.lock();
    }
}

}  // namespace velto::audio

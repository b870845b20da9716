/*
 * Imitates a mixer by bookkeeping. load_chunk stores a length and play_chunk stamps a free channel
 * with the clock's time; no event marks a sound's end, as is_playing works it out when asked and
 * frees the channel then. Separately, one thread, started when a callback is installed, runs the
 * callbacks. It shares just the Mix block, under its mutex; chunks and channels have no lock.
 * close() empties the callbacks, but the thread runs on until the destructor joins it.
 */
#include "veltoaudio/silent/silent_backend.hpp"

#include <chrono>
#include <span>
#include <system_error>

#include "veltoaudio/silent/sound_length.hpp"

namespace velto::audio {
namespace {

constexpr auto kMixInterval = std::chrono::milliseconds(100);

}  // namespace

SilentBackend::SilentBackend(std::shared_ptr<AudioClock> clock) : clock_(std::move(clock)) {}

// close() returns early on a backend that is not open, so stopping the thread is a step of its
// own. Without the join, destroying a running std::thread would end the program.
SilentBackend::~SilentBackend() {
    close();
    stop_mixing();
}

Status SilentBackend::open(int /*frequency*/, int channels) {
    // A count of zero or less leaves no channels, and every play then fails.
    channels_.assign(static_cast<std::size_t>(channels > 0 ? channels : 0), Channel{});
    open_ = true;
    return ok_status();
}

Result<std::uint32_t> SilentBackend::load_chunk(std::span<const std::uint8_t> bytes) {
    if (!open_) return make_error("Failed to load audio chunk: Audio device hasn't been opened");
    // Handles are indices. Freed entries stay in place, so a handle is not given out again until
    // close() clears the list.
    chunks_.emplace_back(Chunk{sound_length_seconds(bytes)});
    return static_cast<std::uint32_t>(chunks_.size() - 1);
}

void SilentBackend::free_chunk(std::uint32_t handle) {
    // A channel holds its own copy of the length, so a sound already playing goes on.
    if (handle < chunks_.size()) chunks_[handle].reset();
}

Result<int> SilentBackend::play_chunk(std::uint32_t handle, int loops, float, float) {
    if (handle >= chunks_.size() || !chunks_[handle]) return make_error("Sound handle not found");
    for (std::size_t at = 0; at < channels_.size(); ++at) {
        // This call also releases a channel whose time has run out, so no separate clean-up is
        // needed before looking for a free one.
        if (is_playing(static_cast<int>(at))) continue;
        Channel& channel = channels_[at];
        channel = Channel{true, std::nullopt, clock_->now(), std::nullopt, {}};
        // loops counts the repetitions after the first play: 1.5 s with loops 2 lasts 4.5 s.
        // Negative loops or an unknown length leave seconds empty, and the channel plays until
        // halted.
        if (loops >= 0 && chunks_[handle]->seconds)
            channel.seconds = *chunks_[handle]->seconds * (static_cast<double>(loops) + 1.0);
        return static_cast<int>(at);
    }
    return make_error("Failed to play audio: No free channels available");
}

SilentBackend::Channel* SilentBackend::channel_at(int channel) {
    if (channel < 0 || static_cast<std::size_t>(channel) >= channels_.size()) return nullptr;
    return &channels_[static_cast<std::size_t>(channel)];
}

void SilentBackend::halt_channel(int channel) {
    if (Channel* found = channel_at(channel)) found->busy = false;
}

void SilentBackend::halt_all() {
    for (Channel& channel : channels_) channel.busy = false;
}

void SilentBackend::pause(Channel& channel, TimePoint now) {
    // A second pause keeps the first time stamp; replacing it would count the time paused so far
    // as played.
    if (channel.busy && !channel.paused_at) channel.paused_at = now;
}

void SilentBackend::resume(Channel& channel, TimePoint now) {
    if (!channel.paused_at) return;
    channel.paused_for += now - *channel.paused_at;
    channel.paused_at.reset();
}

void SilentBackend::pause_channel(int channel) {
    if (Channel* found = channel_at(channel)) pause(*found, clock_->now());
}

void SilentBackend::resume_channel(int channel) {
    if (Channel* found = channel_at(channel)) resume(*found, clock_->now());
}

void SilentBackend::pause_all() {
    const TimePoint now = clock_->now();
    for (Channel& channel : channels_) pause(channel, now);
}

void SilentBackend::resume_all() {
    const TimePoint now = clock_->now();
    for (Channel& channel : channels_) resume(channel, now);
}

// A paused channel still plays, as the mixer counts it; its time stands still meanwhile.
bool SilentBackend::is_playing(int channel) {
    Channel* found = channel_at(channel);
    if (found == nullptr || !found->busy) return false;
    if (!found->seconds) return true;
    const TimePoint now = found->paused_at.value_or(clock_->now());
    // Started at 10 s, paused for 2 s in all and asked at 15 s, a channel has played 3 s. During a
    // pause the pause's start stands in for the present.
    const std::chrono::duration<double> played = now - found->started - found->paused_for;
    if (played.count() < *found->seconds) return true;
    found->busy = false;
    return false;
}

Status SilentBackend::install_post_mix(PostMixCallback callback) {
    {
        std::lock_guard lock(mix_->mutex);
        mix_->first = std::move(callback);
    }
    start_mixing();
    return ok_status();
}

Status SilentBackend::install_post_mix_with_state(PostMixCallback callback) {
    {
        std::lock_guard lock(mix_->mutex);
        mix_->second = std::move(callback);
    }
    start_mixing();
    return ok_status();
}

// Under the lock, which the mixing thread holds while it calls: a running callback ends first.
void SilentBackend::remove_post_mix() {
    std::lock_guard lock(mix_->mutex);
    mix_->first = nullptr;
}

void SilentBackend::remove_post_mix_with_state() {
    std::lock_guard lock(mix_->mutex);
    mix_->second = nullptr;
}

void SilentBackend::close() {
    if (!open_) return;
    {
        std::lock_guard lock(mix_->mutex);
        mix_->first = nullptr;
        mix_->second = nullptr;
    }
    chunks_.clear();
    halt_all();
    open_ = false;
}

void SilentBackend::start_mixing() {
    if (mixer_.joinable()) return;
    try {
        mixer_ = std::thread([mix = mix_] {
            std::unique_lock lock(mix->mutex);
            // The wait gives up the mutex, which lets callbacks be installed and removed between
            // rounds. A timeout yields false and runs them; closing yields true and ends the loop
            // at once. The callbacks run with the mutex held, so they must not install or remove
            // callbacks themselves.
            while (!mix->wake.wait_for(lock, kMixInterval, [&] { return mix->closing; })) {
                const std::span<std::int16_t> none;
                if (mix->first) mix->first(none);
                if (mix->second) mix->second(none);
            }
        });
    } catch (const std::system_error&) {
        // Without the thread the callbacks never run: messages to the synthesizer then wait.
    }
}

void SilentBackend::stop_mixing() {
    {
        std::lock_guard lock(mix_->mutex);
        // Set under the mutex, so the thread cannot miss it between testing the flag and going to
        // sleep.
        mix_->closing = true;
    }
    mix_->wake.notify_all();
    if (mixer_.joinable()) mixer_.join();
}

}  // namespace velto::audio

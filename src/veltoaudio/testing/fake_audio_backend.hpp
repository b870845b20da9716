// A mixer backend for tests and benchmarks: it records every call as a line of text, keeps the
// chunks' bytes and the channels' volumes, reports a channel as playing until the test says
// otherwise, and keeps the post-mix callbacks so that a test can run them on its own buffer.
#pragma once

#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "veltoaudio/audio_backend.hpp"

namespace velto::audio::testing {

// Failures are injected through the optional error fields: a set field makes the matching call
// fail each time until the test resets it. Handles and channel numbers each count up from 0 and
// are not handed out again after a free, a halt or a close, so a number in a recorded line keeps
// pointing at one clip or one playback.
class FakeAudioBackend final : public AudioBackend {
  public:
    struct Channel {
        std::uint32_t chunk = 0;
        float volume = 0;
        float pan = 0;
        int loops = 0;
        bool playing = true;
        bool paused = false;
    };

    Status open(int frequency, int channels) override {
        // Recorded before the error check, so a refused open shows in the calls as well; opened
        // turns true only on success.
        log("open(" + std::to_string(frequency) + ", " + std::to_string(channels) + ")");
        if (open_error) return make_error(*open_error);
        opened = true;
        return ok_status();
    }
    Result<std::uint32_t> load_chunk(std::span<const std::uint8_t> bytes) override {
        if (load_error) {
            log("load_chunk -> error");
            return make_error(*load_error);
        }
        // The first handle is 0, so 0 is a valid handle and no sign of failure. A failed load
        // returns above and uses up no number.
        const std::uint32_t handle = next_handle++;
        chunks[handle] = std::vector<std::uint8_t>(bytes.begin(), bytes.end());
        log("load_chunk -> " + std::to_string(handle));
        return handle;
    }
    void free_chunk(std::uint32_t handle) override {
        log("free_chunk(" + std::to_string(handle) + ")");
        // Channels started from this chunk keep their entries and their playing flag. An unknown
        // handle erases nothing but is still recorded.
        chunks.erase(handle);
    }
    Result<int> play_chunk(std::uint32_t handle, int loops, float volume, float pan) override {
        // An unknown handle is reported ahead of an injected play_error. Both returns come before
        // the log and the counter, so a refused play leaves no line and no gap in the channel
        // numbers.
        if (!chunks.contains(handle)) return make_error("Sound handle not found");
        if (play_error) return make_error(*play_error);
        const int channel = next_channel++;
        channels[channel] = Channel{handle, volume, pan, loops, true, false};
        // A first play of handle 0 with loops 2, volume 0.5 and pan 0 records "play_chunk(0, 2,
        // 0.500, 0.000) -> 0".
        log("play_chunk(" + std::to_string(handle) + ", " + std::to_string(loops) + ", " +
            number(volume) + ", " + number(pan) + ") -> " + std::to_string(channel));
        return channel;
    }
    void halt_channel(int channel) override {
        log("halt_channel(" + std::to_string(channel) + ")");
        // The entry stays in the map, so a test can still read the channel's volume, pan and loops
        // after the halt.
        if (auto* c = find(channel)) c->playing = false;
    }
    void halt_all() override {
        log("halt_all");
        for (auto& [number, c] : channels) c.playing = false;
    }
    void pause_channel(int channel) override {
        log("pause_channel(" + std::to_string(channel) + ")");
        // Kept apart from playing: a paused channel still counts as playing in is_playing.
        if (auto* c = find(channel)) c->paused = true;
    }
    void resume_channel(int channel) override {
        log("resume_channel(" + std::to_string(channel) + ")");
        if (auto* c = find(channel)) c->paused = false;
    }
    // Only the call is recorded; the paused flags of the single channels stay as they are.
    void pause_all() override { log("pause_all"); }
    void resume_all() override { log("resume_all"); }
    void set_channel_volume(int channel, float volume) override {
        log("set_channel_volume(" + std::to_string(channel) + ", " + number(volume) + ")");
        if (auto* c = find(channel)) c->volume = volume;
    }
    void set_volume_all(float volume) override {
        log("set_volume_all(" + number(volume) + ")");
        for (auto& [number, c] : channels) c.volume = volume;
    }
    bool is_playing(int channel) override {
        // Not recorded, so code that polls a channel does not fill the calls. An unknown channel
        // reads as not playing.
        const auto* c = find(channel);
        return c != nullptr && c->playing;
    }
    Status install_post_mix(PostMixCallback callback) override {
        return install(first, std::move(callback), "install_post_mix");
    }
    // The result can be dropped because install fails only when it is given a callback.
    void remove_post_mix() override { (void)install(first, nullptr, "remove_post_mix"); }
    Status install_post_mix_with_state(PostMixCallback callback) override {
        return install(second, std::move(callback), "install_post_mix_with_state");
    }
    void remove_post_mix_with_state() override {
        (void)install(second, nullptr, "remove_post_mix_with_state");
    }
    void close() override {
        log("close");
        // Waits for a running mix to end before the callbacks go away. The channels and the
        // recorded calls are kept for the test to read.
        std::lock_guard lock(mix_mutex);
        first = nullptr;
        second = nullptr;
        chunks.clear();
        opened = false;
    }

    // Runs the callbacks on a buffer as the mixer's audio thread would.
    void mix(std::span<std::int16_t> buffer) {
        // Held while both callbacks run, so a removal on another thread returns only once they are
        // done. A callback must not install, remove or close here, since the mutex is not
        // recursive. The second callback sees what the first one wrote to the buffer.
        std::lock_guard lock(mix_mutex);
        if (first) first(buffer);
        if (second) second(buffer);
    }
    // Lets a channel end as a clip does that has played to its end.
    void finish(int channel) {
        // Unlike halt_channel this records nothing, because the test and not the code under test
        // ends the clip.
        if (auto* c = find(channel)) c->playing = false;
    }
    // The calls since the last take.
    std::vector<std::string> take_calls() {
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }

    static std::string number(float value) {
        // Three fixed decimals keep recorded lines stable to compare: 0.1f gives "0.100" whatever
        // its binary rounding. snprintf cuts a text that is longer than the buffer.
        char text[32];
        std::snprintf(text, sizeof text, "%.3f", static_cast<double>(value));
        return text;
    }

    std::vector<std::string> calls;
    std::map<std::uint32_t, std::vector<std::uint8_t>> chunks;
    std::map<int, Channel> channels;
    std::uint32_t next_handle = 0;
    int next_channel = 0;
    bool opened = false;
    std::optional<std::string> open_error;
    std::optional<std::string> load_error;
    std::optional<std::string> play_error;
    std::optional<std::string> install_error;
    std::mutex mix_mutex;
    PostMixCallback first;
    PostMixCallback second;

  private:
    void log(std::string call) { calls.push_back(std::move(call)); }
    // Fills or (with no callback) empties one slot.
    Status install(PostMixCallback& slot, PostMixCallback callback, std::string call) {
        log(std::move(call));
        // Removals pass no callback and so succeed even while install_error is set. On failure the
        // slot keeps its former callback.
        if (callback && install_error) return make_error(*install_error);
        std::lock_guard lock(mix_mutex);
        slot = std::move(callback);
        return ok_status();
    }
    // Null for a channel that was never started, which the callers treat as nothing to do.
    Channel* find(int channel) {
        const auto found = channels.find(channel);
        return found == channels.end() ? nullptr : &found->second;
    }
};

}  // namespace velto::audio::testing

// A fake interpreter end of the audio channel: it records every command in order (as its debug
// text, the way failures show it) and answers blocking requests at once from a script, so that
// the bus and the statements run on the test's own thread. Closing it makes every later send
// fail as a channel whose host is gone.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "veltoaudio_protocol/audio_channel.hpp"
#include "veltobase/debug_text.hpp"

namespace velto::core::testing {

namespace aev = audioproto::event;
using audioproto::AudioCommand;
using audioproto::AudioEvent;

class RecordingAudioChannel final : public audioproto::AudioMessageChannel {
  public:
    using Answer = std::function<AudioEvent(const AudioCommand&)>;

    Status send(AudioCommand command) override {
        std::lock_guard lock(mutex_);
        if (closed_) return make_error("AudioChannel send failed: channel closed");
        commands_.push_back(std::move(command));
        return ok_status();
    }
    Result<AudioEvent> send_blocking(AudioCommand command) override {
        Answer answer;
        {
            std::lock_guard lock(mutex_);
            if (closed_) return make_error("AudioChannel send_blocking failed: channel closed");
            commands_.push_back(command);
            if (!answers_.empty()) {
                answer = std::move(answers_.front());
                answers_.pop_front();
            }
        }
        return answer ? answer(command) : default_answer(command);
    }
    Result<std::optional<AudioEvent>> try_recv_event() override {
        std::lock_guard lock(mutex_);
        if (events_.empty()) return std::optional<AudioEvent>();
        AudioEvent event = std::move(events_.front());
        events_.pop_front();
        return std::optional<AudioEvent>(std::move(event));
    }
    Result<AudioEvent> recv_event() override {
        return make_error("AudioChannel recv event failed: channel closed");
    }

    // The next blocking requests are answered by these, in order; later ones as an engine would.
    void answer_next(std::vector<AudioEvent> events) {
        std::lock_guard lock(mutex_);
        for (AudioEvent& event : events)
            answers_.push_back([event = std::move(event)](const AudioCommand&) { return event; });
    }
    void answer_next(Answer answer) {
        std::lock_guard lock(mutex_);
        answers_.push_back(std::move(answer));
    }
    void post_event(AudioEvent event) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }
    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }

    // Every command so far, as debug texts, leaving none.
    std::vector<std::string> take() {
        std::lock_guard lock(mutex_);
        std::vector<std::string> out;
        for (const AudioCommand& command : commands_) out.push_back(debug_text(command));
        commands_.clear();
        return out;
    }
    // The kind names of every command so far, leaving none.
    std::vector<std::string> take_kinds() {
        std::lock_guard lock(mutex_);
        std::vector<std::string> out;
        for (const AudioCommand& command : commands_) out.emplace_back(command.kind_name());
        commands_.clear();
        return out;
    }
    std::vector<AudioCommand> take_commands() {
        std::lock_guard lock(mutex_);
        return std::exchange(commands_, {});
    }

  private:
    // What an engine answers: loads with data succeed under their names and keep their key; a
    // load with only a key succeeds when that key came with data before, and misses otherwise;
    // a foreground PLAY is complete.
    AudioEvent default_answer(const AudioCommand& command) {
        std::lock_guard lock(mutex_);
        if (const auto* load = std::get_if<audioproto::LoadAudioData>(&command)) {
            const std::string key = load->hash.value_or("");
            if (load->data) {
                held_keys_.push_back(key);
                return aev::SoundLoaded{load->name};
            }
            for (const std::string& held : held_keys_)
                if (held == key) return aev::SoundLoaded{load->name};
            return aev::CacheMiss{key};
        }
        if (std::holds_alternative<audioproto::PlayMml>(command)) return aev::MmlComplete{};
        return aev::Error{"unexpected request " + std::string(command.kind_name())};
    }

    std::mutex mutex_;
    std::vector<std::string> held_keys_;
    std::vector<AudioCommand> commands_;
    std::deque<Answer> answers_;
    std::deque<AudioEvent> events_;
    bool closed_ = false;
};

}  // namespace velto::core::testing

// The audio bus: the interpreter's side of the audio channel, shared by every context.
// A stand-in until the audio statements land (waiting for the audio engine): it only counts the
// stops that the end of a run and SCENE ask for.
#pragma once

#include <atomic>
#include <memory>

#include "veltoaudio_protocol/audio_channel.hpp"
#include "veltobase/result.hpp"
#include "veltocore/files/file_access.hpp"

namespace velto::core {

using AudioChannelHandle = std::shared_ptr<audioproto::AudioMessageChannel>;

class AudioBus {
  public:
    AudioBus(AudioChannelHandle channel, std::shared_ptr<FileAccess> files)
        : channel_(std::move(channel)), files_(std::move(files)) {}
    Status stop_all() {
        stops_.fetch_add(1);
        return ok_status();
    }
    [[nodiscard]] int stop_count() const { return stops_.load(); }

    // The next event the engine raised on its own (clip ends, MP3 cues), for the runtime tick.
    Result<std::optional<audioproto::AudioEvent>> try_recv_event() {
        if (!channel_) return std::optional<audioproto::AudioEvent>();
        return channel_->try_recv_event();
    }

  private:
    AudioChannelHandle channel_;
    std::shared_ptr<FileAccess> files_;
    std::atomic<int> stops_{0};
};

}  // namespace velto::core

#include "veltocore/start/audio_startup.hpp"

#include "veltoaudio/silent/silent_audio_engine.hpp"
#include "veltobase/log.hpp"

namespace velto::core {

std::unique_ptr<AudioStartup> AudioStartup::start(Create create, Prepare prepare) {
    std::unique_ptr<AudioStartup> startup(new AudioStartup());
    AudioStartup* self = startup.get();
    Result<PlayerThread> thread =
        PlayerThread::start("audio start", [self, create, prepare] { self->run(create, prepare); });
    if (thread) {
        startup->thread_ = std::move(thread).value();
    } else {
        startup->run(create, prepare);
    }
    return startup;
}

AudioStartup::~AudioStartup() {
    // The thread writes into this object: it must have ended before the object goes.
    if (thread_.valid()) (void)thread_.join();
}

std::unique_ptr<AudioEngine> make_audio_engine(const AudioStartup::Create& create,
                                               std::string_view tag) {
    if (!create) return nullptr;
    Result<std::unique_ptr<AudioEngine>> made = create();
    if (made && made.value()) return std::move(made).value();
    log::warning(tag, "Failed to initialize audio: " +
                          (made ? std::string("no audio engine was made") : made.error()));
    // Without a device the game still hears that its sounds load and play, and they take their
    // time, so that it runs as it would with sound.
    return audio::make_silent_audio_engine();
}

void AudioStartup::run(const Create& create, const Prepare& prepare) {
    std::unique_ptr<AudioEngine> engine = make_audio_engine(create, "[veltoplayer]");
    if (engine && prepare) prepare(*engine);
    std::lock_guard lock(mutex_);
    engine_ = std::move(engine);
    finished_ = true;
}

bool AudioStartup::finished() const {
    {
        std::lock_guard lock(mutex_);
        if (finished_) return true;
    }
    // A start whose body failed has finished too, without an engine.
    return thread_.valid() && thread_.finished();
}

void AudioStartup::wait() {
    if (thread_.valid()) (void)thread_.join();
    std::lock_guard lock(mutex_);
    finished_ = true;  // also when the body failed before it could say so
}

AudioEngine* AudioStartup::engine() const {
    std::lock_guard lock(mutex_);
    return engine_.get();
}

std::unique_ptr<AudioEngine> AudioStartup::take() {
    wait();
    std::lock_guard lock(mutex_);
    return std::move(engine_);
}

}  // namespace velto::core

#include "veltocore/start/audio_startup.hpp"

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

void AudioStartup::run(const Create& create, const Prepare& prepare) {
    std::unique_ptr<AudioEngine> engine;
    if (create) {
        Result<std::unique_ptr<AudioEngine>> made = create();
        if (made) {
            engine = std::move(made).value();
            if (prepare && engine) prepare(*engine);
        } else {
            log::warning("[veltoplayer]", "Failed to initialize audio: " + made.error());
        }
    }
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

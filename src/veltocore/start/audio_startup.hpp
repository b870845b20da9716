// The audio engine started beside the program: the sound device opens (and the game's music bank
// is loaded into it) on a thread of its own while the program's first statements run, instead of
// before them. Until the start has finished the host loop leaves the audio channel alone, so the
// program's audio commands and requests wait there; from the turn it has finished on, the host
// serves them with the engine, or with the silent engine when the device did not open. Made and
// read on the main thread; the start thread touches only what it made until it reports that it is
// done.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "veltobase/result.hpp"
#include "veltocore/start/player_services.hpp"
#include "veltocore/start/player_threads.hpp"

namespace velto::core {

class AudioStartup {
  public:
    using Create = std::function<Result<std::unique_ptr<AudioEngine>>()>;
    // What runs on the start thread with the new engine before it counts as started.
    using Prepare = std::function<void(AudioEngine&)>;

    // Starts `create` (then `prepare`) on a thread; where no thread can be made, at once. A
    // failure to create is printed as the run's audio warning,
    // and the start gives the silent engine instead.
    [[nodiscard]] static std::unique_ptr<AudioStartup> start(Create create, Prepare prepare);
    ~AudioStartup();
    AudioStartup(const AudioStartup&) = delete;
    AudioStartup& operator=(const AudioStartup&) = delete;

    // Non-blocking: true once the engine is made or has failed.
    [[nodiscard]] bool finished() const;
    // Waits until it has finished.
    void wait();
    // Once finished: the engine (the silent one when the device failed), still owned here.
    [[nodiscard]] AudioEngine* engine() const;
    // Waits, then hands the engine over.
    [[nodiscard]] std::unique_ptr<AudioEngine> take();

  private:
    AudioStartup() = default;
    void run(const Create& create, const Prepare& prepare);

    PlayerThread thread_;
    mutable std::mutex mutex_;
    bool finished_ = false;
    std::unique_ptr<AudioEngine> engine_;
};

// The engine `create` makes; when it fails, the run's one warning under `tag` and the silent
// engine, whose sounds take their time without being heard; none without `create`.
[[nodiscard]] std::unique_ptr<AudioEngine> make_audio_engine(const AudioStartup::Create& create,
                                                             std::string_view tag);

}  // namespace velto::core

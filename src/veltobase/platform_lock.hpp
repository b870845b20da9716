// One process-wide lock around starting and stopping the platform library's subsystems (SDL's
// video and events, audio, game controllers). They share counts and queues that two threads must
// not change at once, and the audio device starts on a thread of its own while the main thread
// opens the window.
#pragma once

#include <mutex>

namespace velto {

[[nodiscard]] inline std::recursive_mutex& platform_init_lock() {
    static auto* lock = new std::recursive_mutex;  // never destroyed: shutdowns may run late
    return *lock;
}

}  // namespace velto

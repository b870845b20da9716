#include "veltocore/start/run_shutdown.hpp"

#include <thread>

#include "veltobase/log.hpp"

namespace velto::core {

namespace {

// Dropping a request closes its reply slot, so a sender waiting for an answer fails at once; a
// sender blocked on the full graphics queue finds room again.
void drop_everything(gfxproto::GfxHost& graphics, audioproto::AudioHost& audio,
                     system::SystemHost& system) {
    (void)graphics.drain_commands();
    (void)audio.drain_commands();
    (void)system.drain_commands();
    (void)graphics.drain_requests();
    (void)audio.drain_requests();
    (void)system.drain_requests();
}

}  // namespace

bool finish_interpreter_thread(gfxproto::GfxHost& graphics, audioproto::AudioHost& audio,
                               system::SystemHost& system, PlayerThread& thread,
                               std::chrono::milliseconds limit) {
    const auto start = std::chrono::steady_clock::now();
    while (!thread.finished() && std::chrono::steady_clock::now() - start < limit) {
        drop_everything(graphics, audio, system);
        std::this_thread::sleep_for(kFinalDrainStep);
    }
    if (thread.finished()) {
        (void)thread.join();
        return true;
    }
    log::raw("[veltoplayer] Interpreter thread didn't exit in time, detaching\n");
    thread.detach();
    return false;
}

}  // namespace velto::core

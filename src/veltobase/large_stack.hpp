// Running a job on a thread with a large stack of its own, waiting for it: the parser and the
// program-tree builder recurse once per nesting level of the source, so how deep a program may
// nest must not depend on the stack of whichever thread happens to read it. Only the pages a
// job touches are ever committed.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <exception>

namespace velto {

inline constexpr std::size_t kLargeStackBytes = std::size_t{512} << 20;

// Runs `job` on the new thread and waits for it; what the job throws is thrown here. False,
// with the job not run, when the system refuses the thread.
template <typename Job>
[[nodiscard]] bool run_on_large_stack(Job& job, std::size_t bytes = kLargeStackBytes) {
    struct Call {
        Job& job;
        std::exception_ptr failure;
    } call{job, nullptr};
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    const bool sized = pthread_attr_setstacksize(&attributes, bytes) == 0;
    pthread_t thread{};
    const bool started = sized && pthread_create(
                                      &thread, &attributes,
                                      [](void* raw) -> void* {
                                          auto& running = *static_cast<Call*>(raw);
                                          try {
                                              running.job();
                                          } catch (...) {
                                              running.failure = std::current_exception();
                                          }
                                          return nullptr;
                                      },
                                      &call) == 0;
    pthread_attr_destroy(&attributes);
    if (!started) return false;
    pthread_join(thread, nullptr);
    if (call.failure) std::rethrow_exception(call.failure);
    return true;
}

}  // namespace velto

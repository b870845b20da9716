/*
 * Keeps one optional back-end name behind a mutex, so threads may set and read it at the same
 * time; a reader gets its own copy of the latest value.
 */
#include "veltogfx/gpu_backend.hpp"

#include <mutex>

namespace velto::gfx {
namespace {

struct BackendChoice {
    std::mutex mutex;
    std::optional<std::string> backend;
};

BackendChoice& choice() {
    static auto* state = new BackendChoice;  // never destroyed; read by late threads
    return *state;
}

}  // namespace

void set_gpu_backend(std::optional<std::string> backend) {
    std::lock_guard lock(choice().mutex);
    choice().backend = std::move(backend);
}

std::optional<std::string> gpu_backend() {
    std::lock_guard lock(choice().mutex);
    return choice().backend;
}

}  // namespace velto::gfx

// Counts the program's heap allocations, for benchmarks that report "allocs" per call. Include it
// in one source file of a benchmark executable: it replaces the global operator new and delete.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace velto::bench {
inline std::atomic<std::uint64_t> g_allocations{0};
}  // namespace velto::bench

// Replaced on malloc and free, which GCC takes for a mismatch at every delete it inlines.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    velto::bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace velto::bench {

// Times `one_call` once its storage has grown (a first call outside the timing) and counts the
// heap allocations of each timed call.
template <typename State, typename Call>
void run_steady(State& state, Call& one_call) {
    one_call();
    const std::uint64_t before = g_allocations.load();
    std::uint64_t calls = 0;
    for (auto _ : state) {
        one_call();
        ++calls;
    }
    state.counters["allocs"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(calls);
}

}  // namespace velto::bench

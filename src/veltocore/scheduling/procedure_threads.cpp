#include "veltocore/scheduling/procedure_threads.hpp"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <vector>

#include "veltobase/log.hpp"
#include "veltocore/scheduling/timer_pool.hpp"

namespace velto::core {

namespace {

// A failure that escapes a thread body ends only that thread.
void run_guarded(const std::function<void()>& body) noexcept {
    try {
        body();
    } catch (const std::exception& failure) {
        velto::log::warning("[VeltoCore]",
                            std::string("A procedure thread failed: ") + failure.what());
    } catch (...) {
        velto::log::warning("[VeltoCore]", "A procedure thread failed");
    }
}

void* thread_trampoline(void* raw) {
    std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(raw));
    run_guarded(*body);
    return nullptr;
}

}  // namespace

Result<pthread_t> start_thread(std::size_t stack_bytes, std::function<void()> body) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return make_error("Cannot start a thread");
    (void)pthread_attr_setstacksize(&attributes, stack_bytes);
    auto boxed = std::make_unique<std::function<void()>>(std::move(body));
    pthread_t thread{};
    const int result = pthread_create(&thread, &attributes, thread_trampoline, boxed.get());
    pthread_attr_destroy(&attributes);
    if (result != 0)
        return make_error(std::string("Cannot start a thread: ") + std::strerror(result));
    (void)boxed.release();  // the thread owns it now
    return thread;
}

// Shared by the table and every thread it started, so a thread can record its end even when
// the table has gone.
struct ProcedureThreads::Core {
    struct Entry {
        pthread_t thread{};
        bool done = false;
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::shared_ptr<Entry>> entries;
    std::deque<std::function<void()>> jobs;
    std::size_t live = 0;  // threads started and not yet at their end
    std::size_t workers = 0;
    std::size_t idle_workers = 0;
    bool closing = false;

    void reap_locked() {
        std::erase_if(entries, [](const std::shared_ptr<Entry>& entry) {
            if (!entry->done) return false;
            pthread_join(entry->thread, nullptr);
            return true;
        });
    }

    Status spawn_locked(const std::shared_ptr<Core>& self, std::function<void()> body) {
        reap_locked();
        if (closing) return make_error("The run is ending");
        auto entry = std::make_shared<Entry>();
        auto started =
            start_thread(kProcedureStackBytes, [self, entry, body = std::move(body)]() mutable {
                run_guarded(body);
                body = nullptr;  // the body's captures go before the end is recorded
                self->finish(*entry);
            });
        if (!started) return std::move(started).take_error();
        entry->thread = *started;
        entries.push_back(std::move(entry));
        ++live;
        return ok_status();
    }

    void finish(Entry& entry) {
        std::lock_guard lock(mutex);
        entry.done = true;
        // Only the last end wakes the waiter of wait_all: thousands of threads may end at once.
        if (--live == 0) changed.notify_all();
    }

    void worker_main() {
        std::unique_lock lock(mutex);
        for (;;) {
            if (jobs.empty() && !closing) {
                ++idle_workers;
                // An idle worker lingers a little, so an event fired every frame reuses it.
                changed.wait_for(lock, std::chrono::seconds(2),
                                 [&] { return !jobs.empty() || closing; });
                --idle_workers;
            }
            if (jobs.empty() || closing) break;
            std::function<void()> job = std::move(jobs.front());
            jobs.pop_front();
            lock.unlock();
            run_guarded(job);
            job = nullptr;
            lock.lock();
        }
        --workers;
    }
};

ProcedureThreads::ProcedureThreads()
    : core_(std::make_shared<Core>()),
      timers_(std::make_shared<TimerPool>(
          [weak = std::weak_ptr<Core>(core_)](std::function<void()> body) -> Status {
              const std::shared_ptr<Core> core = weak.lock();
              if (!core) return make_error("The run is ending");
              std::lock_guard lock(core->mutex);
              return core->spawn_locked(core, std::move(body));
          },
          TimerPool::default_max_running())) {}

ProcedureThreads::~ProcedureThreads() {
    timers_->close();
    std::lock_guard lock(core_->mutex);
    core_->closing = true;
    core_->changed.notify_all();
    core_->reap_locked();
    // May run on a procedure thread that released the last reference: never join from here.
    for (const auto& entry : core_->entries) pthread_detach(entry->thread);
    core_->entries.clear();
}

Status ProcedureThreads::spawn(std::function<void()> body) {
    std::lock_guard lock(core_->mutex);
    return core_->spawn_locked(core_, std::move(body));
}

bool ProcedureThreads::queue_handler(std::function<void()> job) {
    std::lock_guard lock(core_->mutex);
    if (core_->closing || core_->jobs.size() >= kMaxQueuedHandlers) return false;
    core_->jobs.push_back(std::move(job));
    if (core_->idle_workers >= core_->jobs.size()) {
        core_->changed.notify_all();
        return true;
    }
    if (core_->workers < kMaxHandlerWorkers) {
        std::shared_ptr<Core> core = core_;
        if (core_->spawn_locked(core_, [core] { core->worker_main(); }).ok()) {
            ++core_->workers;
            return true;
        }
        if (core_->workers == 0) {
            core_->jobs.pop_back();
            return false;
        }
    }
    return true;  // a busy worker takes it next
}

Status ProcedureThreads::start_timer(TimerTask task) {
    return timers_->start(std::move(task));
}

bool ProcedureThreads::wait_all(std::chrono::milliseconds timeout) {
    // Before the table's own lock: the pool starts its workers under its lock.
    timers_->close();
    std::deque<std::function<void()>> dropped;
    std::unique_lock lock(core_->mutex);
    core_->closing = true;
    dropped.swap(core_->jobs);
    core_->changed.notify_all();
    // Threads that are still ending (thousands woken at once, on a loaded machine) earn
    // another `timeout` each time some have ended, up to kMaxShutdownRounds of them: only
    // threads that make no progress are left behind.
    std::size_t before = core_->live;
    for (int round = 0; round < kMaxShutdownRounds; ++round) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        if (core_->changed.wait_until(lock, deadline, [&] { return core_->live == 0; })) break;
        if (core_->live >= before) break;
        before = core_->live;
    }
    core_->reap_locked();
    const bool all_ended = core_->entries.empty();
    lock.unlock();
    dropped.clear();  // the jobs' interpreter contexts go outside the lock
    return all_ended;
}

std::size_t ProcedureThreads::running() const {
    std::lock_guard lock(core_->mutex);
    return core_->live;
}

}  // namespace velto::core

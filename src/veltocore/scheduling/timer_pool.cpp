#include "veltocore/scheduling/timer_pool.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

#include "veltocore/scheduling/wait.hpp"
#include "veltocore/scheduling/wait_observer.hpp"

namespace velto::core {

namespace {

// The deadline watcher looks at the queue at least this often, so that a stopped timer leaves
// it (and lets its context go) without waiting for its deadline.
constexpr double kSweepMs = 50.0;
// An idle worker stays this long for more work before it leaves.
constexpr auto kLinger = std::chrono::seconds(2);

}  // namespace

struct TimerPool::Timer {
    TimerTask task;
    double deadline = 0;
};

// The worker's side of the waits of the timers it runs; only the worker's own thread calls it.
class TimerPool::Worker final : public WaitObserver {
  public:
    explicit Worker(TimerPool& pool) : pool_(pool) {}
    void wait_begins() override {
        if (depth_++ == 0) pool_.wait_begins();
    }
    void wait_ends() override {
        if (--depth_ == 0) pool_.wait_ends();
    }

  private:
    TimerPool& pool_;
    int depth_ = 0;
};

namespace {

struct LaterDeadline {
    template <typename T>
    bool operator()(const T& a, const T& b) const {
        return a->deadline > b->deadline;
    }
};

}  // namespace

TimerPool::TimerPool(Spawn spawn, std::size_t max_running)
    : spawn_(std::move(spawn)), max_running_(std::max<std::size_t>(max_running, 1)) {}

TimerPool::~TimerPool() = default;

std::size_t TimerPool::default_max_running() {
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 8);
}

void TimerPool::push_locked(std::unique_ptr<Timer> timer) {
    queue_.push_back(std::move(timer));
    std::push_heap(queue_.begin(), queue_.end(), LaterDeadline{});
}

std::unique_ptr<TimerPool::Timer> TimerPool::pop_locked() {
    std::pop_heap(queue_.begin(), queue_.end(), LaterDeadline{});
    std::unique_ptr<Timer> timer = std::move(queue_.back());
    queue_.pop_back();
    return timer;
}

void TimerPool::sweep_locked(std::vector<std::unique_ptr<Timer>>& ended) {
    const auto stopped = [](const std::unique_ptr<Timer>& timer) { return timer->task.stopped(); };
    const auto first = std::partition(queue_.begin(), queue_.end(), std::not_fn(stopped));
    if (first == queue_.end()) return;
    for (auto at = first; at != queue_.end(); ++at) ended.push_back(std::move(*at));
    queue_.erase(first, queue_.end());
    std::make_heap(queue_.begin(), queue_.end(), LaterDeadline{});
}

Status TimerPool::spawn_worker_locked() {
    ++workers_;
    Status started = spawn_([self = shared_from_this()] { self->worker_main(); });
    if (!started) --workers_;
    return started;
}

Status TimerPool::start(TimerTask task) {
    auto timer = std::make_unique<Timer>();
    timer->deadline = elapsed_ms() + task.period_ms;
    timer->task = std::move(task);
    std::unique_lock lock(mutex_);
    if (closing_) return make_error("The run is ending");
    // No worker is idle to watch it: one more, unless as many run as may (one of them takes it
    // when its run ends). The new one starts once the timer is queued, since it needs the lock.
    if (workers_ == 0 || (idle_locked() == 0 && busy_ < max_running_)) {
        if (Status started = spawn_worker_locked(); !started && workers_ == 0) return started;
    }
    push_locked(std::move(timer));
    leader_wake_.notify_one();
    follower_wake_.notify_one();
    return ok_status();
}

void TimerPool::close() {
    std::vector<std::unique_ptr<Timer>> ended;
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        ended = std::move(queue_);
        queue_.clear();
        leader_wake_.notify_all();
        follower_wake_.notify_all();
    }
    for (const auto& timer : ended) timer->task.done();
}

std::size_t TimerPool::timers() const {
    std::lock_guard lock(mutex_);
    return queue_.size() + running_timers_;
}

std::size_t TimerPool::workers() const {
    std::lock_guard lock(mutex_);
    return workers_;
}

void TimerPool::wait_begins() {
    std::lock_guard lock(mutex_);
    --busy_;
    ++waiting_;
    // The timers behind this one must not wait for its wait: an idle worker takes them, or a
    // new one when none is.
    if (closing_ || queue_.empty()) return;
    if (followers_ > 0)
        follower_wake_.notify_one();
    else if (idle_locked() == 0)
        (void)spawn_worker_locked();
}

void TimerPool::wait_ends() {
    std::lock_guard lock(mutex_);
    --waiting_;
    // For a moment more may run than the bound; the next runs wait until fewer do.
    ++busy_;
}

void TimerPool::worker_main() {
    Worker observer(*this);
    observe_waits(&observer);
    std::function<void()> thread_ends;
    std::vector<std::unique_ptr<Timer>> ended;
    std::unique_lock lock(mutex_);
    while (!closing_) {
        if (!ended.empty()) {
            lock.unlock();
            for (const auto& timer : ended) timer->task.done();
            ended.clear();
            lock.lock();
            continue;
        }
        if (watched_ || queue_.empty() || busy_ >= max_running_) {
            // Another worker watches the deadlines, there is nothing to watch, or as many run as
            // may. A few idle workers stay a while, for the next waits.
            if (followers_ >= max_running_) break;
            ++followers_;
            const bool called = follower_wake_.wait_for(lock, kLinger, [&] {
                return closing_ || (!watched_ && !queue_.empty() && busy_ < max_running_);
            });
            --followers_;
            if (!called) break;
            continue;
        }
        const double now = elapsed_ms();
        if (now - last_sweep_ >= kSweepMs) {
            last_sweep_ = now;
            sweep_locked(ended);
            continue;
        }
        Timer& first = *queue_.front();
        if (first.task.stopped()) {
            ended.push_back(pop_locked());
            continue;
        }
        if (first.deadline > now) {
            watched_ = true;
            const double wait = std::min(first.deadline - now, kSweepMs);
            leader_wake_.wait_for(
                lock, std::chrono::microseconds(static_cast<std::int64_t>(wait * 1000.0) + 1));
            watched_ = false;
            continue;
        }
        std::unique_ptr<Timer> timer = pop_locked();
        ++running_timers_;
        ++busy_;
        // The watch goes to an idle worker, or to a new one while more may run.
        if (followers_ > 0)
            follower_wake_.notify_one();
        else if (idle_locked() == 0 && !queue_.empty() && busy_ < max_running_)
            (void)spawn_worker_locked();
        lock.unlock();
        thread_ends = timer->task.thread_ends;
        timer->task.run();
        const bool again = timer->task.repeat && !timer->task.stopped();
        lock.lock();
        --running_timers_;
        --busy_;
        if (again && !closing_) {
            const double after = elapsed_ms();
            const double next = timer->deadline + timer->task.period_ms;
            timer->deadline = next < after ? after + timer->task.period_ms : next;
            push_locked(std::move(timer));
            leader_wake_.notify_one();
        } else {
            ended.push_back(std::move(timer));
        }
    }
    lock.unlock();
    for (const auto& timer : ended) timer->task.done();
    ended.clear();
    observe_waits(nullptr);
    if (thread_ends) thread_ends();
    lock.lock();
    --workers_;
    // The last worker left while timers wait (one that lingered as another was starting).
    if (!closing_ && workers_ == 0 && !queue_.empty()) (void)spawn_worker_locked();
}

}  // namespace velto::core

// The tables of what a program schedules by name: event handlers and fire counts (CALL EVENT,
// EVENT), timers (CALL TIMER), BASIC threads and event-handler threads (CALL THREAD, fired
// events) and per-frame render hooks (CALL RENDER). One of each per interpreter, shared by every
// context; every operation takes its table's lock for one short copy or update, and none is
// held while a routine runs or a thread starts. Names are upper-cased (full Unicode mapping).
//
// A finished thread or timer takes its own entry out, so a program that starts many short
// threads does not grow the tables.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "veltocore/scheduling/wait.hpp"
#include "veltocore/value/value.hpp"

namespace velto::core {

// The bits of a run's mode word that the stop of a context raises, so that compiled code, which
// tests only that word, sees the stop, and how many stopped contexts are still alive: once none
// is, the bits may come down.
class RaisedStops {
  public:
    RaisedStops(std::atomic<std::uint32_t>& word, std::uint32_t bits) : word_(word), bits_(bits) {}
    RaisedStops(const RaisedStops&) = delete;
    RaisedStops& operator=(const RaisedStops&) = delete;

    void raise() noexcept {
        alive_.fetch_add(1, std::memory_order_seq_cst);
        word_.fetch_or(bits_, std::memory_order_seq_cst);
    }
    // A stopped context has gone.
    void settle() noexcept { alive_.fetch_sub(1, std::memory_order_release); }
    [[nodiscard]] std::uint32_t alive() const noexcept {
        return alive_.load(std::memory_order_acquire);
    }

  private:
    std::atomic<std::uint32_t>& word_;
    const std::uint32_t bits_;
    std::atomic<std::uint32_t> alive_{0};
};

// Asks one timer or thread to end; set once, never reset. Setting it wakes the sleepers of its
// run so that a waiting timer notices at once.
class StopFlag {
  public:
    explicit StopFlag(std::shared_ptr<WakeSignal> wake)
        : state_(std::make_shared<State>(std::move(wake))) {}

    void set() const {
        if (mark()) state_->wake->notify_all();
    }
    // Sets the flag without waking anyone; true when it was not set before. Stopping many at
    // once marks them all and then wakes each run's sleepers once (stop_together).
    bool mark() const {
        if (state_->stopped.exchange(true)) return false;
        const std::lock_guard lock(state_->raising);
        if (state_->raised) state_->raised->raise();
        return true;
    }
    // The flag is that of a context that runs until it sees it: from its setting on, until
    // stop_raising, it counts among the run's raised stops (which outlive every flag of the
    // run). Call before the flag can be set.
    void raise_when_set(RaisedStops& stops) const {
        const std::lock_guard lock(state_->raising);
        state_->raised = &stops;
        if (is_set()) stops.raise();
    }
    // The context has gone: its stop, set or not, no longer keeps the bits raised.
    void stop_raising() const {
        const std::lock_guard lock(state_->raising);
        if (state_->raised && is_set()) state_->raised->settle();
        state_->raised = nullptr;
    }
    [[nodiscard]] WakeSignal& wake() const { return *state_->wake; }
    [[nodiscard]] bool is_set() const noexcept { return state_->stopped.load(); }
    // The flag itself, for a context that tests it before every statement; it lives as long as
    // any copy of this StopFlag.
    [[nodiscard]] const std::atomic<bool>& flag() const noexcept { return state_->stopped; }
    friend bool operator==(const StopFlag& a, const StopFlag& b) { return a.state_ == b.state_; }

  private:
    struct State {
        explicit State(std::shared_ptr<WakeSignal> w) : wake(std::move(w)) {}
        std::atomic<bool> stopped{false};
        std::shared_ptr<WakeSignal> wake;
        std::mutex raising;  // the setting against the watch's start and end
        RaisedStops* raised = nullptr;
    };
    std::shared_ptr<State> state_;
};

struct EventHandler {
    std::string routine;  // upper-cased
    std::vector<Value> args;
    bool uses_fire_arguments = true;
    std::uint64_t dispatch_count = 0;
};

class EventTable {
  public:
    // Without values the handler receives each firing's arguments.
    void register_handler(std::string_view event, std::string_view routine);
    void register_with_args(std::string_view event, std::string_view routine,
                            std::vector<Value> args);
    void unregister(std::string_view event);
    // A copy of the handler; counts the dispatch.
    [[nodiscard]] std::optional<EventHandler> get_handler(std::string_view event);
    void record_fire(std::string_view event);
    [[nodiscard]] std::uint64_t fire_count(std::string_view event) const;

  private:
    using Handlers = std::unordered_map<std::string, EventHandler, TextHash, std::equal_to<>>;
    using Counts = std::unordered_map<std::string, std::uint64_t, TextHash, std::equal_to<>>;
    Guarded<Handlers> handlers_;
    Guarded<Counts> fire_counts_;
};

class TimerTable {
  public:
    // Registers the flag of a new timer; a timer already registered under the name is stopped.
    void replace(std::string_view name, const StopFlag& flag);
    // Sets the timer's flag; true when one is registered under the name.
    bool stop(std::string_view name);
    void stop_all();
    // A finished timer leaves; a newer timer of the same name stays.
    void remove(std::string_view name, const StopFlag& flag);
    [[nodiscard]] std::size_t size() const;

  private:
    Guarded<std::map<std::string, StopFlag, std::less<>>> timers_;
};

class ThreadTable {
  public:
    // The key of the handler threads of an event: "EVENT:" and the upper-cased event name.
    [[nodiscard]] static std::string event_key(std::string_view event);

    void add(std::string_view key, const StopFlag& flag);
    // A finished thread leaves the list of its key.
    void remove(std::string_view key, const StopFlag& flag);
    // Sets every flag under the name and under the handler key of the event of that name.
    void stop(std::string_view name);
    void stop_all();
    // Threads listed under a name (finished ones have left).
    [[nodiscard]] std::size_t count(std::string_view name) const;
    [[nodiscard]] std::size_t size() const;

  private:
    Guarded<std::map<std::string, std::vector<StopFlag>, std::less<>>> threads_;
};

struct RenderHook {
    std::string routine;  // upper-cased
    std::vector<Value> args;
};

class RenderHooks {
  public:
    void register_hook(std::string_view name, std::string_view routine, std::vector<Value> args);
    bool remove(std::string_view name);
    void clear();
    // Copies of every hook, for the frame tick to run outside the lock.
    [[nodiscard]] std::vector<RenderHook> entries() const;

  private:
    Guarded<std::map<std::string, RenderHook, std::less<>>> hooks_;
};

}  // namespace velto::core

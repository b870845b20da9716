/*
 * Keeps what a run schedules in tables keyed by upper-cased name, so "Tick" and "TICK" reach the
 * same entry. Each operation builds its key first and then does its work in one callback under the
 * table's guard. Stopping a timer or thread only sets its shared flag and wakes the sleepers; the
 * entry stays listed until remove is called with that same flag. Lookups that hand out handlers or
 * hooks return copies, which stay valid whatever later happens to the table.
 */
#include "veltocore/scheduling/schedule_tables.hpp"

#include <algorithm>

#include "veltobase/unicode_case.hpp"

namespace velto::core {

namespace {

std::string key_of(std::string_view name) {
    return unicode::to_upper(name);
}

// Sets every flag, then wakes the sleepers of each run once (all flags of a run share its
// wake). A wake per flag woke every sleeper of the run for every flag: quadratic work when
// many threads sleep.
template <typename EachFlag>
void stop_together(EachFlag&& each_flag) {
    // The raw pointers stay valid because the callers run this whole function inside the table's
    // read, and the listed flags own their wakes.
    WakeSignal* runs[4] = {};
    std::size_t count = 0;
    each_flag([&](const StopFlag& flag) {
        // A flag that was already set is skipped: whoever set it first does the waking.
        if (!flag.mark()) return;
        WakeSignal* wake = &flag.wake();
        // With 300 flags sharing one wake, the first takes a slot and the other 299 stop here,
        // leaving a single notify_all.
        if (std::find(runs, runs + count, wake) != runs + count) return;
        if (count < std::size(runs))
            runs[count++] = wake;
        else
            wake->notify_all();  // more runs than kept: each woken as met
    });
    // Waking comes after marking, since a sleeper woken before its flag is set would find nothing
    // changed and could sleep on.
    for (std::size_t i = 0; i < count; ++i) runs[i]->notify_all();
}

}  // namespace

// ---- events

void EventTable::register_handler(std::string_view event, std::string_view routine) {
    std::string key = key_of(event);
    handlers_.write([&](Handlers& handlers) {
        // Replaces the whole entry, so registering again restarts dispatch_count at 0; the fire
        // count is kept apart and goes on.
        handlers[std::move(key)] = EventHandler{std::string(routine), {}, true, 0};
    });
}

void EventTable::register_with_args(std::string_view event, std::string_view routine,
                                    std::vector<Value> args) {
    std::string key = key_of(event);
    handlers_.write([&](Handlers& handlers) {
        // The false holds even when args is empty: such a handler does not take the firing's
        // arguments.
        handlers[std::move(key)] = EventHandler{std::string(routine), std::move(args), false, 0};
    });
}

void EventTable::unregister(std::string_view event) {
    const std::string key = key_of(event);
    handlers_.write([&](Handlers& handlers) {
        if (const auto found = handlers.find(key); found != handlers.end()) handlers.erase(found);
    });
}

std::optional<EventHandler> EventTable::get_handler(std::string_view event) {
    const std::string key = key_of(event);
    // A write, although it looks like a lookup, because it counts the dispatch. The first call
    // returns a copy whose dispatch_count is already 1.
    return handlers_.write([&](Handlers& handlers) -> std::optional<EventHandler> {
        const auto found = handlers.find(key);
        if (found == handlers.end()) return std::nullopt;
        ++found->second.dispatch_count;
        return found->second;
    });
}

void EventTable::record_fire(std::string_view event) {
    std::string key = key_of(event);
    // A missing key starts at 0, so the first firing gives 1, whether or not a handler is
    // registered.
    fire_counts_.write([&](Counts& counts) { ++counts[std::move(key)]; });
}

std::uint64_t EventTable::fire_count(std::string_view event) const {
    const std::string key = key_of(event);
    return fire_counts_.read([&](const Counts& counts) -> std::uint64_t {
        const auto found = counts.find(key);
        return found == counts.end() ? 0 : found->second;
    });
}

// ---- timers

void TimerTable::replace(std::string_view name, const StopFlag& flag) {
    std::string key = key_of(name);
    timers_.write([&](auto& timers) {
        const auto found = timers.find(key);
        if (found != timers.end()) {
            // The old flag must be set before it is overwritten, as the table could not reach that
            // timer afterwards. Passing the flag already registered would stop the new timer
            // itself.
            found->second.set();
            found->second = flag;
        } else {
            timers.emplace(std::move(key), flag);
        }
    });
}

bool TimerTable::stop(std::string_view name) {
    const std::string key = key_of(name);
    return timers_.read([&](const auto& timers) {
        const auto found = timers.find(key);
        if (found == timers.end()) return false;
        // Read access is enough, since this changes the state behind the flag and not the map. A
        // second stop before the timer leaves also returns true.
        found->second.set();
        return true;
    });
}

void TimerTable::stop_all() {
    timers_.read([](const auto& timers) {
        stop_together([&](const auto& stop) {
            for (const auto& [name, flag] : timers) stop(flag);
        });
    });
}

void TimerTable::remove(std::string_view name, const StopFlag& flag) {
    const std::string key = key_of(name);
    timers_.write([&](auto& timers) {
        const auto found = timers.find(key);
        // If timer B replaced A under one name, A's late removal finds B's flag, which differs,
        // and leaves it listed.
        if (found != timers.end() && found->second == flag) timers.erase(found);
    });
}

std::size_t TimerTable::size() const {
    return timers_.read([](const auto& timers) { return timers.size(); });
}

// ---- threads

std::string ThreadTable::event_key(std::string_view event) {
    // stop builds the same prefix by hand, so the two must change together.
    return "EVENT:" + key_of(event);
}

void ThreadTable::add(std::string_view key, const StopFlag& flag) {
    std::string upper = key_of(key);
    threads_.write([&](auto& threads) { threads[std::move(upper)].push_back(flag); });
}

void ThreadTable::remove(std::string_view key, const StopFlag& flag) {
    const std::string upper = key_of(key);
    threads_.write([&](auto& threads) {
        const auto found = threads.find(upper);
        if (found == threads.end()) return;
        auto& flags = found->second;
        flags.erase(std::remove(flags.begin(), flags.end(), flag), flags.end());
        // Dropping the empty list keeps the map from collecting keys of threads that have ended.
        if (flags.empty()) threads.erase(found);
    });
}

void ThreadTable::stop(std::string_view name) {
    const std::string upper = key_of(name);
    const std::string handlers = "EVENT:" + upper;
    threads_.read([&](const auto& threads) {
        // Both keys go through one call, so threads and handlers sharing a wake are woken once:
        // "tick" covers "TICK" and "EVENT:TICK".
        stop_together([&](const auto& stop) {
            for (const std::string* key : {&upper, &handlers}) {
                const auto found = threads.find(*key);
                if (found == threads.end()) continue;
                for (const StopFlag& flag : found->second) stop(flag);
            }
        });
    });
}

void ThreadTable::stop_all() {
    threads_.read([](const auto& threads) {
        stop_together([&](const auto& stop) {
            for (const auto& [key, flags] : threads)
                for (const StopFlag& flag : flags) stop(flag);
        });
    });
}

std::size_t ThreadTable::count(std::string_view name) const {
    const std::string upper = key_of(name);
    // Looks under this one key only: with 2 flags under "TICK" and 3 under "EVENT:TICK",
    // count("tick") is 2, though stop("tick") reaches all 5.
    return threads_.read([&](const auto& threads) -> std::size_t {
        const auto found = threads.find(upper);
        return found == threads.end() ? 0 : found->second.size();
    });
}

std::size_t ThreadTable::size() const {
    return threads_.read([](const auto& threads) {
        std::size_t total = 0;
        // Adds up flags, not keys, since one name can list several threads.
        for (const auto& [key, flags] : threads) total += flags.size();
        return total;
    });
}

// ---- render hooks

void RenderHooks::register_hook(std::string_view name, std::string_view routine,
                                std::vector<Value> args) {
    std::string key = key_of(name);
    hooks_.write([&](auto& hooks) {
        hooks[std::move(key)] = RenderHook{std::string(routine), std::move(args)};
    });
}

bool RenderHooks::remove(std::string_view name) {
    const std::string key = key_of(name);
    return hooks_.write([&](auto& hooks) { return hooks.erase(key) > 0; });
}

void RenderHooks::clear() {
    hooks_.write([](auto& hooks) { hooks.clear(); });
}

std::vector<RenderHook> RenderHooks::entries() const {
    return hooks_.read([](const auto& hooks) {
        std::vector<RenderHook> out;
        out.reserve(hooks.size());
        // Hooks come out in key order, not in order of registration: "B" registered before "A"
        // still follows it.
        for (const auto& [name, hook] : hooks) out.push_back(hook);
        return out;
    });
}

}  // namespace velto::core

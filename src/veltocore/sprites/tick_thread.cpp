#include "veltocore/sprites/tick_thread.hpp"

#include <algorithm>
#include <functional>
#include <optional>

#include "veltobase/log.hpp"
#include "veltocore/eval/state/interpreter.hpp"
#include "veltocore/sprites/frame_tick.hpp"

namespace velto::core {
namespace {

using std::chrono::microseconds;

// The steady clock, with sleeps that end as soon as the run's sleepers are woken to stop.
class SteadyTickClock final : public TickClock {
  public:
    SteadyTickClock(WakeSignal& wake, std::function<bool()> running)
        : wake_(wake), running_(std::move(running)) {}
    std::chrono::steady_clock::time_point now() override {
        return std::chrono::steady_clock::now();
    }
    void sleep(microseconds duration) override {
        const auto until = std::chrono::steady_clock::now() + duration;
        for (auto left = duration; left.count() > 0 && running_();
             left =
                 std::chrono::duration_cast<microseconds>(until - std::chrono::steady_clock::now()))
            if (wake_.sleep_ms(static_cast<double>(left.count()) / 1000.0,
                               [this] { return !running_(); }))
                return;
    }

  private:
    WakeSignal& wake_;
    std::function<bool()> running_;
};

// The tick runs in turns with the program's thread and the run's other contexts
// (turn_taking.hpp): it steps the sprite world, runs patterns and render routines and fires
// events on the run's variables, so it has them to itself meanwhile. In a remote run too: the
// network thread changes only the room's state, which locks on its own.
void tick_thread_main(std::shared_ptr<Interpreter>& context, const TickStopFlag& stop,
                      std::optional<std::uint8_t> slot) {
    Interpreter& c = *context;
    const std::shared_ptr<SharedComponents> shared = c.shared_handle();
    const std::shared_ptr<PatternRuntime> runtime = shared->patterns;
    c.set_thread_label(slot ? "tick:" + std::to_string(*slot) : std::string("tick"));
    const std::function<bool()> running = [&] { return !stop->load() && !c.must_stop(); };
    SteadyTickClock clock(*shared->wake, running);
    TickLoop loop{running, nullptr, [&] {
                      runtime->count_tick(slot);
                      if (TurnTaking::Held turn(shared->turns, &running); turn)
                          frame_tick(c, primary_tick(slot));
                  }};
    if (!slot) loop.paused = [&] { return shared->pause.load(); };
    try {
        run_tick_loop(loop, clock, microseconds(PatternRuntime::kTickIntervalMicros));
    } catch (const std::exception& failure) {
        log::warning("[VeltoCore]", std::string("The runtime tick failed: ") + failure.what());
    } catch (...) {
        log::warning("[VeltoCore]", "The runtime tick failed");
    }
    if (slot) runtime->end_slot_tick(*slot);
    // What the context holds of the run's values goes in a turn as well.
    const TurnTaking::Held last(shared->turns, nullptr);
    c.registry().remove_thread_stack(VariableRegistry::current_thread_id());
    context.reset();
}

}  // namespace

void run_tick_loop(const TickLoop& loop, TickClock& clock, microseconds interval) {
    auto last = clock.now();
    while (loop.running()) {
        if (loop.paused && loop.paused()) {
            clock.sleep(kTickPauseStep);
            last = clock.now();
            continue;
        }
        const auto now = clock.now();
        const auto elapsed = std::max(now - last, std::chrono::steady_clock::duration::zero());
        if (elapsed >= interval) {
            loop.tick();
            if (!loop.running()) break;
            last = now;
        }
        const auto rest = interval - std::chrono::duration_cast<microseconds>(clock.now() - now);
        clock.sleep(rest.count() > 0 ? rest : microseconds(kTickMinimumSleep));
    }
}

void PatternRuntime::start_tick_thread(std::shared_ptr<Interpreter> context) {
    if (!context) return;
    const std::optional<std::uint8_t> slot = context->player_slot();
    TickStopFlag stop = slot ? begin_slot_tick(*slot) : begin_tick();
    if (!stop) return;
    Interpreter& c = *context;
    Status started =
        c.schedule().procedures.spawn([context = std::move(context), stop, slot]() mutable {
            tick_thread_main(context, stop, slot);
        });
    if (started) return;
    log::warning("[VeltoCore]", "The runtime tick could not start: " + started.error());
    if (slot)
        end_slot_tick(*slot);
    else
        stop_tick();
}

}  // namespace velto::core

// The tick loop on a clock the test drives (turns, late ticks, pauses), and whole runs with the
// tick thread: stopping by END, by a window close and by an error in a render routine ends and
// joins it, and a run without it never ticks.
#include <functional>
#include <thread>

#include "tick_fixture.hpp"
#include "veltocore/sprites/tick_thread.hpp"

namespace velto::core::test {
namespace {

using std::chrono::microseconds;
constexpr microseconds kInterval{PatternRuntime::kTickIntervalMicros};

class FakeClock final : public TickClock {
  public:
    std::chrono::steady_clock::time_point now() override { return start_ + elapsed; }
    void sleep(microseconds duration) override {
        sleeps.push_back(duration.count());
        elapsed += duration;
    }
    [[nodiscard]] long at() const { return static_cast<long>(elapsed.count()); }

    microseconds elapsed{0};
    std::vector<long> sleeps;

  private:
    std::chrono::steady_clock::time_point start_{};
};

struct Driven {
    FakeClock clock;
    std::vector<long> ticks;  // clock readings at each tick
    std::vector<long> work;   // how long each tick takes (0 past the list)
    std::size_t turns_left = 20;
    bool paused = false;
    std::function<void()> on_turn;  // before each turn

    void run(std::size_t max_ticks) {
        TickLoop loop{[&] {
                          if (on_turn) on_turn();
                          return ticks.size() < max_ticks && turns_left-- > 0;
                      },
                      [&] { return paused; },
                      [&] {
                          const long w = ticks.size() < work.size() ? work[ticks.size()] : 0;
                          ticks.push_back(clock.at());
                          clock.elapsed += microseconds(w);
                      }};
        run_tick_loop(loop, clock, kInterval);
    }
};

TEST(TickLoop, TicksOneIntervalApartAndALateTickIsNotMadeUp) {
    Driven plain;
    plain.run(3);
    EXPECT_EQ(plain.ticks, (std::vector<long>{16'666, 33'332, 49'998}));

    Driven slow;
    slow.work = {0, 50'000};
    slow.run(4);
    // The tick at 33,332 overran: the thread sleeps 1 ms, ticks once, then keeps the interval.
    EXPECT_EQ(slow.ticks, (std::vector<long>{16'666, 33'332, 84'332, 100'998}));
    EXPECT_NE(std::find(slow.clock.sleeps.begin(), slow.clock.sleeps.end(), 1000),
              slow.clock.sleeps.end());
    for (const long sleep : slow.clock.sleeps) EXPECT_GE(sleep, 1000);
}

TEST(TickLoop, APausedLoopOnlySleepsAndTicksOneIntervalAfterThePause) {
    Driven paused;
    paused.paused = true;
    int turns = 0;
    paused.on_turn = [&] {
        if (++turns == 4) paused.paused = false;
    };
    paused.run(1);
    EXPECT_EQ(paused.clock.sleeps[0], 50'000);
    EXPECT_EQ(paused.clock.sleeps[1], 50'000);
    EXPECT_EQ(paused.clock.sleeps[2], 50'000);
    EXPECT_EQ(paused.ticks, (std::vector<long>{150'000 + 16'666}));

    // A slot's thread has no pause.
    Driven slot;
    TickLoop loop{[&] { return slot.ticks.empty(); }, nullptr,
                  [&] { slot.ticks.push_back(slot.clock.at()); }};
    run_tick_loop(loop, slot.clock, kInterval);
    EXPECT_EQ(slot.ticks, (std::vector<long>{16'666}));
}

// ---- whole runs

class TickRun : public TickTest {
  protected:
    static constexpr std::string_view kDraw =
        "DRAWN = 0\nSUB Draw()\n  DRAWN = DRAWN + 1\nEND SUB\nCALL RENDER Draw() AS \"d\"\n";

    void start_tick() { patterns().start_tick_thread(in().fork_context()); }
    // As a window starts it: the run stays a one-context run and the tick takes turns.
    void start_window_tick() { patterns().start_tick_thread(in().fork_helper_context()); }
    // The whole run, as the interpreter thread runs it; true when every thread ended in time.
    bool run_to_end(std::string_view source) {
        programs.push_back(parse_program(source));
        // The run opens its default screen first; the host answers it.
        RequestAnswerer answerer(*host, [](const gfxproto::GfxCommand&) -> gfxproto::GfxEvent {
            return gfxproto::event::Ready{640u, 480u, false, std::nullopt};
        });
        return run_program_to_end(*programs.back(), in());
    }
    // Keeps the graphics queue moving, as the host loop does; `seen` looks at each command.
    void drain_while(const std::atomic<bool>& running,
                     const std::function<void(const gfxproto::GfxCommand&)>& seen = {}) {
        while (running.load()) {
            for (const gfxproto::GfxCommand& command : drain())
                if (seen) seen(command);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};

TEST_F(TickRun, EndStopsAndJoinsTheTickThread) {
    start_tick();
    start_tick();  // a second SCREEN starts nothing
    EXPECT_EQ(in().schedule().procedures.running(), 1u);
    std::atomic<bool> running{true};
    std::thread host([&] { drain_while(running); });
    const bool clean =
        run_to_end(std::string(kDraw) + "DO\n  YIELD\nLOOP UNTIL DRAWN >= 3\nEND\nPRINT 1\n");
    running = false;
    host.join();
    EXPECT_TRUE(clean);
    EXPECT_EQ(in().schedule().procedures.running(), 0u);
    EXPECT_GE(patterns().tick_count(std::nullopt), 3u);
    EXPECT_FALSE(patterns().tick_started.load());
    EXPECT_TRUE(messages().empty());
}

TEST_F(TickRun, AWindowCloseAndAnErrorInARenderRoutineEndTheRunCleanly) {
    for (const bool by_error : {false, true}) {
        SCOPED_TRACE(by_error ? "error" : "close");
        interpreter.reset();
        with_graphics_channel();
        start_tick();
        std::atomic<bool> running{true};
        std::thread host([&] { drain_while(running); });
        std::thread stopper([&] {
            if (!by_error && eventually("DRAWN", "3")) in().request_stop();
        });
        const std::string draw =
            by_error ? "DRAWN = 0\nSUB Draw()\n  DRAWN = DRAWN + 1\n  IF DRAWN = 3 THEN X = "
                       "NOSUCHFUNCTION(1)\nEND SUB\nCALL RENDER Draw() AS \"d\"\n"
                     : std::string(kDraw);
        const bool clean = run_to_end(draw + "DO\n  YIELD\nLOOP\n");
        stopper.join();
        running = false;
        host.join();
        EXPECT_TRUE(clean);
        EXPECT_EQ(in().schedule().procedures.running(), 0u);
        EXPECT_EQ(global("DRAWN"), "3");
        EXPECT_EQ(messages().empty(), !by_error);
    }
}

// The tick of a window takes its turns at statement starts, loop pass ends and waits: render
// routines run and their writes are seen by compiled loops, a loop without statements still
// lets them run, and the run never becomes a many-context one.
TEST_F(TickRun, AWindowsTickTakesTurnsWithTheProgram) {
    start_window_tick();
    std::atomic<bool> running{true};
    std::thread host([&] { drain_while(running); });
    const bool clean = run_to_end(std::string(kDraw) +
                                  "S = 0\n"
                                  "FOR K = 1 TO 20\n"
                                  "  FOR I = 1 TO 3000\n"
                                  "    S = S + I\n"
                                  "  NEXT I\n"
                                  "  DELAY 1\n"
                                  "NEXT K\n"
                                  "SEEN = DRAWN\n"
                                  "DO : LOOP UNTIL DRAWN >= SEEN + 3\n"
                                  "FIRST = 0\n"
                                  "GOAL = DRAWN + 2\n"
                                  "DO\n"
                                  "  FOR I = 1 TO 2000\n"
                                  "    IF FIRST = 0 AND DRAWN >= GOAL THEN FIRST = I\n"
                                  "  NEXT I\n"
                                  "  DELAY 1\n"
                                  "LOOP UNTIL FIRST > 0\n");
    running = false;
    host.join();
    EXPECT_TRUE(clean);
    EXPECT_TRUE(messages().empty()) << messages().front();
    EXPECT_EQ(global("S"), std::to_string(20 * 3000 * 3001 / 2));
    EXPECT_GE(std::stoi(global("DRAWN")), std::stoi(global("GOAL")));
    EXPECT_EQ(in().shared().unusual.load() & kUnusualContexts, 0u);
    EXPECT_EQ(in().schedule().procedures.running(), 0u);
}

// Whatever the tick or the program is doing when the run ends, neither waits for the other for
// ever: an END while the tick waits for a turn, a render routine that waits itself, a stop from
// outside during a loop without statements.
TEST_F(TickRun, AWindowsTickAndTheProgramEndTogether) {
    const std::string waiting_draw =
        "DRAWN = 0\nSUB Draw()\n  DRAWN = DRAWN + 1\n  DELAY 2\nEND SUB\n"
        "CALL RENDER Draw() AS \"d\"\n";
    const std::string programs[] = {
        std::string(kDraw) + "FOR I = 1 TO 50000\n  S = S + 1\nNEXT\nEND\n",
        waiting_draw + "DO\n  YIELD\nLOOP UNTIL DRAWN >= 3\n",
        std::string(kDraw) + "DO : LOOP\n",
    };
    for (const std::string& program : programs) {
        SCOPED_TRACE(program);
        interpreter.reset();
        with_graphics_channel();
        start_window_tick();
        std::atomic<bool> running{true};
        std::thread host([&] { drain_while(running); });
        std::thread stopper([&] {
            // Only the endless loop needs a stop from outside (as a window close gives it).
            if (program.find("DO : LOOP\n") == std::string::npos) return;
            while (patterns().tick_count(std::nullopt) < 3)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            in().request_stop();
        });
        EXPECT_TRUE(run_to_end(program));
        stopper.join();
        running = false;
        host.join();
        EXPECT_EQ(in().schedule().procedures.running(), 0u);
        EXPECT_FALSE(patterns().tick_started.load());
    }
}

// A line being typed does not hold the tick up: its render routine goes on drawing while INPUT
// waits for the host's answer, which here comes only once the routine has drawn three times.
TEST_F(TickRun, AWindowsTickGoesOnWhileInputWaitsForALine) {
    start_window_tick();
    std::atomic<int> drawn{0};
    std::atomic<bool> running{true};
    std::thread host_commands([&] {
        drain_while(running, [&](const gfxproto::GfxCommand& command) {
            if (std::holds_alternative<gfxproto::Pset>(command)) ++drawn;
        });
    });
    programs.push_back(
        parse_program("SUB Draw()\n  PSET (1, 1), 2\nEND SUB\nCALL RENDER Draw() AS \"d\"\n"
                      "INPUT A\nEND\n"));
    {
        RequestAnswerer answerer(
            *host, [&](const gfxproto::GfxCommand& command) -> gfxproto::GfxEvent {
                if (!std::holds_alternative<gfxproto::StartLineInput>(command))
                    return gfxproto::event::Ready{640u, 480u, false, std::nullopt};
                while (drawn.load() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return gfxproto::event::LineInputComplete{"42"};
            });
        EXPECT_TRUE(run_program_to_end(*programs.back(), in()));
    }
    running = false;
    host_commands.join();
    EXPECT_EQ(global("A"), "42");
    EXPECT_TRUE(messages().empty());
}

TEST_F(TickRun, ARunThatNeverStartsTheTickNeverTicks) {
    moving("walk", 1);
    sprite(1);
    ASSERT_TRUE(world().attach_behavior(1, "walk", {}, SpriteRandom::for_this_thread()));
    EXPECT_TRUE(run_to_end(std::string(kDraw) + "FOR I = 1 TO 5\n  YIELD\nNEXT I\n"));
    EXPECT_EQ(global("DRAWN"), "0");
    EXPECT_EQ(patterns().tick_count(std::nullopt), 0u);
    EXPECT_EQ(x_of(1), 0);
}

}  // namespace
}  // namespace velto::core::test

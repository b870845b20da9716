// Timers, BASIC threads, event handlers, render hooks, SET STATE and the waits that watch them.
#include <chrono>
#include <functional>

#include "../eval/source_fixture.hpp"
#include "veltocore/scheduling/timer_pool.hpp"
#include "veltocore/statements/handlers.hpp"

namespace velto::core::test {
namespace {

using namespace std::chrono_literals;

// Timers, threads and event handlers run beside the main program, so a test waits for their effect
// on globals and then checks it. The end of a run() stops whatever is left, which is why the
// tables are empty afterwards even without a STOP. run_block() leaves registrations in place, so
// tests can inspect them or fire events from C++. Names of timers, threads, events and hooks
// ignore case.
class Procedures : public SourceTest {};

// The main program waits (at most about two seconds) until CONDITION holds.
std::string wait_until(const std::string& condition) {
    // The loop makes at most 1000 passes of 2 ms. If the condition does not come true it simply
    // ends, and the expectations after the run report the failure. The parentheses make NOT cover
    // a condition joined by AND.
    return "WAITED = 0\nWHILE NOT (" + condition +
           ") AND WAITED < 1000\n  DELAY 2\n  WAITED = WAITED + 1\nWEND\n";
}

TEST_F(Procedures, TimerThreadAndEventHandlerEachChangeAGlobal) {
    // The globals are assigned at the top level first, because a name first assigned inside a SUB
    // would be local to it. The events are fired as "HIT" and "named", and the first has to find
    // the handler registered as "Hit".
    run("TICKS = 0\nWORKED = 0\nHITS = 0\nHIT$ = \"\"\n"
        "SUB TICK\n  TICKS = TICKS + 1\nEND SUB\n"
        "SUB WORKER(AMOUNT)\n  WORKED = AMOUNT\nEND SUB\n"
        "SUB ONHIT\n  HITS = HITS + 1\nEND SUB\n"
        "SUB WITHARG(WHO$)\n  HIT$ = WHO$\nEND SUB\n"
        "CALL TIMER TICK() EVERY 5 MILLISECONDS AS \"clock\"\n"
        "CALL THREAD WORKER(7) AS \"worker\"\n"
        "CALL EVENT ONHIT() AS \"Hit\"\n"
        "CALL EVENT WITHARG(\"ann\") AS \"named\"\n"
        "EVENT \"HIT\"\n"
        "EVENT \"named\"\n" +
        wait_until("TICKS >= 3 AND WORKED = 7 AND HITS = 1 AND HIT$ = \"ann\"") +
        "STOP TIMER \"clock\"\n");
    EXPECT_TRUE(messages().empty());
    // The timer may run again between the end of the wait and STOP TIMER, so 3 is a lower bound.
    EXPECT_GE(in().get_variable("TICKS").to_i64(), 3);
    EXPECT_EQ(global("WORKED") + "," + global("HITS") + "," + global("HIT$"), "7,1,ann");
    EXPECT_EQ(in().schedule().events.fire_count("hit"), 1u);
    // Finished threads and timers leave their tables.
    EXPECT_EQ(in().schedule().threads.size(), 0u);
    EXPECT_EQ(in().schedule().timers.size(), 0u);
}

TEST_F(Procedures, OneShotTimerRunsOnceAndAStoppedOneNever) {
    // STOP TIMER comes well before the 30 ms of "boom" are over, and DELAY 80 outlasts the due
    // times of both timers. A one-shot timer that repeated would have time to raise ONCE above 1.
    run("ONCE = 0\nNEVER = 0\n"
        "SUB FIRE\n  ONCE = ONCE + 1\nEND SUB\n"
        "SUB BOOM\n  NEVER = 1\nEND SUB\n"
        "CALL TIMER FIRE() AFTER 5 MILLISECONDS AS \"once\"\n"
        "CALL TIMER BOOM() AFTER 30 MILLISECONDS AS \"boom\"\n"
        "STOP TIMER \"BOOM\"\n"
        "DELAY 80\n");
    EXPECT_EQ(global("ONCE") + global("NEVER"), "10");
}

TEST_F(Procedures, ExitSubEndsOneTimerRunAndGotoWorksInThreadBodies) {
    // EXIT SUB has to end the current run of SHORT without stopping its timer, so the test waits
    // for a second run. JUMPER checks that a label is also found when the SUB is the body of a
    // thread.
    run("RUNS = 0\nNEVER = 0\nPATH$ = \"\"\n"
        "SUB SHORT\n  RUNS = RUNS + 1\n  EXIT SUB\n  NEVER = 1\nEND SUB\n"
        "SUB JUMPER\n  GOTO later\n  PATH$ = PATH$ + \"skipped\"\nlater:\n"
        "  PATH$ = PATH$ + \"later\"\nEND SUB\n"
        "CALL TIMER SHORT() EVERY 3 MILLISECONDS AS \"short\"\n"
        "CALL THREAD JUMPER() AS \"jumper\"\n" +
        wait_until("RUNS >= 2 AND PATH$ <> \"\""));
    EXPECT_GE(in().get_variable("RUNS").to_i64(), 2);
    EXPECT_EQ(global("NEVER") + " " + global("PATH$"), "0 later");
}

TEST_F(Procedures, SecondTimerOfTheSameNameReplacesTheFirst) {
    // "t" and "T" are the same name. The first timer is due after 20 ms and is replaced before
    // that, so A stays 0.
    run("A = 0\nB = 0\n"
        "SUB FIRSTONE\n  A = A + 1\nEND SUB\n"
        "SUB SECONDONE\n  B = B + 1\nEND SUB\n"
        "CALL TIMER FIRSTONE() EVERY 20 MILLISECONDS AS \"t\"\n"
        "CALL TIMER SECONDONE() EVERY 2 MILLISECONDS AS \"T\"\n" +
        wait_until("B >= 5"));
    EXPECT_EQ(global("A"), "0");
    EXPECT_EQ(in().schedule().timers.size(), 0u);
}

// Timer names are literals: a program with many timers names each on a line of its own.
std::string timers_named(const std::string& call, int count) {
    // The SUB named by call has to take one argument. timers_named("OWN", 2) starts OWN(1) as
    // "OWN1" and OWN(2) as "OWN2", one statement per line.
    std::string out;
    for (int i = 1; i <= count; ++i)
        out += "CALL TIMER " + call + "(" + std::to_string(i) + ") EVERY 1 MILLISECONDS AS \"" +
               call + std::to_string(i) + "\"\n";
    return out;
}

TEST_F(Procedures, ManyTimersEachKeepTheirOwnLocalsWhileTheyWait) {
    // MINE is no global, so each run makes it a local of its own; the DELAY lets other timers
    // run meanwhile, on other threads or on the same.
    run("DIM RUNS(301) AS INTEGER\nWRONG = 0\n"
        "SUB OWN(I)\n  MINE = I\n  DELAY 1\n  IF MINE <> I THEN WRONG = WRONG + 1\n"
        "  RUNS(I) = RUNS(I) + 1\nEND SUB\n" +
        timers_named("OWN", 300) + wait_until("RUNS(1) >= 3 AND RUNS(300) >= 3") +
        "STOP TIMER\nLEAST = RUNS(1)\nFOR I = 2 TO 300\n"
        "  IF RUNS(I) < LEAST THEN LEAST = RUNS(I)\nNEXT\n");
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(global("WRONG"), "0");
    // The wait watches the first and the last timer; the ones between need just one run each.
    EXPECT_GE(in().get_variable("LEAST").to_i64(), 1);
    EXPECT_EQ(in().schedule().timers.size(), 0u);
}

TEST_F(Procedures, TimersThatWaitHoldUpNoOtherTimer) {
    // More timers sleep in their SUB than the timers may run at once.
    const int sleepers = static_cast<int>(TimerPool::default_max_running()) + 4;
    run("SUB SLOW(I)\n  DELAY 400\nEND SUB\nSUB FAST\n  RUNS = RUNS + 1\nEND SUB\nRUNS = 0\n" +
        timers_named("SLOW", sleepers) + "CALL TIMER FAST() EVERY 1 MILLISECONDS AS \"fast\"\n" +
        wait_until("RUNS >= 20") + "STOP TIMER\n");
    EXPECT_TRUE(messages().empty());
    EXPECT_GE(in().get_variable("RUNS").to_i64(), 20);
}

struct RefusalCase {
    std::string statement;
    std::string message;
    std::string hint;
};

// CALL TIMER, CALL THREAD and CALL RENDER look up their routine when the statement runs, so a bad
// name fails there and ends the run. CALL EVENT differs: it accepts any name, and the problem
// appears when the event fires.
class SchedulingRefusals : public Procedures, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SchedulingRefusals, NeedABasicSub) {
    run(GetParam().statement + "\nAFTER = 1");
    const auto reports = sink->reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].keyword, "CALL");
    EXPECT_EQ(reports[0].message, GetParam().message);
    EXPECT_EQ(reports[0].hint, GetParam().hint);
    EXPECT_EQ(global("AFTER"), "0");
}

// Each statement is tried with a name that does not exist and with ABS, which exists but is
// native. The two get different messages and hints.
INSTANTIATE_TEST_SUITE_P(
    Statements, SchedulingRefusals,
    ::testing::Values(RefusalCase{"CALL TIMER NOPE() EVERY 1 SECONDS AS \"t\"",
                                  "Undefined SUB for CALL TIMER: NOPE",
                                  "Make sure the SUB is defined before CALL TIMER"},
                      RefusalCase{"CALL TIMER ABS(1) AFTER 1 SECOND AS \"t\"",
                                  "CALL TIMER requires a BASIC SUB, not native function: ABS",
                                  "Define the timer callback as a SUB"},
                      RefusalCase{"CALL THREAD NOPE() AS \"w\"",
                                  "Undefined SUB for CALL THREAD: NOPE",
                                  "Make sure the SUB is defined before CALL THREAD"},
                      RefusalCase{"CALL THREAD ABS(1) AS \"w\"",
                                  "CALL THREAD requires a BASIC SUB, not native function: ABS",
                                  "Define the thread entry point as a SUB"},
                      RefusalCase{"CALL RENDER NOPE() AS \"r\"",
                                  "Undefined SUB for CALL RENDER: NOPE",
                                  "Make sure the SUB is defined before CALL RENDER"},
                      RefusalCase{"CALL RENDER ABS(1) AS \"r\"",
                                  "CALL RENDER requires a BASIC SUB, not native function: ABS",
                                  "Define the render callback as a SUB"}));

TEST_F(Procedures, FiringChecksTheHandler) {
    // Needs run_block(), so that the handlers are still registered when C++ fires the events
    // below.
    run_block(
        "SUB NOARGS\nEND SUB\n"
        "SUB TWOARGS(A, B)\nEND SUB\n"
        "CALL EVENT MISSING() AS \"m\"\n"
        "CALL EVENT ABS() AS \"native\"\n"
        "CALL EVENT NOARGS() AS \"sprite\"\n"
        "CALL EVENT TWOARGS() AS \"two\"\n");
    // Registration refuses nothing; each firing reports its own problem.
    EXPECT_TRUE(messages().empty());
    const Value id = Value::from_int(3);
    // Every event gets the same single argument, the id. That is one too many for NOARGS and one
    // too few for TWOARGS.
    for (std::string_view event : {"m", "native", "sprite", "two"})
        fire_event(in(), event, {&id, 1});
    // The reports are read straight after the firings, so each problem has to be reported before
    // fire_event returns. They stand in the order of the firings.
    const auto reports = sink->reports();
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports[0].message, "No SUB named 'MISSING' found for event 'm'");
    EXPECT_EQ(reports[0].hint, "Define the SUB before registering it as an event handler");
    EXPECT_EQ(reports[1].message, "Event handler 'ABS' must be a SUB, not a native function");
    EXPECT_EQ(reports[2].keyword, "BEVENT");
    // A handler without parameters gets a message of its own, with a hint that shows the SUB line
    // to write. Other mismatches get the general count message.
    EXPECT_EQ(reports[2].message,
              "BEVENT passes the sprite ID to 'NOARGS', but it takes no parameters");
    EXPECT_EQ(reports[2].hint,
              "BEVENT automatically passes the sprite ID as an argument. Define your handler as: "
              "SUB NOARGS(spriteId)");
    EXPECT_EQ(reports[3].message,
              "Wrong number of arguments for 'TWOARGS': expected 2, got 1\n  Expected "
              "signature: TWOARGS(A, B)");
    // Every firing counts, with or without a handler.
    fire_event(in(), "nobody", {});
    EXPECT_EQ(in().schedule().events.fire_count("NOBODY"), 1u);
}

TEST_F(Procedures, InlineFiringRunsOnTheCallingThreadOrNotAtAll) {
    run_block(
        "GOT = 0\nSUB TAKE(ID)\n  GOT = ID\nEND SUB\nCALL EVENT TAKE() AS \"step\"\n"
        "CALL EVENT ABS() AS \"native\"");
    const Value id = Value::from_int(42);
    fire_event_inline(in(), "step", {&id, 1});
    // There is no wait before this check: the inline firing has finished the handler by the time
    // it returns.
    EXPECT_EQ(global("GOT"), "42");
    fire_event_inline(in(), "step", {});  // count mismatch: nothing
    fire_event_inline(in(), "native", {&id, 1});
    EXPECT_TRUE(messages().empty());
    // The firing with the wrong number of arguments counts too, although its handler did not run.
    EXPECT_EQ(in().schedule().events.fire_count("step"), 2u);
}

TEST_F(Procedures, ManyFiringsRunEveryHandlerOnABoundedSetOfThreads) {
    // Handlers may overlap, so each records its run with one PUSH (a single array operation).
    run("SEEN = []\nSUB ONTICK\n  PUSH SEEN, 1\nEND SUB\n"
        "CALL EVENT ONTICK() AS \"tick\"\n"
        "FOR I = 1 TO 300\n  EVENT \"tick\"\nNEXT\n" +
        wait_until("UBOUND(SEEN) = 299"));
    EXPECT_EQ(in().get_variable("SEEN").as_array().len(), 300u);
    EXPECT_EQ(in().schedule().threads.size(), 0u);
    // None of the procedures may still be running once the run has ended.
    EXPECT_EQ(in().schedule().procedures.running(), 0u);
}

TEST_F(Procedures, StopThreadAlsoStopsTheHandlersOfTheEventOfThatName) {
    // The flag goes into the table by hand under the key for event "x", so no handler has to be
    // caught while running. Setting the flag through the table shows in this copy as well.
    const StopFlag handler(in().shared().wake);
    in().schedule().threads.add(ThreadTable::event_key("x"), handler);
    run_block("STOP THREAD \"X\"");
    EXPECT_TRUE(handler.is_set());
}

TEST_F(Procedures, AStoppedThreadEndsAtItsNextStatementHoweverDeepItIs) {
    // The thread counts in a FOR inside a DO inside an IF, spinning or with a short DELAY per
    // pass; once stopped it finishes at most the statement it is in, and its DELAY ends.
    struct Case {
        const char* what;
        std::string start, stop;
    };
    // PASSES and NAPS are globals set before the thread starts. NAPS selects whether each pass
    // sleeps for 25 ms, so one SUB covers both a busy thread and a sleeping one. Without a stop
    // the DO would not end.
    const std::string body =
        "SUB SPIN\n  IF 1 THEN\n    DO\n      FOR I = 1 TO 10\n"
        "        PASSES = PASSES + 1\n        IF NAPS THEN\n          DELAY 25\n        END IF\n"
        "      NEXT\n    LOOP\n  END IF\nEND SUB\n"
        "SUB OTHER\n  SECOND = 1\nEND SUB\n";
    // The third case has no STOP: starting a second thread as "Spin" stops the one running as
    // "spin". The fourth relies on END SCENE stopping a thread that was started inside the scene.
    const Case cases[] = {
        {"STOP THREAD", "CALL THREAD SPIN() AS \"spin\"\n", "STOP THREAD \"SPIN\"\n"},
        {"STOP THREAD of all", "CALL THREAD SPIN() AS \"spin\"\n", "STOP THREAD\n"},
        {"a second thread of the name", "CALL THREAD SPIN() AS \"spin\"\n",
         "CALL THREAD OTHER() AS \"Spin\"\n" + wait_until("SECOND = 1")},
        {"END SCENE", "BEGIN SCENE \"level\"\nCALL THREAD SPIN() AS \"spin\"\n", "END SCENE\n"},
    };
    for (const bool naps : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (naps ? ", napping" : ", spinning"));
            interpreter.reset();
            // The wait for PASSES > 0 makes sure that the thread is inside its loops before it is
            // stopped. STOPPED and LATER are then taken 100 ms apart, time enough for about four
            // naps, so a thread that ran on would be seen.
            run(body + "PASSES = 0\nSECOND = 0\nNAPS = " + (naps ? "1" : "0") + "\n" + c.start +
                wait_until("PASSES > 0") + c.stop +
                "STOPPED = PASSES\nDELAY 100\nLATER = PASSES\n");
            EXPECT_TRUE(messages().empty());
            // A difference of 1 is allowed, because the thread may have been in the middle of its
            // addition when it was stopped.
            EXPECT_LE(in().get_variable("LATER").to_i64() - in().get_variable("STOPPED").to_i64(),
                      1);
            EXPECT_EQ(in().schedule().procedures.running(), 0u);
        }
    }
}

TEST(ProcedureTables, StoppingManyAtOnceWakesTheSleepersOnce) {
    // A wake per stopped thread woke every sleeper of the run for every thread: quadratic work.
    auto wake = std::make_shared<WakeSignal>();
    ThreadTable threads;
    TimerTable timers;
    std::vector<StopFlag> flags;
    for (int i = 0; i < 100; ++i) {
        flags.emplace_back(wake);
        // Fifty flags go under each name, so a stop by name covers many threads at once.
        threads.add(i % 2 == 0 ? "even" : "odd", flags.back());
    }
    for (const char* name : {"t1", "t2", "t3"}) {
        flags.emplace_back(wake);
        timers.replace(name, flags.back());
    }
    struct Step {
        const char* what;
        std::function<void()> stop;
        std::uint64_t wakes;  // 0 when nothing new was stopped
    };
    // The order matters, as each step works on what the former ones left. "even" stops 50 threads,
    // the first stop_all the 50 odd ones, and the second finds none and must not wake anyone. The
    // three timers have a table of their own, so they are still there for the last step.
    const Step steps[] = {
        {"one name", [&] { threads.stop("even"); }, 1},
        {"every thread", [&] { threads.stop_all(); }, 1},
        {"nothing left", [&] { threads.stop_all(); }, 0},
        {"every timer", [&] { timers.stop_all(); }, 1},
    };
    for (const Step& step : steps) {
        // Taking the difference leaves out any wakes from filling the tables or from former steps.
        const std::uint64_t before = wake->notifications();
        step.stop();
        EXPECT_EQ(wake->notifications() - before, step.wakes) << step.what;
    }
    for (const StopFlag& flag : flags) EXPECT_TRUE(flag.is_set());
}

TEST_F(Procedures, EndingARunWithManySleepingThreadsWakesThemOnce) {
    // A thread started under a name stops the one running under it, so each has its own.
    std::string source = "SUB NAP\n  DELAY 600000\nEND SUB\n";
    for (int i = 0; i < 200; ++i)
        source += "CALL THREAD NAP() AS \"nap" + std::to_string(i) + "\"\n";
    // DELAY 50 gives the threads time to start and fall asleep. They sleep for ten minutes each,
    // so the test would hang if the end of the run did not wake them.
    run(source + "DELAY 50\nEND\n");
    EXPECT_EQ(in().schedule().procedures.running(), 0u);
    EXPECT_EQ(in().schedule().threads.size(), 0u);
    // END and the end of the run each stop what is left; a handful of wakes, not one per thread.
    EXPECT_LT(in().shared().wake->notifications(), 10u);
}

TEST_F(Procedures, RenderHooksAreRegisteredAndRemoved) {
    // Uses run_block(), so the hooks are still there to look at. STOP RENDER "HUD" has to remove
    // the hook named "hud" and leave the other one.
    run_block(
        "SUB DRAW(N)\nEND SUB\n"
        "CALL RENDER DRAW(1) AS \"hud\"\n"
        "CALL RENDER DRAW(2) AS \"bg\"\n"
        "STOP RENDER \"HUD\"\n");
    auto hooks = in().schedule().render_hooks.entries();
    ASSERT_EQ(hooks.size(), 1u);
    EXPECT_EQ(hooks[0].routine, "DRAW");
    // The argument is stored with its hook: 2 belongs to "bg", while "hud" had 1.
    EXPECT_EQ(hooks[0].args[0].display(), "2");
    run_block("STOP RENDER");
    EXPECT_TRUE(in().schedule().render_hooks.entries().empty());
}

TEST_F(Procedures, SetStateRunsItsSubOnceAndKeepsTheState) {
    // RETURN ends the SUB, so N = 100 is not reached and N stays 1. It must not end the block that
    // ran SET STATE, which goes on to AFTER = 1.
    run_block(
        "SUB PLAYING\n  N = N + 1\n  RETURN\n  N = 100\nEND SUB\n"
        "N = 0\nSET STATE \"playing\"\nAFTER = 1\n");
    EXPECT_EQ(global("N") + global("AFTER"), "11");
    // The state is kept in upper case.
    EXPECT_EQ(in().current_state(), "PLAYING");
    EXPECT_TRUE(messages().empty());
}

TEST_F(Procedures, SetStateNeedsABasicSub) {
    struct Case {
        std::string state, message, hint;
    };
    for (const Case& c : {Case{"menu", "No SUB named 'MENU' found for SET STATE",
                               "Define a SUB with the state name before using SET STATE"},
                          Case{"abs", "SET STATE requires a BASIC SUB, not native function: 'ABS'",
                               "Define the state handler as a SUB"}}) {
        // A new sink holds the reports of this case alone, which the count of one below relies on.
        sink = std::make_shared<RecordingSystemSink>();
        interpreter.reset();
        run_block("SET STATE \"" + c.state + "\"");
        const auto reports = sink->reports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].keyword, "SET STATE");
        EXPECT_EQ(reports[0].message, c.message);
        EXPECT_EQ(reports[0].hint, c.hint);
    }
}

TEST_F(Procedures, DelaysEndAtOnceForNothingToWaitFor) {
    const auto start = std::chrono::steady_clock::now();
    // Zero, negative and text durations do not wait. A negative TIMEOUT ends DELAY UNTIL at once,
    // although "never" is not fired.
    run_block("DELAY 0\nDELAY -5\nDELAY \"soon\"\nDELAY UNTIL \"never\" TIMEOUT -1");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 50ms);
    const auto timed = std::chrono::steady_clock::now();
    run_block("DELAY 30");
    EXPECT_GE(std::chrono::steady_clock::now() - timed, 30ms);
}

TEST_F(Procedures, DelayUntilWaitsForTheNextFiring) {
    // The first firing comes before the wait and must not satisfy it. The timer supplies the
    // second after 20 ms, and TIMEOUT 2000 bounds the wait if it does not come.
    run("SUB SIGNAL\n  EVENT \"ready\"\nEND SUB\n"
        "EVENT \"ready\"\n"
        "CALL TIMER SIGNAL() AFTER 20 MILLISECONDS AS \"s\"\n"
        "DELAY UNTIL \"READY\" TIMEOUT 2000\n"
        "COUNT = 0\n");
    // Had the DELAY returned at once, the run would have ended and stopped the timer before its
    // firing, leaving a count of 1.
    EXPECT_EQ(in().schedule().events.fire_count("ready"), 2u);
}

TEST_F(Procedures, AStopEndsADelayAtOnce) {
    // Taken here so that in() is called on the test's thread and not on the stopper's.
    Interpreter& interpreter = in();
    std::thread stopper([&interpreter] {
        std::this_thread::sleep_for(30ms);
        interpreter.request_stop();
    });
    const auto start = std::chrono::steady_clock::now();
    run_block("DELAY 60000\nAFTER = 1");
    // Joined before the checks, since destroying a std::thread that is still joinable ends the
    // program.
    stopper.join();
    // The stop comes after about 30 ms. Five seconds leave room for a slow machine and are still
    // far below the 60 seconds of the DELAY.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(global("AFTER"), "0");
}

}  // namespace
}  // namespace velto::core::test

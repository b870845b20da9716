// Loops and calls in BASIC threads, timers and event handlers run as compiled code in their turn:
// a thread's SUB leaves what the tree walker leaves (globals, errors and their positions), and
// what the same SUB leaves when the program calls it; globals the program and a thread both
// write end with both's work; a thread stopped mid-loop stops there; the statement budget ends
// a thread that never waits only beside a program that never waits either.
#include <chrono>
#include <thread>

#include "register_code_fixture.hpp"

namespace velto::core::test {
namespace {

using namespace std::chrono_literals;

struct ThreadCase {
    const char* name;
    const char* routines;  // defined before the worker
    const char* body;      // the worker's statements
    bool errors = false;
};

// Each body runs in SUB WORKER, which sets DONE at its end, while the program waits in DELAYs.
const ThreadCase kThreadCases[] = {
    {"nested FOR loops over a local and a global", "",
     "  T = 0\n  FOR R = 1 TO 30\n    FOR I = 1 TO 2000\n      T = T + I * 2 - R\n"
     "      G = G + 1\n    NEXT\n    DELAY 0\n  NEXT\n  RESULT = T\n"},
    {"a WHILE of SELECT CASE and ELSEIF", "",
     "  N = 0\n  C = 0\n  WHILE N < 15000\n    N = N + 1\n    SELECT CASE N MOD 4\n"
     "      CASE 0\n        C = C + 1\n      CASE 1, 2\n        C = C + 2\n      CASE ELSE\n"
     "        C = C - 1\n    END SELECT\n    IF C > 20000 THEN\n      C = C - 7\n"
     "    ELSEIF C < 0 THEN\n      C = 0\n    END IF\n  WEND\n  RESULT = C\n"},
    {"a long loop without a wait of its own", "",
     "  T = 0\n  FOR I = 1 TO 45000\n    T = T + I MOD 9\n  NEXT\n  RESULT = T\n"},
    {"recursion, a one-line FUNCTION and a BYREF SUB",
     "FUNCTION FIB(N)\n  IF N < 2 THEN RETURN N\n  RETURN FIB(N - 1) + FIB(N - 2)\nEND FUNCTION\n"
     "FUNCTION HYP(A, B)\n  HYP = A * A + B * B\nEND FUNCTION\n"
     "SUB BUMP(BYREF X, D)\n  X = X + D\nEND SUB\n",
     "  S = 0\n  FOR I = 1 TO 5000\n    S = S + HYP(I, 2)\n    CALL BUMP(S, 1)\n  NEXT\n"
     "  RESULT = S + FIB(15)\n"},
    {"a GOTO loop", "",
     "  K = 0\nAGAIN:\n  K = K + 1\n  G = G + K\n  IF K < 10000 THEN GOTO AGAIN\n"},
    {"arrays of one and two indices and a text grown in the loop", "",
     "  S$ = \"\"\n  FOR I = 1 TO 20000\n    A(I MOD 100) = A(I MOD 100) + I\n"
     "    M(I MOD 10, I MOD 7) = M(I MOD 10, I MOD 7) + 0.5\n"
     "    IF I MOD 1000 = 0 THEN S$ = S$ + CHR$(65 + I MOD 26)\n  NEXT\n"
     "  RESULT = A(7) + M(3, 4) + LEN(S$)\n  W$ = S$\n"},
    {"a called SUB reading the thread's local by dynamic scoping",
     "SUB ADDIN()\n  TOTAL = TOTAL + STEPSIZE\nEND SUB\n",
     "  STEPSIZE = 3\n  FOR I = 1 TO 10000\n    CALL ADDIN()\n  NEXT\n  RESULT = TOTAL\n"},
    {"a text where a number was", "",
     "  V = 1\n  FOR I = 1 TO 20000\n    IF I = 15000 THEN V = \"x\"\n    V = V + 1\n  NEXT\n"
     "  RESULT = LEN(V) + I\n"},
    {"a zero divisor in a compiled loop", "",
     "  S = 0\n  FOR I = 1 TO 30000\n    S = S + 100 / (20000 - I)\n  NEXT\n  RESULT = S\n", true},
};

// The globals the workers write (a name first stored in a SUB is the SUB's local).
std::string prelude() {
    return "DIM A(100) AS INTEGER\nDIM M(10, 10) AS FLOAT\nG = 0\nTOTAL = 0\nRESULT = 0\nW$ = "
           "\"\"\n";
}

// The worker started as a BASIC thread, the program waiting until it is done.
std::string as_thread(const ThreadCase& c) {
    return prelude() + c.routines + "SUB WORKER()\n" + c.body + "  DONE = 1\nEND SUB\n" +
           "DONE = 0\nCALL THREAD WORKER() AS \"worker\"\nWHILE DONE = 0\n  DELAY 1\nWEND\n";
}

// The same worker called on the program's own context.
std::string as_call(const ThreadCase& c) {
    return prelude() + c.routines + "SUB WORKER()\n" + c.body + "  DONE = 1\nEND SUB\n" +
           "DONE = 0\nCALL WORKER()\n";
}

// Whether a loop of the worker's body has loop code.
bool worker_loop_has_code(Interpreter& interpreter) {
    const Callable* worker = interpreter.functions().find("WORKER");
    if (!worker || !worker->body) return false;
    const ast::Block& body = *worker->body;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const ast::Statement& statement = body.data()[i];
        const ast::EvalCache* cache = nullptr;
        if (const auto* loop = statement.kind.get_if<ast::For>()) cache = &loop->cache;
        if (const auto* loop = statement.kind.get_if<ast::While>()) cache = &loop->cache;
        if (cache && cache->get() && cache->get() != ast::EvalCache::nothing()) return true;
    }
    return false;
}

TEST(ThreadCode, AThreadsSubLeavesWhatTheTreeWalkerAndAPlainCallLeave) {
    for (const ThreadCase& c : kThreadCases) {
        SCOPED_TRACE(c.name);
        const BothWays thread = run_both_ways(as_thread(c));
        expect_agrees(thread.outcome, thread.reference, c.errors, {}, false);
        // Called by the program, the SUB gives the same globals and errors.
        const BothWays call = run_both_ways(as_call(c));
        EXPECT_EQ(thread.outcome.variables, call.outcome.variables);
        EXPECT_EQ(thread.outcome.errors, call.outcome.errors);
    }
}

// The thread's loops run as loop code, not on the tree walker.
TEST(ThreadCode, AThreadsLoopsRunAsLoopCode) {
    const ThreadCase& c = kThreadCases[1];
    const auto program = parse_program(as_thread(c));
    InterpreterOptions options;
    options.system = std::make_shared<RecordingSystemSink>();
    auto interpreter = Interpreter::create(std::move(options));
    (void)run_program_to_end(*program, *interpreter);
    EXPECT_TRUE(worker_loop_has_code(*interpreter));
}

// A thread that never waits counts far past the statement budget while the program waits, and
// is not ended; beside a program that never waits either it meets the budget, compiled as on
// the tree walker.
TEST(ThreadCode, TheBudgetEndsAThreadThatNeverWaitsOnlyBesideAProgramThatNeverWaits) {
    const ThreadCase long_runs[] = {
        {"a loop", "",
         "  T = 0\n  FOR I = 1 TO 300000\n    T = T + I MOD 9\n  NEXT\n  RESULT = T\n"},
        {"a recursion on frames",
         "FUNCTION FIB(N)\n  IF N < 2 THEN RETURN N\n  RETURN FIB(N - 1) + FIB(N - 2)\nEND "
         "FUNCTION\n",
         "  RESULT = FIB(23)\n"},
    };
    for (const ThreadCase& c : long_runs) {
        SCOPED_TRACE(c.name);
        const BothWays waited = run_both_ways(as_thread(c));
        expect_agrees(waited.outcome, waited.reference, false, {}, false);
        EXPECT_TRUE(waited.outcome.errors.empty());
    }
    const std::string source =
        "SUB WORKER()\n  DO\n    N = N + 1\n    G = G + 2\n  LOOP\nEND SUB\n"
        "N = 0\nG = 0\nCALL THREAD WORKER() AS \"worker\"\nWHILE N = 0\n  DELAY 1\nWEND\n"
        "DO\n  M = M + 1\nLOOP\n";
    const BothWays runs = run_both_ways(source);
    for (const Outcome* outcome : {&runs.outcome, &runs.reference}) {
        ASSERT_EQ(outcome->errors.size(), 1u);
        EXPECT_NE(outcome->errors[0].find("stmts since last yield"), std::string::npos)
            << outcome->errors[0];
    }
}

class ThreadCodeRun : public SourceTest {};

// The program and a thread add to the same globals in compiled loops, handing the turn to each
// other midway many times; the program goes on looping once the thread has ended.
TEST_F(ThreadCodeRun, GlobalsBothWriteEndWithBothsWork) {
    run("SUB ADDER()\n  FOR R = 1 TO 100\n    FOR J = 1 TO 10000\n      TOTAL = TOTAL + 1\n"
        "      F = F + 0.5\n    NEXT\n    DELAY 0\n  NEXT\n  DONE = 1\nEND SUB\n"
        "TOTAL = 0\nF = 0\nDONE = 0\nCALL THREAD ADDER() AS \"adder\"\n"
        "FOR R = 1 TO 100\n  FOR I = 1 TO 10000\n    TOTAL = TOTAL + 1\n    F = F + 0.5\n"
        "  NEXT\n  DELAY 0\nNEXT\n"
        "WHILE DONE = 0\n  DELAY 1\nWEND\n"
        "FOR I = 1 TO 50000\n  TOTAL = TOTAL + 1\nNEXT\n");
    for (const std::string& message : messages()) ADD_FAILURE() << message;
    EXPECT_EQ(global("TOTAL"), "2050000");
    EXPECT_EQ(global("F"), "1000000");
    EXPECT_EQ(in().schedule().procedures.running(), 0u);
}

// STOP THREAD ends a thread inside its compiled loop: it never gets past the loop, and adds
// nothing once the program has gone on.
TEST_F(ThreadCodeRun, AThreadStoppedMidLoopStopsThere) {
    run("SUB WORKER()\n  FOR R = 1 TO 100000\n    FOR I = 1 TO 5000\n      C = C + 1\n"
        "    NEXT\n    DELAY 0\n  NEXT\n  FINISHED = 1\nEND SUB\n"
        "C = 0\nFINISHED = 0\nCALL THREAD WORKER() AS \"worker\"\n"
        "WHILE C < 200000\n  DELAY 1\nWEND\nSTOP THREAD \"worker\"\n"
        "DELAY 30\nC1 = C\nDELAY 30\nC2 = C\n");
    for (const std::string& message : messages()) ADD_FAILURE() << message;
    EXPECT_EQ(global("FINISHED"), "0");
    EXPECT_EQ(global("C1"), global("C2"));
    EXPECT_GE(in().get_variable("C1").to_f64(), 200000.0);
    EXPECT_EQ(in().schedule().procedures.running(), 0u);
}

// Timers and event handlers loop as threads do: each run of the routine gives the sum a run on
// the program's context gives.
TEST_F(ThreadCodeRun, TimerAndEventHandlerLoopsGiveThePlainSums) {
    run("SUB TICK()\n  S = 0\n  FOR I = 1 TO 20000\n    S = S + I MOD 7\n  NEXT\n"
        "  TT = TT + S\n  RUNS = RUNS + 1\nEND SUB\n"
        "SUB ONHIT()\n  H = 0\n  K = 0\n  WHILE K < 20000\n    K = K + 1\n    H = H + K MOD 7\n"
        "  WEND\n  HT = HT + H\n  HITS = HITS + 1\nEND SUB\n"
        "TT = 0\nRUNS = 0\nHT = 0\nHITS = 0\n"
        "CALL TIMER TICK() EVERY 1 MILLISECONDS AS \"tick\"\nCALL EVENT ONHIT() AS \"hit\"\n"
        "FOR K = 1 TO 3\n  EVENT \"hit\"\nNEXT\n"
        "W = 0\nWHILE (RUNS < 5 OR HITS < 3) AND W < 5000\n  W = W + 1\n  DELAY 1\nWEND\n"
        "STOP TIMER \"tick\"\nDELAY 30\n"
        "E = 0\nFOR I = 1 TO 20000\n  E = E + I MOD 7\nNEXT\n");
    for (const std::string& message : messages()) ADD_FAILURE() << message;
    const double runs = in().get_variable("RUNS").to_f64();
    const double e = in().get_variable("E").to_f64();
    EXPECT_GE(runs, 5.0);
    EXPECT_EQ(in().get_variable("TT").to_f64(), runs * e);
    EXPECT_EQ(global("HITS"), "3");
    EXPECT_EQ(in().get_variable("HT").to_f64(), 3 * e);
}

}  // namespace
}  // namespace velto::core::test

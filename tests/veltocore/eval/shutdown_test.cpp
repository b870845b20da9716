// The end of a run with procedures still going: every thread ends and is joined, so nothing
// runs on while the program tree and the interpreter go away (checked under ThreadSanitizer
// with the tsan preset).
#include <chrono>

#include "source_fixture.hpp"

namespace velto::core::test {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kBusyProcedures =
    "SPINS = 0\nSLEPT = 0\n"
    "SUB SPINNER\n  DO\n    SPINS = SPINS + 1\n    YIELD\n  LOOP\nEND SUB\n"
    "SUB SLEEPER\n  DELAY 600000\n  SLEPT = 1\nEND SUB\n"
    "SUB TICK\n  T = T + 1\nEND SUB\n"
    "CALL THREAD SPINNER() AS \"spin\"\n"
    "CALL THREAD SLEEPER() AS \"sleep\"\n"
    "CALL TIMER TICK() EVERY 1 MINUTE AS \"slow\"\n";

class Shutdown : public SourceTest {};

TEST_F(Shutdown, TheEndOfTheMainProgramEndsAndJoinsEveryProcedure) {
    const auto start = std::chrono::steady_clock::now();
    programs.push_back(parse_program(std::string(kBusyProcedures) + "DELAY 20\n"));
    EXPECT_TRUE(run_program_to_end(*programs.back(), in()));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_EQ(in().schedule().procedures.running(), 0u);
    EXPECT_EQ(global("SLEPT"), "0");
    EXPECT_TRUE(messages().empty());
}

TEST_F(Shutdown, StoppingTheInterpreterThreadEndsEverythingWithinTheWait) {
    std::shared_ptr<const ast::Program> program =
        parse_program(std::string(kBusyProcedures) + "DO\n  FRAMES = FRAMES + 1\n  YIELD\nLOOP\n");
    in();
    auto started = ProgramThread::start(program, interpreter);
    ASSERT_TRUE(started.ok()) << started.error();
    std::unique_ptr<ProgramThread> run = std::move(*started);
    // Let the main loop and the procedures get going. SPINS is read in a turn of its own, as a
    // context reads it: the procedures write their variables in place in theirs.
    const auto spins = [&] {
        TurnTaking::Held turn(in().shared().turns, nullptr);
        return in().registry().lookup_for_debugger("SPINS").to_i64();
    };
    for (int i = 0; i < 500 && spins() < 2; ++i) std::this_thread::sleep_for(2ms);
    EXPECT_FALSE(run->finished());
    run->request_stop();
    EXPECT_TRUE(run->join_for(5s));
    EXPECT_TRUE(run->finished());
    EXPECT_TRUE(run->ended_cleanly());
    EXPECT_EQ(in().schedule().procedures.running(), 0u);
}

TEST_F(Shutdown, DroppingTheThreadObjectStopsAndJoins) {
    std::shared_ptr<const ast::Program> program = parse_program(
        "SUB FOREVER\n  DO\n    DELAY 5\n  LOOP\nEND SUB\n"
        "CALL THREAD FOREVER() AS \"f\"\nDO\n  DELAY 5\nLOOP\n");
    in();
    auto started = ProgramThread::start(program, interpreter);
    ASSERT_TRUE(started.ok());
    std::this_thread::sleep_for(20ms);
    const auto start = std::chrono::steady_clock::now();
    started->reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_EQ(in().schedule().procedures.running(), 0u);
}

TEST_F(Shutdown, ARuntimeErrorOnAThreadEndsTheWholeRun) {
    run("SUB BAD\n  X = NOSUCH(1)\nEND SUB\n"
        "CALL THREAD BAD() AS \"bad\"\n"
        "DO\n  YIELD\nLOOP\n");
    EXPECT_EQ(messages(), std::vector<std::string>{"Undefined function or subroutine: 'NOSUCH'"});
    EXPECT_TRUE(in().stop_requested());
    EXPECT_FALSE(in().ended());  // the main context was stopped, not ended
}

}  // namespace
}  // namespace velto::core::test

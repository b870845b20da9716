// Inside a routine a write goes to the variable that a read of the same name finds: the
// innermost scope of the thread's stack that holds it, then the global. Every program runs on
// the tree walker alone and with each of the faster ways of running routines and loops, which
// must all agree.
#include <sstream>

#include "source_fixture.hpp"
#include "veltocore/eval/code/body_code.hpp"
#include "veltocore/eval/walker/call.hpp"
#include "veltocore/eval/code/frame_code.hpp"

namespace velto::core::test {
namespace {

struct ScopingCase {
    std::string label;
    std::string program;
    std::string names;     // globals read afterwards, separated by blanks
    std::string expected;  // their display texts, separated by blanks
};

std::ostream& operator<<(std::ostream& out, const ScopingCase& c) {
    return out << c.label;
}

enum class Mode { TreeWalker, Default, EveryRoutineCoded };

CodePaths paths_of(Mode mode) {
    const bool fast = mode != Mode::TreeWalker;
    return CodePaths{.body_code = fast,
                     .every_routine = mode == Mode::EveryRoutineCoded,
                     .frame_code = fast,
                     .quick_result_calls = fast,
                     .result_hand_over = fast};
}

class Scoping : public SourceTest, public ::testing::WithParamInterface<ScopingCase> {
  protected:
    std::string results() {
        std::istringstream names(GetParam().names);
        std::string out;
        for (std::string name; names >> name;) out += (out.empty() ? "" : " ") + global(name);
        return out;
    }
};

TEST_P(Scoping, EveryWayOfRunningWritesWhereTheReadLooks) {
    for (const Mode mode : {Mode::TreeWalker, Mode::Default, Mode::EveryRoutineCoded}) {
        SCOPED_TRACE(static_cast<int>(mode));
        code_paths = paths_of(mode);
        interpreter.reset();
        sink = std::make_shared<RecordingSystemSink>();
        run(GetParam().program);
        EXPECT_TRUE(messages().empty()) << messages().front();
        EXPECT_EQ(results(), GetParam().expected);
        EXPECT_EQ(in().registry().scope_depth(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, Scoping,
    ::testing::Values(
        ScopingCase{"ParameterNamedLikeAGlobal",
                    "A = 5\nR = 0\nSUB S(A)\n  A = 10\n  R = A\nEND SUB\nCALL S(1)\n", "A R",
                    "5 10"},
        ScopingCase{"ByrefSwapOfTheGlobalsTheParametersAreNamedAfter",
                    "A = 1\nB = 2\nSUB SWP(A, B)\n  T = A\n  A = B\n  B = T\nEND SUB\n"
                    "CALL SWP(A, B)\n",
                    "A B", "2 1"},
        ScopingCase{"ByrefSwapWithTheNamesCrossed",
                    "X = 1\nY = 2\nSUB SWP(X, Y)\n  T = X\n  X = Y\n  Y = T\nEND SUB\n"
                    "CALL SWP(Y, X)\n",
                    "X Y", "2 1"},
        // The caller's variables are its parameters; the globals of their names stay as they
        // are.
        ScopingCase{"ByrefSwapOfACallersParameters",
                    "A = 100\nB = 200\nR = 0\nSUB SWP(A, B)\n  T = A\n  A = B\n  B = T\nEND "
                    "SUB\nSUB MAIN(BYVAL A, BYVAL B)\n  CALL SWP(B, A)\n  R = A * 10 + B\nEND "
                    "SUB\nCALL MAIN(1, 2)\n",
                    "A B R", "100 200 21"},
        ScopingCase{"CounterInALoopOfARoutine",
                    "N = 100\nR = 0\nSUB COUNT(BYVAL N)\n  FOR K = 1 TO 3\n    N = N + 1\n  "
                    "NEXT\n  R = N\nEND SUB\nCALL COUNT(10)\n",
                    "N R", "100 13"},
        ScopingCase{"WhileCounterInARoutine",
                    "N = 100\nR = 0\nSUB COUNT(BYVAL N)\n  WHILE N > 0 AND R < 50\n    N = N - "
                    "1\n    R = R + 1\n  WEND\nEND SUB\nCALL COUNT(3)\n",
                    "N R", "100 3"},
        // The loop's own variable is a local of the routine: the body's write changes it.
        ScopingCase{"ForVariableOfARoutineWrittenInTheBody",
                    "I = 7\nS = 0\nSUB RUN3()\n  FOR I = 1 TO 10\n    IF I = 2 THEN I = 9\n    "
                    "S = S + I\n  NEXT\n  S = S * 100 + I\nEND SUB\nCALL RUN3()\n",
                    "I S", "7 2011"},
        ScopingCase{"TopLevelForVariableWrittenInTheBody",
                    "I = 5\nS = 0\nFOR I = 1 TO 3\n  S = S + I\n  I = I + 1\nNEXT\n", "S", "4"},
        // Dynamic scoping: a callee's write reaches its caller's parameter of that name.
        ScopingCase{"NestedCallWritesTheCallersParameter",
                    "V = 1\nR = 0\nSUB INNER()\n  V = V + 10\nEND SUB\nSUB OUTER(V)\n  CALL "
                    "INNER()\n  R = V\nEND SUB\nCALL OUTER(5)\n",
                    "V R", "1 15"},
        ScopingCase{"RecursionCountingDownItsParameter",
                    "DEPTH = 0\nFUNCTION DOWN(DEPTH)\n  IF DEPTH = 0 THEN RETURN 0\n  DEPTH = "
                    "DEPTH - 1\n  RETURN 1 + DOWN(DEPTH)\nEND FUNCTION\nR = DOWN(5)\n",
                    "DEPTH R", "0 5"},
        ScopingCase{"FunctionArithmeticOnParametersNamedLikeGlobals",
                    "X = 1\nY = 2\nFUNCTION MIX(BYVAL X, BYVAL Y)\n  X = X * 10\n  Y = Y + X\n  "
                    "MIX = Y\nEND "
                    "FUNCTION\nS = 0\nFOR K = 1 TO 3\n  S = S + MIX(K, 1)\nNEXT\n",
                    "X Y S", "1 2 63"}),
    [](const ::testing::TestParamInfo<ScopingCase>& info) { return info.param.label; });

}  // namespace
}  // namespace velto::core::test

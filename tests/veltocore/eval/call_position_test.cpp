// A routine's statements record their own positions; when the call returns, the rest of the
// caller's statement must report at the caller's line, on every way a call is made (the tree
// walker's plain and general calls, frame code and its recursion, register code).
#include "source_fixture.hpp"
#include "veltocore/eval/code/body_code.hpp"
#include "veltocore/eval/code/frame_code.hpp"

namespace velto::core::test {
namespace {

struct PositionCase {
    std::string label;
    std::string program;
    std::uint64_t line;  // where every error must be reported (one for each level of a recursion)
};

void PrintTo(const PositionCase& c, std::ostream* out) {
    *out << c.label;
}

class CallPositions : public SourceTest, public ::testing::WithParamInterface<PositionCase> {
  protected:
    std::vector<std::uint64_t> error_lines() {
        run(GetParam().program);
        std::vector<std::uint64_t> lines;
        for (const ErrorReport& report : sink->reports()) lines.push_back(report.line);
        return lines;
    }
};

TEST_P(CallPositions, TheRestOfTheCallersStatementReportsAtItsOwnLine) {
    const std::vector<std::uint64_t> compiled = error_lines();
    ASSERT_FALSE(compiled.empty());
    EXPECT_EQ(compiled, std::vector<std::uint64_t>(compiled.size(), GetParam().line))
        << "compiled forms on";
    interpreter.reset();
    sink = std::make_shared<RecordingSystemSink>();
    code_paths.frame_code = false;
    code_paths.body_code = false;
    EXPECT_EQ(error_lines(), compiled) << "tree walker";
}

INSTANTIATE_TEST_SUITE_P(
    Programs, CallPositions,
    ::testing::Values(
        PositionCase{"AfterAPlainCall",
                     "FUNCTION ID(X)\n  Y = X\n  RETURN Y\nEND FUNCTION\nA = 1\n"
                     "B = ID(A) + 1 MOD 0\n",
                     6},
        PositionCase{"AfterARoutineOfConditionsAndReturns",
                     "FUNCTION ID(X)\n  IF X < 0 THEN RETURN 0\n  RETURN X\nEND FUNCTION\n"
                     "A = 1\nB = ID(A) / 0\n",
                     6},
        PositionCase{"AfterACallWithAByrefParameter",
                     "FUNCTION BUMP(X)\n  X = X + 1\n  RETURN X\nEND FUNCTION\nA = 1\n"
                     "B = BUMP(A) + 1 MOD 0\n",
                     6},
        PositionCase{"AfterASubCalledInsideAFunction",
                     "SUB NOTE(X)\n  Y = X\nEND SUB\nFUNCTION F(X)\n  CALL NOTE(X)\n"
                     "  RETURN X / 0\nEND FUNCTION\nB = F(2)\n",
                     6},
        PositionCase{"AfterARecursiveCallInTheSameBody",
                     "FUNCTION F(N)\n  IF N < 1 THEN RETURN 1\n  RETURN F(N - 1) / 0\n"
                     "END FUNCTION\nB = F(3)\n",
                     3},
        PositionCase{"AfterACallInsideALoopBody",
                     "FUNCTION ID(X)\n  Y = X\n  RETURN Y\nEND FUNCTION\nT = 0\n"
                     "FOR I = 1 TO 3\n  T = T + I\n  T = ID(T) + 1 MOD (3 - I)\nNEXT\n",
                     8},
        PositionCase{"InsideTheCalleeStillAtTheCallee",
                     "FUNCTION F(N)\n  Y = N\n  RETURN Y / 0\nEND FUNCTION\nB = F(2) + 1\n", 3}));

}  // namespace
}  // namespace velto::core::test

// A NAMESPACE's routine called from outside runs as a plain routine where the namespace changes
// nothing for the call, and enters the namespace wherever it would: a namespace variable of a
// name the body reads (made before the first call or between calls), a routine of the namespace
// called by its short name (one there from the start, or one defined later under a builtin's
// name). Each program leaves the same variables with the plain way on and off.
#include "veltocore/eval/code/namespace_free.hpp"
#include "source_fixture.hpp"

namespace velto::core::test {
namespace {

struct Case {
    const char* name;
    const char* program;
    std::vector<std::pair<const char*, const char*>> expected;
};

const Case kCases[] = {
    {"ANamespaceVariableNamedLikeAParameter",
     "NAMESPACE M\nFUNCTION F(X)\n  F = X + 1\nEND FUNCTION\nEND NAMESPACE\n"
     "R1 = M.F(1)\n"
     "NAMESPACE M\n  X = 100\nEND NAMESPACE\n"
     "R2 = M.F(1)\n",
     {{"R1", "FLOAT 2"}, {"R2", "FLOAT 101"}}},
    {"ASiblingCalledByItsShortName",
     "FUNCTION G(X)\n  G = X * 1000\nEND FUNCTION\n"
     "NAMESPACE M\nFUNCTION G(X)\n  G = X * 10\nEND FUNCTION\n"
     "FUNCTION F(X)\n  F = G(X) + 1\nEND FUNCTION\nEND NAMESPACE\n"
     "R = M.F(2)\n",
     {{"R", "FLOAT 21"}}},
    {"ARoutineDefinedLaterUnderABuiltinsName",
     "NAMESPACE M\nFUNCTION F(X)\n  F = ABS(X) + 1\nEND FUNCTION\nEND NAMESPACE\n"
     "R1 = M.F(-2)\n"
     "NAMESPACE M\nFUNCTION ABS(X)\n  ABS = 100\nEND FUNCTION\nEND NAMESPACE\n"
     "R2 = M.F(-2)\n",
     {{"R1", "FLOAT 3"}, {"R2", "FLOAT 101"}}},
    {"NewNamesAreTheCallsOwn",
     "NAMESPACE M\nSUB S(BYVAL X)\n  T = X * 2\n  U = T + 1\n  OUT = U\nEND SUB\n"
     "END NAMESPACE\nOUT = 0\nCALL M.S(4)\n",
     {{"OUT", "FLOAT 9"}, {"T", "INTEGER 0"}, {"M.T", "INTEGER 0"}, {"M.U", "INTEGER 0"}}},
    {"ByrefParametersWriteTheCallersVariables",
     "NAMESPACE M\nSUB CLAMP(X, BYVAL LO, BYVAL HI)\n  IF X < LO THEN X = LO\n"
     "  IF X > HI THEN X = HI\nEND SUB\nEND NAMESPACE\n"
     "V = 50\nCALL M.CLAMP(V, 0, 10)\nW = -5\nCALL M.CLAMP(W, 0, 10)\n"
     "FOR I = 1 TO 3\n  Z = I * 7\n  CALL M.CLAMP(Z, 0, 10)\n  T = T + Z\nNEXT\n",
     {{"V", "FLOAT 10"}, {"W", "FLOAT 0"}, {"T", "FLOAT 27"}}},
    {"CalledFromInsideAnotherNamespace",
     "NAMESPACE M\nFUNCTION F(X)\n  F = X + 1\nEND FUNCTION\nEND NAMESPACE\n"
     "NAMESPACE Q\n  X = 50\n  R = M.F(1)\nEND NAMESPACE\n",
     {{"Q.R", "FLOAT 2"}}},
    {"AGlobalOfTheResultsShortName",
     "F = 7\nNAMESPACE M\nFUNCTION F(X)\n  F = X + 1\nEND FUNCTION\nEND NAMESPACE\n"
     "R = M.F(1)\n",
     {{"R", "FLOAT 2"}, {"F", "FLOAT 2"}}},
    {"ALoopReadingANamespaceVariable",
     "NAMESPACE M\n  GAP = 3\nSUB ADDUP()\n  T = 0\n  FOR I = 1 TO 4\n    T = T + GAP\n"
     "  NEXT\n  TOTAL = T\nEND SUB\nEND NAMESPACE\nTOTAL = 0\nCALL M.ADDUP()\n",
     {{"TOTAL", "FLOAT 12"}}},
    {"ALoopOverItsOwnLocals",
     "NAMESPACE M\nSUB ADDUP(N)\n  T = 0\n  FOR I = 1 TO N\n    T = T + I * 2\n  NEXT\n"
     "  DELAY 0\n  TOTAL = T\nEND SUB\nFUNCTION HALF(X)\n  IF X < 0 THEN RETURN 0\n"
     "  RETURN X / 2\nEND FUNCTION\nEND NAMESPACE\n"
     "TOTAL = 0\nCALL M.ADDUP(10)\nS = 0\nFOR K = -2 TO 4\n  S = S + M.HALF(K)\nNEXT\n",
     {{"TOTAL", "FLOAT 110"}, {"S", "FLOAT 5"}}},
    {"ALoopsCallGivenUpOnceANamespaceVariableShadowsItsParameter",
     "NAMESPACE M\nFUNCTION F(X)\n  F = X * 2 + 1\nEND FUNCTION\n"
     "FUNCTION G(X)\n  IF X > 3 THEN RETURN X\n  RETURN 0\nEND FUNCTION\n"
     "SUB ADDX(A, BYVAL X)\n  A = A + X\nEND SUB\nEND NAMESPACE\n"
     "U = 0\nFOR R = 1 TO 2\n  T = 0\n  FOR I = 1 TO 5\n    T = T + M.F(I) + M.G(I)\n"
     "    CALL M.ADDX(U, I)\n  NEXT\n"
     "  IF R = 1 THEN T1 = T\n  IF R = 1 THEN U1 = U\n  NAMESPACE M\n    X = 100\n"
     "  END NAMESPACE\nNEXT\n",
     {{"T1", "FLOAT 44"}, {"T", "FLOAT 1505"}, {"U1", "FLOAT 15"}, {"U", "FLOAT 515"}}},
    {"ASiblingWorkedOutInPlaceUntilShadowed",
     "NAMESPACE M\nFUNCTION F(X)\n  F = X * 2 + 1\nEND FUNCTION\n"
     "SUB SPIN(N)\n  T = 0\n  FOR I = 1 TO N\n    T = T + F(I)\n  NEXT\n  TOTAL = TOTAL + T\n"
     "END SUB\nEND NAMESPACE\n"
     "TOTAL = 0\nCALL M.SPIN(5)\nT1 = TOTAL\n"
     "NAMESPACE M\n  X = 100\nEND NAMESPACE\nCALL M.SPIN(5)\n",
     {{"T1", "FLOAT 35"}, {"TOTAL", "FLOAT 1040"}}},
    {"CellsInANamespaceUntilARoutineTakesTheName",
     "NAMESPACE M\n  DIM A(10) AS FLOAT\n  FOR R = 1 TO 2\n    S = 0\n"
     "    FOR I = 0 TO 9\n      A(I) = A(I) + I\n      S = S + A(I)\n    NEXT\n"
     "    IF R = 1 THEN\n      FUNCTION A(K)\n        A = 1000\n      END FUNCTION\n    END IF\n"
     "  NEXT\nEND NAMESPACE\n",
     {{"M.S", "FLOAT 10000"}}},
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class NamespaceFreeCalls : public SourceTest, public ::testing::WithParamInterface<Case> {};

TEST_P(NamespaceFreeCalls, LeaveWhatTheNamespacedCallLeaves) {
    for (const bool plain_way : {true, false}) {
        SCOPED_TRACE(plain_way ? "plain way on" : "plain way off");
        interpreter.reset();
        sink = std::make_shared<RecordingSystemSink>();
        code_paths.namespace_free_calls = plain_way;
        run(GetParam().program);
        EXPECT_TRUE(messages().empty()) << messages()[0];
        for (const auto& [name, value] : GetParam().expected) EXPECT_EQ(typed(name), value) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, NamespaceFreeCalls, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

class NamespaceFreeTwin : public SourceTest {};

// An error in a body run the plain way is reported as the namespaced call reports it.
TEST_F(NamespaceFreeTwin, ErrorsReadTheSameEitherWay) {
    const char* program =
        "NAMESPACE M\nFUNCTION INV(X)\n  INV = 10 / X\nEND FUNCTION\nEND NAMESPACE\n"
        "T = 0\nFOR I = 2 TO -2 STEP -1\n  T = T + M.INV(I)\nNEXT\n";
    std::vector<std::string> reports[2];
    for (const bool plain_way : {true, false}) {
        interpreter.reset();
        sink = std::make_shared<RecordingSystemSink>();
        code_paths.namespace_free_calls = plain_way;
        run(program);
        reports[plain_way ? 0 : 1] = messages();
    }
    EXPECT_FALSE(reports[0].empty());
    EXPECT_EQ(reports[0], reports[1]);
}

// The plain way is taken while no namespace variable shadows a name of the body, and given up
// once one does; a body that calls a routine of its namespace never takes it.
TEST_F(NamespaceFreeTwin, IsTakenOnlyWhileTheNamespaceChangesNothing) {
    run("NAMESPACE M\nFUNCTION F(X)\n  F = X + 1\nEND FUNCTION\n"
        "FUNCTION G(X)\n  G = F(X) * 2\nEND FUNCTION\nEND NAMESPACE\n");
    const Callable* f = in().functions().find("M.F");
    const Callable* g = in().functions().find("M.G");
    ASSERT_TRUE(f && g);
    const Callable* twin = namespace_free_twin(*f, 1, in());
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->name, "F");
    EXPECT_FALSE(twin->dotted);
    EXPECT_EQ(namespace_free_twin(*f, 2, in()), nullptr);  // the count error names M.F
    EXPECT_EQ(namespace_free_twin(*g, 1, in()), nullptr);
    ASSERT_TRUE(in().registry().set("M.X", Value::from_float(1)));  // as NAMESPACE M: X = 1
    EXPECT_EQ(namespace_free_twin(*f, 1, in()), nullptr);
}

}  // namespace
}  // namespace velto::core::test

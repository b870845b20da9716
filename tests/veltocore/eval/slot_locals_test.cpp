// SUBs on number slots that store into names of their own (`TMP = A` in a swap): such a name is
// the call's own local only while no variable of it is visible where the call starts, which a
// run must find again on every call. Each program runs once on the tree walker alone and once
// with the compiled code; globals and errors (positions and texts) must agree.
#include "register_code_fixture.hpp"
#include "veltocore/eval/code/slot_call.hpp"

namespace velto::core::test {
namespace {

class SlotLocalsAgree : public ::testing::TestWithParam<CodeCase> {};

TEST_P(SlotLocalsAgree, WithTheTreeWalker) {
    const CodeCase& c = GetParam();
    const auto walked = parse_program(c.program);
    const auto coded = parse_program(c.program);
    const Outcome reference =
        run_with(*walked, CodePaths{.body_code = false}, c.compiled, &Callable::slot_code);
    const Outcome outcome =
        run_with(*coded, CodePaths{.body_code = true}, c.compiled, &Callable::slot_code);
    expect_agrees(outcome, reference, c.errors, c.compiled);
}

// Two BYREF variables put in order through a local.
constexpr const char* kOrder =
    "SUB ORDER(BYREF A, BYREF B)\n  IF A > B THEN\n    TMP = A\n    A = B\n    B = TMP\n"
    "  END IF\nEND SUB\n";

std::string with_order(const char* program) {
    return std::string(kOrder) + program;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, SlotLocalsAgree,
    ::testing::Values(
        // From a FOR body's code, Integers from MOD; the same variable given twice.
        CodeCase{"FromALoop",
                 with_order("S = 0\nFOR I = 1 TO 400\n  P = I MOD 17\n  Q = I MOD 13\n  CALL "
                            "ORDER(P, Q)\n  S = S + Q - P\nNEXT\nX = 5\nCALL ORDER(X, X)\n"
                            "F = 2.5\nG = 1\nCALL ORDER(F, G)\n"),
                 {"ORDER"}},
        // From a FOR body's code, one variable given to both BYREF parameters of SUBs that
        // store into one of them or none: what the caller's variable ends with is what the
        // general call's write-backs leave.
        CodeCase{"OneVariableTwiceFromALoop",
                 with_order("SUB BUMP(BYREF A, BYREF B)\n  IF A < 100 THEN\n    A = A + 1\n"
                            "  END IF\nEND SUB\nSUB BACK(BYREF A, BYREF B)\n  IF B < 100 THEN\n"
                            "    B = B - 1\n  END IF\nEND SUB\nX = 1 MOD 3\nY = 5 MOD 7\n"
                            "Z = 2.5\nFOR I = 1 TO 20\n  CALL BUMP(X, X)\n  CALL BACK(Y, Y)\n"
                            "  CALL ORDER(Z, Z)\n  CALL BUMP(Z, Y)\nNEXT\n"),
                 {"ORDER", "BUMP", "BACK"}},
        // The name turns global midway: later calls store the global, as the walker does.
        CodeCase{"NameMadeGlobalMidway",
                 with_order("S = 0\nFOR I = 1 TO 100\n  P = I MOD 7\n  Q = 3\n  CALL ORDER(P, Q)\n"
                            "  IF I = 50 THEN\n    FOR TMP = 1 TO 1\n    NEXT\n  END IF\n  S = S + "
                            "TMP\nNEXT\n"),
                 {"ORDER"}},
        // A global of the name from the start: no slot code, the global changed.
        CodeCase{"NameIsAGlobal", with_order("TMP = 0\nP = 9\nQ = 4\nCALL ORDER(P, Q)\n"), {}},
        // A caller's local of the name is the one a call inside that caller stores.
        CodeCase{"CallersLocal",
                 with_order("SUB OUTER()\n  TMP = 100\n  X = 8\n  Y = 2\n  CALL ORDER(X, Y)\n"
                            "  SEEN = TMP\n  R = X * 10 + Y\nEND SUB\nP = 9\nQ = 4\nCALL "
                            "ORDER(P, Q)\nSEEN = 0\nR = 0\nCALL OUTER()\nCALL ORDER(P, Q)\n"),
                 {"ORDER"}},
        // Stored on every way (THEN and ELSE) before the read: slot code.
        CodeCase{"StoredOnEveryWay",
                 "SUB PICK(R, BYVAL A, BYVAL B)\n  IF A > B THEN\n    M = A\n  ELSEIF A = B "
                 "THEN\n    M = 0\n  ELSE\n    M = B\n  END IF\n  R = M * 2\nEND SUB\nCALL PICK(X, "
                 "3, 5)\nCALL PICK(Y, 5, 3)\nCALL PICK(Z, 4, 4)\n",
                 {"PICK"}},
        // Read where a way has not stored it (no ELSE; before the store): the general call,
        // which reads it as nothing.
        CodeCase{"ReadBeforeStoredOnSomeWay",
                 "SUB HALFWAY(R, BYVAL A)\n  IF A > 0 THEN M = A\n  R = M + 1\nEND SUB\nSUB "
                 "EARLY(R)\n  R = K + 1\n  K = R\nEND SUB\nCALL HALFWAY(X, 3)\nCALL HALFWAY(Y, "
                 "-3)\nCALL EARLY(Z)\n",
                 {}},
        // A FUNCTION whose result is its name keeps its locals on the general call.
        CodeCase{"FunctionWithALocal",
                 "FUNCTION TWICE(A)\n  T = A * 2\n  TWICE = T\nEND FUNCTION\nS = 0\nFOR I = 1 TO "
                 "50\n  S = S + TWICE(I)\nNEXT\n",
                 {}},
        // Texts, and a number compared with a text: the general call.
        CodeCase{"TextArguments",
                 with_order("S$ = \"b\"\nT$ = \"a\"\nCALL ORDER(S$, T$)\nP = 2\nQ$ = \"x\"\n"
                            "CALL ORDER(P, Q$)\nAFTER = 1\n"),
                 {"ORDER"}},
        // A zero divisor after the local is stored is reported at its statement.
        CodeCase{"ZeroDivisor",
                 "SUB SCALE(X, BYVAL D)\n  T = X + 1\n  X = T / D\nEND SUB\nV = 8\nCALL "
                 "SCALE(V, 2)\nCALL SCALE(V, 0)\nAFTER = 1\n",
                 {"SCALE"},
                 true},
        // Every statement of a call counts: a loop of calls without a wait runs out of the
        // budget at the same statement.
        CodeCase{"StatementBudget",
                 with_order("P = 0\nFOR I = 1 TO 40000\n  Q = I MOD 5\n  CALL ORDER(P, Q)\n"
                            "NEXT\nAFTER = 1\n"),
                 {"ORDER"},
                 true}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return info.param.name; });

}  // namespace
}  // namespace velto::core::test

// FOR bodies with IF/ELSEIF chains, SELECT CASE and rounding builtins, run from register code.
// Each program runs once on the tree walker alone and once with register code; the variables
// and the errors (with their positions and friendly texts) must be the same, and the first FOR
// loop of the program must have been compiled when the case says so.
#include "register_code_fixture.hpp"

namespace velto::core::test {
namespace {

struct BranchCase {
    std::string name;
    std::string program;
    bool compiled = true;  // the first FOR loop of the program has register code
    bool errors = false;   // the run reports an error
};

const ast::For* first_loop(const ast::Block& block) {
    for (const ast::Statement& statement : block) {
        if (const auto* loop = statement.kind.get_if<ast::For>()) return loop;
        if (const auto* sub = statement.kind.get_if<ast::SubDef>())
            if (const ast::For* inner = first_loop(sub->body)) return inner;
    }
    return nullptr;
}

class BranchCodeAgrees : public ::testing::TestWithParam<BranchCase> {};

TEST_P(BranchCodeAgrees, WithTheTreeWalker) {
    const BranchCase& c = GetParam();
    const BothWays runs = run_both_ways(c.program);
    const Outcome& reference = runs.reference;
    const Outcome& outcome = runs.outcome;
    expect_agrees(outcome, reference, c.errors, {});
    const ast::For* loop = first_loop(runs.coded->statements);
    ASSERT_NE(loop, nullptr);
    const auto compiled = [](const ast::EvalCache& cache) {
        const ast::EvalCache::Entry* entry = cache.get();
        return entry != nullptr && entry != ast::EvalCache::nothing();
    };
    EXPECT_EQ(compiled(loop->cache), c.compiled);
    // The program's WHILE and DO loops too.
    for (const ast::Statement& statement : runs.coded->statements) {
        if (const auto* loop = statement.kind.get_if<ast::While>()) {
            EXPECT_EQ(compiled(loop->cache), c.compiled);
        }
        if (const auto* loop = statement.kind.get_if<ast::DoLoop>()) {
            EXPECT_EQ(compiled(loop->cache), c.compiled);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    ElseIfChains, BranchCodeAgrees,
    ::testing::Values(
        // Every branch taken in turn, an IF nested in an ELSEIF, a chain without ELSE, and a
        // MOD's Integer beside a Float sum.
        BranchCase{"EveryBranch",
                   "T = 0\nU = 0\nFOR I = 1 TO 40\n  M = I MOD 7\n  IF M = 0 THEN\n"
                   "    T = T + 1\n  ELSEIF M < 3 THEN\n    T = T + 2\n"
                   "    IF I > 20 THEN U = U + 1 ELSE U = U - 1\n  ELSEIF M < 5 THEN\n"
                   "    T = T - 1\n  ELSE\n    T = T + M\n  END IF\n"
                   "  IF M = 1 THEN\n    U = U + 10\n  ELSEIF M = 2 THEN\n    U = U + 20\n"
                   "  END IF\n  IF T > 30 THEN T = T - 30\nNEXT\n"},
        // A condition that meets a text: the tree walker takes the whole IF from its first test.
        BranchCase{"TextInALaterTest",
                   "V = 0\nT = 0\nFOR R = 1 TO 3\n  IF R = 2 THEN V = \"x\" ELSE V = R\n"
                   "  FOR I = 1 TO 5\n    IF I < 2 THEN\n      T = T + 1\n"
                   "    ELSEIF V > 1 THEN\n      T = T + 100\n    ELSE\n      T = T - 1\n"
                   "    END IF\n    T = T + 0.5\n  NEXT\nNEXT\n",
                   false},
        // The inner loop of the case above on its own, so that it is the loop looked at.
        BranchCase{"TextInALaterTestInner",
                   "V = \"x\"\nT = 0\nFOR I = 1 TO 5\n  IF I < 2 THEN\n    T = T + 1\n"
                   "  ELSEIF V > 1 THEN\n    T = T + 100\n  ELSE\n    T = T - 1\n  END IF\n"
                   "  T = T + 0.5\nNEXT\n"},
        // A division by zero in an ELSEIF test and in an ELSEIF's statement: the error at the
        // statement the tree walker reports it at, nothing after it run twice.
        BranchCase{"DivisionByZeroInATest",
                   "D = 4\nT = 0\nFOR I = 1 TO 10\n  D = D - 1\n  IF I > 100 THEN\n"
                   "    T = T + 1\n  ELSEIF 6 / D > 1 THEN\n    T = T + 2\n  END IF\n"
                   "  T = T + 0.5\nNEXT\nAFTER = 1\n",
                   true, true},
        BranchCase{"DivisionByZeroInABranch",
                   "D = 4\nT = 0\nFOR I = 1 TO 10\n  D = D - 1\n  IF I > 100 THEN\n"
                   "    T = T + 1\n  ELSEIF D < 5 THEN\n    T = T + 6 / D\n    T = T + 1\n"
                   "  END IF\n  T = T + 0.5\nNEXT\nAFTER = 1\n",
                   true, true},
        // The statement budget meets the chain: an ELSEIF's test is no statement of its own,
        // so the error comes at the same statement with the same sums.
        BranchCase{"StatementBudget",
                   "S = 0\nT = 0\nFOR I = 1 TO 60000\n  IF I < 0 THEN\n    S = S + 1\n"
                   "  ELSEIF I < 1 THEN\n    S = S + 2\n  ELSEIF I > 0 THEN\n    T = T + 1\n"
                   "  END IF\nNEXT\nAFTER = 1\n",
                   true, true},
        BranchCase{"StatementBudgetInTheElse",
                   "S = 0\nT = 0\nU = 0\nFOR I = 1 TO 60000\n  IF I < 0 THEN\n    S = S + 1\n"
                   "  ELSEIF I < 1 THEN\n    S = S + 2\n  ELSE\n    T = T + 1\n    U = U + 1\n"
                   "  END IF\nNEXT\nAFTER = 1\n",
                   true, true},
        // And statement by statement, as a text comparison in the body keeps the passes from
        // running plain.
        BranchCase{"StatementBudgetStatementByStatement",
                   "S = 0\nK = 0\nV = \"a\"\nW = \"a\"\nFOR I = 1 TO 60000\n"
                   "  IF I < 0 THEN\n    S = S + 1\n  ELSEIF I > 0 THEN\n    S = S + 2\n  END IF\n"
                   "  IF V = W THEN K = K + 1\nNEXT\nAFTER = 1\n",
                   true, true},
        // In a SUB: a caller's local and a global written where the tree walker writes them.
        BranchCase{"DynamicScoping",
                   "G = 0\nR = 0\nSUB INNER()\n  FOR I = 1 TO 9\n    IF I MOD 3 = 0 THEN\n"
                   "      Q = Q + I\n    ELSEIF I MOD 3 = 1 THEN\n      G = G + I\n    ELSE\n"
                   "      Q = Q - 1\n    END IF\n  NEXT\nEND SUB\nSUB OUTER()\n  Q = 100\n"
                   "  CALL INNER()\n  R = Q\nEND SUB\nCALL OUTER()\n"}),
    [](const ::testing::TestParamInfo<BranchCase>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    SelectCase, BranchCodeAgrees,
    ::testing::Values(
        // Values, lists, ranges, every IS, negative values, CASE ELSE or none, a SELECT in a
        // CASE and in an IF branch, over a MOD's Integer and a Float selector.
        BranchCase{
            "EveryKindOfCase",
            "T = 0\nU = 0\nW = 0\nFOR I = -3 TO 30\n  SELECT CASE I MOD 12\n"
            "    CASE 0\n      T = T + 5\n    CASE 1, 2\n      T = T + 1\n"
            "    CASE 3 TO 6\n      T = T + 2\n"
            "      SELECT CASE I\n        CASE IS < 10\n          U = U + 1\n"
            "        CASE IS >= 20\n          U = U + 2\n      END SELECT\n"
            "    CASE -3, -2 TO -1\n      T = T - 7\n    CASE IS > 9\n      T = T - 1\n"
            "    CASE ELSE\n      T = T + 3\n  END SELECT\n"
            "  IF I > 0 THEN\n    SELECT CASE I / 4\n      CASE IS <= 2\n        W = W + 1\n"
            "      CASE IS = 3\n        W = W + 10\n      CASE IS <> 4\n        W = W + 100\n"
            "    END SELECT\n  END IF\nNEXT\n"},
        // Numbers match within the doubles' epsilon: 0.1 * 3 is CASE 0.3; a NaN matches nothing
        // but IS <>.
        BranchCase{"NearlyEqualAndNaN",
                   "A = 0\nB = 0\nN = SQR(-1)\nFOR I = 1 TO 5\n  SELECT CASE I * 0.1\n"
                   "    CASE 0.3\n      A = A + 1\n    CASE 0.1 TO 0.2\n      A = A + 10\n"
                   "  END SELECT\n  SELECT CASE N\n    CASE 1\n      B = B + 1\n"
                   "    CASE IS <> 1\n      B = B + 10\n  END SELECT\nNEXT\n"},
        // A selector that comes to hold a text: the tree walker runs that SELECT from then on.
        BranchCase{"TextSelector",
                   "V = 0\nT = 0\nL = [0, \"two\", 5]\nFOR I = 0 TO 2\n  V = L(I)\n"
                   "  SELECT CASE V\n    CASE 0\n      T = T + 1\n    CASE ELSE\n"
                   "      T = T + 10\n  END SELECT\n  T = T + 0.5\nNEXT\n"},
        // CASE values that are texts or variables keep the loop on the tree walker.
        BranchCase{"TextCaseValue",
                   "T = 0\nFOR I = 1 TO 3\n  SELECT CASE I\n    CASE \"a\"\n      T = T + 1\n"
                   "  END SELECT\nNEXT\n",
                   false},
        BranchCase{"VariableCaseValue",
                   "T = 0\nK = 2\nFOR I = 1 TO 3\n  SELECT CASE I\n    CASE K\n      T = T + 1\n"
                   "  END SELECT\nNEXT\n",
                   false},
        // A division by zero in the selector and in a CASE's statement, reported where the
        // tree walker reports it.
        BranchCase{"DivisionByZeroInTheSelector",
                   "D = 3\nT = 0\nFOR I = 1 TO 5\n  D = D - 1\n  SELECT CASE 6 / D\n"
                   "    CASE IS > 2\n      T = T + 1\n    CASE ELSE\n      T = T + 2\n"
                   "  END SELECT\n  T = T + 0.5\nNEXT\nAFTER = 1\n",
                   true, true},
        BranchCase{"DivisionByZeroInACase",
                   "D = 3\nT = 0\nFOR I = 1 TO 5\n  D = D - 1\n  SELECT CASE I\n"
                   "    CASE 1\n      T = T + 1\n    CASE 2 TO 9\n      T = T + 6 / D\n"
                   "      T = T + 1\n  END SELECT\n  T = T + 0.5\nNEXT\nAFTER = 1\n",
                   true, true},
        // The SELECT is one statement, whichever CASE runs.
        BranchCase{"StatementBudget",
                   "S = 0\nT = 0\nFOR I = 1 TO 60000\n  SELECT CASE I MOD 4\n    CASE 0\n"
                   "      S = S + 1\n    CASE 1, 2\n      S = S + 2\n    CASE ELSE\n"
                   "      T = T + 1\n      S = S - 1\n  END SELECT\nNEXT\nAFTER = 1\n",
                   true, true},
        // In WHILE and DO bodies, whose passes run one at a time.
        BranchCase{"InWhileAndDoBodies",
                   "T = 0\nFOR R = 1 TO 2\n  T = T + 1\nNEXT\nJ = 0\nWHILE J < 14\n  J = J + 1\n"
                   "  SELECT CASE J MOD 4\n    CASE 0\n      T = T + 1\n    CASE 1 TO 2\n"
                   "      T = T * 2\n    CASE ELSE\n      T = T - 3\n  END SELECT\nWEND\n"
                   "DO\n  J = J - 1\n  IF J MOD 3 = 0 THEN\n    T = T + J\n  ELSEIF J MOD 3 = 1 THEN\n"
                   "    T = T - 1\n  END IF\nLOOP UNTIL J <= 0\n"},
        // In a SUB: a caller's local and a global written where the tree walker writes them.
        BranchCase{"DynamicScoping",
                   "G = 0\nR = 0\nSUB INNER()\n  FOR I = 1 TO 9\n    SELECT CASE I MOD 3\n"
                   "      CASE 0\n        Q = Q + I\n      CASE 1\n        G = G + I\n"
                   "      CASE ELSE\n        Q = Q - 1\n    END SELECT\n  NEXT\nEND SUB\n"
                   "SUB OUTER()\n  Q = 100\n  CALL INNER()\n  R = Q\nEND SUB\nCALL OUTER()\n"}),
    [](const ::testing::TestParamInfo<BranchCase>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Rounding, BranchCodeAgrees,
    ::testing::Values(
        // Each rounding builtin gives an Integer, kept as one, summed with Floats and taken by
        // MOD and a comparison; ABS of Floats.
        BranchCase{"RoundingAndAbs",
                   "T = 0\nA = 0\nK = 0\nM = 0\nC = 0\nFOR I = -20 TO 20\n"
                   "  T = T + INT(I / 3) + FIX(I / 3) * 2 + CEIL(I / 4) + ROUND(I / 2.5)\n"
                   "  T = T + FLOOR(I * 0.7)\n  A = A + ABS(I / 4) + ABS(SIN(I)) * 10\n"
                   "  K = INT(I * 1.5)\n  M = INT(I / 2) MOD 3\n"
                   "  IF INT(I / 5) = FIX(I / 5) THEN C = C + 1\nNEXT\n"},
        // An Integer argument (ABS keeps it an Integer), results past 2^53 and of a NaN (the
        // builtins saturate) and a text argument go the tree walker's way.
        BranchCase{"ArgumentsOfOtherKinds",
                   "K = -7 MOD 5\nB = 0\nH = 0\nN = 0\nV = \"2.5\"\nW = 0\nQ = SQR(-1)\n"
                   "BIG = 100000000000000000000\nFOR I = 1 TO 3\n  B = ABS(K) + B\n"
                   "  H = INT(I * BIG) + INT(I * BIG * BIG * BIG * BIG * BIG)\n"
                   "  N = INT(Q) + I\n  W = W + INT(V)\nNEXT\n"},
        // A zero that INT gives divides: the error at that statement.
        BranchCase{"DivisionByARoundedZero",
                   "T = 0\nFOR I = 3 TO 0 STEP -1\n  T = T + 6 / INT(I / 2)\nNEXT\nAFTER = 1\n",
                   true, true}),
    [](const ::testing::TestParamInfo<BranchCase>& info) { return info.param.name; });

}  // namespace
}  // namespace velto::core::test

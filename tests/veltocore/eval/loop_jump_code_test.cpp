// FOR, WHILE and DO bodies with labels and GOTOs, which run from code made as a routine's body
// is. Each program runs once on the tree walker alone and once with the code: the globals, the
// errors with their positions and friendly texts must be the same, and every loop whose body
// jumps must have been given code.
#include "register_code_fixture.hpp"

namespace velto::core::test {
namespace {

struct JumpLoopCase {
    std::string name;
    std::string program;
    bool errors = false;  // the run reports an error
};

void PrintTo(const JumpLoopCase& c, std::ostream* out) {
    *out << c.name;
}

// Every FOR, WHILE and DO loop of the block (in routines and nested statements too) whose body
// holds a label or a GOTO, with whether it was given code.
void jumping_loops(const ast::Block& block, std::vector<bool>& coded) {
    const auto has_code = [](const ast::EvalCache& cache) {
        const ast::EvalCache::Entry* entry = cache.get();
        return entry != nullptr && entry != ast::EvalCache::nothing();
    };
    for (const ast::Statement& statement : block) {
        const ast::Block* body = nullptr;
        const ast::EvalCache* cache = nullptr;
        if (const auto* loop = statement.kind.get_if<ast::For>()) {
            body = &loop->body;
            cache = &loop->cache;
        } else if (const auto* loop = statement.kind.get_if<ast::While>()) {
            body = &loop->body;
            cache = &loop->cache;
        } else if (const auto* loop = statement.kind.get_if<ast::DoLoop>()) {
            body = &loop->body;
            cache = &loop->cache;
        } else if (const auto* sub = statement.kind.get_if<ast::SubDef>()) {
            jumping_loops(sub->body, coded);
        } else if (const auto* function = statement.kind.get_if<ast::FunctionDef>()) {
            jumping_loops(function->body, coded);
        } else if (const auto* choice = statement.kind.get_if<ast::If>()) {
            jumping_loops(choice->then_block, coded);
            if (choice->else_block) jumping_loops(*choice->else_block, coded);
        }
        if (!body) continue;
        if (BodyCode::has_jumps(*body)) coded.push_back(has_code(*cache));
        jumping_loops(*body, coded);
    }
}

class JumpLoopAgrees : public ::testing::TestWithParam<JumpLoopCase> {};

TEST_P(JumpLoopAgrees, WithTheTreeWalker) {
    const JumpLoopCase& c = GetParam();
    const BothWays runs = run_both_ways(c.program);
    expect_agrees(runs.outcome, runs.reference, c.errors, {});
    std::vector<bool> coded;
    jumping_loops(runs.coded->statements, coded);
    ASSERT_FALSE(coded.empty());
    for (std::size_t i = 0; i < coded.size(); ++i) EXPECT_TRUE(coded[i]) << "loop " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, JumpLoopAgrees,
    ::testing::Values(
        // The classic loop: a label in a FOR body at the top level, `IF ... THEN GOTO` back,
        // a statement of the walker's after it; the counter made by the first pass (a global).
        JumpLoopCase{"BackwardLoopAtTopLevel",
                     "T = 0\nFOR R = 1 TO 4\n  I = 0\ntop:\n  I = I + 1\n  T = T + I MOD 7\n"
                     "  IF I < 30 THEN GOTO top\n  DELAY 0\n  N = N + 1\nNEXT\n"},
        // The walker's statement before the label, and a loop of Integers (kept Integers,
        // which the doubles' run leaves alone).
        JumpLoopCase{"LoopAfterAWalkerStatement",
                     "K = 7 MOD 4\nS = 0\nFOR R = 1 TO 3\n  PRINT R;\n  J = K \\ 1\nagain:\n"
                     "  J = J + 1\n  S = S + J * R\n  IF J < 12 THEN\n    GOTO again\n  END IF\n"
                     "NEXT\n"},
        // The same over Floats after a walker's statement, which the kept run starts after;
        // a variable turned into a text stops it there.
        JumpLoopCase{
            "KeptRunAfterAWalkerStatement",
            "T = 0\nFOR R = 1 TO 4\n  PRINT R;\n  I = 0.5\ntop:\n  I = I + 1\n"
            "  T = T + I * 2\n  IF I < 30 THEN GOTO top\n  IF R = 3 THEN T = \"t\"\nNEXT\n"},
        // From an IF's branch to a label later in the same body; the loop goes on.
        JumpLoopCase{"ForwardInsideTheBody",
                     "A = 0\nB = 0\nFOR I = 1 TO 20\n  IF I MOD 3 = 0 THEN\n    A = A + 1\n"
                     "    GOTO skip\n  END IF\n  B = B + I\nskip:\n  A = A + 0.5\nNEXT\n"},
        // Out of the loop to a label after NEXT: no further statement of the body runs and
        // the loop's variable keeps the value of that pass.
        JumpLoopCase{"OutOfTheLoop",
                     "T = 0\nFOR I = 1 TO 100\n  T = T + I\nagain:\n  IF T > 50 THEN GOTO done\n"
                     "  T = T + 1\n  IF T MOD 2 = 0 THEN GOTO again\nNEXT\nT = -1\ndone:\n"
                     "LAST = I\n"},
        // From an inner loop's body to a label of the outer loop's body.
        JumpLoopCase{"FromAnInnerLoopOutward",
                     "T = 0\nFOR I = 1 TO 6\nouter:\n  T = T + 1\n  FOR J = 1 TO 10\n"
                     "    T = T + J\n    IF T MOD 5 = 0 THEN GOTO outer\n  NEXT\nNEXT\n"},
        // Out of a loop in a SUB to a label of the SUB's body, then back into the loop's
        // enclosing block from there.
        JumpLoopCase{"ToALabelOfTheRoutine",
                     "SUB WORK(N)\n  C = 0\nagain:\n  FOR I = 1 TO N\n  mark:\n    C = C + I\n"
                     "    IF C > 40 THEN GOTO finished\n    IF I = 2 AND C < 20 THEN GOTO mark\n"
                     "  NEXT\n  IF C < 30 THEN GOTO again\nfinished:\n  T = T + C\nEND SUB\n"
                     "T = 0\nCALL WORK(3)\nCALL WORK(8)\n"},
        // WHILE and DO bodies, with the label in an IF branch and at the body's start.
        JumpLoopCase{"WhileAndDoBodies",
                     "T = 0\nI = 0\nWHILE I < 5\n  I = I + 1\n  J = 0\n  IF I > 2 THEN\n"
                     "  inner:\n    J = J + 1\n    T = T + J\n    IF J < I THEN GOTO inner\n"
                     "  END IF\nWEND\nK = 0\nDO\nloop1:\n  K = K + 1\n  T = T + K * 2\n"
                     "  IF K MOD 4 <> 0 THEN GOTO loop1\nLOOP UNTIL K > 20\n"},
        // EXIT FOR and RETURN from a body with labels; a recursive FUNCTION around it.
        JumpLoopCase{"ExitAndReturn",
                     "FUNCTION SEEK(N)\n  IF N < 1 THEN RETURN 0\n  FOR I = 1 TO 50\n"
                     "  again:\n    N = N + 1\n    IF N MOD 3 <> 0 THEN GOTO again\n"
                     "    IF N > 30 THEN RETURN N + SEEK(N - 40)\n  NEXT\n  RETURN -1\n"
                     "END FUNCTION\nA = SEEK(2)\nB = 0\nFOR I = 1 TO 10\nmore:\n  B = B + 1\n"
                     "  IF B MOD 4 <> 0 THEN GOTO more\n  IF B > 12 THEN EXIT FOR\nNEXT\nC = I\n"},
        // Dynamic scoping: the SUB's loop writes its caller's local and reads a global; a name
        // it makes first is the SUB's local, not a global.
        JumpLoopCase{"CallersLocalThroughTheLoop",
                     "SUB INNER()\n  FOR I = 1 TO 3\n  again:\n    K = K + 1\n    G = G + K\n"
                     "    FRESH = FRESH + 1\n    IF K MOD 4 <> 0 THEN GOTO again\n  NEXT\n"
                     "  SEEN = FRESH\nEND SUB\nSUB OUTER()\n  K = 0\n  CALL INNER()\n"
                     "  KOUT = K\nEND SUB\nG = 0\nCALL OUTER()\n"},
        // A BYREF parameter written in the loop goes through to the caller's variable.
        JumpLoopCase{"ByrefParameterInTheLoop",
                     "SUB BUMP(X)\n  FOR I = 1 TO 3\n  again:\n    X = X + 1\n"
                     "    IF X MOD 5 <> 0 THEN GOTO again\n  NEXT\nEND SUB\nV = 1\nCALL BUMP(V)\n"
                     "W = 0\nCALL BUMP(W)\n"},
        // A text where a number was, mid-loop: the walker takes the statements that meet it,
        // and the doubles' run comes back once the variable holds a number again.
        JumpLoopCase{"TextWhereANumberWas",
                     "T = 0\nFOR R = 1 TO 3\n  I = 0\ntop:\n  I = I + 1\n"
                     "  IF R = 2 AND I = 5 THEN T = \"text\"\n  T = T - I\n"
                     "  IF I = 8 THEN T = LEN(T$) + I\n  IF I < 10 THEN GOTO top\nNEXT\n"},
        // A zero divisor of MOD inside the doubles' run.
        JumpLoopCase{"ZeroDivisorOfMod",
                     "T = 0\nZ = 5\nFOR R = 1 TO 3\n  I = 0\ntop:\n  I = I + 1\n"
                     "  T = T + I MOD Z\n  IF I < 10 THEN GOTO top\n  Z = Z - 2.5\nNEXT\n",
                     true},
        // A label the program does not hold, from a loop body: reported where the walker
        // reports it.
        JumpLoopCase{"UnknownLabel",
                     "T = 0\nFOR I = 1 TO 5\n  T = T + I\n  IF T > 6 THEN GOTO nowhere\nagain:\n"
                     "  T = T + 0.5\nNEXT\nAFTER = 1\n",
                     true},
        // The statement budget runs out inside a GOTO loop that never waits.
        JumpLoopCase{"StatementBudget",
                     "T = 0\nFOR R = 1 TO 2\n  I = 0\ntop:\n  I = I + 1\n  T = T + I\n"
                     "  IF I < 40000 THEN GOTO top\nNEXT\n",
                     true}),
    [](const auto& info) { return info.param.name; });

// GOTO loops of the program's top level: a jump back to a label runs the statements from the
// label to the GOTO from code. `compiled`: the first label of the program has code afterwards.
struct TopLoopCase {
    std::string name;
    std::string program;
    bool compiled = true;
    bool errors = false;
};

void PrintTo(const TopLoopCase& c, std::ostream* out) {
    *out << c.name;
}

class TopLoopAgrees : public ::testing::TestWithParam<TopLoopCase> {};

TEST_P(TopLoopAgrees, WithTheTreeWalker) {
    const TopLoopCase& c = GetParam();
    const BothWays runs = run_both_ways(c.program);
    expect_agrees(runs.outcome, runs.reference, c.errors, {});
    const ast::EvalCache* cache = nullptr;
    for (const ast::Statement& statement : runs.coded->statements)
        if (const auto* mark = statement.kind.get_if<ast::Label>(); mark && !cache)
            cache = &mark->cache;
    ASSERT_NE(cache, nullptr);
    const ast::EvalCache::Entry* entry = cache->get();
    EXPECT_EQ(entry != nullptr && entry != ast::EvalCache::nothing(), c.compiled);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, TopLoopAgrees,
    ::testing::Values(
        // The classic loop, its counter made by the loop (a global), the jump in an IF block.
        TopLoopCase{"BackwardLoop",
                    "T = 0\ntop:\nI = I + 1\nT = T + I MOD 7\nIF I < 3000 THEN\n  GOTO top\n"
                    "END IF\nAFTER = T\n"},
        // Walker's statements in IF branches (the walker finishes the branch, the code goes on
        // after the IF), and a forward jump inside the loop.
        TopLoopCase{
            "WalkerStatementsInTheLoop",
            "T = 0\nI = 0\nagain:\nI = I + 1\nIF I MOD 7 = 0 THEN PRINT I;\nIF I MOD 5 = 0 THEN\n"
            "  T = T + 1\n  DELAY 0\n  T = T * 2\nEND IF\nIF I MOD 3 = 0 THEN GOTO skip\n"
            "T = T + 0.5\nskip:\nIF I < 40 THEN GOTO again\nDONE = 1\n"},
        // Out of the loop forward, and to a label before the loop's own.
        TopLoopCase{"OutOfTheLoop",
                    "T = 0\nR = 0\nstart:\nR = R + 1\nI = 0\nloop1:\nI = I + 1\n"
                    "T = T + I * R\nIF T > 400 THEN GOTO done\nIF I < 10 THEN GOTO loop1\n"
                    "IF R < 50 THEN GOTO start\ndone:\nLAST = I\n"},
        // From inside IF branches: a walker's statement before a jump back, and a GOTO out
        // of the loop, which leaves its label pending for the top level.
        TopLoopCase{"JumpsFromBranches",
                    "T = 0\nI = 0\nagain:\nI = I + 1\nIF I = 4 THEN\n  PRINT I\n  GOTO again\n"
                    "END IF\nIF I = 7 THEN\n  T = T + 100\n  GOTO done\nEND IF\nT = T + I\n"
                    "IF I < 9 THEN GOTO again\ndone:\nT = T * 2\n"},
        // A text where a number was: the walker takes the statement that meets it.
        TopLoopCase{"TextWhereANumberWas",
                    "T = 0\nI = 0\ntop:\nI = I + 1\nIF I = 5 THEN T = \"text\"\nT = T - I\n"
                    "IF I = 8 THEN T = 1\nIF I < 12 THEN GOTO top\n"},
        // Errors at their statements: a zero divisor, and the budget of a loop that never
        // waits.
        TopLoopCase{"ZeroDivisor",
                    "T = 0\nZ = 3\nI = 0\ntop:\nI = I + 1\nT = T + I MOD Z\n"
                    "IF I = 6 THEN Z = 0\nIF I < 12 THEN GOTO top\n",
                    true, true},
        TopLoopCase{"StatementBudget",
                    "T = 0\nI = 0\ntop:\nI = I + 1\nT = T + I\nIF I < 60000 THEN GOTO top\n", true,
                    true},
        // A stretch longer than the code takes runs on the walker alone.
        TopLoopCase{"LongStretch",
                    "I = 0\ntop:\nI = I + 1\n" +
                        [] {
                            std::string lines;
                            for (int i = 0; i < 70; ++i) lines += "T = T + I\n";
                            return lines;
                        }() +
                        "IF I < 5 THEN GOTO top\n",
                    false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace velto::core::test

// Compound statements and jumps, run from BASIC source.
#include "../eval/source_fixture.hpp"

namespace velto::core::test {
namespace {

// Tests hand BASIC source to run(), which executes it on the fixture's interpreter, and then read
// the variables back. global() gives a variable's display text, typed() puts the type name in
// front of it, and messages() lists the errors reported. Several results are often joined into one
// string before the comparison, so an expected "1201" can be four variables side by side. A
// numeric variable that the source did not assign reads as 0, which is how the tests show that a
// statement was not reached.
class ControlFlow : public SourceTest {};

struct LoopCase {
    std::string name;
    std::string source;
    std::string passes;  // what the body recorded, in order
    std::string after;   // the loop variable afterwards, typed
};

class ForStatements : public SourceTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(ForStatements, RunTheirPassesAndLeaveTheVariable) {
    // S$ is set before the loop, so a loop with no passes still compares as empty text.
    run("S$ = \"\"\n" + GetParam().source);
    // The streamed messages()[0] is evaluated when the expectation fails, so an empty list is not
    // indexed.
    EXPECT_TRUE(messages().empty()) << messages()[0];
    EXPECT_EQ(global("S$"), GetParam().passes);
    EXPECT_EQ(typed("I"), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ForStatements,
    ::testing::Values(
        LoopCase{"up", "FOR I = 1 TO 3\nS$ = S$ + STR$(I) + \" \"\nNEXT", "1 2 3 ", "FLOAT 4"},
        LoopCase{"empty_range", "FOR I = 3 TO 1\nS$ = S$ + STR$(I)\nNEXT", "", "FLOAT 3"},
        LoopCase{"negative_step", "FOR I = 3 TO 1 STEP -1\nS$ = S$ + STR$(I) + \" \"\nNEXT",
                 "3 2 1 ", "FLOAT 0"},
        LoopCase{"float_step", "FOR I = 0 TO 1 STEP 0.25\nS$ = S$ + STR$(I) + \" \"\nNEXT",
                 "0 0.25 0.5 0.75 1 ", "FLOAT 1.25"},
        LoopCase{"negative_float_step", "FOR I = 1 TO 0 STEP -0.5\nS$ = S$ + STR$(I) + \" \"\nNEXT",
                 "1 0.5 0 ", "FLOAT -0.5"},
        LoopCase{"wrong_direction", "FOR I = 1 TO 5 STEP -1\nS$ = S$ + \"x\"\nNEXT", "", "FLOAT 1"},
        // The body may move the variable; the next pass starts from its new value.
        LoopCase{"body_moves_variable",
                 "FOR I = 1 TO 10\nS$ = S$ + STR$(I) + \" \"\nI = I + 4\nNEXT", "1 6 ", "FLOAT 11"},
        LoopCase{"exit_keeps_value",
                 "FOR I = 1 TO 9\nS$ = S$ + STR$(I)\nIF I = 2 THEN EXIT FOR\nNEXT", "12",
                 "FLOAT 2"}),
    [](const auto& info) { return info.param.name; });

// EXIT FOR must pass through the WHILE that encloses it and end the FOR around both. In the nested
// pair it ends the inner FOR alone, so the outer loop still makes both of its passes.
TEST_F(ControlFlow, ExitForLeavesEveryLoopUpToTheFor) {
    run("FOR I = 1 TO 3\n"
        "  W = 0\n"
        "  WHILE 1\n"
        "    W = W + 1\n"
        "    IF W = 2 THEN EXIT FOR\n"
        "  WEND\n"
        "  NEVER = 1\n"
        "NEXT\n"
        "AFTER = 1\n"
        "FOR A = 1 TO 2\n"
        "  FOR B = 1 TO 5\n"
        "    IF B = 2 THEN EXIT FOR\n"
        "    INNER = INNER + 1\n"
        "  NEXT\n"
        "  OUTER = OUTER + 1\n"
        "NEXT\n");
    EXPECT_EQ(global("I") + global("W") + global("NEVER") + global("AFTER"), "1201");
    // The inner loop counts B = 1 and leaves at B = 2, once for each of the two values of A.
    EXPECT_EQ(global("INNER") + "," + global("OUTER"), "2,2");
    // An exit is a request held by the interpreter until the loop it names takes it. One still
    // pending here could end a later loop.
    EXPECT_FALSE(in().any_exit_requested());
}

// W reaches 4 because EXIT DO leaves the DO and lets the WHILE go on for W = 1 to 3. At W = 4 EXIT
// WHILE comes first and has to end the DO as well as the WHILE around it.
TEST_F(ControlFlow, ExitDoAndExitWhileEndOnlyTheirLoop) {
    run("DO\n"
        "  D = D + 1\n"
        "  IF D = 3 THEN EXIT DO\n"
        "LOOP\n"
        "WHILE W < 10\n"
        "  W = W + 1\n"
        "  DO WHILE 1\n"
        "    IF W = 4 THEN EXIT WHILE\n"
        "    EXIT DO\n"
        "  LOOP\n"
        "WEND\n");
    EXPECT_EQ(global("D") + "," + global("W"), "3,4");
    EXPECT_FALSE(in().any_exit_requested());
}

TEST_F(ControlFlow, ReturnAndExitSubEndTheRoutineFromInsideLoops) {
    // SPUN is assigned before CALL SPIN(), which makes it a global that the SUB changes. SPUN = -1
    // stands after the loop, so an EXIT SUB that ended just the DO would show as -1.
    run("FUNCTION FIRSTBIG(LIMIT)\n"
        "  N = 0\n"
        "  WHILE 1\n"
        "    N = N + 1\n"
        "    IF N * N > LIMIT THEN RETURN N\n"
        "  WEND\n"
        "END FUNCTION\n"
        "SUB SPIN\n"
        "  DO\n"
        "    SPUN = SPUN + 1\n"
        "    IF SPUN = 5 THEN EXIT SUB\n"
        "  LOOP\n"
        "  SPUN = -1\n"
        "END SUB\n"
        "SPUN = 0\n"
        "R = FIRSTBIG(50)\n"
        "CALL SPIN()\n"
        "AFTER = 1\n");
    // 7 * 7 = 49 does not exceed the limit of 50 and 8 * 8 = 64 does, so FIRSTBIG returns 8.
    EXPECT_EQ(global("R") + "," + global("SPUN") + "," + global("AFTER"), "8,5,1");
}

// A condition on DO is tested before the first pass, and one on LOOP after it. C therefore becomes
// 1 although C < 0 does not hold, while E keeps its 0 because DO WHILE 0 makes no pass.
TEST_F(ControlFlow, DoLoopConditionsBeforeAndAfterThePass) {
    run("DO WHILE A < 3\nA = A + 1\nLOOP\n"
        "DO UNTIL B >= 3\nB = B + 1\nLOOP\n"
        "DO\nC = C + 1\nLOOP WHILE C < 0\n"
        "DO\nD = D + 1\nLOOP UNTIL D = 4\n"
        "DO WHILE 0\nE = 1\nLOOP\n");
    EXPECT_EQ(global("A") + global("B") + global("C") + global("D") + global("E"), "33140");
}

TEST_F(ControlFlow, GotoJumpsWithinBodiesAndOutOfLoops) {
    // The first GOTO leaves an IF block for a label in the loop body around it, and the pass
    // continues there. The second leaves the loop itself, and its label stands after T = -1, which
    // must be skipped.
    run("S$ = \"\"\n"
        "FOR I = 1 TO 3\n"
        "  IF I = 2 THEN\n"
        "    GOTO skip\n"
        "  END IF\n"
        "  S$ = S$ + \"a\"\n"
        "skip:\n"
        "  S$ = S$ + STR$(I)\n"
        "NEXT\n"
        "FOR J = 1 TO 9\n"
        "  IF J = 4 THEN\n    GOTO done\n  END IF\n"
        "  T = T + 1\n"
        "NEXT\n"
        "T = -1\n"
        "done:\n"
        "AFTER = 1\n");
    // Pass 1 adds "a1", pass 2 jumps over the "a" and adds "2", and pass 3 adds "a3".
    EXPECT_EQ(global("S$"), "a12a3");
    EXPECT_EQ(typed("J"), "FLOAT 4");
    // T counted the passes for J = 1 to 3 and AFTER is 1.
    EXPECT_EQ(global("T") + global("AFTER"), "31");
    EXPECT_TRUE(messages().empty());
}

// A label is looked for in the statement list of the GOTO and in the lists around it, not inside a
// loop that the GOTO stands outside of. The error ends the run, so Y is not assigned either. The
// message gives the label in upper case, however the source spelled it.
TEST_F(ControlFlow, GotoIntoALoopBodyIsNotFound) {
    run("GOTO inside\n"
        "FOR I = 1 TO 3\n"
        "inside:\n"
        "  X = 1\n"
        "NEXT\n"
        "Y = 1\n");
    EXPECT_EQ(messages(),
              std::vector<std::string>{"GOTO target 'INSIDE' not found in current scope"});
    EXPECT_EQ(global("X") + global("Y"), "00");
}

TEST_F(ControlFlow, GotoFromALoopInsideASubContinuesAtTheSubsLabel) {
    // N, M and REACHED are set at the top level before CALL WORK(), so the SUB counts in globals.
    // On the third pass the jump leaves both the IF and the DO before M is counted, which gives N
    // = 3 and M = 2.
    run("SUB WORK\n"
        "  DO\n"
        "    N = N + 1\n"
        "    IF N = 3 THEN\n      GOTO out\n    END IF\n"
        "    M = M + 1\n"
        "  LOOP\n"
        "out:\n"
        "  REACHED = 1\n"
        "END SUB\n"
        "SUB LOST\n"
        "  GOTO nowhere\n"
        "END SUB\n"
        "N = 0\nM = 0\nREACHED = 0\n"
        "CALL WORK()\n"
        "CALL LOST()\n"
        "AFTER = 1\n");
    EXPECT_EQ(global("N") + global("M") + global("REACHED"), "321");
    EXPECT_EQ(messages(),
              std::vector<std::string>{"GOTO target 'NOWHERE' not found in current scope"});
    // The failed GOTO in LOST ends the whole run, not just the SUB.
    EXPECT_EQ(global("AFTER"), "0");
}

struct CaseMatch {
    // BASIC expression pasted after "X = ", so a text selector brings its own quotes.
    std::string selector;
    std::string chosen;
};

class SelectCaseRules : public SourceTest, public ::testing::WithParamInterface<CaseMatch> {};

// The clauses mix numbers, texts, a range and comparisons, so each selector must also get past
// clauses of another kind without an error or a match.
TEST_P(SelectCaseRules, PickTheFirstMatchingClause) {
    run("X = " + GetParam().selector +
        "\n"
        "SELECT CASE X\n"
        "  CASE 0.3\n    R$ = \"point three\"\n"
        "  CASE 5\n    R$ = \"five\"\n"
        "  CASE \"abc\", \"ABD\"\n    R$ = \"text\"\n"
        "  CASE 1 TO 3\n    R$ = \"one to three\"\n"
        "  CASE IS >= 10\n    R$ = \"ten up\"\n"
        "  CASE IS < -1\n    R$ = \"below\"\n"
        "  CASE ELSE\n    R$ = \"else\"\n"
        "END SELECT\n");
    EXPECT_EQ(global("R$"), GetParam().chosen);
}

// 0.1 + 0.2 is not exactly 0.3 in doubles, so equality allows a small tolerance. Text does not
// match a number, so "5" falls to ELSE while VAL("5") matches, and text comparison respects case.
// Both ends of a range belong to it: 3 matches 1 TO 3 and 3.01 does not. IS < -1 is strict, so -1
// falls to ELSE.
INSTANTIATE_TEST_SUITE_P(Selectors, SelectCaseRules,
                         ::testing::Values(CaseMatch{"0.1 + 0.2", "point three"},
                                           CaseMatch{"5", "five"}, CaseMatch{"VAL(\"5\")", "five"},
                                           CaseMatch{"\"5\"", "else"}, CaseMatch{"\"ABD\"", "text"},
                                           CaseMatch{"\"abd\"", "else"},
                                           CaseMatch{"2.5", "one to three"},
                                           CaseMatch{"3", "one to three"},
                                           CaseMatch{"3.01", "else"}, CaseMatch{"10", "ten up"},
                                           CaseMatch{"-7", "below"}, CaseMatch{"-1", "else"}));

// A number selector compares its CASE literals in doubles; the same clauses with every operand
// held in a variable go the general way. Both must pick the same clause, whatever the
// selector's kind (Integer from MOD and INT, Float, text).
class SelectCaseOperands : public SourceTest, public ::testing::WithParamInterface<CaseMatch> {};

TEST_P(SelectCaseOperands, LiteralsAndVariablesPickTheSameClause) {
    // Builds the same clauses around operands given as text, which may be literals or variable
    // names. With SE as the last operand, the clause IS <= -7 becomes IS <= -SE, a negated
    // variable.
    const auto select = [](const std::string& point3, const std::string& two,
                           const std::string& four, const std::string& low, const std::string& high,
                           const std::string& ten, const std::string& seven) {
        return "SELECT CASE X\n  CASE " + point3 + "\n    R$ = \"point three\"\n  CASE " + two +
               ", IS = " + four + "\n    R$ = \"two or four\"\n  CASE " + low + " TO " + high +
               "\n    R$ = \"range\"\n  CASE IS > " + ten + "\n    R$ = \"above ten\"\n" +
               "  CASE IS <= -" + seven + "\n    R$ = \"down\"\n  CASE IS <> " + seven +
               "\n    R$ = \"not seven\"\n  CASE ELSE\n    R$ = \"else\"\nEND SELECT\n";
    };
    // The first result is saved in LITERAL$ before the second SELECT overwrites R$. CASE ELSE
    // makes each SELECT assign R$, so the second result can't be a leftover of the first.
    run("X = " + GetParam().selector + "\n" + select("0.3", "2", "4", "5", "6.5", "10", "7") +
        "LITERAL$ = R$\nP = 0.3\nTW = 2\nFO = 4\nLO = 5\nHI = 6.5\nTE = 10\nSE = 7\n" +
        select("P", "TW", "FO", "LO", "HI", "TE", "SE"));
    EXPECT_TRUE(messages().empty()) << messages()[0];
    EXPECT_EQ(global("LITERAL$"), GetParam().chosen);
    EXPECT_EQ(global("R$"), GetParam().chosen);
}

// The MOD selectors come out as 2, 5 and 7, and INT(4.7) as 4. 6.5 and 5 are the two ends of the
// range. 4.0000001 lies outside the tolerance of equality and goes on to IS <> 7. 10 is not above
// 10, so it lands there too, as does the text "2", which equals no number. 7 fails even that
// clause and reaches ELSE.
INSTANTIATE_TEST_SUITE_P(
    Selectors, SelectCaseOperands,
    ::testing::Values(CaseMatch{"0.1 + 0.2", "point three"}, CaseMatch{"14 MOD 4", "two or four"},
                      CaseMatch{"INT(4.7)", "two or four"}, CaseMatch{"4.0000001", "not seven"},
                      CaseMatch{"6.5", "range"}, CaseMatch{"11 MOD 6", "range"},
                      CaseMatch{"10", "not seven"}, CaseMatch{"10.5", "above ten"},
                      CaseMatch{"-7", "down"}, CaseMatch{"7", "else"},
                      CaseMatch{"21 MOD 14", "else"}, CaseMatch{"\"2\"", "not seven"}));

// The tests of a clause after the match, and of the clauses after it, are not evaluated.
TEST_F(ControlFlow, SelectCaseEvaluatesTestsUpToTheMatch) {
    // SEEN returns its argument and appends it to CALLS$, so a test that was evaluated leaves a
    // trace. Plain literals such as 9 leave none.
    run("FUNCTION SEEN(V)\n  CALLS$ = CALLS$ + STR$(V)\n  RETURN V\nEND FUNCTION\nCALLS$ = \"\"\n"
        "FOR I = 1 TO 3\n  SELECT CASE I\n    CASE SEEN(1), 9\n      R = R + 1\n"
        "    CASE 2, SEEN(20)\n      R = R + 10\n    CASE SEEN(30) TO SEEN(31)\n      R = R + 100\n"
        "    CASE IS = SEEN(3)\n      R = R + 1000\n  END SELECT\nNEXT\n");
    EXPECT_TRUE(messages().empty()) << messages()[0];
    // Pass 1 adds 1, pass 2 adds 10 and pass 3 adds 1000. The range 30 TO 31 does not hold 3, so
    // its 100 is missing.
    EXPECT_EQ(global("R"), "1011");
    EXPECT_EQ(global("CALLS$"), "1112030313");  // 1; 1, 9, 2; 1, 9, 2, 20, 30 TO 31, 3
}

TEST_F(ControlFlow, ForEachWalksACopyOfArraysAndObjects) {
    // The body pushes onto A during the loop. Walking the live array would find a new cell on each
    // pass and not end. With two names before IN, the first gets the index from 0, or the key of
    // an object.
    run("S$ = \"\"\n"
        "A = [10, 20, 30]\n"
        "FOR EACH I, V IN A\n"
        "  S$ = S$ + STR$(I) + \"=\" + STR$(V) + \" \"\n"
        "  PUSH A, 99\n"
        "NEXT\n"
        "O = {\"only\": 7}\n"
        "FOR EACH K, V IN O\n"
        "  K$ = K\n"
        "  OV = V\n"
        "NEXT\n"
        "E = []\n"
        "FOR EACH V IN E\n"
        "  NEVER = 1\n"
        "NEXT\n");
    EXPECT_EQ(global("S$"), "0=10 1=20 2=30 ");
    // The key written as "only" comes back in upper case.
    EXPECT_EQ(global("K$") + ":" + global("OV"), "ONLY:7");
    EXPECT_EQ(global("NEVER"), "0");
    EXPECT_TRUE(messages().empty());
}

// With no passes there is no body to notice the request, so the loop itself has to clear it. The
// request is made directly on the interpreter and the FOR EACH runs as a single statement.
TEST_F(ControlFlow, ForEachOverAnEmptyArrayStillClearsAPendingExit) {
    programs.push_back(parse_program("FOR EACH V IN []\nNEXT"));
    in().request_loop_exit();
    execute_statement(programs.back()->statements[0], in());
    EXPECT_FALSE(in().loop_exit_requested());
}

TEST_F(ControlFlow, ForEachOverANumberIsAnError) {
    run("FOR EACH V IN 5\nNEXT\nAFTER = 1");
    const auto reports = sink->reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].keyword, "FOR EACH");
    // The literal 5 is a FLOAT, and the message names the type and not the value.
    EXPECT_EQ(reports[0].message, "Expected an array or object, got FLOAT");
    EXPECT_EQ(reports[0].hint,
              "FOR EACH iterates over arrays or objects: FOR EACH item IN myArray, FOR EACH key, "
              "value IN myObj");
    EXPECT_EQ(global("AFTER"), "0");
}

TEST_F(ControlFlow, NamespaceIsRestoredAfterItsBlock) {
    run("NAMESPACE GAME\n"
        "  SCORE = 5\n"
        "END NAMESPACE\n"
        "SCORE = 1\n");
    EXPECT_FALSE(in().current_namespace().has_value());
    // Inside the block SCORE is stored as GAME.SCORE. The later SCORE is a separate variable, so
    // both values survive.
    EXPECT_EQ(global("GAME.SCORE") + global("SCORE"), "51");
}

TEST_F(ControlFlow, CooldownRunsOncePerPeriodOfTicks) {
    // The program is parsed once and executed six times, because a cooldown has to remember its
    // last run from one execution to the next.
    programs.push_back(
        parse_program("COOLDOWN 30\n  N = N + 1\nEND COOLDOWN\n"
                      "COOLDOWN 0\n  Z = Z + 1\nEND COOLDOWN\n"));
    // The test sets the tick itself, so the result does not depend on real time.
    auto& tick = in().shared().patterns->global_tick;
    for (const std::uint64_t now : {0, 10, 29, 30, 45, 60}) {
        tick = now;
        execute_block(programs.back()->statements, in());
    }
    // The period of 30 runs at ticks 0, 30 and 60. Ticks 10 and 29 come too early after 0, and 45
    // too early after 30. A period of 0 runs all six times.
    EXPECT_EQ(global("N") + "," + global("Z"), "3,6");
}

// X = 2 also satisfies X > 1, so "two" shows that the later branches are not taken once one has
// matched.
TEST_F(ControlFlow, IfTakesTheFirstTrueBranchOnly) {
    run("X = 2\n"
        "IF X = 1 THEN\n  R$ = \"one\"\n"
        "ELSEIF X = 2 THEN\n  R$ = \"two\"\n"
        "ELSEIF X > 1 THEN\n  R$ = \"more\"\n"
        "ELSE\n  R$ = \"else\"\n"
        "END IF\n");
    EXPECT_EQ(global("R$"), "two");
}

// A single-line IF governs the one statement after THEN (or ELSE); what follows ":" runs on
// either branch.
TEST_F(ControlFlow, SingleLineIfGovernsOneStatementAndTheRestOfTheLineRuns) {
    struct Case {
        const char* source;
        const char* trail;  // S$ afterwards
    };
    // S$ starts empty and T$ holds "t", so a SWAP that ran gives "ta". A GOTO that is taken skips
    // the rest of its line and leaves just "b". In the nested IF the ELSE belongs to the inner
    // one, which gives "ya"; tied to the outer IF it would give "a".
    const Case cases[] = {
        {"IF 0 THEN DELAY 25 : S$ = S$ + \"a\"", "a"},
        {"IF 1 THEN DELAY 1 : S$ = S$ + \"a\"", "a"},
        {"IF 0 THEN SWAP S$, T$ ELSE S$ = \"e\" : S$ = S$ + \"a\"", "ea"},
        {"IF 1 THEN SWAP S$, T$ : S$ = S$ + \"a\"", "ta"},
        {"IF 0 THEN GOTO skip : S$ = S$ + \"a\"\nskip:\nS$ = S$ + \"b\"", "ab"},
        {"IF 1 THEN GOTO skip : S$ = S$ + \"a\"\nskip:\nS$ = S$ + \"b\"", "b"},
        {"IF 1 THEN IF 0 THEN S$ = \"x\" ELSE S$ = \"y\" : S$ = S$ + \"a\"", "ya"},
        {"IF 0 THEN END : S$ = S$ + \"a\"", "a"},
    };
    for (const Case& c : cases) {
        // A fresh interpreter keeps one case's variables out of the next.
        interpreter.reset();
        run(std::string("S$ = \"\" : T$ = \"t\"\n") + c.source);
        EXPECT_TRUE(messages().empty()) << c.source << ": " << messages()[0];
        EXPECT_EQ(global("S$"), c.trail) << c.source;
    }
}

}  // namespace
}  // namespace velto::core::test

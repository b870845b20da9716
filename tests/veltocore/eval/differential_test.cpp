// Every way of writing a program runs on the tree walker alone and with the compiled forms (as
// a game runs, and with register code for every routine body), and the runs must leave the same
// printed text, globals and errors. The programs are the shape kernels of bench/shapes/, their
// loops shortened, and a small program of each shape family, run at top level, as the body of
// a SUB, as the body of a NAMESPACE's SUB and inside a NAMESPACE block.
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "../graphics/scripted_host.hpp"
#include "register_code_fixture.hpp"

namespace velto::core::test {
namespace {

struct Printed {
    Outcome outcome;
    std::vector<std::string> printed;  // PRINT texts, ";" after one that keeps the line
};

// The run of `source` with a stand-in window that answers every request, so that its PRINTs
// can be read back.
Printed run_printing(const std::string& source, const CodePaths& paths) {
    const auto program = parse_program(source);
    velto::core::testing::ScriptedGraphicsHost host;
    auto sink = std::make_shared<RecordingSystemSink>();
    InterpreterOptions options;
    options.system = sink;
    options.graphics_channel = host.channel();
    options.code_paths = paths;
    auto interpreter = Interpreter::create(std::move(options));
    (void)run_program_to_end(*program, *interpreter);
    Printed run{outcome_of(*interpreter, *sink, {}, &Callable::code), {}};
    for (const gfxproto::Print& print : host.sent<gfxproto::Print>())
        run.printed.push_back(print.text + (print.no_newline ? ";" : ""));
    return run;
}

constexpr CodePaths kTreeWalker{.body_code = false,
                                .frame_code = false,
                                .slot_calls = false,
                                .quick_result_calls = false,
                                .result_hand_over = false,
                                .namespace_free_calls = false};

// The compiled runs against the tree walker's; `expect_errors` says whether the program is one
// that reports an error (so that a case cannot pass by failing the same way twice unnoticed).
void expect_same_both_ways(const std::string& source, bool expect_errors) {
    const Printed reference = run_printing(source, kTreeWalker);
    EXPECT_EQ(!reference.outcome.errors.empty(), expect_errors)
        << (reference.outcome.errors.empty() ? "no error" : reference.outcome.errors[0]);
    EXPECT_FALSE(reference.outcome.variables.empty());
    for (const CodePaths& paths : {CodePaths{}, CodePaths{.every_routine = true}}) {
        SCOPED_TRACE(paths.every_routine ? "register code for every routine" : "compiled forms");
        const Printed coded = run_printing(source, paths);
        EXPECT_EQ(coded.printed, reference.printed);
        EXPECT_EQ(coded.outcome.variables, reference.outcome.variables);
        EXPECT_EQ(coded.outcome.errors, reference.outcome.errors);
        EXPECT_EQ(coded.outcome.friendly, reference.outcome.friendly);
    }
}

// ---- the shape kernels

#ifndef VELTO_SHAPES_DIR
#error "VELTO_SHAPES_DIR must name bench/shapes"
#endif

std::vector<std::string> kernel_names() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(VELTO_SHAPES_DIR))
        if (std::filesystem::exists(entry.path() / "main.bas") &&
            entry.path().filename() != "empty")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The kernel with its loops shortened: the rounds (a top-level FOR whose body has a DELAY) run
// twice, every other FOR and a WHILE over a count at most 40 times.
std::string shortened(std::istream& kernel) {
    static const std::regex for_line(R"(^(\s*FOR \w+ = -?\d+ TO )(\d+)\s*$)");
    static const std::regex while_line(R"(^(\s*WHILE \w+ < )(\d+)\s*$)");
    std::vector<std::string> lines;
    for (std::string line; std::getline(kernel, line);) lines.push_back(line);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::smatch match;
        const bool is_for = std::regex_match(lines[i], match, for_line);
        if (!is_for && !std::regex_match(lines[i], match, while_line)) continue;
        int cap = 40;
        if (is_for && match[1].str().front() == 'F') {  // at top level: rounds if it delays
            for (std::size_t j = i + 1; j < lines.size() && lines[j].rfind("NEXT", 0) != 0; ++j)
                if (lines[j].find("DELAY") != std::string::npos) cap = 2;
        }
        const int count = std::min(std::stoi(match[2].str()), cap);
        lines[i] = match[1].str() + std::to_string(count);
    }
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

class ShapeKernel : public ::testing::TestWithParam<std::string> {};

TEST_P(ShapeKernel, LeavesWhatTheTreeWalkerLeaves) {
    std::ifstream file(std::filesystem::path(VELTO_SHAPES_DIR) / GetParam() / "main.bas");
    ASSERT_TRUE(file) << GetParam();
    const std::string source = shortened(file);
    const Printed reference = run_printing(source, kTreeWalker);
    ASSERT_EQ(reference.printed.size(), 1u) << source;  // each prints its one total
    expect_same_both_ways(source, false);
}

INSTANTIATE_TEST_SUITE_P(Kernels, ShapeKernel, ::testing::ValuesIn(kernel_names()),
                         [](const auto& info) { return info.param; });

TEST(ShapeKernels, AreFoundAndShortened) {
    EXPECT_GE(kernel_names().size(), 12u);
    std::istringstream kernel(
        "FOR R = 1 TO 900\n    FOR I = 1 TO 10000\n    WHILE J < 300\n    WEND\n    NEXT\n"
        "    DELAY 0\nNEXT\nFOR I = 0 TO 499\n    T = I\nNEXT\n");
    EXPECT_EQ(shortened(kernel),
              "FOR R = 1 TO 2\n    FOR I = 1 TO 40\n    WHILE J < 40\n    WEND\n    NEXT\n"
              "    DELAY 0\nNEXT\nFOR I = 0 TO 40\n    T = I\nNEXT\n");
}

// ---- the shape families, each at top level and as a SUB's body

struct FamilyCase {
    std::string name;
    std::string routines;  // FUNCTIONs and SUBs the body calls
    std::string globals;   // what the body writes to and the check reads afterwards
    std::string body;
    bool errors = false;
};

std::vector<FamilyCase> family_cases() {
    return {
        {"ResultByName",
         "FUNCTION SQ(N)\n  SQ = N * N\nEND FUNCTION\n"
         "FUNCTION SIGN(N)\n  IF N < 0 THEN\n    SIGN = -1\n  ELSE\n    SIGN = 1\n  END IF\n"
         "END FUNCTION\n",
         "T = 0\n", "FOR I = -5 TO 30\n  T = T + SQ(I) * SIGN(I) - SQ(I - 1)\nNEXT\n"},
        {"ResultByReturn",
         "FUNCTION HYP(A, B)\n  RETURN A * A + B * B\nEND FUNCTION\n"
         "FUNCTION CLIP(X)\n  IF X > 50 THEN RETURN 50\n  RETURN X\nEND FUNCTION\n",
         "T = 0\n", "FOR I = 1 TO 30\n  T = T + CLIP(HYP(I MOD 10, 3)) / 2\nNEXT\n"},
        {"SubByValueAndByref",
         "SUB BUMP(X, BYVAL D)\n  X = X + D\n  D = 0\nEND SUB\n"
         "SUB CLAMP(X, BYVAL LO, BYVAL HI)\n  IF X < LO THEN X = LO\n  IF X > HI THEN X = HI\n"
         "END SUB\n",
         "T = 0\nD = 3\n",
         "FOR I = 1 TO 40\n  V = I MOD 25\n  CALL BUMP(V, D)\n  CALL CLAMP(V, 10, 20)\n"
         "  T = T + V\nNEXT\n"},
        // WHILE and DO tests against a name the body does not have: set, unset (it reads as
        // nothing), given an Integer, and changed by the body's call of a SUB.
        {"WhileAgainstAName", "SUB RAISE()\n  N = N + 5\nEND SUB\n",
         "N = 30\nI = 0\nT = 0\nK = 0\nJ = 0\nL = 7 MOD 4\nM = 0\n",
         "WHILE I < N\n  I = I + 1\n  T = T + I MOD 4\nWEND\nDO WHILE K <= N\n  K = K + 3\nLOOP\n"
         "WHILE J < NOTSET\n  J = J + 1\nWEND\nWHILE L > J\n  J = J + 0.5\nWEND\n"
         "WHILE M < N\n  M = M + 10\n  IF M > 40 THEN CALL RAISE()\nWEND\n"},
        // Loop tests that read cells and members: a search to a sentinel, a cell the body
        // writes, a 2-D cell, an object's member, a test alone, UNTIL and DO forms, Integer
        // cells past 2^53 that only the numbers tell apart, and a search that stops short of a
        // text.
        {"WhileReadsCells", "",
         "DIM A(20) AS INTEGER\nDIM G(6, 6) AS FLOAT\nDIM B(6) AS OBJECT\nDIM W(6) AS INTEGER\n"
         "DIM S(5) AS OBJECT\nFOR J = 0 TO 19\n  A(J) = 20 - J\nNEXT\nA(12) = 0\n"
         "FOR J = 0 TO 5\n  B(J) = {hp: 3 - J}\n  G(J, J) = J * 0.5\nNEXT\n"
         "W(1) = 9007199254740992\nW(0) = W(1) + 1\nW(2) = W(1)\n"
         "FOR J = 0 TO 4\n  S(J) = J\nNEXT\nS(3) = \"three\"\nT = 0\nI = 0\nK = 0\n",
         "WHILE I < 20 AND A(I) <> 0\n  I = I + 1\nWEND\nT = T + I\nI = 0\n"
         "WHILE A(I) > 10\n  A(I) = A(I) - 11\n  T = T + A(I)\n  I = I + 1\nWEND\n"
         "I = 0\nWHILE G(I, I) < 2\n  I = I + 1\nWEND\nT = T + I\nI = 0\n"
         "WHILE B(I).hp > 0 OR I < 2\n  T = T + B(I).hp\n  I = I + 1\nWEND\n"
         "I = 0\nDO UNTIL A(I) = 0\n  I = I + 1\nLOOP\nT = T + I\nK = 0\n"
         "DO\n  K = K + 1\nLOOP WHILE A(K) MOD 3 <> 0 AND K < 12\nT = T + K\nI = 0\n"
         "WHILE (W(I + 1) <> W(I + 2) OR W(I) <> W(I + 1)) AND I < 4\n  I = I + 1\nWEND\n"
         "T = T * 10 + I\nI = 0\nWHILE A(I)\n  I = I + 2\nWEND\nT = T + I\nI = 0\n"
         "WHILE I < 5 AND S(I) <> 2\n  I = I + 1\nWEND\nT = T + I\n"},
        // Tests whose forms cannot decide: a cell past the end (read as 0), a text on the way,
        // a divisor that comes to zero (an error the loop reports from the pass's last
        // statement).
        {"WhileFormsGiveWay", "",
         "DIM A(6) AS FLOAT\nDIM S(6) AS OBJECT\nFOR J = 0 TO 5\n  A(J) = J + 1\n  S(J) = J\nNEXT\n"
         "S(3) = \"x\"\nI = 0\nT = 0\n",
         "WHILE A(I) > 0\n  T = T + A(I)\n  I = I + 1\nWEND\nI = 0\n"
         "WHILE S(I) < 9 AND I < 5\n  I = I + 1\nWEND\nT = T * 10 + I\nI = 0\n"
         "WHILE S(I) - 1 < 9 AND I < 5\n  I = I + 1\nWEND\nT = T * 10 + I\n"},
        // Bodies that copy cells under a test of one comparison: Integers and Floats kept as
        // they are, a text copied on the way (the copy gives way), a copy down to the end.
        {"WhileCopiesCells", "",
         "DIM A(8) AS FLOAT\nDIM S(8) AS OBJECT\nFOR J = 0 TO 7\n  A(J) = J * 1.5\n"
         "  S(J) = J MOD 3\nNEXT\nA(4) = 9 MOD 4\nS(3) = \"x\"\nT = 0\nI = 0\n",
         "WHILE I < 6\n  A(I) = A(I + 1)\n  I = I + 1\nWEND\nI = 0\nWHILE I <= 6\n"
         "  S(I) = S(I + 1)\n  I = I + 1\nWEND\nI = 7\nDO UNTIL I = 0\n  A(I) = A(I - 1)\n"
         "  I = I - 1\nLOOP\nFOR J = 0 TO 7\n  T = T + A(J) * 10 + LEN(STR$(S(J)))\nNEXT\n"},
        {"WhileFormDividesByZero", "", "DIM A(6) AS INTEGER\nA(0) = 5\nA(1) = 2\nI = 0\n",
         "WHILE 10 / A(I) > 1\n  I = I + 1\nWEND\n", true},
        // Tests looked at before the first pass: false at once (no pass) for each kind of
        // test, an Integer or a cell past the end there (the loop looks at it), loops started
        // again and again with none, one and several passes, and DO forms testing first.
        {"WhileTestedFirst", "",
         "DIM A(10) AS INTEGER\nFOR J = 0 TO 9\n  A(J) = (J * 7) MOD 10\nNEXT\nT = 0\nI = 5\n"
         "N = 2\nK = 9 MOD 5\n",
         "WHILE I < 3\n  T = T + 100\nWEND\nWHILE I < N\n  T = T + 100\nWEND\n"
         "WHILE I < 9 AND N > 3\n  T = T + 100\nWEND\nWHILE A(I) > 5 AND I > 0\n  T = T + 100\n"
         "  I = I - 1\nWEND\nWHILE K < 7\n  K = K + 1\n  T = T + 1\nWEND\nI = 10\n"
         "WHILE A(I) > 0\n  T = T + 100\nWEND\nDO WHILE I < 0\n  T = T + 100\nLOOP\n"
         "DO UNTIL I >= 10\n  T = T + 100\nLOOP\nDO UNTIL A(I - 3) < 10 OR I > 20\n"
         "  T = T + 100\nLOOP\nFOR R = 0 TO 9\n  J = R\n  WHILE J > 0 AND A(J - 1) > A(R)\n"
         "    J = J - 1\n    T = T + 1\n  WEND\n  M = R\n  DO WHILE M < 4\n    M = M + 1\n"
         "  LOOP\n  T = T + J * 10 + M\nNEXT\n"},
        {"WhileTestedFirstDividesByZero", "", "DIM A(6) AS INTEGER\nA(1) = 2\nI = 0\nT = 0\n",
         "T = 1\nWHILE 10 / A(I) > 1\n  I = I + 1\nWEND\n", true},
        // One-line FUNCTIONs whose expressions call others and float builtins, given
        // Integers too; one whose result is named like the caller's parameter (its store
        // reaches that parameter); a global of an inner result's name made in the loop.
        {"FunctionsInFunctions",
         "FUNCTION SQ(X)\n  SQ = X * X\nEND FUNCTION\n"
         "FUNCTION DIST(X1, Y1, X2, Y2)\n  DIST = SQR(SQ(X2 - X1) + SQ(Y2 - Y1))\nEND FUNCTION\n"
         "FUNCTION TWICE(X)\n  TWICE = X + X\nEND FUNCTION\n"
         "FUNCTION QUAD(X)\n  QUAD = TWICE(TWICE(X)) - INT(X / 3)\nEND FUNCTION\n"
         "FUNCTION OWN(SQ)\n  OWN = SQ(SQ) + SQ\nEND FUNCTION\n",
         "T = 0\nU = 0\n",
         "FOR I = 1 TO 40\n  T = T + DIST(I, 3, 5, I MOD 7)\nNEXT\nFOR I = 1 TO 40\n"
         "  T = T + QUAD(I MOD 5)\n  IF I = 30 THEN TWICE = 1\nNEXT\nFOR I = 1 TO 40\n"
         "  U = U + OWN(I)\nNEXT\n"},
        // FOR EACH passes whose first one makes a variable: a FUNCTION's result stored by
        // name, and a name new to the loop.
        {"EachMakesItsVariables",
         "FUNCTION SUMOF(K)\n  FOR EACH V IN ARR\n    SUMOF = SUMOF + V * K\n  NEXT\nEND "
         "FUNCTION\n",
         "DIM ARR(6) AS FLOAT\nFOR J = 0 TO 5\n  ARR(J) = J * 1.5\nNEXT\nT = 0\n",
         "FOR K = 1 TO 4\n  T = T + SUMOF(K)\nNEXT\nFOR EACH W IN ARR\n  FRESH = W + 1\n"
         "  T = T + FRESH\nNEXT\n"},
        // SUBs that call FUNCTIONs of IFs and RETURNs (a clamp, one calling another), given
        // Integers and Floats, and a divisor that comes to zero inside one.
        {"SubsCallingClamps",
         "FUNCTION CLAMP(V, LO, HI)\n  IF V < LO THEN RETURN LO\n  IF V > HI THEN RETURN HI\n"
         "  RETURN V\nEND FUNCTION\nFUNCTION STEPTO(A, B)\n  IF A < B THEN RETURN A + 1\n"
         "  RETURN CLAMP(A - 1, B, 100)\nEND FUNCTION\n"
         "SUB UPDATE(BYREF X, V)\n  X = CLAMP(X + V, 0, 100)\nEND SUB\n"
         "SUB BOTH(BYREF X, V)\n  X = STEPTO(X, V) + CLAMP(V \\ 2, 0, 5)\nEND SUB\n"
         "SUB KEEP(BYREF X, V)\n  X = CLAMP(V, 0, 5)\nEND SUB\n",
         "X = 50\nY = 0\nZ = 7 MOD 4\nW = 0\nT = 0\n",
         "FOR I = 1 TO 60\n  CALL UPDATE(X, I MOD 7 - 3)\n  CALL UPDATE(Y, I * 7)\n"
         "  CALL BOTH(Z, I MOD 9)\n  CALL KEEP(W, I MOD 4)\n  T = T + X + Y + Z\nNEXT\n"},
        {"SubCallsAFunctionThatDivides",
         "FUNCTION INV(X)\n  IF X > 3 THEN RETURN 1\n  RETURN 12 / X\nEND FUNCTION\n"
         "SUB ADDINV(BYREF T, X)\n  T = T + INV(X)\nEND SUB\n",
         "T = 0\n", "FOR I = 1 TO 12\n  CALL ADDINV(T, I MOD 6)\nNEXT\n", true},
        // A SUB and a FUNCTION of IF blocks that call one-line FUNCTIONs, one inside another.
        {"RoutinesCallingFunctions",
         "FUNCTION SQ(N)\n  SQ = N * N\nEND FUNCTION\n"
         "FUNCTION HYP2(A, B)\n  HYP2 = SQ(A) + SQ(B)\nEND FUNCTION\n"
         "SUB ADDTO(T, BYVAL D)\n  T = T + HYP2(D, 2) - SQ(D)\nEND SUB\n"
         "FUNCTION FAR(A, B)\n  IF A > B THEN\n    FAR = SQ(A - B)\n  ELSE\n    FAR = -SQ(B)\n"
         "  END IF\nEND FUNCTION\n",
         "T = 0\nV = 0\n",
         "FOR I = 1 TO 40\n  V = I MOD 7\n  CALL ADDTO(T, V)\n  CALL ADDTO(T, I)\n"
         "  T = T + FAR(I, 20)\nNEXT\n"},
        // A loop's CALLs given arithmetic: Integers (MOD, `\`) and Floats, to a BYREF
        // parameter too (a value then, not written back), and a divisor that comes to zero.
        {"SubGivenArithmetic",
         "SUB BUMP(X, D)\n  X = X + D\nEND SUB\nSUB ADDG(D)\n  G = G + D + D\nEND SUB\n",
         "U = 7 MOD 7\nV = 0\nG = 9 \\ 10\nW = 5\n",
         "FOR I = 1 TO 40\n  CALL BUMP(U, I MOD 3)\n  CALL BUMP(V, I * 0.5 - 1)\n"
         "  CALL BUMP(W + 1, I)\n  CALL ADDG(I \\ 4)\n  CALL BUMP(V, V - W)\nNEXT\n"},
        {"SubGivenAZeroDivisor", "SUB ADDG(D)\n  G = G + D\nEND SUB\n", "G = 0\n",
         "FOR I = 1 TO 12\n  CALL ADDG(12 / (I MOD 5))\nNEXT\n", true},
        // A loop's CALL in a branch of a SUB that no slot code takes: it works with texts,
        // sets the loop's variable and names the loop reads, makes a new one, grows an array
        // the loop reads cells of, waits, and leaves the loop with EXIT FOR.
        {"CallsInBranches",
         "SUB NOTE(V)\n  S$ = STR$(V)\n  G = G + LEN(S$)\nEND SUB\n"
         "SUB SKIP()\n  I = I + 2\n  NEWONE = I\nEND SUB\n"
         "SUB GROW()\n  REDIM A(40) AS FLOAT\n  A(35) = 7\n  YIELD\nEND SUB\n"
         "SUB LEAVE()\n  EXIT FOR\nEND SUB\n",
         "G = 0\nT = 0\nDIM A(5) AS FLOAT\n",
         "FOR I = 1 TO 60\n  T = T + I MOD 3 + A(I MOD 5)\n  IF I MOD 7 = 0 THEN CALL NOTE(I)\n"
         "  IF I = 20 THEN CALL SKIP() ELSE T = T + NEWONE\n  IF I = 30 THEN CALL GROW()\n"
         "  IF I > 30 THEN T = T + A(I MOD 40)\n  IF I = 50 THEN CALL LEAVE()\nNEXT\n"
         "FOR K = 1 TO 30\n  IF K MOD 4 = 0 THEN CALL NOTE(K) ELSE T = T - 1\nNEXT\n"},
        {"Recursion",
         "FUNCTION FIB(N)\n  IF N < 2 THEN RETURN N\n  RETURN FIB(N - 1) + FIB(N - 2)\n"
         "END FUNCTION\n"
         "FUNCTION FACT(N)\n  IF N < 2 THEN\n    FACT = 1\n  ELSE\n    FACT = N * FACT(N - 1)\n"
         "  END IF\nEND FUNCTION\n",
         "T = 0\n", "FOR K = 1 TO 12\n  T = T + FIB(K) + FACT(K)\nNEXT\n"},
        {"NamespaceRoutines",
         "NAMESPACE LIB\nFUNCTION SQ(N)\n  SQ = N * N\nEND FUNCTION\n"
         "FUNCTION CLIP(X)\n  IF X > 50 THEN RETURN 50\n  RETURN X\nEND FUNCTION\n"
         "SUB ADDTO(T, BYVAL D)\n  T = T + D\nEND SUB\nEND NAMESPACE\n",
         "T = 0\n",
         "FOR I = -5 TO 30\n  T = T + LIB.SQ(I) - LIB.CLIP(I * 3)\n  CALL LIB.ADDTO(T, I)\nNEXT\n"},
        // Inside a NAMESPACE block: a name read under the namespace and stored globally, a
        // loop variable that a namespace variable hides, a builtin the namespace redefines.
        {"NamespaceShadows", "", "NAMESPACE LIB\n  XX = 2\n  I = 5\nEND NAMESPACE\nXX = 9\nT = 0\n",
         "FOR K = 1 TO 10\n  XX = XX + K\n  T = T + XX\nNEXT\nFOR I = 1 TO 3\n  T = T + I * 100\n"
         "NEXT\n"},
        {"NamespaceHidesABuiltin",
         "NAMESPACE LIB\nFUNCTION ABS(X)\n  ABS = 100\nEND FUNCTION\nEND NAMESPACE\n", "T = 0\n",
         "FOR I = -3 TO 3\n  T = T + ABS(I) + SGN(I)\nNEXT\n"},
        // An IF/RETURN FUNCTION given Integers (MOD, `\`), which it may hand back as they are.
        {"ReturnGivenIntegers",
         "FUNCTION CLIP(X)\n  IF X > 50 THEN RETURN 50\n  RETURN X\nEND FUNCTION\n"
         "FUNCTION HALF(X)\n  IF X < 0 THEN RETURN 0\n  RETURN X / 2\nEND FUNCTION\n",
         "T = 0\nV = 0\nW = 0\n",
         "FOR I = 1 TO 40\n  T = T + CLIP(I MOD 90 * 2) + HALF(I MOD 7)\n  V = CLIP(I \\ 3)\n"
         "  W = W + CLIP(I MOD 9) * 2\nNEXT\n"},
        {"ReturnGivenAZeroDivisor",
         "FUNCTION INV(X)\n  IF X > 3 THEN RETURN 1\n  RETURN 12 / X\nEND FUNCTION\n", "T = 0\n",
         "FOR I = 1 TO 12\n  T = T + INV(I MOD 6)\nNEXT\n", true},
        {"IfBlocks", "", "T = 0\n",
         "FOR I = 1 TO 40\n  M = I MOD 7\n  IF M = 0 THEN\n    T = T + 1\n  ELSEIF M < 3 THEN\n"
         "    T = T + 2\n  ELSEIF M < 5 THEN\n    T = T - 1\n  ELSE\n    T = T + M\n  END IF\n"
         "  IF T > 30 THEN T = T - 30 ELSE T = T + 1\nNEXT\n"},
        {"SelectCase", "", "T = 0\nW$ = \"\"\n",
         "FOR I = 1 TO 40\n  SELECT CASE I MOD 12\n    CASE 0\n      T = T + 5\n"
         "    CASE 1, 2\n      T = T + 1\n    CASE 3 TO 6\n      T = T + 2\n"
         "    CASE IS > 9\n      T = T - 1\n    CASE ELSE\n      T = T + 3\n  END SELECT\n"
         "  SELECT CASE CHR$(65 + I MOD 4)\n    CASE \"A\"\n      W$ = W$ + \"a\"\n"
         "    CASE \"B\" TO \"C\"\n      W$ = W$ + \"b\"\n  END SELECT\nNEXT\n"},
        {"LoopsAndExit", "", "T = 0\n",
         "FOR I = 1 TO 30\n  J = 0\n  WHILE J < 20\n    J = J + 1\n    T = T + J\n  WEND\n"
         "  DO\n    J = J - 3\n    IF J < 5 THEN EXIT DO\n  LOOP\n  DO WHILE J > 0\n"
         "    J = J - 1\n  LOOP\n  FOR K = 1 TO 10\n    IF K * I > 50 THEN EXIT FOR\n"
         "    T = T + K\n  NEXT\n  IF T > 5000 THEN EXIT FOR\nNEXT\n"},
        {"DoLoopsOfEveryForm", "", "T = 0\n",
         "I = 0\nDO WHILE I < 12\n  I = I + 1\n  T = T + I\nLOOP\nDO UNTIL I <= 2\n  I = I - 3\n"
         "  T = T + 1\nLOOP\nDO\n  I = I + 2\n  IF I > 9 THEN EXIT DO\n  T = T * 2\nLOOP\nDO\n"
         "  I = I - 1\n  SELECT CASE I\n    CASE 5\n      EXIT DO\n    CASE ELSE\n"
         "      T = T + I\n  END SELECT\nLOOP WHILE I > 0\nDO\n  I = I + 1\nLOOP UNTIL 20 <= I\n"},
        {"GotoLabels", "", "T = 0\n",
         "C = 12\nagain:\nC = C - 1\nT = T + C\nIF C > 0 THEN\n  GOTO again\nEND IF\n"
         "IF T > 0 THEN GOTO done\nT = -1\ndone:\nT = T * 2\n"},
        {"Arrays", "", "DIM A(41) AS FLOAT\nDIM G(10, 10) AS FLOAT\nT = 0\n",
         "FOR I = 1 TO 40\n  A(I) = A(I - 1) + I MOD 13\nNEXT\nFOR Y = 1 TO 9\n  FOR X = 1 TO 9\n"
         "    G(X, Y) = (G(X - 1, Y) + G(X, Y - 1) + X + Y) MOD 1000\n  NEXT\nNEXT\n"
         "T = A(40) + G(9, 9) + G(5, 7)\n"},
        {"ObjectMembers", "FUNCTION MOVED(X, V)\n  MOVED = X + V\nEND FUNCTION\n",
         "DIM P(20) AS OBJECT\nFOR I = 0 TO 19\n  P(I) = {x: I, v: I MOD 7 - 3}\nNEXT\n"
         "B = {y: 1, vy: 0}\nT = 0\n",
         "FOR F = 1 TO 30\n  FOR I = 0 TO 19\n    P(I).x = MOVED(P(I).x, P(I).v)\n"
         "    IF P(I).x < 0 OR P(I).x > 25 THEN P(I).v = -P(I).v\n  NEXT\n"
         "  B.vy = B.vy + 1\n  B.y = B.y + B.vy\n  IF B.y > 40 THEN B.y = 40: B.vy = 0 - B.vy \\ "
         "2\n"
         "NEXT\nFOR I = 0 TO 19\n  T = T + P(I).x\nNEXT\nT = T + B.y\n"},
        {"Strings", "", "T = 0\nS$ = \"\"\nP$ = \"\"\n",
         "FOR I = 1 TO 40\n  S$ = S$ + CHR$(65 + I MOD 26)\nNEXT\nFOR I = 1 TO 40\n"
         "  P$ = MID$(S$, I MOD 30 + 1, 5)\n  IF P$ < \"M\" THEN\n    T = T + LEN(P$)\n  ELSE\n"
         "    T = T + 1\n  END IF\n  IF LEFT$(P$, 1) = RIGHT$(S$, 1) THEN T = T + 100\nNEXT\n"},
        {"Builtins", "", "T = 0\n",
         "FOR I = 1 TO 40\n  T = T + INT(SQR(I) + ABS(SIN(I)) * 10) + I MOD 3\nNEXT\n"},
        {"PrintInALoop", "", "T = 0\n",
         "FOR I = 1 TO 5\n  T = T + I\n  PRINT T;\n  PRINT \" \"; I\nNEXT\n"},
        // What a fast path can get wrong: a text where a number was, an error's statement and
        // position, a caller's local seen through dynamic scoping.
        {"TextWhereANumberWas", "", "T = 0\nV = 1\n",
         "FOR I = 1 TO 10\n  IF I = 6 THEN V = \"six\"\n  T = T + V * 2\nNEXT\n"},
        {"IndexOutOfBoundsMidLoop", "", "DIM A(5) AS FLOAT\nT = 0\n",
         "FOR I = 1 TO 8\n  A(I) = I * 2\n  T = T + A(I)\nNEXT\n", true},
        {"DivisionByZeroMidLoop", "FUNCTION INV(X)\n  RETURN 10 / X\nEND FUNCTION\n", "T = 0\n",
         "FOR I = 3 TO -3 STEP -1\n  T = T + INV(I)\n  T = T + 1\nNEXT\n", true},
        {"CallersLocalSeenByTheCallee", "SUB ADDK()\n  T = T + K\n  K = K + 1\nEND SUB\n",
         "T = 0\n", "K = 1\nFOR I = 1 TO 10\n  CALL ADDK()\nNEXT\nT = T * 100 + K\n"},
    };
}

void PrintTo(const FamilyCase& c, std::ostream* out) {
    *out << c.name;
}

class ShapeFamily : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(ShapeFamily, AtTopLevelLeavesWhatTheTreeWalkerLeaves) {
    const FamilyCase& c = GetParam();
    expect_same_both_ways(c.routines + c.globals + c.body, c.errors);
}

TEST_P(ShapeFamily, InASubLeavesWhatTheTreeWalkerLeaves) {
    const FamilyCase& c = GetParam();
    expect_same_both_ways(
        c.routines + "SUB BODY()\n" + c.body + "END SUB\n" + c.globals + "CALL BODY()\n", c.errors);
}

// A SUB of a NAMESPACE called from outside, which runs as a plain SUB where the namespace
// changes nothing for it.
TEST_P(ShapeFamily, InANamespacesSubLeavesWhatTheTreeWalkerLeaves) {
    const FamilyCase& c = GetParam();
    expect_same_both_ways(c.routines + "NAMESPACE LIB\nSUB BODY()\n" + c.body +
                              "END SUB\nEND NAMESPACE\n" + c.globals + "CALL LIB.BODY()\n",
                          c.errors);
}

// The same at top level inside a NAMESPACE block, where the body's new names are made under
// the namespace and its loops read them there.
TEST_P(ShapeFamily, InANamespaceBlockLeavesWhatTheTreeWalkerLeaves) {
    const FamilyCase& c = GetParam();
    expect_same_both_ways(c.routines + c.globals + "NAMESPACE LIB\n" + c.body + "END NAMESPACE\n",
                          c.errors);
}

INSTANTIATE_TEST_SUITE_P(Families, ShapeFamily, ::testing::ValuesIn(family_cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace velto::core::test

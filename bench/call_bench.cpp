// Calls per second of user routines, parsed from BASIC source: a one-parameter FUNCTION in an
// expression, a SUB of three parameters called with CALL, and recursive FIB.
#include "source_program.hpp"

namespace velto::core {
namespace {

// Each program makes about 30,000 calls per run, below the statement budget.
constexpr std::string_view kFunction =
    "FUNCTION TWICE(N)\n"
    "  RETURN N * 2\n"
    "END FUNCTION\n"
    "S = 0\n"
    "FOR I = 1 TO 30000\n"
    "  S = S + TWICE(I)\n"
    "NEXT\n";

constexpr std::string_view kSub =
    "SUB NUDGE(BYVAL X, BYVAL Y, BYVAL D)\n"
    "  PX = X + D\n"
    "END SUB\n"
    "PX = 0\n"
    "FOR I = 1 TO 30000\n"
    "  CALL NUDGE(I, 2, 3)\n"
    "NEXT\n";

// FIB(20) makes 21,891 calls.
constexpr std::string_view kFib =
    "FUNCTION FIB(N)\n"
    "  IF N < 2 THEN RETURN N\n"
    "  RETURN FIB(N - 1) + FIB(N - 2)\n"
    "END FUNCTION\n"
    "R = FIB(20)\n";

void BM_FunctionInAnExpression(benchmark::State& state) {
    bench::run_source(state, kFunction, 30000, "calls/s");
}

void BM_SubStatementOfThreeParameters(benchmark::State& state) {
    bench::run_source(state, kSub, 30000, "calls/s");
}

void BM_RecursiveFib(benchmark::State& state) {
    bench::run_source(state, kFib, 21891, "calls/s");
}

BENCHMARK(BM_FunctionInAnExpression)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubStatementOfThreeParameters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecursiveFib)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velto::core

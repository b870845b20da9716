// Statements per second inside the compound statements: a FOR loop whose body branches with IF
// and SELECT CASE, and a WHILE loop, parsed from BASIC source.
#include "source_program.hpp"

namespace velto::core {
namespace {

// About 90,000 statements per run, below the statement budget.
constexpr std::string_view kForBody =
    "FOR I = 1 TO 18000\n"
    "  X = X + I\n"
    "  IF X MOD 2 = 0 THEN\n"
    "    Y = Y + 1\n"
    "  ELSE\n"
    "    Y = Y - 1\n"
    "  END IF\n"
    "  SELECT CASE I MOD 3\n"
    "    CASE 0\n"
    "      Z = Z + 1\n"
    "    CASE ELSE\n"
    "      Z = Z - 1\n"
    "  END SELECT\n"
    "NEXT\n";

constexpr std::string_view kWhileBody =
    "N = 0\n"
    "WHILE N < 30000\n"
    "  N = N + 1\n"
    "  S = S + N\n"
    "WEND\n";

void BM_ForWithBranches(benchmark::State& state) {
    // FOR, then per pass: X, IF, Y, SELECT, Z.
    bench::run_source(state, kForBody, 1 + 18000.0 * 5, "statements/s");
}

void BM_While(benchmark::State& state) {
    bench::run_source(state, kWhileBody, 2 + 30000.0 * 2, "statements/s");
}

BENCHMARK(BM_ForWithBranches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_While)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velto::core

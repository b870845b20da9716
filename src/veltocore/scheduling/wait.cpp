/*
 * Keeps its starting point in a function-local static, initialised once even when threads race.
 */
#include "veltocore/scheduling/wait.hpp"

namespace velto::core {

double elapsed_ms() {
    static const auto start = std::chrono::steady_clock::now();
    const auto since = std::chrono::steady_clock::now() - start;
    return std::chrono::duration<double, std::milli>(since).count();
}

}  // namespace velto::core

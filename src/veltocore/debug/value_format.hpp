// The debugger's texts of values and threads, used by every answer and by the console.
#pragma once

#include <cstdint>
#include <string>

#include "veltocore/value/value.hpp"

namespace velto::core {

// Strings in double quotes (nothing escaped); ranges as ([1, 2]) - ([3, 4]); arrays as
// [Array: 12 elements, shape [3, 4]]; mutations as Mutation[(10, 20), (30, 40)]; numbers,
// coordinates and objects as PRINT shows them.
[[nodiscard]] std::string format_debug_value(const Value& value);

// ThreadId(3) for thread 3.
[[nodiscard]] std::string thread_id_text(std::uint64_t thread_id);

}  // namespace velto::core

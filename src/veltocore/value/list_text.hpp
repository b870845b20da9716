// The one writer of bracketed lists in the texts of values: coordinates, arrays, ranges and
// mutation points, in the display form (PRINT, STR$), the diagnostic form and JSON. Each form
// gives its brackets, its separator and how one item is written.
#pragma once

#include <string>
#include <string_view>

namespace velto::core {

template <typename Items, typename Each>
void append_list(std::string& out, std::string_view open, std::string_view separator,
                 std::string_view close, const Items& items, Each each) {
    out += open;
    bool first = true;
    for (const auto& item : items) {
        if (!first) out += separator;
        first = false;
        each(item);
    }
    out += close;
}

}  // namespace velto::core

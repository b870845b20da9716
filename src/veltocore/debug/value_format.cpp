/*
 * Turns a runtime value into the text the debugger shows, by a switch over the value's kind that
 * appends to one string. Ranges, arrays and mutations are spelled out here through append_list;
 * the remaining kinds go to the value's own fmt_display.
 */
#include "veltocore/debug/value_format.hpp"

#include "veltocore/value/list_text.hpp"

namespace velto::core {

namespace {

// The generic lambda lets std::to_string pick its overload by the element type, so range
// coordinates and array dimensions share this one function.
template <typename Numbers>
void append_numbers(std::string& out, const Numbers& numbers) {
    append_list(out, "[", ", ", "]", numbers, [&out](auto n) { out += std::to_string(n); });
}

}  // namespace

std::string format_debug_value(const Value& value) {
    std::string out;
    switch (value.kind()) {
        case ValueKind::String:
            out += '"';
            out += value.as_text();
            out += '"';
            break;
        case ValueKind::Range: {
            const Range& range = value.as_range();
            out += '(';
            append_numbers(out, range.start);
            out += ") - (";
            append_numbers(out, range.end);
            out += ')';
            break;
        }
        case ValueKind::Array: {
            // Only the length and the dimensions are written, not the elements, so the text stays
            // short for a large array.
            const ArrayRef array = value.as_array();
            out += "[Array: " + std::to_string(array.len()) + " elements, shape ";
            append_numbers(out, array.dimensions());
            out += ']';
            break;
        }
        case ValueKind::Mutation:
            append_list(out, "Mutation[", ", ", "]", value.as_mutation().coords,
                        [&out](const Point2I& point) {
                            out += '(' + std::to_string(point.x) + ", " + std::to_string(point.y) +
                                   ')';
                        });
            break;
        // The switch has no default label: a kind that is not listed would come out as an empty
        // string.
        case ValueKind::Integer:
        case ValueKind::Float:
        case ValueKind::Coordinate:
        case ValueKind::Object:
            value.fmt_display(out);
            break;
    }
    return out;
}

std::string thread_id_text(std::uint64_t thread_id) {
    return "ThreadId(" + std::to_string(thread_id) + ")";
}

}  // namespace velto::core

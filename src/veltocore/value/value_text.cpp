// Text forms of values: the display form (PRINT, STR$, concatenation, messages) and the
// diagnostic form used inside arrays of three or more dimensions.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <span>

#include "veltobase/quoted_text.hpp"
#include "veltocore/value/list_text.hpp"
#include "veltocore/value/value.hpp"

namespace velto::core {

namespace {

void append_int(std::string& out, std::int64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void append_uint(std::string& out, std::uint64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// The fewest significant digits that read back exactly, laid out positionally: 1e100 is a one
// and a hundred zeros, not the double's exact binary expansion.
void append_fixed_shortest(std::string& out, double value) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t e = text.find('e');
    std::string_view mantissa = text.substr(0, e);
    int exponent = 0;
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                    exponent);
    if (!mantissa.empty() && mantissa[0] == '-') {
        out += '-';
        mantissa.remove_prefix(1);
    }
    std::string digits;
    for (char c : mantissa)
        if (c != '.') digits += c;
    // digits d1 d2 ... dn mean d1.d2...dn x 10^exponent.
    const long point = static_cast<long>(exponent) + 1;  // digits before the decimal point
    const long n = static_cast<long>(digits.size());
    if (point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else if (point >= n) {
        out += digits;
        out.append(static_cast<std::size_t>(point - n), '0');
    } else {
        out.append(digits, 0, static_cast<std::size_t>(point));
        out += '.';
        out.append(digits, static_cast<std::size_t>(point), std::string::npos);
    }
}

void append_coordinate_component(std::string& out, double c) {
    if (std::isfinite(c) && std::fabs(c) < 1e10 && c == std::trunc(c)) {
        append_int(out, static_cast<std::int64_t>(c));
        return;
    }
    append_float_text(out, c);
}

// Storages being displayed on the current path; one met again shows as "[...]" / "{...}".
using DisplayPath = std::vector<const void*>;

bool on_path(const DisplayPath& path, const void* identity) {
    return std::find(path.begin(), path.end(), identity) != path.end();
}

void display_into(const Value& value, std::string& out, DisplayPath& path);
void diagnostic_into(const Value& value, std::string& out, DisplayPath& path);

void display_cells(std::span<const Value> cells, std::string& out, DisplayPath& path) {
    append_list(out, "[", ", ", "]", cells,
                [&](const Value& cell) { display_into(cell, out, path); });
}

void display_array(const ArrayRef& array, std::string& out, DisplayPath& path) {
    if (on_path(path, array.identity()) || path.size() >= kMaxNestingDepth) {
        out += "[...]";
        return;
    }
    if (array.poisoned()) {
        out += "[locked]";
        return;
    }
    const Array cells = array.snapshot();
    path.push_back(array.identity());
    const std::size_t stored = cells.data.size();
    if (cells.dimensions.size() == 1) {
        display_cells(cells.data, out, path);
    } else if (cells.dimensions.size() == 2) {
        // Rows x columns cells in storage order; never past the cells actually stored (a pop
        // may have left fewer).
        const std::uint64_t rows = cells.dimensions[0];
        const std::uint64_t columns = cells.dimensions[1];
        out += '[';
        for (std::uint64_t r = 0; r < rows; ++r) {
            if (r > 0) out += ", ";
            const std::uint64_t begin = std::min<std::uint64_t>(r * columns, stored);
            const std::uint64_t end = std::min<std::uint64_t>(begin + columns, stored);
            display_cells(std::span<const Value>(cells.data)
                              .subspan(static_cast<std::size_t>(begin),
                                       static_cast<std::size_t>(end - begin)),
                          out, path);
        }
        out += ']';
    } else {
        out += "Array[";
        for (std::size_t i = 0; i < cells.dimensions.size(); ++i) {
            if (i > 0) out += ", ";
            append_uint(out, cells.dimensions[i]);
        }
        out += "][";
        for (std::size_t i = 0; i < stored; ++i) {
            if (i > 0) out += ", ";
            diagnostic_into(cells.data[i], out, path);
        }
        out += ']';
    }
    path.pop_back();
}

void display_object(const Object& object, std::string& out, DisplayPath& path) {
    if (on_path(path, object.identity()) || path.size() >= kMaxNestingDepth) {
        out += "{...}";
        return;
    }
    const auto members = object.entries();
    path.push_back(object.identity());
    out += '{';
    bool first = true;
    for (const auto& [key, member] : members) {
        if (!first) out += ", ";
        first = false;
        out += key;
        out += ": ";
        display_into(member, out, path);
    }
    out += '}';
    path.pop_back();
}

void display_into(const Value& value, std::string& out, DisplayPath& path) {
    switch (value.kind()) {
        case ValueKind::String:
            out += value.as_text();
            return;
        case ValueKind::Integer:
            append_int(out, value.as_int());
            return;
        case ValueKind::Float:
            append_float_text(out, value.as_float());
            return;
        case ValueKind::Range: {
            const Range& range = value.as_range();
            auto part = [&out](std::int64_t v) { append_int(out, v); };
            append_list(out, "(", ",", ")", range.start, part);
            out += '-';
            append_list(out, "(", ",", ")", range.end, part);
            return;
        }
        case ValueKind::Array:
            display_array(value.as_array(), out, path);
            return;
        case ValueKind::Mutation: {
            append_list(out, "Mutation[", ", ", "]", value.as_mutation().coords,
                        [&out](const Point2I& point) {
                            out += '(';
                            append_int(out, point.x);
                            out += ',';
                            append_int(out, point.y);
                            out += ')';
                        });
            return;
        }
        case ValueKind::Coordinate: {
            append_list(out, "(", ", ", ")", value.as_coordinate().components,
                        [&out](double c) { append_coordinate_component(out, c); });
            return;
        }
        case ValueKind::Object:
            display_object(value.as_object(), out, path);
            return;
    }
}

// Shortest round-trip digits with at least one fractional digit: 0.0, 2.5.
void append_diagnostic_float(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-inf" : "inf";
        return;
    }
    const std::size_t start = out.size();
    append_fixed_shortest(out, value);
    if (out.find('.', start) == std::string::npos) out += ".0";
}

template <typename T, typename Each>
void diagnostic_list(std::string& out, const std::vector<T>& items, Each each) {
    append_list(out, "[", ", ", "]", items, each);
}

void diagnostic_into(const Value& value, std::string& out, DisplayPath& path) {
    switch (value.kind()) {
        case ValueKind::String:
            out += "String(";
            append_quoted(out, value.as_text());
            out += ')';
            return;
        case ValueKind::Integer:
            out += "Integer(";
            append_int(out, value.as_int());
            out += ')';
            return;
        case ValueKind::Float:
            out += "Float(";
            append_diagnostic_float(out, value.as_float());
            out += ')';
            return;
        case ValueKind::Range: {
            const Range& range = value.as_range();
            auto ints = [&out](std::int64_t v) { append_int(out, v); };
            out += "Range(Range { start: ";
            diagnostic_list(out, range.start, ints);
            out += ", end: ";
            diagnostic_list(out, range.end, ints);
            out += " })";
            return;
        }
        case ValueKind::Mutation: {
            const Mutation& m = value.as_mutation();
            out += "Mutation(Mutation { coords: ";
            diagnostic_list(out, m.coords, [&out](const Point2I& p) {
                out += "Point2I { x: ";
                append_int(out, p.x);
                out += ", y: ";
                append_int(out, p.y);
                out += " }";
            });
            out += ", name: ";
            if (m.name) {
                out += "Some(";
                append_quoted(out, *m.name);
                out += ')';
            } else {
                out += "None";
            }
            out += ", registered: ";
            out += m.registered ? "true" : "false";
            out += " })";
            return;
        }
        case ValueKind::Coordinate:
            out += "Coordinate(Coordinate { components: ";
            diagnostic_list(out, value.as_coordinate().components,
                            [&out](double c) { append_diagnostic_float(out, c); });
            out += " })";
            return;
        // Shared storages nested in a diagnostic list show their display form.
        case ValueKind::Array:
            out += "Array(";
            display_array(value.as_array(), out, path);
            out += ')';
            return;
        case ValueKind::Object:
            out += "Object(";
            display_object(value.as_object(), out, path);
            out += ')';
            return;
    }
}

}  // namespace

void append_float_text(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-inf" : "inf";
        return;
    }
    append_fixed_shortest(out, value);
}

std::string float_text(double value) {
    std::string out;
    append_float_text(out, value);
    return out;
}

void Value::fmt_display(std::string& out) const {
    if (kind_ == ValueKind::String) {
        out += as_text();
        return;
    }
    DisplayPath path;
    display_into(*this, out, path);
}

std::string Value::display() const {
    std::string out;
    fmt_display(out);
    return out;
}

void Value::fmt_diagnostic(std::string& out) const {
    DisplayPath path;
    diagnostic_into(*this, out, path);
}

}  // namespace velto::core

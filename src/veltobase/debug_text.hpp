// Diagnostic text of records and closed unions, as unexpected-reply messages show them: the kind
// name, then " { field: value, ... }" for a kind with fields. Texts are quoted, absent optional
// values are None and present ones Some(value), lists are in brackets, maps in braces, floats in
// the shortest form that reads back the same value.
#pragma once

#include <charconv>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "veltobase/closed_union.hpp"
#include "veltobase/quoted_text.hpp"
#include "veltobase/record_fields.hpp"

namespace velto {

// Declared ahead because append_record calls it for each field while its definition calls
// append_record, so nested records and containers recurse through this pair.
template <typename T>
void append_debug_text(std::string& out, const T& value);

namespace detail {

// Byte strings (pixels, video frames) can be megabytes long; their text shows the first bytes.
inline constexpr std::size_t kDebugBytesShown = 32;

// Writes the shortest text that reads back the same. A result that looks like an integer gets
// ".0", so 2.0 comes out of to_chars as "2" and ends as "2.0". The "n" in the search set leaves
// "inf" and "nan" alone, and "e" does the same for exponent forms.
template <typename F>
void append_float(std::string& out, F value) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string_view text(buffer, ec == std::errc{} ? static_cast<std::size_t>(end - buffer) : 0);
    out += text;
    if (text.find_first_of(".eEn") == std::string_view::npos) out += ".0";
}

// These traits pick the branch in append_debug_text by the exact template. Another container, such
// as std::unordered_map, matches none of them and ends at the static_assert there.
template <typename T>
struct is_optional : std::false_type {};
template <typename T>
struct is_optional<std::optional<T>> : std::true_type {};
template <typename T>
struct is_vector : std::false_type {};
template <typename T, typename A>
struct is_vector<std::vector<T, A>> : std::true_type {};
template <typename T>
struct is_map : std::false_type {};
template <typename K, typename V, typename C, typename A>
struct is_map<std::map<K, V, C, A>> : std::true_type {};

// The caller supplies the name, since a union alternative is shown under its kind name and a plain
// record under its record_name.
template <Record R>
void append_record(std::string& out, std::string_view name, const R& record) {
    constexpr auto names = field_names<R>();
    // Only the presence of renders_as_tuple counts, not its value. Such a type loses its name and
    // field names: two fields 1 and 2 give "(1, 2)".
    if constexpr (requires { R::renders_as_tuple; }) {
        out += '(';
        for_each_field(record, [&](auto index, const auto& field) {
            if (index != 0) out += ", ";
            append_debug_text(out, field);
        });
        out += ')';
    } else {
        out += name;
        // A type without fields is its bare name, with no empty braces.
        if constexpr (names.size() == 0) return;
        out += " { ";
        for_each_field(record, [&](auto index, const auto& field) {
            if (index != 0) out += ", ";
            out += names[index];
            out += ": ";
            append_debug_text(out, field);
        });
        out += " }";
    }
}

}  // namespace detail

// The order of the branches matters: bool is also an integral type and would print as 1 or 0 if
// the integral test came first.
template <typename T>
void append_debug_text(std::string& out, const T& value) {
    using namespace detail;
    if constexpr (ClosedUnion<T>) {
        std::visit(
            [&](const auto& alternative) { append_record(out, value.kind_name(), alternative); },
            value.as_variant());
    } else if constexpr (Record<T>) {
        append_record(out, T::record_name, value);
    } else if constexpr (std::is_same_v<T, std::string>) {
        velto::append_quoted(out, value);
    } else if constexpr (std::is_same_v<T, bool>) {
        out += value ? "true" : "false";
    } else if constexpr (std::is_floating_point_v<T>) {
        append_float(out, value);
    } else if constexpr (std::is_enum_v<T>) {
        // Enumerations show their number, not a name, because nothing here maps values to names.
        out += std::to_string(static_cast<std::uint32_t>(value));
    } else if constexpr (std::is_integral_v<T>) {
        // std::to_string promotes a std::uint8_t to int, so a byte prints as a number and not as a
        // character.
        out += std::to_string(value);
    } else if constexpr (is_optional<T>::value) {
        if (!value) {
            out += "None";
        } else {
            out += "Some(";
            append_debug_text(out, *value);
            out += ')';
        }
    } else if constexpr (is_vector<T>::value) {
        constexpr bool bytes = std::is_same_v<typename T::value_type, std::uint8_t>;
        out += '[';
        std::size_t shown = 0;
        for (const auto& element : value) {
            // Only byte lists are cut. With 40 bytes the loop prints 32 values, then ", ... (40
            // bytes)"; exactly 32 bytes are printed whole, because the loop ends before this test
            // is reached again.
            if (bytes && shown == kDebugBytesShown) {
                out += ", ... (" + std::to_string(value.size()) + " bytes)";
                break;
            }
            if (shown++ != 0) out += ", ";
            append_debug_text(out, element);
        }
        out += ']';
    } else if constexpr (is_map<T>::value) {
        out += '{';
        bool first = true;
        for (const auto& [key, element] : value) {
            if (!first) out += ", ";
            first = false;
            append_debug_text(out, key);
            out += ": ";
            append_debug_text(out, element);
        }
        out += '}';
    } else {
        // The condition depends on T, so it fails only when this branch is instantiated for an
        // unsupported type.
        static_assert(sizeof(T) == 0, "no diagnostic text for this type");
    }
}

template <typename T>
std::string debug_text(const T& value) {
    std::string out;
    append_debug_text(out, value);
    return out;
}

}  // namespace velto

// Field lists for plain records: a record names its fields once with VELTO_FIELDS and gets
// equality, a tuple of references to its fields in declaration order, and the field names as
// texts. The protocol codecs and the diagnostic renderer walk records through this list, so the
// wire form and the debug text can never disagree with the declaration.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace velto {

// fields() is a template so that its tuple type is built only where a record is walked, not in
// every file that includes the record.
// Inside a record: VELTO_FIELDS(Record, first, second, ...), in declaration order.
#define VELTO_FIELDS(Type, ...)                                         \
    static constexpr std::string_view record_name = #Type;              \
    static constexpr std::string_view record_field_list = #__VA_ARGS__; \
    template <int = 0>                                                  \
    auto fields() {                                                     \
        return std::tie(__VA_ARGS__);                                   \
    }                                                                   \
    template <int = 0>                                                  \
    auto fields() const {                                               \
        return std::tie(__VA_ARGS__);                                   \
    }                                                                   \
    bool operator==(const Type&) const = default

// A record without fields (a command or event that carries nothing).
#define VELTO_NO_FIELDS(Type)                                 \
    static constexpr std::string_view record_name = #Type;    \
    static constexpr std::string_view record_field_list = ""; \
    template <int = 0>                                        \
    std::tuple<> fields() const {                             \
        return {};                                            \
    }                                                         \
    bool operator==(const Type&) const = default

template <typename T>
concept Record = requires(const T& r) {
    T::record_name;
    T::record_field_list;
    r.fields();
};

template <Record T>
inline constexpr std::size_t field_count_v =
    std::tuple_size_v<std::remove_cvref_t<decltype(std::declval<const T&>().fields())>>;

// The field names of a record, split from the stringised field list at compile time.
template <Record T>
constexpr std::array<std::string_view, field_count_v<T>> field_names() {
    std::array<std::string_view, field_count_v<T>> names{};
    std::string_view rest = T::record_field_list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == ',')) rest.remove_prefix(1);
        std::size_t end = rest.find(',');
        if (end == std::string_view::npos) end = rest.size();
        std::string_view name = rest.substr(0, end);
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        names[i] = name;
        rest.remove_prefix(end);
    }
    return names;
}

// Calls fn(index, field) for every field of a record, in order.
template <typename R, typename Fn>
void for_each_field(R& record, Fn&& fn) {
    auto refs = record.fields();
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (fn(std::integral_constant<std::size_t, I>{}, std::get<I>(refs)), ...);
    }
    (std::make_index_sequence<std::tuple_size_v<decltype(refs)>>{});
}

}  // namespace velto

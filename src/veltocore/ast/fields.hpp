// Field lists of the program-tree records, so that generic code (the tree printer, the line-map
// rewrite) can walk every record without a hand-written case per kind. Each record is followed
// by VELTO_AST_FIELDS(Type, field...) naming its fields in declaration order; each enumeration
// is declared with VELTO_AST_ENUM(Type, value...), which also gives it enum_name().
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// VELTO_FOR_EACH(macro, a, b, c) expands to macro(a) macro(b) macro(c); up to 256 arguments.
#define VELTO_AST_PARENS ()
#define VELTO_AST_EXPAND(...) \
    VELTO_AST_EXPAND4(VELTO_AST_EXPAND4(VELTO_AST_EXPAND4(VELTO_AST_EXPAND4(__VA_ARGS__))))
#define VELTO_AST_EXPAND4(...) \
    VELTO_AST_EXPAND3(VELTO_AST_EXPAND3(VELTO_AST_EXPAND3(VELTO_AST_EXPAND3(__VA_ARGS__))))
#define VELTO_AST_EXPAND3(...) \
    VELTO_AST_EXPAND2(VELTO_AST_EXPAND2(VELTO_AST_EXPAND2(VELTO_AST_EXPAND2(__VA_ARGS__))))
#define VELTO_AST_EXPAND2(...) \
    VELTO_AST_EXPAND1(VELTO_AST_EXPAND1(VELTO_AST_EXPAND1(VELTO_AST_EXPAND1(__VA_ARGS__))))
#define VELTO_AST_EXPAND1(...) __VA_ARGS__
#define VELTO_FOR_EACH(macro, ...) \
    __VA_OPT__(VELTO_AST_EXPAND(VELTO_AST_FOR_EACH_STEP(macro, __VA_ARGS__)))
#define VELTO_AST_FOR_EACH_STEP(macro, first, ...) \
    macro(first) __VA_OPT__(VELTO_AST_FOR_EACH_AGAIN VELTO_AST_PARENS(macro, __VA_ARGS__))
#define VELTO_AST_FOR_EACH_AGAIN() VELTO_AST_FOR_EACH_STEP

// VELTO_AST_TYPE_LIST(LIST) turns an X-macro list of X(number, Type) entries into the
// comma-separated type list "Type0, Type1, ..." of a variant.
#define VELTO_AST_LIST_ENTRY(number, type) , type
#define VELTO_AST_DROP_FIRST(first, ...) __VA_ARGS__
#define VELTO_AST_APPLY(macro, ...) macro(__VA_ARGS__)
#define VELTO_AST_TYPE_LIST(LIST) VELTO_AST_APPLY(VELTO_AST_DROP_FIRST, LIST(VELTO_AST_LIST_ENTRY))

namespace velto::ast {

// Fields<T>::known is true for every record; Fields<T>::name is its kind name and
// Fields<T>::each(record, visit) calls visit("field", record.field) for each field in order.
template <typename T>
struct Fields {
    static constexpr bool known = false;
};

template <typename T>
concept Record = Fields<T>::known;

namespace detail {
// "LValue::Subscript" -> "Subscript": nested alternatives print under their own name.
constexpr std::string_view last_name_part(std::string_view qualified) {
    const auto colon = qualified.rfind(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}
// True when the kind numbers of a kind list are 0, 1, 2, ... in list order.
constexpr bool counts_up(const std::size_t* numbers, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (numbers[i] != i) return false;
    }
    return true;
}
}  // namespace detail

}  // namespace velto::ast

#define VELTO_AST_VISIT_FIELD(field) visit(#field, self.field);
#define VELTO_AST_FIELDS(Type, ...)                                                     \
    template <>                                                                         \
    struct Fields<Type> {                                                               \
        static constexpr bool known = true;                                             \
        static constexpr std::string_view name = detail::last_name_part(#Type);         \
        template <typename Self, typename Visit>                                        \
        static void each([[maybe_unused]] Self& self, [[maybe_unused]] Visit&& visit) { \
            VELTO_FOR_EACH(VELTO_AST_VISIT_FIELD, __VA_ARGS__)                          \
        }                                                                               \
    };

#define VELTO_AST_ENUM_NAME(value) #value,
#define VELTO_AST_ENUM(Type, ...)                             \
    enum class Type : std::uint8_t { __VA_ARGS__ };           \
    inline constexpr std::string_view Type##_names[] = {      \
        VELTO_FOR_EACH(VELTO_AST_ENUM_NAME, __VA_ARGS__)};    \
    constexpr std::string_view enum_name(Type value) {        \
        return Type##_names[static_cast<std::size_t>(value)]; \
    }

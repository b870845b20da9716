// Closed unions with a fixed kind numbering: one X-macro list `LIST(X)` with entries
// `X(number, Type)` declares a std::variant whose alternative index is the kind number, the kind
// names as texts, and compile-time checks that the list is numbered 0, 1, 2, ... in order.
#pragma once

#include <array>
#include <string_view>
#include <type_traits>
#include <variant>

namespace velto::detail {
// The kind name without namespace qualifiers ("behavior::Move" names the kind "Move").
constexpr std::string_view unqualified(std::string_view name) {
    const auto colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The list's numbers are 0, 1, 2, ... in order; since the variant's types follow the list, each
// kind's variant index is then its number.
template <std::size_t N>
constexpr bool numbered_in_order(const std::size_t (&numbers)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
        if (numbers[i] != i) return false;
    }
    return true;
}

template <typename Void, typename... Ts>
struct variant_of {
    using type = std::variant<Ts...>;
};
}  // namespace velto::detail

#define VELTO_UNION_ALTERNATIVE(number, Type) , Type
#define VELTO_UNION_KIND_NAME(number, Type) ::velto::detail::unqualified(#Type),
#define VELTO_UNION_KIND_NUMBER(number, Type) std::size_t{number},

// Declares `struct Name` deriving from the variant of LIST's types. The struct (not an alias) can
// be forward-declared, so an alternative may hold a list of the union itself. Copy, move,
// destruction and equality visit every kind; for large unions their code is compiled once, in
// the .cpp that says VELTO_CLOSED_UNION_MEMBERS(Name), instead of in every file that copies one.
#define VELTO_CLOSED_UNION(Name, LIST)                                                         \
    struct Name : ::velto::detail::variant_of<void LIST(VELTO_UNION_ALTERNATIVE)>::type {      \
        using Variant = ::velto::detail::variant_of<void LIST(VELTO_UNION_ALTERNATIVE)>::type; \
        using Variant::Variant;                                                                \
        Name();                                                                                \
        Name(const Name&);                                                                     \
        Name(Name&&) noexcept;                                                                 \
        Name& operator=(const Name&);                                                          \
        Name& operator=(Name&&) noexcept;                                                      \
        ~Name();                                                                               \
        static constexpr std::string_view union_name = #Name;                                  \
        static constexpr std::array kind_names{LIST(VELTO_UNION_KIND_NAME)};                   \
        static constexpr std::size_t kind_count = kind_names.size();                           \
        std::string_view kind_name() const { return kind_names[this->index()]; }               \
        const Variant& as_variant() const { return *this; }                                    \
        Variant& as_variant() { return *this; }                                                \
        bool operator==(const Name& other) const;                                              \
    };                                                                                         \
    static_assert(::velto::detail::numbered_in_order({LIST(VELTO_UNION_KIND_NUMBER)}),         \
                  #Name " kinds must be numbered 0, 1, 2, ... in list order")

// The out-of-line members of a closed union; once, in one .cpp.
#define VELTO_CLOSED_UNION_MEMBERS(Name)              \
    Name::Name() = default;                           \
    Name::Name(const Name&) = default;                \
    Name::Name(Name&&) noexcept = default;            \
    Name& Name::operator=(const Name&) = default;     \
    Name& Name::operator=(Name&&) noexcept = default; \
    Name::~Name() = default;                          \
    bool Name::operator==(const Name& other) const {  \
        return as_variant() == other.as_variant();    \
    }

namespace velto {

template <typename T>
concept ClosedUnion = requires {
    T::union_name;
    T::kind_names;
    typename T::Variant;
};

}  // namespace velto

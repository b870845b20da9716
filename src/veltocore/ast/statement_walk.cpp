/*
 * Walks a block depth first and hands each statement to a callback before going down into that
 * statement's own fields. An overload set does the descent: containers, boxes and variants are
 * opened, records are taken apart through their field lists, and expressions and leaf values end
 * the branch. A new record with a field list is therefore walked without a change here.
 */
#include "veltocore/ast/statement_walk.hpp"

#include <array>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

namespace velto::ast {

namespace {

// Walks the fields of tree values down to every nested Statement. Expressions and leaf values
// never hold statements and are skipped without a look inside.
struct NestedStatements {
    const std::function<void(const Statement&)>& visit;

    void operator()(const Statement& statement) const;
    void operator()(const Block& block) const {
        for (const Statement& statement : block) (*this)(statement);
    }
    // These exact overloads win over the generic template at the end. Without the one for
    // std::string, a string would fall through to `value.node` and fail to compile.
    void operator()(const Expr&) const {}
    void operator()(const SourcePosition&) const {}
    void operator()(const Name&) const {}
    void operator()(const std::string&) const {}

    template <typename T>
    void operator()(const std::vector<T>& items) const {
        // Decided at compile time, so a vector of numbers or enums costs no loop.
        if constexpr (!std::is_arithmetic_v<T> && !std::is_enum_v<T>) {
            for (const T& item : items) (*this)(item);
        }
    }
    template <typename T, std::size_t N>
    void operator()(const std::array<T, N>& items) const {
        for (const T& item : items) (*this)(item);
    }
    template <typename T>
    void operator()(const std::optional<T>& value) const {
        if (value) (*this)(*value);
    }
    template <typename T>
    void operator()(const OptBox<T>& value) const {
        if (value) (*this)(*value);
    }
    template <typename T>
    void operator()(const Box<T>& value) const {
        (*this)(*value);
    }
    template <typename... T>
    void operator()(const std::variant<T...>& value) const {
        std::visit(*this, value);
    }
    // Catches what no closer overload takes: plain numbers and enums stop here, and records
    // recurse field by field.
    template <typename T>
    void operator()(const T& value) const {
        if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
            return;
        } else if constexpr (Record<T>) {
            Fields<T>::each(value, [this](const char*, const auto& field) { (*this)(field); });
        } else {
            (*this)(value.node);  // a sub-union: a struct around a variant of records
        }
    }
};

void NestedStatements::operator()(const Statement& statement) const {
    visit(statement);
    // The `ast::` is needed because the member `visit` hides the function of that name.
    ast::visit([this](const auto& record) { (*this)(record); }, statement.kind);
}

}  // namespace

void for_each_statement(const Block& block, const std::function<void(const Statement&)>& visit) {
    NestedStatements{visit}(block);
}

}  // namespace velto::ast

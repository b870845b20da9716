// The line-map rewrite: every statement, at any depth, takes the file and the line of the
// line-map entry of its line in the preprocessed text. Generic over the field lists, so a new
// kind with nested blocks needs nothing here.
#include <array>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

#include "veltocore/ast/build.hpp"

namespace velto::ast {

namespace {

// Walks the fields of tree values down to every nested Statement. Expressions and leaf values
// never hold statements and are skipped without a look inside.
struct NestedStatements {
    const core::LineMap& line_map;

    void operator()(Statement& statement) const { apply_line_map(statement, line_map); }
    void operator()(Block& block) const {
        for (Statement& statement : block) apply_line_map(statement, line_map);
    }
    void operator()(Expr&) const {}
    void operator()(SourcePosition&) const {}  // a record's own copy of a place stays as built
    void operator()(Name&) const {}
    void operator()(std::string&) const {}

    template <typename T>
    void operator()(std::vector<T>& items) const {
        if constexpr (!std::is_arithmetic_v<T> && !std::is_enum_v<T>) {
            for (T& item : items) (*this)(item);
        }
    }
    template <typename T, std::size_t N>
    void operator()(std::array<T, N>& items) const {
        for (T& item : items) (*this)(item);
    }
    template <typename T>
    void operator()(std::optional<T>& value) const {
        if (value) (*this)(*value);
    }
    template <typename T>
    void operator()(OptBox<T>& value) const {
        if (value) (*this)(*value);
    }
    template <typename T>
    void operator()(Box<T>& value) const {
        (*this)(*value);
    }
    template <typename... T>
    void operator()(std::variant<T...>& value) const {
        std::visit(*this, value);
    }
    template <typename T>
    void operator()(T& value) const {
        if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
            return;
        } else if constexpr (Record<T>) {
            Fields<T>::each(value, [this](const char*, auto& field) { (*this)(field); });
        } else {
            (*this)(value.node);  // a sub-union: a struct around a variant of records
        }
    }
};

}  // namespace

void apply_line_map(Statement& statement, const core::LineMap& line_map) {
    SourcePosition& position = statement.position;
    if (position.line >= 1 && position.line <= line_map.size()) {
        const core::LineMapEntry& entry = line_map[position.line - 1];
        position.file = entry.file;
        position.line = entry.line;
    }
    const NestedStatements walk{line_map};
    visit([&walk](auto& record) { walk(record); }, statement.kind);
}

}  // namespace velto::ast

// Kind names of the statement and expression kinds, generated from the kind lists.
#include <array>
#include <string_view>

#include "veltocore/ast/program.hpp"

namespace velto::ast {

namespace {
#define VELTO_AST_KIND_NAME(number, kind) #kind,
constexpr std::array<std::string_view, statement_kind_count> statement_kind_names = {
    VELTO_STATEMENT_KINDS(VELTO_AST_KIND_NAME)};
constexpr std::array<std::string_view, std::variant_size_v<Expr::Node>> expr_kind_names = {
    VELTO_EXPR_KINDS(VELTO_AST_KIND_NAME)};
#undef VELTO_AST_KIND_NAME
}  // namespace

std::string_view kind_name(std::size_t kind) {
    return kind < statement_kind_names.size() ? statement_kind_names[kind] : "?";
}

std::string_view expr_kind_name(std::size_t kind) {
    return kind < expr_kind_names.size() ? expr_kind_names[kind] : "?";
}

}  // namespace velto::ast

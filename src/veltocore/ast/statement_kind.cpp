// Copy, move and destruction of StatementKind: one switch over the kind list, compiled here
// only.
#include <new>
#include <utility>

#include "veltocore/ast/program.hpp"

namespace velto::ast {

StatementKind::StatementKind(const StatementKind& other) : index_(other.index_) {
    switch (index_) {
#define VELTO_AST_COPY_CASE(number, kind)                             \
    case number:                                                      \
        ::new (static_cast<void*>(storage_)) kind(other.get<kind>()); \
        return;
        VELTO_STATEMENT_KINDS(VELTO_AST_COPY_CASE)
#undef VELTO_AST_COPY_CASE
    }
}

StatementKind::StatementKind(StatementKind&& other) noexcept : index_(other.index_) {
    switch (index_) {
#define VELTO_AST_MOVE_CASE(number, kind)                                        \
    case number:                                                                 \
        ::new (static_cast<void*>(storage_)) kind(std::move(other.get<kind>())); \
        return;
        VELTO_STATEMENT_KINDS(VELTO_AST_MOVE_CASE)
#undef VELTO_AST_MOVE_CASE
    }
}

StatementKind& StatementKind::operator=(const StatementKind& other) {
    if (this != &other) {
        StatementKind copy(other);
        *this = std::move(copy);
    }
    return *this;
}

StatementKind& StatementKind::operator=(StatementKind&& other) noexcept {
    if (this != &other) {
        destroy();
        ::new (static_cast<void*>(this)) StatementKind(std::move(other));
    }
    return *this;
}

StatementKind::~StatementKind() {
    destroy();
}

void StatementKind::destroy() noexcept {
    switch (index_) {
#define VELTO_AST_DESTROY_CASE(number, kind) \
    case number:                             \
        get<kind>().~kind();                 \
        return;
        VELTO_STATEMENT_KINDS(VELTO_AST_DESTROY_CASE)
#undef VELTO_AST_DESTROY_CASE
    }
}

}  // namespace velto::ast

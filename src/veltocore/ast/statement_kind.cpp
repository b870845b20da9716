// Copy, move and destruction of StatementKind: one switch over the kind list, compiled here
// only. Records too large to live inside the statement are held through an owning pointer.
#include <new>
#include <utility>

#include "veltocore/ast/program.hpp"

namespace velto::ast {

// Constructs into raw storage_, so it may run only while no live record is there. A large record
// is cloned on the heap, which gives each statement sole ownership of its own.
template <StatementRecord T>
void StatementKind::copy_from(const StatementKind& other) {
    if constexpr (stored_inline<T>) {
        ::new (static_cast<void*>(storage_)) T(other.get<T>());
    } else {
        ::new (static_cast<void*>(storage_)) T*(new T(other.get<T>()));
    }
}

// An inline record is moved from but still alive in `other`, whose destructor ends it later.
// `other` keeps its index_, so it still counts as the same kind.
template <StatementRecord T>
void StatementKind::move_from(StatementKind& other) noexcept {
    if constexpr (stored_inline<T>) {
        ::new (static_cast<void*>(storage_)) T(std::move(other.get<T>()));
    } else {
        // The record stays where it is; the moved-from statement holds nothing.
        T*& owner = *std::launder(reinterpret_cast<T**>(other.storage_));
        ::new (static_cast<void*>(storage_)) T*(std::exchange(owner, nullptr));
    }
}

template <StatementRecord T>
void StatementKind::destroy_as() noexcept {
    if constexpr (stored_inline<T>) {
        get<T>().~T();
    } else {
        // The pointer is null after move_from took the record, and deleting null does nothing.
        delete *std::launder(reinterpret_cast<T**>(storage_));
    }
}

// index_ is set before the switch because it selects the record type to construct.
StatementKind::StatementKind(const StatementKind& other) : index_(other.index_) {
    switch (index_) {
#define VELTO_AST_COPY_CASE(number, kind) \
    case number:                          \
        copy_from<kind>(other);           \
        return;
        VELTO_STATEMENT_KINDS(VELTO_AST_COPY_CASE)
#undef VELTO_AST_COPY_CASE
    }
}

StatementKind::StatementKind(StatementKind&& other) noexcept : index_(other.index_) {
    switch (index_) {
#define VELTO_AST_MOVE_CASE(number, kind) \
    case number:                          \
        move_from<kind>(other);           \
        return;
        VELTO_STATEMENT_KINDS(VELTO_AST_MOVE_CASE)
#undef VELTO_AST_MOVE_CASE
    }
}

StatementKind& StatementKind::operator=(const StatementKind& other) {
    if (this != &other) {
        // Copying into a local first means that a copy that throws leaves this statement
        // unchanged; the move that follows cannot throw.
        StatementKind copy(other);
        *this = std::move(copy);
    }
    return *this;
}

StatementKind& StatementKind::operator=(StatementKind&& other) noexcept {
    if (this != &other) {
        // destroy() leaves index_ as it was, so the whole object is constructed again at once,
        // with the new index_ and record. Without the self check above, this would destroy the
        // very record about to be moved.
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
        destroy_as<kind>();                  \
        return;
        VELTO_STATEMENT_KINDS(VELTO_AST_DESTROY_CASE)
#undef VELTO_AST_DESTROY_CASE
    }
}

}  // namespace velto::ast

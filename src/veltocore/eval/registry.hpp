// VariableRegistry: every variable of a run. Globals shared by all threads, one stack of scopes
// per operating-system thread for routine locals, read-only pseudo-variables served by getters,
// and the names declared with CONST. One registry per run, shared by every interpreter context.
//
// Names are compared byte for byte (the tree upper-cases identifiers). Each distinct name that
// is ever stored is interned once as a `Symbol`, a record with a stable address that also holds
// the global's slot and the name's flags; hot paths resolve a name to its Symbol once and then
// work without hashing. The string-keyed operations below do the same look-up internally.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "veltocore/value/value.hpp"

namespace velto::core {

class InterpreterContext;

using PseudoGetter = std::function<Value()>;
using ContextPseudoGetter = std::function<Value(InterpreterContext&)>;

// One interned name. The global slot is guarded by the registry's globals lock; the flags are
// atomics so that the hot path reads them without a lock.
struct Symbol {
    std::string name;
    bool dotted = false;  // the name contains '.'
    Value global;
    std::atomic<bool> has_global{false};
    std::atomic<bool> reserved{false};
    std::atomic<bool> is_const{false};
    std::shared_ptr<const PseudoGetter> getter;                 // guarded by the getter lock
    std::shared_ptr<const ContextPseudoGetter> context_getter;  // guarded by its own lock
};

// The locals of one routine call (or thread main, handler ...). Small scopes are a flat list.
class Scope {
  public:
    [[nodiscard]] Value* find(const Symbol* symbol) noexcept {
        for (auto& [key, value] : slots_)
            if (key == symbol) return &value;
        return nullptr;
    }
    [[nodiscard]] const Value* find(const Symbol* symbol) const noexcept {
        return const_cast<Scope*>(this)->find(symbol);
    }
    void put(const Symbol* symbol, Value value) {
        if (Value* slot = find(symbol)) {
            Value old = std::exchange(*slot, std::move(value));
            return;
        }
        slots_.emplace_back(symbol, std::move(value));
    }
    [[nodiscard]] std::size_t size() const noexcept { return slots_.size(); }
    void clear() noexcept { slots_.clear(); }
    [[nodiscard]] bool empty() const noexcept { return slots_.empty(); }
    [[nodiscard]] const std::vector<std::pair<const Symbol*, Value>>& slots() const noexcept {
        return slots_;
    }

  private:
    std::vector<std::pair<const Symbol*, Value>> slots_;
};

// Listing record for the debugger.
struct VariableEntry {
    std::string name;
    Value value;
    std::uint64_t thread_id = 0;  // 0 for a global
    std::size_t scope_index = 0;  // 0 for the outermost scope (and for a global)
};

struct ThreadSnapshot {
    std::vector<VariableEntry> variables;
    std::uint64_t thread_id = 0;
    std::size_t depth = 0;
    std::size_t variable_count = 0;
};

class VariableRegistry {
  public:
    VariableRegistry();
    VariableRegistry(const VariableRegistry&) = delete;
    VariableRegistry& operator=(const VariableRegistry&) = delete;
    ~VariableRegistry();

    // The calling thread's id: non-zero and never reused while the process lives.
    [[nodiscard]] static std::uint64_t current_thread_id() noexcept;

    // Name resolution for hot paths. `intern` creates the symbol when missing; `find_symbol`
    // only looks (reads of unknown names must not grow the table).
    [[nodiscard]] Symbol* intern(std::string_view name);
    [[nodiscard]] Symbol* find_symbol(std::string_view name) const;

    // Scopes of the calling thread.
    std::uint64_t ensure_thread_stack();
    void push_scope();
    std::optional<Scope> pop_scope();
    // pop_scope for a caller that drops the scope: its storage is kept for the next push.
    void drop_scope();
    [[nodiscard]] std::size_t scope_depth();
    void declare_local(std::string_view name, Value value);
    void declare_local(Symbol* symbol, Value value);
    void assign_local(std::string_view name, Value value);
    void assign_local(Symbol* symbol, Value value);
    [[nodiscard]] std::optional<Value> get_local(std::string_view name);
    [[nodiscard]] const Value* find_local(const Symbol* symbol);
    [[nodiscard]] bool has_local(std::string_view name);
    [[nodiscard]] bool has_local(const Symbol* symbol) { return find_local(symbol) != nullptr; }

    // Variables.
    [[nodiscard]] Value get(std::string_view name, InterpreterContext& context);
    [[nodiscard]] Value get(const Symbol* symbol, InterpreterContext& context);
    bool set(std::string_view name, Value value);
    bool set(Symbol* symbol, Value value);
    [[nodiscard]] bool exists(std::string_view name);
    [[nodiscard]] bool exists(const Symbol* symbol);
    void declare_const(std::string_view name, Value value);
    [[nodiscard]] bool is_const(std::string_view name) const;

    // Pseudo-variables. A getter runs under its table's read lock, so it must not register.
    void register_pseudo_variable(std::string_view name, PseudoGetter getter);
    void register_context_pseudo_variable(std::string_view name, ContextPseudoGetter getter);
    [[nodiscard]] bool has_pseudo_variable(std::string_view name) const;
    [[nodiscard]] bool has_context_pseudo_variable(std::string_view name) const;
    [[nodiscard]] std::vector<std::string> pseudo_variable_names() const;

    // Listings for the debugger; copies, in table order.
    [[nodiscard]] std::vector<VariableEntry> globals() const;
    [[nodiscard]] std::vector<std::uint64_t> thread_ids() const;
    [[nodiscard]] std::vector<VariableEntry> thread_locals(std::uint64_t thread_id) const;
    [[nodiscard]] std::optional<ThreadSnapshot> thread_snapshot(std::uint64_t thread_id) const;
    [[nodiscard]] std::vector<VariableEntry> all_thread_locals() const;
    [[nodiscard]] std::vector<VariableEntry> visible_variables();
    [[nodiscard]] std::vector<VariableEntry> visible_mutations();
    [[nodiscard]] std::vector<VariableEntry> find_variables(std::string_view text) const;
    [[nodiscard]] Value lookup_for_debugger(std::string_view name);
    [[nodiscard]] std::string dump();

    // Drops the stack of a thread that has ended (its locals are gone anyway), so that a run
    // that starts many short threads does not keep one stack per thread forever.
    void remove_thread_stack(std::uint64_t thread_id);

  private:
    struct ThreadStack {
        std::uint64_t thread_id = 0;
        mutable SharedLock lock;  // taken by the owner for changes and by listings for reads
        std::vector<Scope> scopes;
        std::vector<Scope> spare;  // popped scopes kept for their storage
    };

    ThreadStack& stack();
    ThreadStack* find_stack(std::uint64_t thread_id) const;
    std::vector<VariableEntry> locals_of(const ThreadStack& stack) const;
    std::vector<Symbol*> symbols() const;

    const std::uint64_t uid_;  // identifies this registry in the per-thread stack cache

    mutable SharedLock names_lock_;
    std::deque<Symbol> symbol_storage_;
    std::unordered_map<std::string_view, Symbol*, TextHash, std::equal_to<>> names_;

    mutable SharedLock globals_lock_;
    std::atomic<std::size_t> global_count_{0};

    mutable SharedLock stacks_lock_;
    std::unordered_map<std::uint64_t, std::unique_ptr<ThreadStack>> stacks_;

    mutable SharedLock getters_lock_;
    mutable SharedLock context_getters_lock_;
};

}  // namespace velto::core

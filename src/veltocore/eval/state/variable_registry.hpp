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
    bool dotted = false;      // the name contains '.'
    std::uint32_t id = 0;     // the process-wide number of the name (name_ids.hpp)
    std::uint32_t index = 0;  // dense number within its registry
    Value global;
    std::atomic<bool> has_global{false};
    std::atomic<bool> reserved{false};
    std::atomic<bool> is_const{false};
    std::shared_ptr<const PseudoGetter> getter;                 // guarded by the getter lock
    std::shared_ptr<const ContextPseudoGetter> context_getter;  // guarded by its own lock
};

// The locals of one routine call (or thread main, handler ...), as pop_scope hands them back.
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

namespace detail {
// The calling thread's stack in the registry it used last: most threads use one registry.
struct StackCache {
    std::uint64_t registry_uid = 0;
    void* stack = nullptr;
};
inline constinit thread_local StackCache t_stack_cache{};
}  // namespace detail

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

    // Identifies this registry among all registries of the process; never reused.
    [[nodiscard]] std::uint64_t uid() const noexcept { return uid_; }

    // The calling thread's id: non-zero and never reused while the process lives.
    [[nodiscard]] static std::uint64_t current_thread_id() noexcept;

    // Name resolution for hot paths. `intern` creates the symbol when missing; `find_symbol`
    // only looks (reads of unknown names must not grow the table).
    [[nodiscard]] Symbol* intern(std::string_view name);
    [[nodiscard]] Symbol* find_symbol(std::string_view name) const;
    // The symbol of a name by its process-wide number (name_ids.hpp), or null when the name was
    // never interned here; `text` is the name, for numbers beyond the direct table.
    [[nodiscard]] Symbol* symbol_by_id(std::uint32_t id, std::string_view text) const {
        const std::size_t chunk = id >> kIdChunkBits;
        if (chunk >= kIdChunks) [[unlikely]]
            return find_symbol(text);
        const IdSlot* slots = id_chunks_[chunk].load(std::memory_order_acquire);
        return slots ? slots[id & (kIdChunkSize - 1)].load(std::memory_order_acquire) : nullptr;
    }

    // Scopes of the calling thread.
    std::uint64_t ensure_thread_stack();
    void push_scope() { stack().push_scope(); }
    std::optional<Scope> pop_scope();
    // pop_scope for a caller that drops the scope: its storage is kept for the next push.
    void drop_scope() { stack().drop_scope(); }
    [[nodiscard]] std::size_t scope_depth();
    void declare_local(std::string_view name, Value value);
    void declare_local(Symbol* symbol, Value value) {
        ThreadStack& own = stack();
        WriteGuard guard(own.lock);
        own.declare(symbol, std::move(value));
    }
    // The calling thread's innermost binding of a symbol as a number that stays good while its
    // scope lives (deeper scopes come and go above it), -1 for none; `local_at` reads it back.
    // Loops that update their own variable use these instead of a look-up per pass.
    [[nodiscard]] std::int32_t innermost_binding(const Symbol* symbol) {
        const ThreadStack& own = stack();
        return symbol->index < own.indexed ? own.innermost[symbol->index] : -1;
    }
    [[nodiscard, gnu::always_inline]] Value& local_at(std::int32_t binding) {
        return stack().bindings[static_cast<std::size_t>(binding)].value;
    }
    // Replaces the value of that binding (under the stack's write lock, for listings).
    [[gnu::always_inline]] void set_local_at(std::int32_t binding, Value value) {
        ThreadStack& own = stack();
        Value old;
        WriteGuard guard(own.lock);
        old =
            std::exchange(own.bindings[static_cast<std::size_t>(binding)].value, std::move(value));
    }
    void assign_local(std::string_view name, Value value);
    void assign_local(Symbol* symbol, Value value);
    [[nodiscard]] std::optional<Value> get_local(std::string_view name);
    // The innermost local of that name on the calling thread; the pointer is good until the
    // thread's next scope change.
    [[nodiscard, gnu::always_inline]] const Value* find_local(const Symbol* symbol) {
        return stack().find(symbol);
    }
    // The same, to write in place: for register code, which finds a loop's variables once and
    // runs only while no other thread touches them.
    [[nodiscard, gnu::always_inline]] Value* local_storage(const Symbol* symbol) {
        return stack().find(symbol);
    }
    // The calling thread's innermost locals as they are now, for a run of look-ups between
    // which no scope or local of the thread changes (register code resolving its slots).
    class Locals;
    [[nodiscard]] Locals locals();
    [[nodiscard]] bool has_local(std::string_view name);
    [[nodiscard]] bool has_local(const Symbol* symbol) { return find_local(symbol) != nullptr; }

    // The calling thread's scopes resolved once, for a routine call that opens a scope, binds
    // its parameters and drops the scope again. Used only on that thread, while the call runs.
    class CallScope;
    [[nodiscard]] CallScope open_call_scope();

    // Variables.
    [[nodiscard]] Value get(std::string_view name, InterpreterContext& context);
    [[nodiscard, gnu::always_inline]] Value get(const Symbol* symbol, InterpreterContext& context) {
        if (symbol->reserved.load(std::memory_order_acquire)) [[unlikely]] {
            if (std::optional<Value> served = get_reserved(symbol, context)) return *served;
        }
        if (const Value* local = find_local(symbol)) return *local;
        if (symbol->has_global.load(std::memory_order_acquire)) {
            ReadGuard guard(globals_lock_);
            return symbol->global;
        }
        return Value();
    }
    // The storage of a variable, read without copying it: the calling thread's innermost local,
    // the global while no other thread can write it, or Integer 0 for a name without either;
    // null for a pseudo-variable or a global that needs its lock. Good until the next change
    // of that variable or of the thread's scopes.
    [[nodiscard, gnu::always_inline]] const Value* peek(const Symbol* symbol);
    // peek for a run of reads between which no variable or scope changes (an arithmetic
    // program): the calling thread's stack and whether other threads run are found once.
    class Peeker;
    // Integer 0, what a name without a variable reads as.
    [[nodiscard]] const Value& unassigned() const noexcept { return unassigned_; }
    bool set(std::string_view name, Value value);
    [[gnu::always_inline]] bool set(Symbol* symbol, Value value) { return store(symbol, value); }
    // set with the value taken from `value`, which is left holding the value it replaced (so
    // that it goes after the lock), or Integer 0.
    // A write goes where a read of the name looks first: the calling thread's innermost local,
    // then the global; a name neither holds becomes a global at top level, else a local.
    [[gnu::always_inline]] bool store(Symbol* symbol, Value& value) {
        if (symbol->is_const.load(std::memory_order_acquire)) return false;
        ThreadStack& own = stack();
        if (Value* slot = own.find(symbol)) {
            WriteGuard guard(own.lock);
            slot->swap(value);
            return true;
        }
        if (symbol->has_global.load(std::memory_order_acquire)) {
            WriteGuard guard(globals_lock_);
            symbol->global.swap(value);
            return true;
        }
        set_new(own, symbol, std::move(value));
        return true;
    }
    // The new local that `store` makes inside a routine of a name with no variable on this
    // thread (no local, no global, no constant), given `value`: its storage, good until the
    // thread's next scope change, with `moved` telling whether the thread's other locals moved
    // to make room. Null, with nothing made, at the top level (where the name would become a
    // global) or when the name has a variable after all.
    [[nodiscard, gnu::always_inline]] Value* make_local(const Symbol* symbol, Value&& value,
                                                        bool& moved) {
        ThreadStack& own = stack();
        if (own.scope_starts.size() < 2 || own.find(symbol) ||
            symbol->has_global.load(std::memory_order_acquire)) [[unlikely]]
            return nullptr;
        const Binding* const before = own.bindings.data();
        WriteGuard guard(own.lock);
        own.declare(symbol, std::move(value));
        moved = own.bindings.data() != before;
        return &own.bindings.back().value;
    }
    // The write-through of a BYREF parameter to the caller's variable, made from inside the
    // call: the variable that a read of the name finds from the caller's scope (the scopes below
    // the innermost, then the global). A name the caller has no variable of is stored as `set`
    // stores it, unless the call's own scope holds the name (a parameter named like the
    // caller's variable): the write-back at the end of the call makes it then. False only for a
    // constant.
    bool store_for_caller(Symbol* symbol, Value value);
    // The storage that `set` of the symbol would replace, for a caller that changes the value
    // where it is: null for a constant, for a name with no variable yet, and while other threads
    // may look at variables.
    [[nodiscard, gnu::always_inline]] Value* store_slot(Symbol* symbol) {
        if (variables_locked() || symbol->is_const.load(std::memory_order_acquire)) return nullptr;
        if (Value* local = stack().find(symbol)) return local;
        return symbol->has_global.load(std::memory_order_acquire) ? &symbol->global : nullptr;
    }
    [[nodiscard]] bool exists(std::string_view name);
    [[nodiscard]] bool exists(const Symbol* symbol) {
        return symbol->has_global.load(std::memory_order_acquire) || find_local(symbol);
    }
    // exists, or the name of a pseudo-variable: what a read inside a namespace looks at before
    // it takes a qualified name's variable over the plain name's.
    [[nodiscard]] bool exists_or_reserved(const Symbol* symbol) {
        return symbol->reserved.load(std::memory_order_acquire) || exists(symbol);
    }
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
    // One local: its symbol, its value and the binding of the same symbol that it hides (an
    // index into the thread's binding list, -1 for none).
    struct Binding {
        const Symbol* symbol;
        Value value;
        std::int32_t hidden;
    };
    // A thread's scopes as one list of bindings, innermost last, with the index where each
    // scope starts; `innermost` maps a symbol's index to its innermost binding, so a read is
    // two array look-ups however deep the stack. Only the owning thread changes it.
    struct ThreadStack {
        std::uint64_t thread_id = 0;
        // Taken by the owner for changes and by listings for reads.
        mutable SharedLock lock{SharedLock::TurnGuarded{}};
        std::vector<Binding> bindings;
        std::vector<std::uint32_t> scope_starts{0};
        std::vector<std::int32_t> innermost;
        std::size_t indexed = 0;  // innermost.size(), read by every look-up

        [[nodiscard]] Value* find(const Symbol* symbol) noexcept {
            if (symbol->index >= indexed) return nullptr;
            const std::int32_t at = innermost[symbol->index];
            return at < 0 ? nullptr : &bindings[static_cast<std::size_t>(at)].value;
        }
        // find, skipping the innermost scope.
        [[nodiscard]] Value* find_below_innermost(const Symbol* symbol) noexcept {
            if (symbol->index >= indexed) return nullptr;
            std::int32_t at = innermost[symbol->index];
            if (at >= 0 && static_cast<std::uint32_t>(at) >= scope_starts.back())
                at = bindings[static_cast<std::size_t>(at)].hidden;
            return at < 0 ? nullptr : &bindings[static_cast<std::size_t>(at)].value;
        }
        // Stores in the innermost scope (under the write lock).
        void declare(const Symbol* symbol, Value&& value) {
            if (symbol->index >= indexed) [[unlikely]]
                grow_index(symbol->index);
            std::int32_t& top = innermost[symbol->index];
            if (top >= 0 && static_cast<std::uint32_t>(top) >= scope_starts.back()) {
                Value old =
                    std::exchange(bindings[static_cast<std::size_t>(top)].value, std::move(value));
                return;
            }
            bindings.push_back(Binding{symbol, std::move(value), top});
            top = static_cast<std::int32_t>(bindings.size() - 1);
        }
        [[gnu::always_inline]] void push_scope() {
            WriteGuard guard(lock);
            scope_starts.push_back(static_cast<std::uint32_t>(bindings.size()));
        }
        [[gnu::always_inline]] void drop_scope() {
            if (scope_starts.size() < 2) [[unlikely]]
                return;
            WriteGuard guard(lock);
            const std::size_t start = scope_starts.back();
            while (bindings.size() > start) {
                const Binding& binding = bindings.back();
                innermost[binding.symbol->index] = binding.hidden;
                bindings.pop_back();
            }
            scope_starts.pop_back();
        }
        void grow_index(std::size_t index);
        // Removes the innermost scope's bindings from the index, innermost first.
        void unbind_innermost() noexcept;
    };

    [[gnu::always_inline]] ThreadStack& stack() {
        const detail::StackCache& cache = detail::t_stack_cache;
        if (cache.registry_uid == uid_) [[likely]]
            return *static_cast<ThreadStack*>(cache.stack);
        return attach_stack();
    }
    ThreadStack& attach_stack();
    ThreadStack* find_stack(std::uint64_t thread_id) const;
    std::vector<VariableEntry> locals_of(const ThreadStack& stack) const;
    std::vector<Symbol*> symbols() const;
    std::optional<Value> get_reserved(const Symbol* symbol, InterpreterContext& context);
    void set_new(ThreadStack& own, Symbol* symbol, Value value);
    void publish_id(Symbol& symbol);

    static constexpr std::size_t kIdChunkBits = 10;
    static constexpr std::size_t kIdChunkSize = std::size_t{1} << kIdChunkBits;
    static constexpr std::size_t kIdChunks = 4096;
    using IdSlot = std::atomic<Symbol*>;

    const std::uint64_t uid_;  // identifies this registry in the per-thread stack cache
    const Value unassigned_;

    mutable SharedLock names_lock_;
    std::deque<Symbol> symbol_storage_;
    std::unordered_map<std::string_view, Symbol*, TextHash, std::equal_to<>> names_;
    // Symbols by process-wide name number, in chunks made on demand (under the names lock).
    std::unique_ptr<std::atomic<IdSlot*>[]> id_chunks_;

    mutable SharedLock globals_lock_{SharedLock::TurnGuarded{}};
    std::atomic<std::size_t> global_count_{0};

    mutable SharedLock stacks_lock_;
    std::unordered_map<std::uint64_t, std::unique_ptr<ThreadStack>> stacks_;

    mutable SharedLock getters_lock_;
    mutable SharedLock context_getters_lock_;
};

class VariableRegistry::CallScope {
  public:
    // A new innermost scope for the call's locals.
    explicit CallScope(ThreadStack& stack)
        : stack_(&stack), base_(static_cast<std::uint32_t>(stack.bindings.size())) {
        stack.push_scope();
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;
    // The scope goes when the call ends, also when an error unwinds it.
    [[gnu::always_inline]] ~CallScope() { stack_->drop_scope(); }
    // A parameter of the call; a second parameter of the same name replaces the first.
    [[gnu::always_inline]] void bind(const Symbol* symbol, Value&& value) {
        WriteGuard guard(stack_->lock);
        stack_->declare(symbol, std::move(value));
    }
    // Every parameter under one lock guard, the i-th made by `make(i)`.
    template <typename Make>
    [[gnu::always_inline]] void bind_each(Symbol* const* symbols, std::size_t count, Make&& make) {
        WriteGuard guard(stack_->lock);
        for (std::size_t i = 0; i < count; ++i) stack_->declare(symbols[i], make(i));
    }
    // The binding of the i-th parameter bound, when every parameter has a name of its own: the
    // innermost local of that name for as long as the call runs (a callee's locals come and go
    // above it, and a callee that writes the name writes it here).
    [[nodiscard, gnu::always_inline]] const Value& parameter(std::size_t i) const noexcept {
        return stack_->bindings[base_ + i].value;
    }

  private:
    ThreadStack* stack_;
    std::uint32_t base_;
};

class VariableRegistry::Locals {
  public:
    explicit Locals(ThreadStack& stack) noexcept
        : indexed_(stack.indexed),
          innermost_(stack.innermost.data()),
          bindings_(stack.bindings.data()) {}
    // find_local / local_storage of the symbol.
    [[nodiscard, gnu::always_inline]] Value* find(const Symbol* symbol) const noexcept {
        if (symbol->index >= indexed_) return nullptr;
        const std::int32_t at = innermost_[symbol->index];
        return at < 0 ? nullptr : &bindings_[static_cast<std::size_t>(at)].value;
    }

  private:
    std::size_t indexed_;
    const std::int32_t* innermost_;
    Binding* bindings_;
};

inline VariableRegistry::Locals VariableRegistry::locals() {
    return Locals(stack());
}

class VariableRegistry::Peeker {
  public:
    [[gnu::always_inline]] explicit Peeker(VariableRegistry& registry)
        : stack_(registry.stack()),
          unassigned_(registry.unassigned_),
          concurrent_(variables_locked()) {}
    [[nodiscard, gnu::always_inline]] const Value* peek(const Symbol* symbol) const {
        if (symbol->reserved.load(std::memory_order_acquire)) [[unlikely]]
            return nullptr;
        if (const Value* local = stack_.find(symbol)) return local;
        if (!symbol->has_global.load(std::memory_order_acquire)) return &unassigned_;
        if (concurrent_) [[unlikely]]
            return nullptr;
        return &symbol->global;
    }
    // Whether the symbol has a variable: a local of the calling thread or a global.
    [[nodiscard, gnu::always_inline]] bool holds(const Symbol* symbol) const {
        return stack_.find(symbol) || symbol->has_global.load(std::memory_order_acquire);
    }

  private:
    ThreadStack& stack_;
    const Value& unassigned_;
    const bool concurrent_;
};

inline const Value* VariableRegistry::peek(const Symbol* symbol) {
    return Peeker(*this).peek(symbol);
}

inline VariableRegistry::CallScope VariableRegistry::open_call_scope() {
    return CallScope(stack());
}

}  // namespace velto::core

// The variable registry: name interning, scope stacks, reads and writes, pseudo-variables and
// the debugger listings.
#include "veltocore/eval/state/variable_registry.hpp"

#include <algorithm>

#include "veltocore/eval/state/name_ids.hpp"

namespace velto::core {

namespace {

std::atomic<std::uint64_t> g_next_thread_id{1};
// Numbers are not handed out again, so a stack cached by a thread for a registry that is gone
// cannot match a newer registry, even one at the same address.
std::atomic<std::uint64_t> g_next_registry_uid{1};

using detail::t_stack_cache;

}  // namespace

VariableRegistry::VariableRegistry()
    : uid_(g_next_registry_uid.fetch_add(1)),
      id_chunks_(std::make_unique<std::atomic<IdSlot*>[]>(kIdChunks)) {}

// Clears only the calling thread's cache entry; entries of other threads keep a uid that no later
// registry receives. The chunks are owned through plain pointers and freed here, and the ones
// never allocated are null, which delete[] accepts.
VariableRegistry::~VariableRegistry() {
    if (t_stack_cache.registry_uid == uid_) t_stack_cache = {};
    for (std::size_t i = 0; i < kIdChunks; ++i) delete[] id_chunks_[i].load();
}

// The number is drawn at a thread's first call and then stays with it, the same in every registry
// of the process.
std::uint64_t VariableRegistry::current_thread_id() noexcept {
    thread_local const std::uint64_t id = g_next_thread_id.fetch_add(1);
    return id;
}

// The pointer is used after the lock is released, so a symbol must keep its address for as long as
// the registry lives.
Symbol* VariableRegistry::find_symbol(std::string_view name) const {
    ReadGuard guard(names_lock_);
    const auto it = names_.find(name);
    return it == names_.end() ? nullptr : it->second;
}

// Finds or creates the symbol of a name. Known names need only the read lock; a new one is looked
// up again under the write lock, because another thread may have added it between the two locks.
Symbol* VariableRegistry::intern(std::string_view name) {
    if (Symbol* found = find_symbol(name)) return found;
    WriteGuard guard(names_lock_);
    const auto it = names_.find(name);
    if (it != names_.end()) return it->second;
    Symbol& symbol = symbol_storage_.emplace_back();
    symbol.name = std::string(name);
    symbol.dotted = name.find('.') != std::string_view::npos;
    symbol.id = name_id(name);
    // The id is shared by the whole process, while the index is the position in this registry. The
    // third name interned here has index 2, whatever its id is. Thread stacks use the index to
    // find a binding.
    symbol.index = static_cast<std::uint32_t>(symbol_storage_.size() - 1);
    // The key is a view of the symbol's own copy of the name, since the caller's text may not
    // outlive the call.
    names_.emplace(std::string_view(symbol.name), &symbol);
    publish_id(symbol);
    return &symbol;
}

// Under the names write lock.
void VariableRegistry::publish_id(Symbol& symbol) {
    // The high bits of the id pick the chunk and the low bits the slot in it, so chunks are
    // allocated only for id ranges that occur.
    const std::size_t chunk = symbol.id >> kIdChunkBits;
    if (chunk >= kIdChunks) return;  // found through the name table instead
    IdSlot* slots = id_chunks_[chunk].load(std::memory_order_relaxed);
    if (!slots) {
        slots = new IdSlot[kIdChunkSize];
        for (std::size_t i = 0; i < kIdChunkSize; ++i)
            slots[i].store(nullptr, std::memory_order_relaxed);
        // The slots are nulled before the chunk is published, so a reader that loads the pointer
        // with acquire sees a null or a symbol in each slot, not uninitialised memory.
        id_chunks_[chunk].store(slots, std::memory_order_release);
    }
    slots[symbol.id & (kIdChunkSize - 1)].store(&symbol, std::memory_order_release);
}

std::vector<Symbol*> VariableRegistry::symbols() const {
    ReadGuard guard(names_lock_);
    std::vector<Symbol*> out;
    out.reserve(symbol_storage_.size());
    for (const Symbol& symbol : symbol_storage_) out.push_back(const_cast<Symbol*>(&symbol));
    return out;
}

// Slow path to the calling thread's stack: finds or creates it and remembers it in the thread's
// cache together with the registry's uid. The map holds pointers, so a stack keeps its address
// when other threads are added.
VariableRegistry::ThreadStack& VariableRegistry::attach_stack() {
    const std::uint64_t id = current_thread_id();
    ThreadStack* found = find_stack(id);
    if (!found) {
        WriteGuard guard(stacks_lock_);
        auto& slot = stacks_[id];
        if (!slot) {
            slot = std::make_unique<ThreadStack>();
            slot->thread_id = id;
        }
        found = slot.get();
    }
    t_stack_cache = {uid_, found};
    return *found;
}

// Extends the table to cover index, with -1 for symbols that have no binding: index 5 gives six
// entries. The index must lie beyond the current end, as a smaller size would cut entries off.
void VariableRegistry::ThreadStack::grow_index(std::size_t index) {
    innermost.resize(index + 1, -1);
    indexed = innermost.size();
}

void VariableRegistry::ThreadStack::unbind_innermost() noexcept {
    const std::size_t start = scope_starts.back();
    // Goes from the newest binding to the oldest, so that if a symbol was bound twice in the
    // scope, the binding from before the scope is restored last and stays. Must run while the
    // bindings are still in place.
    for (std::size_t i = bindings.size(); i-- > start;)
        innermost[bindings[i].symbol->index] = bindings[i].hidden;
}

// The lock covers the map only; what is inside the stack has its own lock. The pointer is good
// until remove_thread_stack takes the entry out.
VariableRegistry::ThreadStack* VariableRegistry::find_stack(std::uint64_t thread_id) const {
    ReadGuard guard(stacks_lock_);
    const auto it = stacks_.find(thread_id);
    return it == stacks_.end() ? nullptr : it->second.get();
}

std::uint64_t VariableRegistry::ensure_thread_stack() {
    return stack().thread_id;
}

// Removes the innermost scope and hands its variables to the caller, so their values are not
// destroyed under the stack's lock.
std::optional<Scope> VariableRegistry::pop_scope() {
    ThreadStack& own = stack();
    // The first scope is the top level and is never popped.
    if (own.scope_starts.size() < 2) return std::nullopt;
    Scope removed;
    WriteGuard guard(own.lock);
    // Needs both the last scope start and the symbols of its bindings, so it comes before either
    // is removed.
    own.unbind_innermost();
    const std::size_t start = own.scope_starts.back();
    // With scope starts 0 and 3 and five bindings, positions 3 and 4 move out and three bindings
    // remain.
    for (std::size_t i = start; i < own.bindings.size(); ++i)
        removed.put(own.bindings[i].symbol, std::move(own.bindings[i].value));
    own.bindings.erase(own.bindings.begin() + static_cast<std::ptrdiff_t>(start),
                       own.bindings.end());
    own.scope_starts.pop_back();
    return removed;
}

std::size_t VariableRegistry::scope_depth() {
    return stack().scope_starts.size();
}

void VariableRegistry::declare_local(std::string_view name, Value value) {
    declare_local(intern(name), std::move(value));
}

void VariableRegistry::assign_local(Symbol* symbol, Value value) {
    ThreadStack& own = stack();
    WriteGuard guard(own.lock);
    if (Value* slot = own.find(symbol)) {
        // The slot already holds the new value when the old one is destroyed at the end of this
        // block.
        Value old = std::exchange(*slot, std::move(value));
        return;
    }
    own.declare(symbol, std::move(value));
}

void VariableRegistry::assign_local(std::string_view name, Value value) {
    assign_local(intern(name), std::move(value));
}

std::optional<Value> VariableRegistry::get_local(std::string_view name) {
    // Looks the name up without interning it, so asking about an unknown name does not add a
    // symbol.
    const Symbol* symbol = find_symbol(name);
    if (!symbol) return std::nullopt;
    if (const Value* value = find_local(symbol)) return *value;
    return std::nullopt;
}

bool VariableRegistry::has_local(std::string_view name) {
    const Symbol* symbol = find_symbol(name);
    return symbol && find_local(symbol);
}

// A getter that takes the context wins over a plain one. Each runs under the read lock of its
// table, so it must not register a pseudo-variable of its own kind, which needs the write lock.
// The inner block releases the first lock before the second is taken.
std::optional<Value> VariableRegistry::get_reserved(const Symbol* symbol,
                                                    InterpreterContext& context) {
    {
        ReadGuard guard(context_getters_lock_);
        if (symbol->context_getter) return (*symbol->context_getter)(context);
    }
    ReadGuard guard(getters_lock_);
    if (symbol->getter) return (*symbol->getter)();
    return std::nullopt;
}

Value VariableRegistry::get(std::string_view name, InterpreterContext& context) {
    const Symbol* symbol = find_symbol(name);
    return symbol ? get(symbol, context) : Value();
}

// A name that is neither a global nor a local of the calling thread.
void VariableRegistry::set_new(ThreadStack& own, Symbol* symbol, Value value) {
    // Only the top-level scope is open, so the new name becomes a global; inside a routine it
    // becomes a local of the innermost scope.
    if (own.scope_starts.size() == 1) {
        WriteGuard guard(globals_lock_);
        symbol->global = std::move(value);
        // The value is stored before the flag, so the flag never announces a missing value. The
        // exchange returns the earlier flag, so two threads creating the same global count it
        // once.
        if (!symbol->has_global.exchange(true, std::memory_order_acq_rel)) ++global_count_;
        return;
    }
    WriteGuard guard(own.lock);
    own.declare(symbol, std::move(value));
}

// Stores into a variable as the caller of the running routine sees it: the innermost scope is
// passed over, then the globals are tried. A constant is refused with false before anything is
// touched.
bool VariableRegistry::store_for_caller(Symbol* symbol, Value value) {
    if (symbol->is_const.load(std::memory_order_acquire)) return false;
    ThreadStack& own = stack();
    if (Value* slot = own.find_below_innermost(symbol)) {
        WriteGuard guard(own.lock);
        // After the swap the parameter holds the old value, which is destroyed on return, when the
        // lock has been released.
        slot->swap(value);
        return true;
    }
    if (symbol->has_global.load(std::memory_order_acquire)) {
        WriteGuard guard(globals_lock_);
        symbol->global.swap(value);
        return true;
    }
    if (own.scope_starts.size() == 2) {  // the caller is the top level: a new global
        WriteGuard guard(globals_lock_);
        symbol->global.swap(value);
        if (!symbol->has_global.exchange(true, std::memory_order_acq_rel)) ++global_count_;
        return true;
    }
    if (!own.find(symbol)) set_new(own, symbol, std::move(value));
    return true;
}

bool VariableRegistry::set(std::string_view name, Value value) {
    return set(intern(name), std::move(value));
}

bool VariableRegistry::exists(std::string_view name) {
    const Symbol* symbol = find_symbol(name);
    return symbol && exists(symbol);
}

// Creates a global at the top level and a local inside a routine, then marks the name as constant.
void VariableRegistry::declare_const(std::string_view name, Value value) {
    Symbol* symbol = intern(name);
    ThreadStack& own = stack();
    if (own.scope_starts.size() == 1) {
        // Declared before the guard, so it is destroyed after the guard: the replaced value goes
        // away outside the globals lock.
        Value old;
        WriteGuard guard(globals_lock_);
        old = std::exchange(symbol->global, std::move(value));
        if (!symbol->has_global.exchange(true, std::memory_order_acq_rel)) ++global_count_;
    } else {
        WriteGuard guard(own.lock);
        own.declare(symbol, std::move(value));
    }
    // Raised last, so that a thread seeing the mark also sees the value. It belongs to the symbol
    // and not to one binding, so is_const answers for the name in any scope.
    symbol->is_const.store(true, std::memory_order_release);
}

bool VariableRegistry::is_const(std::string_view name) const {
    const Symbol* symbol = find_symbol(name);
    return symbol && symbol->is_const.load(std::memory_order_acquire);
}

void VariableRegistry::register_pseudo_variable(std::string_view name, PseudoGetter getter) {
    Symbol* symbol = intern(upper_name(name));
    // Raised before the getter is in place; a reader that sees the mark must still check the
    // getter for null, as lookup_for_debugger does.
    symbol->reserved.store(true, std::memory_order_release);
    auto shared = std::make_shared<const PseudoGetter>(std::move(getter));
    WriteGuard guard(getters_lock_);
    symbol->getter = std::move(shared);
}

void VariableRegistry::register_context_pseudo_variable(std::string_view name,
                                                        ContextPseudoGetter getter) {
    Symbol* symbol = intern(upper_name(name));
    symbol->reserved.store(true, std::memory_order_release);
    auto shared = std::make_shared<const ContextPseudoGetter>(std::move(getter));
    WriteGuard guard(context_getters_lock_);
    symbol->context_getter = std::move(shared);
}

// Accepts any letter case, because registration stores the name in upper case. Names that have
// only a context getter give false.
bool VariableRegistry::has_pseudo_variable(std::string_view name) const {
    const Symbol* symbol = find_symbol(upper_name(name));
    if (!symbol) return false;
    ReadGuard guard(getters_lock_);
    return symbol->getter != nullptr;
}

bool VariableRegistry::has_context_pseudo_variable(std::string_view name) const {
    const Symbol* symbol = find_symbol(upper_name(name));
    if (!symbol) return false;
    ReadGuard guard(context_getters_lock_);
    return symbol->context_getter != nullptr;
}

std::vector<std::string> VariableRegistry::pseudo_variable_names() const {
    std::vector<std::string> out;
    // The list is complete and the names lock released before the getters lock is taken. The
    // result follows the order in which names were interned.
    const auto all = symbols();
    ReadGuard guard(getters_lock_);
    for (const Symbol* symbol : all)
        if (symbol->getter) out.push_back(symbol->name);
    return out;
}

std::vector<VariableEntry> VariableRegistry::globals() const {
    std::vector<VariableEntry> out;
    const auto all = symbols();
    ReadGuard guard(globals_lock_);
    for (const Symbol* symbol : all)
        if (symbol->has_global.load(std::memory_order_acquire))
            out.push_back(VariableEntry{symbol->name, symbol->global, 0, 0});
    return out;
}

std::vector<std::uint64_t> VariableRegistry::thread_ids() const {
    std::vector<std::uint64_t> out;
    ReadGuard guard(stacks_lock_);
    for (const auto& [id, stack] : stacks_) out.push_back(id);
    // Sorting makes the listing independent of the map's order and puts threads in the order they
    // were first numbered.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<VariableEntry> VariableRegistry::locals_of(const ThreadStack& stack) const {
    std::vector<VariableEntry> out;
    ReadGuard guard(stack.lock);
    std::size_t scope = 0;
    for (std::size_t i = 0; i < stack.bindings.size(); ++i) {
        while (scope + 1 < stack.scope_starts.size() && stack.scope_starts[scope + 1] <= i) ++scope;
        const Binding& binding = stack.bindings[i];
        out.push_back(VariableEntry{binding.symbol->name, binding.value, stack.thread_id, scope});
    }
    return out;
}

std::vector<VariableEntry> VariableRegistry::thread_locals(std::uint64_t thread_id) const {
    const ThreadStack* found = find_stack(thread_id);
    return found ? locals_of(*found) : std::vector<VariableEntry>{};
}

// An unknown thread gives no snapshot, which sets it apart from a thread that has a stack but no
// variables.
std::optional<ThreadSnapshot> VariableRegistry::thread_snapshot(std::uint64_t thread_id) const {
    const ThreadStack* found = find_stack(thread_id);
    if (!found) return std::nullopt;
    ThreadSnapshot snapshot;
    snapshot.variables = locals_of(*found);
    snapshot.thread_id = thread_id;
    {
        // locals_of has taken and released this lock itself, so it is taken again for the depth.
        ReadGuard guard(found->lock);
        snapshot.depth = found->scope_starts.size();
    }
    snapshot.variable_count = snapshot.variables.size();
    return snapshot;
}

// The ids are collected first and each thread is then listed under its own lock, so the result is
// not one moment across all threads.
std::vector<VariableEntry> VariableRegistry::all_thread_locals() const {
    std::vector<VariableEntry> out;
    for (std::uint64_t id : thread_ids()) {
        auto locals = thread_locals(id);
        out.insert(out.end(), std::make_move_iterator(locals.begin()),
                   std::make_move_iterator(locals.end()));
    }
    return out;
}

// Globals come first, then the calling thread's locals from all its scopes. A local that hides a
// global does not remove it, so a name can appear twice.
std::vector<VariableEntry> VariableRegistry::visible_variables() {
    std::vector<VariableEntry> out = globals();
    auto locals = thread_locals(ensure_thread_stack());
    out.insert(out.end(), std::make_move_iterator(locals.begin()),
               std::make_move_iterator(locals.end()));
    return out;
}

std::vector<VariableEntry> VariableRegistry::visible_mutations() {
    std::vector<VariableEntry> out;
    for (VariableEntry& entry : visible_variables())
        if (entry.value.is_mutation()) out.push_back(std::move(entry));
    return out;
}

// Matches the whole name, not a part of it, after turning the text into upper case.
std::vector<VariableEntry> VariableRegistry::find_variables(std::string_view text) const {
    const std::string wanted = upper_name(text);
    std::vector<VariableEntry> out;
    for (VariableEntry& entry : globals())
        if (entry.name == wanted) out.push_back(std::move(entry));
    for (VariableEntry& entry : all_thread_locals())
        if (entry.name == wanted) out.push_back(std::move(entry));
    return out;
}

// Tries the plain pseudo-variable, then the local, then the global. There is no context here, so
// context getters are not run. An unknown name gives a default Value instead of an error.
Value VariableRegistry::lookup_for_debugger(std::string_view name) {
    const Symbol* symbol = find_symbol(name);
    if (!symbol) return Value();
    if (symbol->reserved.load(std::memory_order_acquire)) {
        ReadGuard guard(getters_lock_);
        if (symbol->getter) return (*symbol->getter)();
    }
    if (const Value* local = find_local(symbol)) return *local;
    if (symbol->has_global.load(std::memory_order_acquire)) {
        ReadGuard guard(globals_lock_);
        return symbol->global;
    }
    return Value();
}

std::string VariableRegistry::dump() {
    std::string out;
    // Works on a copy, so the formatting below runs without the globals lock.
    const auto all_globals = globals();
    if (!all_globals.empty()) {
        out += "SHARED GLOBALS (" + std::to_string(all_globals.size()) + " vars):\n";
        for (const VariableEntry& entry : all_globals) {
            out += "  " + entry.name + " = ";
            entry.value.fmt_display(out);
            out += '\n';
        }
    }
    const std::uint64_t id = current_thread_id();
    const std::string thread_text = "ThreadId(" + std::to_string(id) + ")";
    const auto snapshot = thread_snapshot(id);
    // A thread that has not used this registry has no stack, and dump does not create one.
    if (!snapshot) {
        out += "Thread " + thread_text + ": <no data>";
        return out;
    }
    out += "Thread " + thread_text + " (depth=" + std::to_string(snapshot->depth) +
           ", vars=" + std::to_string(snapshot->variable_count) + ")\n";
    for (const VariableEntry& entry : snapshot->variables) {
        out += "  [Scope " + std::to_string(entry.scope_index) + "] " + entry.name + " = ";
        entry.value.fmt_display(out);
        out += '\n';
    }
    return out;
}

void VariableRegistry::remove_thread_stack(std::uint64_t thread_id) {
    // The cache must forget the stack before it is freed, or this thread's next access would
    // follow a dangling pointer. Only the calling thread's own cache can be reached from here.
    if (thread_id == current_thread_id() && t_stack_cache.registry_uid == uid_) t_stack_cache = {};
    // Declared before the guard so that the stack and its values are destroyed after the lock is
    // released, without holding up other threads.
    std::unique_ptr<ThreadStack> removed;
    WriteGuard guard(stacks_lock_);
    const auto it = stacks_.find(thread_id);
    if (it == stacks_.end()) return;
    removed = std::move(it->second);
    stacks_.erase(it);
}

}  // namespace velto::core

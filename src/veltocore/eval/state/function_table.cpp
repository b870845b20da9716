// The function table's stores and look-ups.
#include "veltocore/eval/state/function_table.hpp"

#include "veltocore/ast/program.hpp"

namespace velto::core {

namespace {
// Builtin parameters are all by value, hence the false for by_ref.
std::vector<Parameter> builtin_params(std::initializer_list<std::string_view> names) {
    std::vector<Parameter> out;
    out.reserve(names.size());
    for (std::string_view name : names) out.push_back(Parameter{upper_name(name), false});
    return out;
}

// Tells whether two entries come from one definition statement. Bodies are compared by address, so
// equal statements elsewhere in the program tree count as a different body, and a builtin never
// matches.
bool same_definition(const Callable& a, const Callable& b) {
    if (a.is_builtin || b.is_builtin || a.body != b.body || a.params.size() != b.params.size())
        return false;
    for (std::size_t i = 0; i < a.params.size(); ++i)
        if (a.params[i].name != b.params[i].name || a.params[i].by_ref != b.params[i].by_ref)
            return false;
    return a.position.line == b.position.line && a.position.column == b.position.column;
}
}  // namespace

Callable Callable::new_builtin(std::string_view name,
                               std::initializer_list<std::string_view> params, BuiltinBody body) {
    Callable out;
    out.name = upper_name(name);
    out.params = builtin_params(params);
    out.builtin = body;
    out.is_builtin = true;
    return out;
}

// The parameter list stays empty, and the variadic flag tells this apart from a builtin that takes
// no arguments.
Callable Callable::new_variadic_builtin(std::string_view name, BuiltinBody body) {
    Callable out;
    out.name = upper_name(name);
    out.builtin = body;
    out.is_builtin = true;
    out.variadic = true;
    return out;
}

Callable Callable::new_user(std::string_view name, std::vector<Parameter> params,
                            const std::vector<ast::Statement>& body, RoutinePosition position) {
    Callable out;
    out.name = upper_name(name);
    out.params = std::move(params);
    // Keeps the address of the statements, not a copy, so the program tree must outlive the entry.
    out.body = &body;
    out.position = std::move(position);
    for (const Parameter& param : out.params) out.any_by_ref = out.any_by_ref || param.by_ref;
    out.dotted = out.name.find('.') != std::string::npos;
    return out;
}

bool assigns_result_only(const Callable& routine) {
    if (!routine.body || routine.body->size() != 1) return false;
    const auto* assignment = routine.body->front().kind.get_if<ast::Assignment>();
    if (!assignment) return false;
    const auto* target = std::get_if<ast::LValue::Variable>(&assignment->target.node);
    // The target must equal the full upper-case name: in a routine LIB.F an assignment to F does
    // not count, one to LIB.F does.
    return target && target->name.view() == routine.name;
}

// The result points into the program tree. A body of more than one statement, or a RETURN without
// a value, gives null.
const ast::Expr* one_line_value_of(const Callable& routine) {
    if (assigns_result_only(routine))
        return &routine.body->front().kind.get_if<ast::Assignment>()->value;
    if (!routine.body || routine.body->size() != 1) return nullptr;
    const auto* returned = routine.body->front().kind.get_if<ast::Return>();
    return returned && returned->value ? &*returned->value : nullptr;
}

void FunctionTable::store(Callable callable, bool keep_identical) {
    // Made before the lock is taken, so readers wait only for the change to the map.
    auto entry = std::make_shared<const Callable>(std::move(callable));
    WriteGuard guard(lock_);
    auto it = routines_.find(std::string_view(entry->name));
    if (it == routines_.end()) {
        // The key is copied out first because the same emplace call gives the entry away.
        const std::string key = entry->name;
        routines_.emplace(key, std::move(entry));
    } else {
        // Leaving here skips the generation step, so look-up caches stay valid when a loop runs
        // the same definition again.
        if (keep_identical && same_definition(*it->second, *entry)) return;
        // find hands out bare pointers, so the old entry is parked here instead of being freed.
        replaced_.push_back(std::move(it->second));
        it->second = std::move(entry);
    }
    // Stepped after the map has changed and still under the lock; a cache that reads the new
    // number and looks again therefore finds the new entry.
    generation_.fetch_add(1, std::memory_order_acq_rel);
}

void FunctionTable::insert(Callable callable) {
    store(std::move(callable), false);
}

void FunctionTable::define(Callable callable) {
    store(std::move(callable), true);
}

std::shared_ptr<const Callable> FunctionTable::get(std::string_view name) const {
    ReadGuard guard(lock_);
    const auto it = routines_.find(name);
    return it == routines_.end() ? nullptr : it->second;
}

const Callable* FunctionTable::find(std::string_view name) const {
    ReadGuard guard(lock_);
    const auto it = routines_.find(name);
    return it == routines_.end() ? nullptr : it->second.get();
}

std::size_t FunctionTable::size() const {
    ReadGuard guard(lock_);
    return routines_.size();
}

}  // namespace velto::core

// The call protocol: builtins over their argument values, a user routine's start and end.
#include "veltocore/eval/code/call.hpp"

#include <array>
#include <vector>

#include "veltocore/eval/code/code.hpp"
#include "veltocore/eval/code/executor.hpp"
#include "veltocore/eval/code/fallback.hpp"

namespace velto::core::code {

namespace {

// Argument lists of builtins that take one, kept per thread with their capacity so that a call
// does not allocate one each time. A body may take the list's storage; the next call then makes
// another.
thread_local std::vector<std::vector<Value>> t_spare_arguments;

class ArgumentList {
  public:
    ArgumentList() {
        if (!t_spare_arguments.empty()) {
            values_ = std::move(t_spare_arguments.back());
            t_spare_arguments.pop_back();
        }
    }
    ~ArgumentList() {
        values_.clear();
        if (values_.capacity() != 0 && t_spare_arguments.size() < 64)
            t_spare_arguments.push_back(std::move(values_));
    }
    ArgumentList(const ArgumentList&) = delete;
    ArgumentList& operator=(const ArgumentList&) = delete;
    std::vector<Value>& values() noexcept { return values_; }

  private:
    std::vector<Value> values_;
};

// Builtins with a body over the call's own argument array take up to this many that way.
constexpr std::size_t kDirectArguments = 4;

// The implicit result read from one name: its value unless that is Integer 0 while the calling
// thread has no local of the name.
std::optional<Value> result_under(std::string_view name, const Symbol* known,
                                  Interpreter& interpreter) {
    const Symbol* symbol = nullptr;
    Value value;
    if (known && !interpreter.has_namespace()) {
        symbol = known;
        value = interpreter.read_symbol(known);
    } else {
        value = interpreter.get_variable(name);
        if (value.is_integer_zero()) symbol = interpreter.symbol(name, false);
    }
    if (!value.is_integer_zero()) return value;
    if (symbol && interpreter.registry().has_local(symbol)) return value;
    return std::nullopt;
}

}  // namespace

Value call_builtin(const Callable& routine, std::span<Value> values, Interpreter& interpreter) {
    if (routine.direct && values.size() <= kDirectArguments) [[likely]]
        return routine.direct(interpreter, values);
    if (!routine.builtin) {
        interpreter.report_runtime_error(
            routine.name, "internal error: the builtin " + routine.name + " is not available yet");
        return Value();
    }
    ArgumentList list;
    std::vector<Value>& moved = list.values();
    moved.reserve(values.size());
    for (Value& value : values) moved.push_back(std::move(value));
    return routine.builtin(interpreter, std::move(moved));
}

bool begin_call(const Callable& routine, std::span<const ast::Expr> args, std::span<Value> values,
                Interpreter& interpreter, CallRecord& call, bool own_stack) {
    if (!(own_stack ? interpreter.enter_call_off_stack() : interpreter.enter_call())) [[unlikely]]
        return false;
    call.routine = &routine;
    call.position = interpreter.position_word_now();
    call.file = interpreter.recorded_file;
    VariableRegistry& registry = interpreter.registry();
    registry.push_scope();
    interpreter.push_call_frame(routine);
    // A routine without BYREF parameters called where no alias is active needs no alias frame:
    // aliases are only consulted while one exists, and any a callee adds is gone when it returns.
    call.general = !routine.plain || interpreter.has_byref_aliases();
    if (call.general) {
        call.alias_frame = routine.any_by_ref || interpreter.has_byref_aliases();
        if (call.alias_frame) interpreter.push_byref_frame();
        for (std::size_t i = 0; i < args.size() && i < routine.params.size(); ++i) {
            const auto* variable = std::get_if<ast::Variable>(&args[i].node);
            if (routine.params[i].by_ref && variable) {
                interpreter.add_byref_alias(routine.params[i].name, variable->name.view());
                call.aliased = true;
            }
        }
    }
    const bool resolved = routine.param_symbols.size() == routine.params.size();
    for (std::size_t i = 0; i < values.size(); ++i)
        registry.declare_local(
            resolved ? routine.param_symbols[i] : interpreter.symbol(routine.params[i].name, true),
            std::move(values[i]));
    if (routine.dotted) call.saved_namespace = enter_routine_namespace(interpreter, routine.name);
    return true;
}

namespace {

// The final values of a call's aliased BYREF parameters, read while the call's scope is there
// and stored into the callers' variables once it has gone.
class WriteBack {
  public:
    void read(const Callable& routine, Interpreter& interpreter) {
        for (const Parameter& param : routine.params) {
            if (!param.by_ref) continue;
            if (std::optional<std::string> outer = interpreter.byref_alias(param.name))
                kept_.push_back({std::move(*outer), interpreter.get_variable(param.name)});
        }
    }
    void store(Interpreter& interpreter) {
        for (auto& [outer, value] : kept_)
            (void)interpreter.registry().set(outer, std::move(value));
    }

  private:
    std::vector<std::pair<std::string, Value>> kept_;
};

}  // namespace

Value end_call(CallRecord& call, Interpreter& interpreter, Value* returned) {
    const Callable& routine = *call.routine;
    WriteBack write_back;
    if (call.aliased) write_back.read(routine, interpreter);
    if (call.alias_frame) interpreter.drop_byref_frame();
    interpreter.pop_call_frame();
    // The result is made before the scope goes: the implicit one reads the routine's locals.
    Value result = returned                   ? std::move(*returned)
                   : interpreter.end_return() ? interpreter.returned_value()
                                              : implicit_result(routine, interpreter);
    interpreter.pop_scope();
    if (call.aliased) write_back.store(interpreter);
    if (routine.dotted) interpreter.set_namespace(std::move(call.saved_namespace));
    interpreter.leave_call();
    interpreter.restore_position(call.position, call.file);
    return result;
}

void run_body(const Callable& routine, Interpreter& interpreter) {
    if (interpreter.walker_only()) [[unlikely]] {
        walk_block(*routine.body, interpreter);
        return;
    }
    run_block(code_of(routine, interpreter), interpreter, nullptr);
}

Value call_user(const Callable& routine, std::span<const ast::Expr> args, std::span<Value> values,
                Interpreter& interpreter) {
    CallRecord call;
    if (!begin_call(routine, args, values, interpreter, call, false)) return Value();
    run_body(routine, interpreter);
    return end_call(call, interpreter, nullptr);
}

Value implicit_result(const Callable& routine, Interpreter& interpreter) {
    if (auto value = result_under(routine.name, routine.result_symbol, interpreter))
        return std::move(*value);
    const std::size_t dot = routine.name.rfind('.');
    if (dot != std::string::npos)
        if (auto value = result_under(std::string_view(routine.name).substr(dot + 1),
                                      routine.short_result_symbol, interpreter))
            return std::move(*value);
    return Value();
}

bool stores_own_result(const Callable& routine, const Value& value, Interpreter& interpreter) {
    const Symbol* symbol = routine.result_symbol;
    if (!symbol || interpreter.has_namespace() || interpreter.has_byref_aliases() ||
        value.is_mutation())
        return false;
    return !symbol->is_const.load(std::memory_order_acquire) &&
           !symbol->has_global.load(std::memory_order_acquire) &&
           !symbol->reserved.load(std::memory_order_acquire) &&
           !interpreter.registry().has_local(symbol);
}

std::optional<std::string> enter_routine_namespace(Interpreter& interpreter,
                                                   std::string_view routine_name) {
    std::optional<std::string> before = interpreter.current_namespace();
    const std::size_t dot = routine_name.find('.');
    if (dot != std::string_view::npos)
        interpreter.set_namespace(std::string(routine_name.substr(0, dot)));
    return before;
}

const Callable* lookup_routine(std::string_view name, Interpreter& interpreter) {
    if (interpreter.has_namespace()) {
        if (std::optional<std::string> space = interpreter.current_namespace()) {
            const std::string qualified = *space + "." + std::string(name);
            if (const Callable* found = interpreter.functions().find(qualified)) return found;
        }
    }
    return interpreter.find_routine(name);
}

const Callable* lookup_routine(const ast::Name& name, Interpreter& interpreter) {
    if (interpreter.has_namespace()) [[unlikely]]
        return lookup_routine(name.view(), interpreter);
    return interpreter.find_routine(name);
}

}  // namespace velto::core::code

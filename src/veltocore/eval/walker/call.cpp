// The call protocol, routine definitions and RETURN.
#include <array>
#include <new>
#include <utility>

#include "veltocore/eval/code/body_code.hpp"
#include "veltocore/eval/code/fast_eval.hpp"
#include "veltocore/eval/code/frame_code.hpp"
#include "veltocore/eval/code/index_list.hpp"
#include "veltocore/eval/code/namespace_free.hpp"
#include "veltocore/eval/code/slot_call.hpp"
#include "veltocore/eval/code/sub_frames.hpp"
#include "veltocore/eval/walker/byref_params.hpp"
#include "veltocore/eval/walker/call.hpp"
#include "veltocore/eval/walker/execute.hpp"
#include "veltocore/eval/walker/text_slice.hpp"

namespace velto::core {

namespace {

// Argument lists of builtin calls, kept per thread with their capacity so that a call does not
// allocate one each time. A body may take the list's storage; the next call then makes another.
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

Value read_container(const Value& container, std::string_view name, std::span<const ast::Expr> args,
                     Interpreter& interpreter) {
    if (container.is_array()) {
        const IndexList indices(args, interpreter);
        return container.array_element(indices.span());
    }
    if (container.is_object()) {
        const IndexValues indices(args, interpreter);
        if (indices.size() != 1) return Value();
        return container.as_object().get(indices.key()).value_or(Value());
    }
    interpreter.report_undefined_routine(name);
    return Value();
}

// A builtin over an argument array on this frame: no list to find, fill and give back.
constexpr std::size_t kDirectArguments = 4;

Value call_direct(const Callable& routine, std::span<const ast::Expr> args,
                  Interpreter& interpreter) {
    // One argument, the common case (INT, SQR, LEN ...), makes and drops one Value only.
    if (args.size() == 1) {
        Value value = evaluate_operand(args[0], interpreter);
        return routine.direct(interpreter, std::span<Value>(&value, 1));
    }
    std::array<Value, kDirectArguments> values;
    for (std::size_t i = 0; i < args.size(); ++i)
        values[i] = evaluate_operand(args[i], interpreter);
    return routine.direct(interpreter, std::span<Value>(values.data(), args.size()));
}

[[gnu::noinline]] Value call_builtin(const Callable& routine, std::span<const ast::Expr> args,
                                     Interpreter& interpreter) {
    if (!routine.variadic && args.size() != routine.params.size()) {
        interpreter.report_argument_count_error(routine.name, routine.params.size(), args.size(),
                                                routine.params);
        return Value();
    }
    if (routine.direct && args.size() <= kDirectArguments) [[likely]] {
        if (Value sliced;
            has_slice_shape(args) && evaluate_text_slice(routine, args, interpreter, sliced))
            return sliced;
        // INSTR of texts read where they lie.
        if (args.size() == 2)
            if (const numbers::Number found = text_search_in_place(routine, args, interpreter);
                found.valid())
                return found.value();
        return call_direct(routine, args, interpreter);
    }
    ArgumentList list;
    std::vector<Value>& values = list.values();
    values.reserve(args.size());
    for (const ast::Expr& arg : args) values.push_back(evaluate_expression(arg, interpreter));
    if (!routine.builtin) {
        interpreter.report_runtime_error(
            routine.name, "internal error: the builtin " + routine.name + " is not available yet");
        return Value();
    }
    return routine.builtin(interpreter, std::move(values));
}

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

// A call level and its call-stack frame, given back when the call ends.
class ActiveCall {
  public:
    ActiveCall(Interpreter& interpreter, const Callable& routine)
        : interpreter_(interpreter), position_(interpreter) {
        interpreter.push_call_frame(routine);
    }
    ActiveCall(const ActiveCall&) = delete;
    ActiveCall& operator=(const ActiveCall&) = delete;
    ~ActiveCall() {
        interpreter_.pop_call_frame();
        interpreter_.leave_call();
    }

  private:
    Interpreter& interpreter_;
    Interpreter::KeptPosition position_;
};

// The argument values of a user routine call, evaluated in the caller's scope before the call's
// own scope exists, so an argument that names one of the callee's parameters reads the caller's
// variable. A few live inline; a longer list takes the heap.
using ArgumentValues = InlineValues<6>;

// Every argument in the caller's scope, left to right; a BYREF parameter given a plain variable
// takes its value (and the general call remembers its name).
[[gnu::always_inline]] inline void push_arguments(const Callable& routine, std::span<const ast::Expr> args,
                    ArgumentValues& values, Interpreter& interpreter) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const auto* variable = std::get_if<ast::Variable>(&args[i].node);
        if (routine.params[i].by_ref && variable)
            values.push(interpreter.get_variable(variable->name));
        else
            values.push(evaluate_operand(args[i], interpreter));
    }
}

// A plain routine called where no BYREF alias is active: parameters bound straight into the new
// scope (`bind` binds them), and nothing to write back or restore afterwards.
template <typename Bind>
[[gnu::always_inline]] inline Value call_plain_bound(const Callable& routine,
                                                     Interpreter& interpreter, Bind&& bind) {
    if (!interpreter.enter_call()) [[unlikely]]
        return Value();
    const ActiveCall call(interpreter, routine);
    VariableRegistry::CallScope scope = interpreter.registry().open_call_scope();
    bind(scope);
    if (const FrameCode* code = FrameCode::for_call(routine, interpreter)) {
        Value result;
        if (code->run(interpreter, scope, result)) return result;
        return implicit_result(routine, interpreter);
    }
    if (routine.assigns_result_only && result_hand_over_enabled(interpreter)) {
        if (Value result; run_result_assignment(routine, interpreter, result)) return result;
    } else {
        run_routine_body(routine, interpreter);
    }
    // The result is made before the scope goes: the implicit one reads the routine's locals.
    if (interpreter.end_return()) return interpreter.returned_value();
    return implicit_result(routine, interpreter);
}

// The arguments of a quick call: where each value is.
constexpr std::size_t kQuickArguments = 4;
using QuickArguments = std::array<const Value*, kQuickArguments>;

// A call of a routine that assigns_result_only whose value is compiled arithmetic that the call
// would hand straight over (see run_result_assignment): such a call leaves nothing behind but
// its one statement counted, so the value is worked out from the argument values, without the
// scope, the call-stack entry and the position that the call would make and drop again. False,
// with nothing done, whenever anything could see those (a debugger, another thread, an error on
// the way) or the value needs the general way; true with `out` otherwise.
[[gnu::always_inline]] inline bool quick_result(const Callable& routine,
                                                const QuickArguments& arguments,
                                                Interpreter& interpreter, Value& out) {
    if (!quick_result_calls_enabled(interpreter) || !result_hand_over_enabled(interpreter))
        return false;
    // What FrameCode::for_call and run_result_assignment look at before the statement: no code
    // for the body, nothing unusual, no trace, nothing that ends the block at once.
    if ((routine.code.get() != ast::EvalCache::nothing() && body_code_enabled(interpreter)) ||
        routine.frame_code.get() != ast::EvalCache::nothing() || interpreter.anything_unusual() ||
        interpreter.shared().trace || interpreter.debugger() || interpreter.should_stop_block() ||
        interpreter.has_pending_goto() || interpreter.has_namespace())
        return false;
    // The statement would run out of budget, or record a file of its own.
    const ast::Statement& statement = routine.body->front();
    if (interpreter.statements_since_yield() >= kStatementBudget ||
        (statement.position.file && statement.position.file.get() != interpreter.recorded_file))
        return false;
    const auto& assignment = *statement.kind.get_if<ast::Assignment>();
    const auto* binary = std::get_if<ast::Binary>(&assignment.value.node);
    if (!binary) return false;
    // The store would make the call's own local of the name (stores_own_local), which no
    // parameter is.
    const Symbol* symbol = routine.result_symbol;
    const ast::Name& name = std::get_if<ast::LValue::Variable>(&assignment.target.node)->name;
    if (!symbol || interpreter.cached_symbol(name) != symbol ||
        symbol->is_const.load(std::memory_order_acquire) ||
        symbol->has_global.load(std::memory_order_acquire) ||
        symbol->reserved.load(std::memory_order_acquire) ||
        interpreter.registry().has_local(symbol))
        return false;
    for (const Symbol* parameter : routine.param_symbols)
        if (parameter == symbol) return false;
    if (!interpreter.enter_call()) [[unlikely]] {
        out = Value();  // reported, as the general way reports it
        return true;
    }
    const numbers::Number result =
        NumberProgram::evaluate_with_arguments(*binary, interpreter, routine.param_symbols.data(),
                                               arguments.data(), routine.param_symbols.size());
    if (!result.valid()) {
        interpreter.leave_call();
        return false;
    }
    (void)interpreter.count_statement();
    interpreter.leave_call();
    out = result.value();
    return true;
}

// An argument of a quick call from a statement: a literal or compiled arithmetic made in `slot`
// (storage for a Value, not one), a variable where it is (a call would copy it, and nothing changes
// it while the value is worked out), read without effects, so that the general way may evaluate it
// again; null when the general way must.
[[gnu::always_inline]] inline const Value* quick_argument(const ast::Expr& argument,
                                                          Interpreter& interpreter, Value& slot) {
    const auto& node = argument.node;
    switch (ast::expr_kind(node)) {
        case ast::ExprKind::Number:
            new (&slot) Value(Value::from_float(std::get_if<ast::Number>(&node)->value));
            return &slot;
        case ast::ExprKind::Variable:
            return interpreter.peek_variable(std::get_if<ast::Variable>(&node)->name);
        case ast::ExprKind::Binary:
            if (const numbers::Number number =
                    NumberProgram::evaluate(*std::get_if<ast::Binary>(&node), interpreter);
                number.valid()) {
                new (&slot) Value(number.value());
                return &slot;
            }
            return nullptr;
        default:
            return nullptr;
    }
}

// A routine whose body touches only its parameters runs on number slots when it can.
[[gnu::always_inline]] inline bool slot_call(const Callable& routine,
                                             std::span<const ast::Expr> args,
                                             std::span<const Value> values,
                                             Interpreter& interpreter, Value& result) {
    if (routine.slot_code.get() == ast::EvalCache::nothing()) return false;
    const SlotCall* code = SlotCall::of(routine, interpreter);
    return code && code->run(routine, args, values, interpreter, &result);
}

[[gnu::noinline]] bool slot_call_out_of_line(const Callable& routine,
                                             std::span<const ast::Expr> args,
                                             std::span<const Value> values,
                                             Interpreter& interpreter, Value& result) {
    return slot_call(routine, args, values, interpreter, result);
}

// A FUNCTION of IFs and RETURNs over its parameters alone (FrameCode::pure) given Floats, while
// nothing can look at the call, runs without a scope or a call-stack entry: its value and its
// statements counted are all the call leaves (the caller's position stays as the call would
// put it back). False, with nothing done, for the general way.
[[gnu::noinline]] bool scopeless_frame_call(const Callable& routine, std::span<const Value> values,
                                            Interpreter& interpreter, Value& out) {
    // The arguments first: a call given anything else goes the general way at once.
    if (values.size() != routine.param_symbols.size() || values.size() > FrameCode::kMaxParameters)
        return false;
    double arguments[FrameCode::kMaxParameters];
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!values[i].is_float()) return false;
        arguments[i] = values[i].as_float();
    }
    const FrameCode* code = FrameCode::for_call(routine, interpreter);
    if (!code || !code->pure() || interpreter.debugger() || interpreter.should_stop_block() ||
        interpreter.has_pending_goto() || interpreter.has_namespace() ||
        interpreter.statements_since_yield() + code->pure_statements() > kStatementBudget)
        return false;
    for (const Symbol* parameter : routine.param_symbols)
        if (parameter->is_const.load(std::memory_order_acquire) ||
            parameter->reserved.load(std::memory_order_acquire))
            return false;
    if (!interpreter.enter_call()) [[unlikely]] {
        out = Value();  // reported, as the general way reports it
        return true;
    }
    double result;
    std::uint32_t ran;
    const bool done = code->run_pure(arguments, result, ran);
    interpreter.leave_call();
    if (!done) return false;
    interpreter.count_statements(ran);
    out = Value::from_float(result);
    return true;
}

// A FUNCTION over its parameters that calls other such FUNCTIONs and math builtins
// (FrameCode::nested_of), given numbers while nothing can look at the calls, runs in place: no
// scope, call-stack entry or position for it or its callees, its statements and theirs counted
// at once. False, with nothing done, for the general way.
[[gnu::noinline]] bool nested_frame_call(const Callable& routine, std::span<const Value> values,
                                         Interpreter& interpreter, Value& out) {
    if (values.size() != routine.param_symbols.size() || values.size() > FrameCode::kMaxParameters)
        return false;
    // Left unmade: each is written before it is read.
    union Arguments {
        Arguments() noexcept {}
        numbers::Number at[FrameCode::kMaxParameters];
    } arguments;
    for (std::size_t i = 0; i < values.size(); ++i) {
        arguments.at[i] = numbers::number_in(&values[i]);
        if (!arguments.at[i].valid()) return false;
    }
    if (interpreter.anything_unusual() || interpreter.shared().trace ||
        !frame_code_enabled(interpreter) || interpreter.debugger() ||
        interpreter.should_stop_block() || interpreter.has_pending_goto() ||
        interpreter.has_namespace() || interpreter.has_byref_aliases())
        return false;
    const FrameCode* code = FrameCode::nested_of(routine, interpreter);
    if (!code || !code->nests() ||
        interpreter.statements_since_yield() + code->nested_statements() > kStatementBudget ||
        interpreter.call_depth() + code->nested_depth() + 1 > kMaxCallDepth ||
        !code->nested_may_run(routine, interpreter))
        return false;
    // The callees' levels take the room of native calls of the runner: far less than the
    // general calls they stand for, which would meet the stack's end first only this close.
    constexpr std::uintptr_t kCalleeRoom = 64 * 1024;
    if (!interpreter.enter_call()) [[unlikely]] {
        out = Value();  // reported, as the general way reports it
        return true;
    }
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    numbers::Number result;
    std::uint32_t ran = 0;
    const bool done = here - kCalleeRoom > detail::t_call_stack_floor &&
                      code->run_nested(arguments.at, result, ran);
    interpreter.leave_call();
    if (!done) return false;
    interpreter.count_statements(ran);
    out = result.value();
    return true;
}

Value call_plain_with(const Callable& routine, std::span<Value> values, Interpreter& interpreter) {
    if (routine.assigns_result_only && values.size() <= kQuickArguments) {
        QuickArguments arguments;
        for (std::size_t i = 0; i < values.size(); ++i) arguments[i] = &values[i];
        if (Value result; quick_result(routine, arguments, interpreter, result)) return result;
    }
    if (const ast::EvalCache::Entry* entry = routine.frame_code.get();
        entry != ast::EvalCache::nothing() && entry &&
        static_cast<const FrameCode*>(entry)->pure() && (values.empty() || values[0].is_float()))
        if (Value result; scopeless_frame_call(routine, values, interpreter, result)) return result;
    if (routine.slot_code.get() != ast::EvalCache::nothing())
        if (Value result; slot_call_out_of_line(routine, {}, values, interpreter, result))
            return result;
    // (A nested form that calls nothing serves only as a callee: no call tries it here.)
    if (const ast::EvalCache::Entry* nested = routine.nested_code.get();
        nested != ast::EvalCache::nothing() &&
        (!nested || static_cast<const FrameCode*>(nested)->nests()))
        if (Value result; nested_frame_call(routine, values, interpreter, result)) return result;
    return call_plain_bound(routine, interpreter, [&](VariableRegistry::CallScope& scope) {
        scope.bind_each(routine.param_symbols.data(), values.size(),
                        [&](std::size_t i) { return std::move(values[i]); });
    });
}

// The arguments, made in place on this frame, left to right (a braced list is evaluated in
// order).
template <std::size_t... I>
[[gnu::always_inline]] inline Value call_plain_fixed(const Callable& routine,
                                                     std::span<const ast::Expr> args,
                                                     Interpreter& interpreter,
                                                     std::index_sequence<I...>) {
    std::array<Value, sizeof...(I)> values{evaluate_operand(args[I], interpreter)...};
    return call_plain_with(routine, values, interpreter);
}

// Three or more arguments: kept out of call_plain, whose frame stays small for the short lists.
[[gnu::noinline]] Value call_plain_long(const Callable& routine, std::span<const ast::Expr> args,
                                        Interpreter& interpreter) {
    if (args.size() == 3)
        return call_plain_fixed(routine, args, interpreter, std::make_index_sequence<3>());
    ArgumentValues values(args.size());
    for (const ast::Expr& arg : args) values.push(evaluate_operand(arg, interpreter));
    return call_plain_with(routine, values.span(), interpreter);
}

Value call_plain(const Callable& routine, std::span<const ast::Expr> args,
                 Interpreter& interpreter) {
    if (args.size() == 1)
        return call_plain_fixed(routine, args, interpreter, std::make_index_sequence<1>());
    if (args.size() == 2)
        return call_plain_fixed(routine, args, interpreter, std::make_index_sequence<2>());
    if (args.empty()) return call_plain_with(routine, {}, interpreter);
    return call_plain_long(routine, args, interpreter);
}

// A call of a routine with BYREF parameters has nothing to alias when no alias is active and
// no BYREF parameter is given a plain variable: it runs as a plain routine's call does (the
// routine's slot code, if any, is tried first, so this holds only for one known to have none).
bool nothing_to_alias(const Callable& routine, std::span<const ast::Expr> args,
                      Interpreter& interpreter) {
    if (routine.plain || routine.dotted || routine.slot_code.get() != ast::EvalCache::nothing() ||
        args.size() != routine.params.size() || args.size() != routine.param_symbols.size() ||
        interpreter.has_byref_aliases())
        return false;
    for (std::size_t i = 0; i < args.size(); ++i)
        if (routine.params[i].by_ref && std::holds_alternative<ast::Variable>(args[i].node))
            return false;
    return true;
}

// Such a call with its argument values: no alias frame, nothing to write back. The result is
// made only where `result` wants it; a CALL statement's is only a read of the routine's name,
// which is kept where that name is a variable the system serves (its read may have effects).
[[gnu::noinline]] void call_unaliased(const Callable& routine, std::span<Value> values,
                                      Interpreter& interpreter, Value* result) {
    if (!interpreter.enter_call()) [[unlikely]]
        return;
    const ActiveCall call(interpreter, routine);
    VariableRegistry::CallScope scope = interpreter.registry().open_call_scope();
    scope.bind_each(routine.param_symbols.data(), values.size(),
                    [&](std::size_t i) { return std::move(values[i]); });
    run_routine_body(routine, interpreter);
    if (interpreter.end_return()) {
        Value returned = interpreter.returned_value();
        if (result) *result = std::move(returned);
    } else if (result) {
        *result = implicit_result(routine, interpreter);
    } else if (routine.result_symbol &&
               routine.result_symbol->reserved.load(std::memory_order_acquire)) {
        (void)implicit_result(routine, interpreter);
    }
}

// Any other call of a user routine, once its arguments are evaluated: BYREF parameters given a
// plain variable bound as aliases of it and written back, the routine's namespace entered and
// left.
// The values a call writes back to the caller's variables, kept without the heap for a few.
class WriteBack {
  public:
    void add(Symbol* outer, Value value) {
        if (count_ < kInline)
            kept_[count_++] = {outer, std::move(value)};
        else
            more_.emplace_back(outer, std::move(value));
    }
    template <typename Store>
    void each(Store&& store) {
        for (std::size_t i = 0; i < count_; ++i) store(kept_[i].first, std::move(kept_[i].second));
        for (auto& [outer, value] : more_) store(outer, std::move(value));
    }

  private:
    static constexpr std::size_t kInline = 4;
    std::array<std::pair<Symbol*, Value>, kInline> kept_;
    std::vector<std::pair<Symbol*, Value>> more_;
    std::size_t count_ = 0;
};

// Whether a store to parameter `index` and one to the caller's `variable` are plain stores
// (neither a constant, a pseudo-variable nor a dotted name), which the alias's store through
// to the caller, or the write-back, would otherwise report or route otherwise.
bool plain_byref_pair(const Callable& routine, std::size_t index, const ast::Variable& variable,
                      Interpreter& interpreter) {
    const auto plain = [](const Symbol* symbol) {
        return symbol && !symbol->dotted && !symbol->is_const.load(std::memory_order_acquire) &&
               !symbol->reserved.load(std::memory_order_acquire);
    };
    return index < routine.param_symbols.size() && plain(routine.param_symbols[index]) &&
           plain(interpreter.symbol(variable.name, false));
}

// Without `want_result` (a CALL statement), the result is made only where reading the routine's
// name may have effects, as call_unaliased makes it.
[[gnu::noinline]] Value call_general_with(const Callable& routine, std::span<const ast::Expr> args,
                                          std::span<Value> values, Interpreter& interpreter,
                                          bool want_result = true) {
    if (!interpreter.enter_call()) return Value();
    const Interpreter::KeptPosition position(interpreter);
    VariableRegistry& registry = interpreter.registry();
    registry.push_scope();
    interpreter.push_call_frame(routine);
    // A BYREF parameter given a plain variable is written back to it when the call ends, and
    // aliased to it while the call runs only when the body assigns it (byref_params.hpp). A call
    // that makes no alias where none is active needs no alias frame: aliases are only consulted
    // while one exists, and any a callee adds is gone when it returns.
    const bool resolved = routine.param_symbols.size() == routine.params.size();
    bool aliased = false;
    bool alias_frame = interpreter.has_byref_aliases();
    // Where nothing but the body can look in, a parameter the body assigns is written back
    // too while no alias could be seen (byref_alias_unseen): the body's loops then store it
    // where it is.
    const bool may_unalias = !alias_frame && body_code_enabled(interpreter) && !routine.dotted &&
                             !interpreter.has_namespace() && !interpreter.debugger() &&
                             !interpreter.shared().trace && !variables_locked() &&
                             interpreter.plain_statement_start();
    std::uint64_t alias_bits = 0;  // the parameters aliased on this call
    for (std::size_t i = 0; i < args.size(); ++i) {
        const auto* variable = std::get_if<ast::Variable>(&args[i].node);
        if (routine.params[i].by_ref && variable) {
            aliased = true;
            if (needs_byref_alias(routine, i) &&
                (i >= 64 || !may_unalias || !plain_byref_pair(routine, i, *variable, interpreter) ||
                 !byref_alias_unseen(routine, variable->name.view(), interpreter)))
                alias_bits |= i < 64 ? std::uint64_t{1} << i : 0;
            alias_frame = alias_frame || needs_byref_alias(routine, i);
        }
    }
    if (may_unalias && alias_bits == 0) alias_frame = false;
    const auto alias_of = [&](std::size_t i) {
        return i >= 64 ? needs_byref_alias(routine, i) : (alias_bits >> i & 1u) != 0;
    };
    if (alias_frame) interpreter.push_byref_frame();
    for (std::size_t i = 0; aliased && i < args.size(); ++i) {
        const auto* variable = std::get_if<ast::Variable>(&args[i].node);
        if (routine.params[i].by_ref && variable && alias_of(i))
            interpreter.add_byref_alias(
                resolved ? routine.param_symbols[i] : registry.intern(routine.params[i].name),
                interpreter.symbol(variable->name, true));
    }
    for (std::size_t i = 0; i < args.size(); ++i)
        registry.declare_local(
            resolved ? routine.param_symbols[i] : interpreter.symbol(routine.params[i].name, true),
            std::move(values[i]));
    const bool dotted = routine.dotted;
    std::optional<std::string> saved_namespace;
    if (dotted) saved_namespace = enter_routine_namespace(interpreter, routine.name);

    run_routine_body(routine, interpreter);

    WriteBack write_back;
    if (aliased) {
        // A parameter's value as reading its name in the body would give it.
        const auto parameter_value = [&](std::size_t i) {
            return resolved && !interpreter.has_namespace()
                       ? interpreter.read_symbol(routine.param_symbols[i])
                       : interpreter.get_variable(routine.params[i].name);
        };
        for (std::size_t i = 0; i < routine.params.size(); ++i) {
            const Parameter& param = routine.params[i];
            if (!param.by_ref) continue;
            const auto* variable =
                i < args.size() ? std::get_if<ast::Variable>(&args[i].node) : nullptr;
            if (variable && !alias_of(i)) {
                write_back.add(interpreter.symbol(variable->name, true), parameter_value(i));
            } else if (alias_frame) {
                if (Symbol* outer = interpreter.byref_alias_of(
                        resolved ? routine.param_symbols[i] : registry.intern(param.name)))
                    write_back.add(outer, parameter_value(i));
            }
        }
    }
    if (alias_frame) interpreter.drop_byref_frame();
    interpreter.pop_call_frame();
    Value result;
    if (interpreter.end_return()) {
        Value returned = interpreter.returned_value();
        if (want_result) result = std::move(returned);
    } else if (want_result || (routine.result_symbol &&
                               routine.result_symbol->reserved.load(std::memory_order_acquire))) {
        result = implicit_result(routine, interpreter);
    }
    interpreter.pop_scope();
    write_back.each(
        [&](Symbol* outer, Value value) { (void)registry.set(outer, std::move(value)); });
    if (dotted) interpreter.set_namespace(std::move(saved_namespace));
    interpreter.leave_call();
    return result;
}

[[gnu::noinline]] Value call_general(const Callable& routine, std::span<const ast::Expr> args,
                                     Interpreter& interpreter) {
    if (args.size() != routine.params.size()) {
        interpreter.report_argument_count_error(routine.name, routine.params.size(), args.size(),
                                                routine.params);
        return Value();
    }
    if (routine.sub_frames.get() != ast::EvalCache::nothing())
        if (Value result; SubFrames::call(routine, args, interpreter, &result)) return result;
    ArgumentValues values(args.size());
    push_arguments(routine, args, values, interpreter);
    if (Value result; slot_call(routine, args, values.span(), interpreter, result)) return result;
    if (nothing_to_alias(routine, args, interpreter)) {
        Value result;
        call_unaliased(routine, values.span(), interpreter, &result);
        return result;
    }
    return call_general_with(routine, args, values.span(), interpreter);
}

Value call_user(const Callable& routine, std::span<const ast::Expr> args,
                Interpreter& interpreter) {
    // A plain routine's parameters are all resolved, so its symbol list counts them.
    if (routine.plain && args.size() == routine.param_symbols.size() &&
        !interpreter.has_byref_aliases()) [[likely]]
        return call_plain(routine, args, interpreter);
    if (routine.dotted)
        if (const Callable* twin = namespace_free_twin(routine, args.size(), interpreter))
            return call_user(*twin, args, interpreter);
    return call_general(routine, args, interpreter);
}

Value call_found(const Callable* routine, std::span<const ast::Expr> args,
                 Interpreter& interpreter) {
    if (routine->is_builtin) return call_builtin(*routine, args, interpreter);
    return call_user(*routine, args, interpreter);
}

}  // namespace

// What a routine yields without RETURN: the variable of its own name (a FUNCTION assigns its
// result to its name), else for a dotted name the variable named by the last part.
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

namespace {

// Storage for the arguments that are not variables: numbers only, which own nothing, so it is
// neither made nor destroyed as Values would be.
union NumberSlots {
    NumberSlots() {}
    ~NumberSlots() {}
    std::array<Value, kQuickArguments> values;
};

[[gnu::noinline]] bool assign_cell(const ast::Name& target, const ast::Call& call,
                                   Interpreter& interpreter) {
    const Value* array = interpreter.peek_variable(call.name);
    if (!array || !array->is_array()) return false;
    const Value* cell = peek_array_cell(*array, call.args, interpreter);
    if (!cell) return false;
    interpreter.assign_variable_byref(target, *cell);
    return true;
}

// The quick call of a one-line FUNCTION from a statement, its arguments read in place.
[[gnu::always_inline]] inline bool quick_call(const Callable& routine, const ast::Call& call,
                                              Interpreter& interpreter, Value& out) {
    if (!routine.assigns_result_only || !routine.plain ||
        call.args.size() != routine.param_symbols.size() || call.args.size() > kQuickArguments ||
        interpreter.has_byref_aliases())
        return false;
    NumberSlots slots;
    QuickArguments arguments;
    for (std::size_t i = 0; i < call.args.size(); ++i) {
        arguments[i] = quick_argument(call.args[i], interpreter, slots.values[i]);
        if (!arguments[i]) return false;
    }
    return quick_result(routine, arguments, interpreter, out);
}

}  // namespace

bool assign_call(const ast::Name& target, const ast::Call& call, Interpreter& interpreter) {
    const Callable* routine = nullptr;
    if (interpreter.has_namespace() || !interpreter.cached_routine(call.name, routine))
        return false;
    if (!routine) return assign_cell(target, call, interpreter);
    if (routine->is_builtin) {
        // A slice of a text variable is stored in place.
        if (has_slice_shape(call.args) && assign_builtin_slice(*routine, target, call, interpreter))
            return true;
        interpreter.assign_variable_byref(target, call_builtin(*routine, call.args, interpreter));
        return true;
    }
    Value result;
    if (!quick_call(*routine, call, interpreter, result))
        result = call_user(*routine, call.args, interpreter);
    interpreter.assign_variable_byref(target, std::move(result));
    return true;
}

Value call_plain_numbers(const Callable& routine, const numbers::Number* arguments,
                         Interpreter& interpreter) {
    return call_plain_bound(routine, interpreter, [&](VariableRegistry::CallScope& scope) {
        scope.bind_each(routine.param_symbols.data(), routine.param_symbols.size(),
                        [&](std::size_t i) { return arguments[i].value(); });
    });
}

Value call_with_arguments(const Callable& routine, std::span<const ast::Expr> args,
                          std::span<Value> values, Interpreter& interpreter) {
    if (routine.is_builtin) {
        if (!routine.variadic && values.size() != routine.params.size()) {
            interpreter.report_argument_count_error(routine.name, routine.params.size(),
                                                    values.size(), routine.params);
            return Value();
        }
        if (!routine.builtin) {
            interpreter.report_runtime_error(
                routine.name,
                "internal error: the builtin " + routine.name + " is not available yet");
            return Value();
        }
        ArgumentList list;
        std::vector<Value>& moved = list.values();
        moved.reserve(values.size());
        for (Value& value : values) moved.push_back(std::move(value));
        return routine.builtin(interpreter, std::move(moved));
    }
    if (routine.plain && values.size() == routine.param_symbols.size() &&
        !interpreter.has_byref_aliases()) [[likely]]
        return call_plain_with(routine, values, interpreter);
    if (values.size() != routine.params.size()) {
        interpreter.report_argument_count_error(routine.name, routine.params.size(), values.size(),
                                                routine.params);
        return Value();
    }
    if (routine.sub_frames.get() != ast::EvalCache::nothing())
        if (Value result; SubFrames::call_with(routine, args, values, interpreter, &result))
            return result;
    if (Value result; slot_call(routine, args, values, interpreter, result)) return result;
    if (args.size() == values.size() && nothing_to_alias(routine, args, interpreter)) {
        Value result;
        call_unaliased(routine, values, interpreter, &result);
        return result;
    }
    return call_general_with(routine, args, values, interpreter);
}

namespace {

std::vector<Parameter> parameters_of(const std::vector<ast::Param>& declared, bool by_value) {
    std::vector<Parameter> out;
    out.reserve(declared.size());
    for (const ast::Param& param : declared)
        out.push_back(Parameter{upper_name(param.name.view()), by_value ? false : param.by_ref});
    return out;
}

std::string routine_name(const ast::Name& name, Interpreter& interpreter) {
    std::optional<std::string> space = interpreter.current_namespace();
    return space ? *space + "." + name.text() : name.text();
}

RoutinePosition position_of(const ast::SourcePosition& position) {
    return RoutinePosition{position.file, position.line, position.column};
}

// Resolves the names a call binds and reads once, when the routine is defined.
Callable resolved(Callable routine, Interpreter& interpreter) {
    VariableRegistry& registry = interpreter.registry();
    routine.param_symbols.reserve(routine.params.size());
    for (const Parameter& param : routine.params)
        routine.param_symbols.push_back(registry.intern(param.name));
    routine.result_symbol = registry.intern(routine.name);
    const std::size_t dot = routine.name.rfind('.');
    if (dot != std::string::npos)
        routine.short_result_symbol =
            registry.intern(std::string_view(routine.name).substr(dot + 1));
    routine.plain = !routine.any_by_ref && !routine.dotted;
    if (routine.any_by_ref && routine.body)
        routine.byref_assigned = byref_parameters_assigned(*routine.body, routine.params);
    routine.assigns_result_only = assigns_result_only(routine);
    routine.one_line_value = one_line_value_of(routine);
    return routine;
}

}  // namespace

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

std::optional<std::string> enter_routine_namespace(Interpreter& interpreter,
                                                   std::string_view routine_name) {
    std::optional<std::string> before = interpreter.current_namespace();
    const std::size_t dot = routine_name.find('.');
    if (dot != std::string_view::npos)
        interpreter.set_namespace(std::string(routine_name.substr(0, dot)));
    return before;
}

Value call_routine(std::string_view name, std::span<const ast::Expr> args,
                   Interpreter& interpreter) {
    if (const Callable* routine = lookup_routine(name, interpreter))
        return call_found(routine, args, interpreter);
    return read_container(interpreter.get_variable(name), name, args, interpreter);
}

namespace {
// Kept out of call_routine so that a routine call does not pay for this path's registers.
[[gnu::noinline]] Value read_named_container(const ast::Name& name, std::span<const ast::Expr> args,
                                             Interpreter& interpreter) {
    if (const Value* container = interpreter.peek_variable(name);
        container && container->is_array())
        if (const Value* cell = peek_array_cell(*container, args, interpreter)) return *cell;
    return read_container(interpreter.get_variable(name), name.view(), args, interpreter);
}
}  // namespace

namespace {
[[gnu::noinline]] Value call_looked_up(const ast::Name& name, std::span<const ast::Expr> args,
                                       Interpreter& interpreter) {
    const Callable* routine = interpreter.has_namespace() ? lookup_routine(name.view(), interpreter)
                                                          : interpreter.find_routine(name);
    if (routine) return call_found(routine, args, interpreter);
    return read_named_container(name, args, interpreter);
}
}  // namespace

// The name's routine straight from the cache when it has it; every look-up that needs more (a
// namespace, a changed table, a name not seen yet) happens out of line.
Value call_routine(const ast::Name& name, std::span<const ast::Expr> args,
                   Interpreter& interpreter) {
    const Callable* routine = nullptr;
    if (!interpreter.has_namespace() && interpreter.cached_routine(name, routine)) [[likely]] {
        if (routine) [[likely]]
            return call_found(routine, args, interpreter);
        return read_named_container(name, args, interpreter);
    }
    return call_looked_up(name, args, interpreter);
}

namespace {
// A CALL of a routine with slot code: its arguments evaluated as call_general evaluates them,
// and no result made. False, with nothing evaluated, when the routine has none.
[[gnu::noinline]] bool call_slot_statement(const Callable& routine,
                                           std::span<const ast::Expr> args,
                                           Interpreter& interpreter) {
    if (args.size() != routine.params.size() || interpreter.has_byref_aliases()) return false;
    const SlotCall* code = SlotCall::of(routine, interpreter);
    if (!code) return false;
    // Arguments read without effects first, so that the general way may evaluate them again.
    if (args.size() <= SlotCall::kMaxParameters) {
        std::array<numbers::Number, SlotCall::kMaxParameters> numbers;
        bool all = true;
        for (std::size_t i = 0; all && i < args.size(); ++i) {
            numbers[i] = effect_free_number(args[i], interpreter);
            all = numbers[i].valid();
        }
        if (all && code->run_numbers(routine, args, numbers.data(), interpreter, nullptr))
            return true;
    }
    ArgumentValues values(args.size());
    push_arguments(routine, args, values, interpreter);
    if (code->run(routine, args, values.span(), interpreter, nullptr)) return true;
    if (routine.plain)
        (void)call_plain_with(routine, values.span(), interpreter);
    else
        (void)call_general_with(routine, args, values.span(), interpreter);
    return true;
}
}  // namespace

void call_statement(const ast::Name& name, std::span<const ast::Expr> args,
                    Interpreter& interpreter) {
    const Callable* routine = nullptr;
    if (!interpreter.has_namespace() && interpreter.cached_routine(name, routine) && routine &&
        !routine->is_builtin) {
        if (routine->dotted)
            if (const Callable* twin = namespace_free_twin(*routine, args.size(), interpreter))
                routine = twin;
        if (routine->sub_frames.get() != ast::EvalCache::nothing() &&
            SubFrames::call(*routine, args, interpreter, nullptr))
            return;
        if (routine->slot_code.get() != ast::EvalCache::nothing()) {
            if (call_slot_statement(*routine, args, interpreter)) return;
        } else if (nothing_to_alias(*routine, args, interpreter)) {
            // One argument, the common case, in a Value of this frame.
            if (args.size() == 1) {
                Value value = evaluate_operand(args[0], interpreter);
                call_unaliased(*routine, std::span<Value>(&value, 1), interpreter, nullptr);
                return;
            }
            ArgumentValues values(args.size());
            for (const ast::Expr& arg : args) values.push(evaluate_operand(arg, interpreter));
            call_unaliased(*routine, values.span(), interpreter, nullptr);
            return;
        } else if ((!routine->plain || interpreter.has_byref_aliases()) &&
                   args.size() == routine->params.size()) {
            // The general call, as call_routine would make it, without the result.
            ArgumentValues values(args.size());
            push_arguments(*routine, args, values, interpreter);
            (void)call_general_with(*routine, args, values.span(), interpreter, false);
            return;
        }
    }
    (void)call_routine(name, args, interpreter);
}

void define_sub(const ast::SubDef& definition, const ast::SourcePosition& position,
                Interpreter& interpreter) {
    interpreter.functions().define(
        resolved(Callable::new_user(routine_name(definition.name, interpreter),
                                    parameters_of(definition.params, false), definition.body,
                                    position_of(position)),
                 interpreter));
}

void define_function(const ast::FunctionDef& definition, const ast::SourcePosition& position,
                     Interpreter& interpreter) {
    for (const ast::Param& param : definition.params) {
        if (param.mode_given && param.by_ref) {
            interpreter.report_runtime_error(
                "FUNCTION",
                "BYREF is not allowed in FUNCTION parameters (parameter '" +
                    upper_name(param.name.view()) + "'). Use SUB if you need pass-by-reference.",
                "FUNCTION parameters are always pass-by-value to prevent side effects");
            return;
        }
    }
    interpreter.functions().define(
        resolved(Callable::new_user(routine_name(definition.name, interpreter),
                                    parameters_of(definition.params, true), definition.body,
                                    position_of(position)),
                 interpreter));
}

void execute_return(const ast::Return& statement, Interpreter& interpreter) {
    if (statement.value)
        interpreter.set_return_value(evaluate_operand(*statement.value, interpreter));
    else
        interpreter.request_return();
}

}  // namespace velto::core

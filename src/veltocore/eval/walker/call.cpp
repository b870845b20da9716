// Calls on the tree: the arguments evaluated from their trees, then the call protocol of
// eval/code/call.hpp; routine definitions and RETURN.
#include <array>
#include <utility>

#include "veltocore/eval/code/call.hpp"
#include "veltocore/eval/walker/execute.hpp"
#include "veltocore/eval/walker/index_list.hpp"
#include "veltocore/eval/walker/text_slice.hpp"

namespace velto::core {

namespace {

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

// A builtin's arguments evaluated into an array on this frame, for a call with few.
constexpr std::size_t kFrameArguments = 4;

[[gnu::noinline]] Value call_builtin(const Callable& routine, std::span<const ast::Expr> args,
                                     Interpreter& interpreter) {
    if (!routine.variadic && args.size() != routine.params.size()) {
        interpreter.report_argument_count_error(routine.name, routine.params.size(), args.size(),
                                                routine.params);
        return Value();
    }
    if (Value sliced;
        has_slice_shape(args) && evaluate_text_slice(routine, args, interpreter, sliced))
        return sliced;
    if (args.size() <= kFrameArguments) {
        std::array<Value, kFrameArguments> values;
        for (std::size_t i = 0; i < args.size(); ++i)
            values[i] = evaluate_expression(args[i], interpreter);
        return code::call_builtin(routine, std::span<Value>(values.data(), args.size()),
                                  interpreter);
    }
    InlineValues<8> values(args.size());
    for (const ast::Expr& arg : args) values.push(evaluate_expression(arg, interpreter));
    return code::call_builtin(routine, values.span(), interpreter);
}

[[gnu::noinline]] Value call_user(const Callable& routine, std::span<const ast::Expr> args,
                                  Interpreter& interpreter) {
    if (args.size() != routine.params.size()) {
        interpreter.report_argument_count_error(routine.name, routine.params.size(), args.size(),
                                                routine.params);
        return Value();
    }
    // Every argument in the caller's scope first, left to right (a BYREF parameter given a
    // plain variable takes its value, and the call aliases it).
    InlineValues<6> values(args.size());
    for (const ast::Expr& arg : args) values.push(evaluate_expression(arg, interpreter));
    return code::call_user(routine, args, values.span(), interpreter);
}

Value call_found(const Callable* routine, std::span<const ast::Expr> args,
                 Interpreter& interpreter) {
    if (routine->is_builtin) return call_builtin(*routine, args, interpreter);
    return call_user(*routine, args, interpreter);
}

// Kept out of call_routine so that a routine call does not pay for this path's registers.
[[gnu::noinline]] Value read_named_container(const ast::Name& name, std::span<const ast::Expr> args,
                                             Interpreter& interpreter) {
    if (const Value* container = interpreter.peek_variable(name);
        container && container->is_array())
        if (const Value* cell = peek_array_cell(*container, args, interpreter)) return *cell;
    return read_container(interpreter.get_variable(name), name.view(), args, interpreter);
}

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
    return routine;
}

}  // namespace

Value call_routine(std::string_view name, std::span<const ast::Expr> args,
                   Interpreter& interpreter) {
    if (const Callable* routine = lookup_routine(name, interpreter))
        return call_found(routine, args, interpreter);
    return read_container(interpreter.get_variable(name), name, args, interpreter);
}

Value call_routine(const ast::Name& name, std::span<const ast::Expr> args,
                   Interpreter& interpreter) {
    if (const Callable* routine = lookup_routine(name, interpreter))
        return call_found(routine, args, interpreter);
    return read_named_container(name, args, interpreter);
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
        interpreter.set_return_value(evaluate_expression(*statement.value, interpreter));
    else
        interpreter.request_return();
}

}  // namespace velto::core

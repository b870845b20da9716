// The call protocol, routine definitions and RETURN.
#if __has_include("veltocore/ast/program.hpp")

#include "veltocore/eval/execute.hpp"

namespace velto::core {

namespace {

// Takes over when call_routine finds no routine of the name, since an element read and a call are
// both written A(I). An absent cell or key gives a default Value, and so does a name that holds no
// container, after the report.
Value read_container_element(std::string_view name, std::span<const ast::Expr> args,
                             Interpreter& interpreter) {
    // Fetched before the arguments are evaluated, so the branch below depends on what the name
    // held before an index expression ran.
    const Value container = interpreter.get_variable(name);
    if (container.is_array()) {
        std::vector<std::int64_t> indices;
        indices.reserve(args.size());
        for (const ast::Expr& arg : args)
            indices.push_back(evaluate_expression(arg, interpreter).to_i64());
        return container.as_array().get(indices).value_or(Value());
    }
    if (container.is_object()) {
        std::vector<Value> values;
        for (const ast::Expr& arg : args) values.push_back(evaluate_expression(arg, interpreter));
        // The arguments have all been evaluated by now, with whatever effects they have. An object
        // takes exactly one key, looked up by its display() text.
        if (values.size() != 1) return Value();
        return container.as_object().get(values[0].display()).value_or(Value());
    }
    interpreter.report_undefined_routine(name);
    return Value();
}

// The count is checked before an argument is evaluated, so a call with the wrong count has none of
// its arguments' effects. A variadic builtin skips the check and is handed as many values as were
// written.
Value call_builtin(const Callable& routine, std::span<const ast::Expr> args,
                   Interpreter& interpreter) {
    if (!routine.variadic && args.size() != routine.params.size()) {
        interpreter.report_argument_count_error(routine.name, routine.params.size(), args.size(),
                                                routine.params);
        return Value();
    }
    std::vector<Value> values;
    values.reserve(args.size());
    for (const ast::Expr& arg : args) values.push_back(evaluate_expression(arg, interpreter));
    if (!routine.builtin) {
        interpreter.report_runtime_error(
            routine.name, "internal error: the builtin " + routine.name + " is not available yet");
        return Value();
    }
    return routine.builtin(interpreter, std::move(values));
}

// What a routine yields without RETURN: the variable of its own name (a FUNCTION assigns its
// result to its name), else for a dotted name the variable named by the last part.
Value implicit_result(const Callable& routine, Interpreter& interpreter) {
    // An integer zero alone does not settle the matter: it counts as the result only when the
    // registry has a local of that name. Any other value is taken as it is. For a dotted name this
    // lets the search go on to the short name.
    auto read = [&](std::string_view name) -> std::optional<Value> {
        Value value = interpreter.get_variable(name);
        if (!value.is_integer_zero()) return value;
        const Symbol* symbol = interpreter.symbol(name, false);
        if (symbol && interpreter.registry().has_local(symbol)) return value;
        return std::nullopt;
    };
    if (auto value = read(routine.name)) return std::move(*value);
    // For a routine named MATH.AREA, the second try reads AREA.
    const std::size_t dot = routine.name.rfind('.');
    if (dot != std::string::npos)
        if (auto value = read(std::string_view(routine.name).substr(dot + 1)))
            return std::move(*value);
    return Value();
}

// Runs a routine in a scope of its own: bind the parameters, run the body, collect the results,
// drop the scope, write back. The result and the BYREF values are read before the scope is popped
// because they live in it; the stores come after it so that they reach the caller's variables.
Value call_user(const Callable& routine, std::span<const ast::Expr> args,
                Interpreter& interpreter) {
    if (args.size() != routine.params.size()) {
        interpreter.report_argument_count_error(routine.name, routine.params.size(), args.size(),
                                                routine.params);
        return Value();
    }
    // A refused entry returns with nothing pushed, so nothing has to be undone. Past this line
    // each push needs its pop, and leave_call has to be reached.
    if (!interpreter.enter_call()) return Value();
    VariableRegistry& registry = interpreter.registry();
    registry.push_scope();
    interpreter.push_call_frame(routine.name);
    interpreter.push_byref_frame();
    bool any_alias = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const Parameter& param = routine.params[i];
        Value value;
        const auto* variable = std::get_if<ast::Variable>(&args[i].node);
        if (param.by_ref && variable) {
            // Only a bare variable gets an alias. An expression such as X + 1 given to a BYREF
            // parameter takes the other branch and is passed by value, with nothing to write back.
            interpreter.add_byref_alias(param.name, variable->name.view());
            value = interpreter.get_variable(variable->name.view());
            any_alias = true;
        } else {
            value = evaluate_expression(args[i], interpreter);
        }
        registry.declare_local(interpreter.symbol(param.name, true), std::move(value));
    }
    const bool dotted = routine.name.find('.') != std::string::npos;
    std::optional<std::string> saved_namespace;
    // The switch waits until the arguments are evaluated, so that names in them are looked up
    // under the caller's namespace and not the routine's.
    if (dotted) saved_namespace = enter_routine_namespace(interpreter, routine.name);

    execute_block(*routine.body, interpreter);

    // Filled while the BYREF frame and the scope still stand: the alias is looked up in the one
    // and the parameter's final value read from the other.
    std::vector<std::pair<std::string, Value>> write_back;
    if (any_alias) {
        for (const Parameter& param : routine.params) {
            if (!param.by_ref) continue;
            if (auto outer = interpreter.byref_alias(param.name))
                write_back.emplace_back(std::move(*outer), interpreter.get_variable(param.name));
        }
    }
    (void)interpreter.pop_byref_frame();
    interpreter.pop_call_frame();
    std::optional<Value> returned = interpreter.take_return_value();
    // A value given by RETURN wins over the variable of the routine's name. implicit_result looks
    // for a local, so this has to come before pop_scope.
    Value result = returned ? std::move(*returned) : implicit_result(routine, interpreter);
    interpreter.pop_scope();
    // The stores go in parameter order: when one variable was passed to two BYREF parameters, the
    // later parameter's value is the one that stays.
    for (auto& [outer, value] : write_back) (void)registry.set(outer, std::move(value));
    if (dotted) interpreter.set_namespace(std::move(saved_namespace));
    interpreter.leave_call();
    return result;
}

// by_value turns by_ref off whatever the declaration holds, which is how a FUNCTION's parameters
// differ from a SUB's.
std::vector<Parameter> parameters_of(const std::vector<ast::Param>& declared, bool by_value) {
    std::vector<Parameter> out;
    out.reserve(declared.size());
    for (const ast::Param& param : declared)
        out.push_back(Parameter{upper_name(param.name.view()), by_value ? false : param.by_ref});
    return out;
}

// With the namespace MATH current, SUB AREA is defined as MATH.AREA.
std::string routine_name(const ast::Name& name, Interpreter& interpreter) {
    std::optional<std::string> space = interpreter.current_namespace();
    return space ? *space + "." + name.text() : name.text();
}

RoutinePosition position_of(const ast::SourcePosition& position) {
    return RoutinePosition{position.file, position.line, position.column};
}

}  // namespace

// The namespace's own routine goes before a global one of the same name: inside MATH, AREA is
// tried as MATH.AREA first and then as written.
const Callable* lookup_routine(std::string_view name, Interpreter& interpreter) {
    if (interpreter.has_namespace()) {
        if (std::optional<std::string> space = interpreter.current_namespace()) {
            const std::string qualified = *space + "." + std::string(name);
            if (const Callable* found = interpreter.functions().find(qualified)) return found;
        }
    }
    return interpreter.find_routine(name);
}

// Cuts at the first dot, whereas implicit_result cuts at the last: A.B.C runs in namespace A. A
// name without a dot changes nothing. The caller gets the previous namespace and has to set it
// again after the body.
std::optional<std::string> enter_routine_namespace(Interpreter& interpreter,
                                                   std::string_view routine_name) {
    std::optional<std::string> before = interpreter.current_namespace();
    const std::size_t dot = routine_name.find('.');
    if (dot != std::string_view::npos)
        interpreter.set_namespace(std::string(routine_name.substr(0, dot)));
    return before;
}

// A routine hides a container of the same name, because the element read is tried only when the
// lookup finds no routine.
Value call_routine(std::string_view name, std::span<const ast::Expr> args,
                   Interpreter& interpreter) {
    const Callable* routine = lookup_routine(name, interpreter);
    if (!routine) return read_container_element(name, args, interpreter);
    if (routine->is_builtin) return call_builtin(*routine, args, interpreter);
    return call_user(*routine, args, interpreter);
}

void define_sub(const ast::SubDef& definition, const ast::SourcePosition& position,
                Interpreter& interpreter) {
    interpreter.functions().define(Callable::new_user(routine_name(definition.name, interpreter),
                                                      parameters_of(definition.params, false),
                                                      definition.body, position_of(position)));
}

void define_function(const ast::FunctionDef& definition, const ast::SourcePosition& position,
                     Interpreter& interpreter) {
    for (const ast::Param& param : definition.params) {
        // Only a BYREF that was written out is refused; by_ref set without a given mode is turned
        // off by parameters_of below. After the report nothing is defined.
        if (param.mode_given && param.by_ref) {
            interpreter.report_runtime_error(
                "FUNCTION",
                "BYREF is not allowed in FUNCTION parameters (parameter '" +
                    upper_name(param.name.view()) + "'). Use SUB if you need pass-by-reference.",
                "FUNCTION parameters are always pass-by-value to prevent side effects");
            return;
        }
    }
    interpreter.functions().define(Callable::new_user(routine_name(definition.name, interpreter),
                                                      parameters_of(definition.params, true),
                                                      definition.body, position_of(position)));
}

// The value is worked out here, while the routine's scope is still in place; call_user picks it up
// through take_return_value.
void execute_return(const ast::Return& statement, Interpreter& interpreter) {
    if (statement.value)
        interpreter.set_return_value(evaluate_expression(*statement.value, interpreter));
    else
        interpreter.request_return();
}

}  // namespace velto::core

#endif

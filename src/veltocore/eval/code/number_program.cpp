// Compiling and running float arithmetic.
#include "veltocore/eval/code/number_program.hpp"

#include "veltocore/ast/program.hpp"
#include "veltocore/eval/code/in_place_call.hpp"

#include <array>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <type_traits>

namespace velto::core {

using numbers::Number;

namespace {

bool is_comparison(ast::BinaryOp op) {
    using Op = ast::BinaryOp;
    return op == Op::Eq || op == Op::Ne || op == Op::Lt || op == Op::Le || op == Op::Gt ||
           op == Op::Ge;
}

bool is_condition(ast::BinaryOp op) {
    return is_comparison(op) || op == ast::BinaryOp::And || op == ast::BinaryOp::Or;
}

// The comparisons of `combine` on two floats (NaN compares unordered: every ordering is 0).
bool compare(ast::BinaryOp op, double x, double y) {
    return ops::test(op, x, y);
}

}  // namespace

// Collects the steps of a subtree; the program is made from them at the end, at its size.
class NumberProgram::Builder {
  public:
    explicit Builder(Interpreter& interpreter) : interpreter(interpreter) {}

    // Steps that leave the value of `expression` on the stack; `integer` says then whether
    // that value is an Integer (a text measure, MOD, \\) rather than a Float.
    bool add(const ast::Expr& expression, std::size_t depth);
    bool add_binary(const ast::Binary& binary, std::size_t depth);
    // Steps that apply `step` (an operator or Compare) to the top and `right`. An Integer is
    // computed in doubles only beside a Float, which makes the general operators give a Float
    // too (two Integers would give an Integer), and is never an operand of MOD or \\ (which
    // take whole 64-bit numbers).
    bool add_applied(Step step, const ast::Expr& right, std::size_t depth);
    bool add_call(const ast::Call& call, std::size_t depth);
    // A one-line FUNCTION's call worked out in place.
    bool add_inlined(const ast::Call& call, const Callable& routine, std::size_t depth);
    // LEN or ASC of a text variable.
    bool add_measure(const ast::Call& call, const Callable& routine);
    // A(index) for a name that names no routine: a cell of the array the variable holds.
    bool add_cell(const ast::Call& call, std::size_t depth);
    // Steps that leave 1 or 0 for a comparison, AND, OR or NOT of conditions.
    bool add_condition(const ast::Expr& expression, std::size_t depth);
    bool add_condition_binary(const ast::Binary& binary, std::size_t depth);
    // A literal or variable as a step's operand; false for anything else.
    bool operand(const ast::Expr& expression, Step& step);
    bool push(const Step& step);

    Interpreter& interpreter;
    // On the stack, so that compiling allocates nothing but the program itself and programs
    // compiled one after another lie one after another in memory.
    std::array<Step, kMaxSteps> steps{};
    std::size_t step_count = 0;
    std::array<CallSite, kMaxCalls> calls{};
    std::size_t call_count = 0;
    bool integer = false;
    // The FUNCTION being worked out in place, whose parameters are read from the argument
    // slots from `first_argument` on; the slots taken and the calls made so far.
    const Callable* inlining = nullptr;
    std::size_t first_argument = 0;
    std::size_t arguments = 0;
    std::uint8_t inlined = 0;
};

bool NumberProgram::Builder::operand(const ast::Expr& expression, Step& step) {
    if (const auto* number = std::get_if<ast::Number>(&expression.node)) {
        step.source = Source::Constant;
        step.operand.constant = number->value;
        return true;
    }
    if (const auto* variable = std::get_if<ast::Variable>(&expression.node)) {
        // A FUNCTION worked out in place reads its parameters alone.
        if (inlining) {
            for (std::size_t i = 0; i < inlining->params.size(); ++i) {
                if (inlining->params[i].name != variable->name.view()) continue;
                step.source = Source::Argument;
                step.argument = static_cast<std::uint8_t>(first_argument + i);
                return true;
            }
            return false;
        }
        // Tree names are few, so interning one that was never assigned is harmless; it
        // reads as 0 until it is.
        Symbol* symbol = interpreter.symbol(variable->name, true);
        if (!symbol) return false;
        step.source = Source::Variable;
        step.operand.symbol = symbol;
        return true;
    }
    return false;
}

bool NumberProgram::Builder::add_applied(Step step, const ast::Expr& right, std::size_t depth) {
    const bool whole = step.code == Code::Mod || step.code == Code::IntDiv;
    const bool left_integer = integer;
    if (whole && left_integer) return false;
    if (!operand(right, step)) {
        if (!add(right, depth + 1) || (integer && (left_integer || whole))) return false;
        step.source = Source::Stack;
    }
    integer = whole;
    return push(step);
}

bool NumberProgram::Builder::add(const ast::Expr& expression, std::size_t depth) {
    if (depth > kMaxDepth) return false;
    const auto& node = expression.node;
    Step step;
    integer = false;
    if (operand(expression, step)) {
        step.code = Code::Push;
        return push(step);
    }
    if (const auto* unary = std::get_if<ast::Unary>(&node)) {
        if (unary->op != ast::UnaryOp::Neg || !add(*unary->operand, depth + 1) || integer)
            return false;
        step.code = Code::Negate;
        return push(step);
    }
    if (const auto* call = std::get_if<ast::Call>(&node)) return add_call(*call, depth);
    const auto* binary = std::get_if<ast::Binary>(&node);
    return binary && add_binary(*binary, depth);
}

bool NumberProgram::Builder::add_call(const ast::Call& call, std::size_t depth) {
    if (call_count == kMaxCalls || interpreter.has_namespace()) return false;
    const Callable* routine = interpreter.find_routine(call.name);
    if (routine && !routine->is_builtin) return add_inlined(call, *routine, depth);
    // Inside a FUNCTION worked out in place, only the float builtins.
    if (call.args.size() != 1 || (inlining && !routine)) return false;
    if (!routine) return add_cell(call, depth);
    if (!routine->is_builtin || routine->variadic || routine->params.size() != 1) return false;
    const FloatFunction function =
        routine->number_function.rounding ? nullptr : routine->number_function.function;
    if (!function) return !inlining && add_measure(call, *routine);
    // (The argument may have taken the last call entry.)
    if (!add(call.args[0], depth + 1) || integer || call_count == kMaxCalls) return false;
    Step step;
    step.code = Code::Apply;
    step.call = static_cast<std::uint8_t>(call_count);
    calls[call_count++] = CallSite{function, nullptr, routine, &call.name};
    return push(step);
}

bool NumberProgram::Builder::add_inlined(const ast::Call& call, const Callable& routine,
                                         std::size_t depth) {
    // One level: the FUNCTION's own calls would need slots of their own.
    const std::size_t count = call.args.size();
    if (inlining || !interpreter.shared().code_paths.inline_calls || !routine.one_line_value ||
        !routine.plain || routine.dotted || !routine.result_symbol ||
        count != routine.params.size() || count != routine.param_symbols.size() ||
        arguments + count > kMaxArguments || inlined == 0xff)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (routine.params[i].name == routine.name) return false;
        for (std::size_t j = 0; j < i; ++j)
            if (routine.param_symbols[i] == routine.param_symbols[j]) return false;
    }
    Step enter;
    enter.code = Code::Enter;
    enter.call = static_cast<std::uint8_t>(call_count);
    calls[call_count++] = CallSite{nullptr, nullptr, &routine, &call.name};
    if (!push(enter)) return false;
    // The arguments left to right, each bound as it is made: Floats (an Integer argument
    // would be computed with as an Integer, which the doubles do not give).
    const std::size_t first = arguments;
    arguments += count;
    for (std::size_t i = 0; i < count; ++i) {
        if (!add(call.args[i], depth + 1) || integer) return false;
        Step bind;
        bind.code = Code::Bind;
        bind.argument = static_cast<std::uint8_t>(first + i);
        if (!push(bind)) return false;
    }
    inlining = &routine;
    first_argument = first;
    const bool added = add(*routine.one_line_value, depth + 1);
    inlining = nullptr;
    if (!added) return false;
    ++inlined;
    return true;
}

bool NumberProgram::Builder::add_measure(const ast::Call& call, const Callable& routine) {
    const TextMeasure measure = routine.text_measure;
    const auto* variable = std::get_if<ast::Variable>(&call.args[0].node);
    if (!measure || !variable) return false;
    Symbol* symbol = interpreter.symbol(variable->name, true);
    if (!symbol) return false;
    Step step;
    step.code = Code::Measure;
    step.source = Source::Stack;  // no operand of its own to read: the text is read in place
    step.operand.symbol = symbol;
    step.call = static_cast<std::uint8_t>(call_count);
    calls[call_count++] = CallSite{nullptr, measure, &routine, &call.name};
    if (!push(step)) return false;
    integer = true;
    return true;
}

bool NumberProgram::Builder::add_cell(const ast::Call& call, std::size_t depth) {
    Symbol* array = interpreter.symbol(call.name, true);
    if (!array) return false;
    CallSite site{nullptr, nullptr, nullptr, &call.name, array, Source::Stack};
    Step step;
    step.code = Code::Cell;
    step.source = Source::Stack;  // the index is read by the step itself
    if (Step index; operand(call.args[0], index)) {
        site.index_source = index.source;
        step.operand = index.operand;
    } else if (!add(call.args[0], depth + 1) || integer) {
        // A whole-number index would go through the doubles, which do not hold every Integer.
        return false;
    }
    if (call_count == kMaxCalls) return false;  // the index took the last entry
    step.call = static_cast<std::uint8_t>(call_count);
    calls[call_count++] = site;
    integer = false;
    return push(step);
}

bool NumberProgram::Builder::add_binary(const ast::Binary& binary, std::size_t depth) {
    Step step;
    switch (binary.op) {
        case ast::BinaryOp::Add:
            step.code = Code::Add;
            break;
        case ast::BinaryOp::Sub:
            step.code = Code::Sub;
            break;
        case ast::BinaryOp::Mul:
            step.code = Code::Mul;
            break;
        case ast::BinaryOp::Div:
            step.code = Code::Div;
            break;
        case ast::BinaryOp::Mod:
            step.code = Code::Mod;
            break;
        case ast::BinaryOp::IntDiv:
            step.code = Code::IntDiv;
            break;
        default:
            return false;
    }
    step.comparison = binary.op;  // what the typed pass applies
    return add(*binary.left, depth + 1) && add_applied(step, *binary.right, depth);
}

bool NumberProgram::Builder::add_condition(const ast::Expr& expression, std::size_t depth) {
    if (depth > kMaxDepth) return false;
    if (const auto* unary = std::get_if<ast::Unary>(&expression.node)) {
        if (unary->op != ast::UnaryOp::Not || !add_condition(*unary->operand, depth + 1))
            return false;
        Step step;
        step.code = Code::Not;
        return push(step);
    }
    const auto* binary = std::get_if<ast::Binary>(&expression.node);
    return binary && add_condition_binary(*binary, depth);
}

bool NumberProgram::Builder::add_condition_binary(const ast::Binary& binary, std::size_t depth) {
    Step step;
    if (is_comparison(binary.op)) {
        step.code = Code::Compare;
        step.comparison = binary.op;
        return add(*binary.left, depth + 1) && add_applied(step, *binary.right, depth);
    }
    if (binary.op != ast::BinaryOp::And && binary.op != ast::BinaryOp::Or) return false;
    // Both sides are evaluated, as the general operators do.
    step.code = binary.op == ast::BinaryOp::And ? Code::And : Code::Or;
    step.comparison = binary.op;
    step.source = Source::Stack;
    return add_condition(*binary.left, depth + 1) && add_condition(*binary.right, depth + 1) &&
           push(step);
}

bool NumberProgram::Builder::push(const Step& step) {
    if (step_count == kMaxSteps) return false;
    steps[step_count++] = step;
    return true;
}

bool NumberProgram::inlined_call_may_run(const CallSite& site, Interpreter& interpreter) const {
    // The name still finds the FUNCTION, nothing could look at its call or stop it midway,
    // its statement would record no file of its own, and the budget (every call this
    // program works out counted) and the call depth have room, as in_place_call says.
    if (interpreter.find_routine(*site.name) != site.routine ||
        !interpreter.shared().code_paths.inline_calls || interpreter.anything_unusual() ||
        interpreter.shared().trace || interpreter.debugger() || interpreter.should_stop_block() ||
        interpreter.has_pending_goto() || interpreter.has_namespace() ||
        interpreter.has_byref_aliases() ||
        interpreter.statements_since_yield() + inlined_ > kStatementBudget)
        return false;
    const Callable& routine = *site.routine;
    const ast::Statement& statement = routine.body->front();
    if (statement.position.file && statement.position.file.get() != interpreter.recorded_file)
        return false;
    return in_place_call(routine, 1, interpreter);
}

bool NumberProgram::store_pair(const ast::Binary& node, const Step& first, const Step& second,
                               std::uint64_t registry_uid, bool typed) {
    if (!node.cache.claim_inline()) return false;
    Pair pair{};
    pair.registry_uid = registry_uid;
    pair.left = first.operand;
    pair.right = second.operand;
    pair.code = second.code;
    pair.left_source = first.source;
    pair.right_source = second.source;
    pair.comparison = second.comparison;
    pair.typed = typed;
    new (node.cache.inline_data()) Pair(pair);
    node.cache.publish_inline();
    return true;
}

Number NumberProgram::compile(const ast::Binary& node, Interpreter& interpreter) {
    if (node.cache.get()) return evaluate(node, interpreter);  // another thread was first
    const std::uint64_t uid = interpreter.registry().uid();
    Builder builder(interpreter);
    const bool condition = is_condition(node.op);
    const bool compiled =
        condition ? builder.add_condition_binary(node, 0) : builder.add_binary(node, 0);
    if (!compiled) {
        (void)node.cache.publish_nothing();
        return {};
    }
    // A whole-number result (MOD, \\ at the top) is an Integer, which the doubles do not give:
    // the typed pass alone runs such a program.
    const bool typed = builder.integer;
    const Step& second = builder.steps[1];
    if (builder.step_count == 2 && builder.steps[0].code == Code::Push &&
        second.source != Source::Stack) {
        // [Push a][operation b], the operation one of Add .. IntDiv or Compare.
        if (!store_pair(node, builder.steps[0], second, uid, typed)) return {};
        return evaluate(node, interpreter);
    }
    const auto steps = static_cast<std::uint32_t>(builder.step_count);
    const auto calls = static_cast<std::uint32_t>(builder.call_count);
    void* storage =
        ::operator new(sizeof(NumberProgram) + steps * sizeof(Step) + calls * sizeof(CallSite));
    auto* program =
        new (storage) NumberProgram(uid, steps, calls, condition, typed, builder.inlined);
    std::uninitialized_copy_n(builder.steps.begin(), steps, const_cast<Step*>(program->steps()));
    std::uninitialized_copy_n(builder.calls.begin(), calls,
                              const_cast<CallSite*>(program->calls()));
    (void)node.cache.publish(std::unique_ptr<ast::EvalCache::Entry>(program));
    return evaluate(node, interpreter);
}

// MOD and \\ as the general operators make them, on the operands' whole numbers; false for a
// division by zero and the one quotient that does not fit, which the general way reports.
bool NumberProgram::divide_whole(bool remainder, double& top, double value) {
    const std::int64_t a = Value::from_float(top).to_i64();
    const std::int64_t b = Value::from_float(value).to_i64();
    if (remainder ? !ops::mod_defined(b) : !ops::int_div_defined(a, b)) return false;
    top = static_cast<double>(remainder ? ops::mod(a, b) : ops::int_div(a, b));
    return true;
}

template <NumberProgram::Code code>
[[gnu::always_inline]] inline bool NumberProgram::combine(ast::BinaryOp comparison, double& top,
                                                          double value) {
    if constexpr (code == Code::Add) {
        top = ops::add(top, value);
    } else if constexpr (code == Code::Sub) {
        top = ops::sub(top, value);
    } else if constexpr (code == Code::Mul) {
        top = ops::mul(top, value);
    } else if constexpr (code == Code::Div) {
        if (!ops::div_defined(value)) return false;
        top = ops::div(top, value);
    } else if constexpr (code == Code::Compare) {
        top = ops::as_double(compare(comparison, top, value));
    } else if constexpr (code == Code::And) {
        top = ops::as_double(ops::both(ops::truthy(top), ops::truthy(value)));
    } else {
        static_assert(code == Code::Or);
        top = ops::as_double(ops::either(ops::truthy(top), ops::truthy(value)));
    }
    return true;
}

[[gnu::always_inline]] inline bool NumberProgram::combine(Code code, ast::BinaryOp comparison,
                                                          double& top, double value) {
    switch (code) {
        case Code::Add:
            return combine<Code::Add>(comparison, top, value);
        case Code::Sub:
            return combine<Code::Sub>(comparison, top, value);
        case Code::Mul:
            return combine<Code::Mul>(comparison, top, value);
        case Code::Div:
            return combine<Code::Div>(comparison, top, value);
        case Code::Compare:
            return combine<Code::Compare>(comparison, top, value);
        case Code::And:
            return combine<Code::And>(comparison, top, value);
        default:
            return combine<Code::Or>(comparison, top, value);
    }
}

namespace {

// A call's parameters read from its argument values, everything else as the registry has it:
// what a read would find once the parameters were bound in a scope of their own, which would
// hide nothing but the parameters' names. A pseudo-variable is served before any local, so a
// parameter of its name is not read here either.
class ArgumentReader {
  public:
    ArgumentReader(VariableRegistry& registry, Symbol* const* symbols, const Value* const* values,
                   std::size_t count)
        : registry_(registry), symbols_(symbols), values_(values), count_(count) {}
    [[nodiscard, gnu::always_inline]] const Value* peek(const Symbol* symbol) const {
        if (symbol->reserved.load(std::memory_order_acquire)) [[unlikely]]
            return nullptr;
        for (std::size_t i = count_; i-- > 0;)
            if (symbols_[i] == symbol) return values_[i];
        return registry_.peek(symbol);
    }

  private:
    VariableRegistry::Peeker registry_;
    Symbol* const* symbols_;
    const Value* const* values_;
    std::size_t count_;
};

// Reads inside a namespace, as the walker makes them (Interpreter::get_namespaced): the name
// qualified by the namespace when that has a variable, else the name.
class NamespacedReader {
  public:
    explicit NamespacedReader(Interpreter& interpreter)
        : interpreter_(interpreter), registry_(interpreter.registry()) {}
    [[nodiscard]] const Value* peek(const Symbol* symbol) const {
        if (Symbol* qualified = interpreter_.namespaced_symbol(*symbol)) {
            if (qualified->reserved.load(std::memory_order_acquire)) return nullptr;
            if (registry_.holds(qualified)) return registry_.peek(qualified);
        }
        return registry_.peek(symbol);
    }

  private:
    Interpreter& interpreter_;
    VariableRegistry::Peeker registry_;
};

}  // namespace

Number NumberProgram::run_pair(const Pair& pair, Interpreter& interpreter) {
    VariableRegistry& variables = interpreter.registry();
    if (pair.registry_uid != variables.uid()) [[unlikely]]
        return {};
    if (interpreter.has_namespace()) [[unlikely]]
        return run_pair_namespaced(pair, interpreter);
    return run_pair_on(pair, VariableRegistry::Peeker(variables));
}

Number NumberProgram::run_pair_namespaced(const Pair& pair, Interpreter& interpreter) {
    return run_pair_on(pair, NamespacedReader(interpreter));
}

// Without calls and cells: inside a namespace a call's name may find a routine of the
// namespace, which the program's call sites do not look for.
Number NumberProgram::run_steps_namespaced(Interpreter& interpreter) const {
    if (call_count_ != 0) return {};
    const NamespacedReader reader(interpreter);
    return typed_ ? run_steps_typed_on(interpreter, reader) : run_steps_on(interpreter, reader);
}

template <typename Reader>
[[gnu::always_inline]] inline Number NumberProgram::run_pair_on(const Pair& pair,
                                                                const Reader& registry) {
    double x;
    double y;
    if (pair.typed || !read(pair.left_source, pair.left, registry, x) ||
        !read(pair.right_source, pair.right, registry, y)) [[unlikely]]
        return run_pair_typed(pair, registry);
    if (!combine(pair.code, pair.comparison, x, y)) return {};
    return pair.code == Code::Compare ? Number::boolean(ops::truthy(x)) : Number::floating(x);
}

template <typename Reader>
Number NumberProgram::run_pair_typed(const Pair& pair, const Reader& registry) {
    const Number left = typed_read(pair.left_source, pair.left, registry);
    if (!left.valid()) return {};
    const Number right = typed_read(pair.right_source, pair.right, registry);
    if (!right.valid()) return {};
    return numbers::combine(pair.comparison, left, right);
}

Number NumberProgram::evaluate_with_arguments(const ast::Binary& node, Interpreter& interpreter,
                                              Symbol* const* symbols, const Value* const* values,
                                              std::size_t count) {
    const ast::EvalCache::Entry* entry = node.cache.get();
    if (!entry || entry == ast::EvalCache::nothing() || entry == ast::EvalCache::being_written() ||
        interpreter.has_namespace())
        return {};
    VariableRegistry& variables = interpreter.registry();
    const ArgumentReader reader(variables, symbols, values, count);
    if (entry == ast::EvalCache::inline_data_entry()) {
        const Pair& pair = pair_of(node);
        if (pair.registry_uid != variables.uid()) return {};
        return run_pair_on(pair, reader);
    }
    const auto* program = static_cast<const NumberProgram*>(entry);
    if (program->registry_uid_ != variables.uid()) return {};
    if (program->typed_) return program->run_steps_typed_on(interpreter, reader);
    return program->run_steps_on(interpreter, reader);
}

Number NumberProgram::run_steps_typed(Interpreter& interpreter) const {
    if (interpreter.has_namespace()) [[unlikely]]
        return run_steps_namespaced(interpreter);
    return run_steps_typed_on(interpreter, VariableRegistry::Peeker(interpreter.registry()));
}

template <typename Reader>
Number NumberProgram::run_steps_typed_on(Interpreter& interpreter, const Reader& registry) const {
    // Storage left unmade (a slot is written before it is read), as the doubles' stack is.
    static_assert(std::is_trivially_copyable_v<Number> && std::is_trivially_destructible_v<Number>);
    alignas(Number) std::byte storage[sizeof(Number) * (kMaxDepth + 2)];
    Number* const stack = reinterpret_cast<Number*>(storage);
    alignas(Number) std::byte argument_storage[sizeof(Number) * kMaxArguments];
    Number* const arguments = reinterpret_cast<Number*>(argument_storage);
    std::size_t top = 0;
    for (const Step& step : std::span(steps(), step_count_)) {
        Number value;
        if (step.source == Source::Stack) {
            if (step.code > Code::Not) value = stack[--top];
        } else if (step.source == Source::Argument) [[unlikely]] {
            value = arguments[step.argument];
        } else {
            value = typed_read(step.source, step.operand, registry);
            if (!value.valid()) return {};
        }
        switch (step.code) {
            case Code::Push:
                stack[top++] = value;
                break;
            case Code::Enter:
                if (!inlined_call_may_run(calls()[step.call], interpreter)) return {};
                break;
            case Code::Bind:
                arguments[step.argument] = value;
                break;
            case Code::Negate: {
                Number& operand = stack[top - 1];
                if (operand.kind == numbers::NumberKind::Integer)
                    operand.i = ops::neg(operand.i);
                else
                    operand.f = ops::neg(operand.f);
                break;
            }
            case Code::Apply:
                // A builtin given an Integer: the ordinary call says what it gives.
                return {};
            case Code::Measure: {
                const CallSite& site = calls()[step.call];
                if (interpreter.find_routine(*site.name) != site.routine) [[unlikely]]
                    return {};
                const Value* text = registry.peek(step.operand.symbol);
                if (!text || !text->is_string()) return {};
                stack[top++] =
                    Number::integer(site.measure(text->as_text(), text->text_is_ascii()));
                break;
            }
            case Code::Cell: {
                const CallSite& site = calls()[step.call];
                const bool pushed = site.index_source != Source::Stack;
                const Number index =
                    pushed ? typed_read(site.index_source, step.operand, registry) : stack[top - 1];
                if (!index.valid()) return {};
                const Number cell =
                    numbers::number_in(cell_of(site, index.as_i64(), interpreter, registry));
                if (!cell.valid()) return {};
                if (pushed) ++top;
                stack[top - 1] = cell;
                break;
            }
            case Code::Not:
                stack[top - 1] = Number::boolean(!stack[top - 1].truthy());
                break;
            default:
                stack[top - 1] = numbers::combine(step.comparison, stack[top - 1], value);
                if (!stack[top - 1].valid()) return {};
                break;
        }
    }
    return counted(stack[0], interpreter);
}

Number NumberProgram::run_steps(Interpreter& interpreter) const {
    if (interpreter.has_namespace()) [[unlikely]]
        return run_steps_namespaced(interpreter);
    return run_steps_on(interpreter, VariableRegistry::Peeker(interpreter.registry()));
}

template <typename Reader>
Number NumberProgram::run_steps_on(Interpreter& interpreter, const Reader& registry) const {
    // A subtree kMaxDepth deep keeps at most kMaxDepth + 1 operands waiting.
    double stack[kMaxDepth + 2];
    double arguments[kMaxArguments];
    std::size_t top = 0;
    for (const Step& step : std::span(steps(), step_count_)) {
        double value = 0.0;
        if (step.source == Source::Stack) {
            // Push, Negate, Apply, Measure, Cell, Enter and Not take nothing off the stack here.
            if (step.code > Code::Not) value = stack[--top];
        } else if (step.source == Source::Argument) [[unlikely]] {
            value = arguments[step.argument];
        } else if (!read(step.source, step.operand, registry, value)) [[unlikely]] {
            return run_steps_typed_on(interpreter, registry);
        }
        switch (step.code) {
            case Code::Push:
                stack[top++] = value;
                break;
            case Code::Enter:
                if (!inlined_call_may_run(calls()[step.call], interpreter)) return {};
                break;
            case Code::Bind:
                arguments[step.argument] = value;
                break;
            case Code::Negate:
                stack[top - 1] = ops::neg(stack[top - 1]);
                break;
            case Code::Apply: {
                const CallSite& site = calls()[step.call];
                if (interpreter.find_routine(*site.name) != site.routine) [[unlikely]]
                    return {};
                stack[top - 1] = site.function(stack[top - 1]);
                break;
            }
            case Code::Measure: {
                const CallSite& site = calls()[step.call];
                if (interpreter.find_routine(*site.name) != site.routine) [[unlikely]]
                    return {};
                const Value* text = registry.peek(step.operand.symbol);
                if (!text || !text->is_string()) return {};
                stack[top++] =
                    static_cast<double>(site.measure(text->as_text(), text->text_is_ascii()));
                break;
            }
            case Code::Cell: {
                const CallSite& site = calls()[step.call];
                const bool pushed = site.index_source != Source::Stack;
                std::int64_t index;
                if (pushed) {
                    // An Integer index is taken as it is: the doubles only carry the cell.
                    const Number number = typed_read(site.index_source, step.operand, registry);
                    if (!number.valid()) return {};
                    index = number.as_i64();
                } else {
                    index = Number::floating(stack[top - 1]).as_i64();
                }
                const Value* cell = cell_of(site, index, interpreter, registry);
                if (!cell) return {};
                if (!cell->is_float()) [[unlikely]]
                    return run_steps_typed_on(interpreter, registry);
                if (pushed) ++top;
                stack[top - 1] = cell->as_float();
                break;
            }
            case Code::Not:
                stack[top - 1] = ops::as_double(!ops::truthy(stack[top - 1]));
                break;
            // One case per operation, so that each is one jump away.
            case Code::Add:
                (void)combine<Code::Add>(step.comparison, stack[top - 1], value);
                break;
            case Code::Sub:
                (void)combine<Code::Sub>(step.comparison, stack[top - 1], value);
                break;
            case Code::Mul:
                (void)combine<Code::Mul>(step.comparison, stack[top - 1], value);
                break;
            case Code::Div:
                if (!combine<Code::Div>(step.comparison, stack[top - 1], value)) return {};
                break;
            case Code::Mod:
            case Code::IntDiv:
                if (!divide_whole(step.code == Code::Mod, stack[top - 1], value)) return {};
                break;
            case Code::Compare:
                (void)combine<Code::Compare>(step.comparison, stack[top - 1], value);
                break;
            case Code::And:
                (void)combine<Code::And>(step.comparison, stack[top - 1], value);
                break;
            case Code::Or:
                (void)combine<Code::Or>(step.comparison, stack[top - 1], value);
                break;
        }
    }
    if (condition_) return counted(Number::boolean(ops::truthy(stack[0])), interpreter);
    return counted(Number::floating(stack[0]), interpreter);
}

}  // namespace velto::core

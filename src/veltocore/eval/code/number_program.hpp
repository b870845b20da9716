// Float arithmetic compiled once into a flat list of steps. Number literals are floats and so are
// FOR variables, so most arithmetic of a game is float arithmetic. A Binary node whose subtree
// holds only number literals, plain variables, + - * /, unary minus, the one-argument float
// builtins (SIN, SQR ...), MOD and \, LEN or ASC of a text variable (whose Integers stand beside
// a Float) and cells A(index) of array variables, or is a condition (comparisons of such
// arithmetic joined by AND, OR and NOT), is compiled the first time it is evaluated; its variables
// are resolved to the registry's symbols then. One operation on two literals or variables is kept
// in the node's own cache slot, anything longer as a NumberProgram. A run reads each variable
// without a name look-up and computes in doubles, without the type dispatch of the general
// operators.
//
// The run gives what the ordinary evaluation gives, or nothing when it cannot say: a variable
// or cell that holds no number or needs more than a plain read, an index outside its array, a
// division by zero, a namespace in force, a builtin's name (or an array's) that now names
// another routine. The caller then evaluates the ordinary way, which is safe because nothing the
// program does has an effect. A variable (or cell) holding an Integer sends the run to a second
// pass over typed numbers, which computes as the ordinary operators do on Integers and Floats; so
// does a program whose result is an Integer (MOD or \\ at the top), which takes that pass alone.
// An index read by its Cell step may be an Integer in either pass.
//
// A one-line FUNCTION over its parameters (`SQ = X * X`, `RETURN X * X`) called in the
// subtree is worked out in place: its arguments are computed and bound to the program's own
// argument slots, then its expression runs over them. The call is made only while it would
// leave nothing but its value and its statement counted (the name still finds that FUNCTION,
// nothing looks in, the call depth and the budget have room: see Code::Enter), and the program
// counts that statement when it gives its value.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

#include "veltocore/ast/expr.hpp"
#include "veltocore/builtins/float_functions.hpp"
#include "veltocore/eval/ops/numbers.hpp"
#include "veltocore/eval/state/interpreter.hpp"

namespace velto::core {

// A node's cache holds its program, or EvalCache::nothing() when the subtree does not compile.
class NumberProgram final : public ast::EvalCache::Entry {
  public:
    // Deeper and longer subtrees are left to the ordinary path.
    static constexpr std::size_t kMaxDepth = 16;
    static constexpr std::size_t kMaxSteps = 24;
    static constexpr std::size_t kMaxCalls = 4;

    // The value of a Binary node by its compiled form (made on first use), or None when the
    // node does not compile, its form belongs to another run, or the run cannot say (see above).
    [[nodiscard, gnu::always_inline]] static numbers::Number evaluate(const ast::Binary& node,
                                                                      Interpreter& interpreter) {
        const ast::EvalCache::Entry* entry = node.cache.get();
        if (entry == ast::EvalCache::inline_data_entry()) [[likely]]
            return run_pair(pair_of(node), interpreter);
        if (!entry) [[unlikely]]
            return compile(node, interpreter);
        if (entry == ast::EvalCache::nothing() || entry == ast::EvalCache::being_written())
            return {};
        const auto* program = static_cast<const NumberProgram*>(entry);
        if (program->registry_uid_ != interpreter.registry().uid()) return {};
        if (program->typed_) [[unlikely]]
            return program->run_steps_typed(interpreter);
        return program->run_steps(interpreter);
    }

    // The value of a routine body's Binary node as it would be once the call's parameters
    // `symbols` were bound to the values `values` point at (`count` of each; a later parameter
    // of the same name wins), read from there without binding them; None as evaluate gives it,
    // and also while the node is not compiled yet.
    [[nodiscard]] static numbers::Number evaluate_with_arguments(const ast::Binary& node,
                                                                 Interpreter& interpreter,
                                                                 Symbol* const* symbols,
                                                                 const Value* const* values,
                                                                 std::size_t count);

    // Where a step takes its (right) operand from: the stack, the step's constant, a variable
    // or an argument slot of a FUNCTION worked out in place (`argument`).
    enum class Source : std::uint8_t { Stack, Constant, Variable, Argument };
    // Push puts its operand on the stack, Measure the LEN or ASC of its text variable (the
    // call `call`); Cell reads a cell of an array (the call `call` says which, and where its
    // index is); Negate, Apply (a float builtin) and Not change the top; the others combine
    // the top with their operand (after Not: popped off the stack when their source is the
    // stack). Compare, And, Or and Not leave 1 or 0. Enter starts the call `call` of a FUNCTION
    // worked out in place (false, for the ordinary way, where the call would do more); Bind
    // pops the top into the argument slot `argument`.
    enum class Code : std::uint8_t {
        Push,
        Negate,
        Apply,
        Measure,
        Cell,
        Enter,
        Not,
        Bind,
        Add,
        Sub,
        Mul,
        Div,
        Mod,
        IntDiv,
        Compare,
        And,
        Or
    };
    // A literal or a variable, as the step's source says.
    union Operand {
        double constant = 0.0;
        const Symbol* symbol;
    };
    struct Step {
        Code code = Code::Push;
        Source source = Source::Stack;
        // The Binary node's operator: which comparison a Compare makes, and what the typed pass
        // applies for any operation.
        ast::BinaryOp comparison = ast::BinaryOp::Eq;
        std::uint8_t call = 0;  // Apply: its entry among the calls
        std::uint8_t argument = 0;  // a Bind's slot, or the slot an Argument source reads
        Operand operand;
    };
    static constexpr std::size_t kMaxArguments = 4;  // of the FUNCTIONs worked out in place
    // A builtin call: the function, and the routine its name gave when compiled, which the name
    // must still give when the program runs (a FUNCTION of that name may be defined later). A
    // cell's call has neither function nor routine: its name must still name no routine.
    struct CallSite {
        FloatFunction function = nullptr;
        TextMeasure measure = nullptr;  // a Measure's, instead of the function
        const Callable* routine = nullptr;
        const ast::Name* name = nullptr;  // in the tree, which owns this program
        // A Cell's array variable, and where its index is: the top of the stack, or the step's
        // operand (a literal or a variable, which may hold an Integer), the cell then pushed.
        const Symbol* array = nullptr;
        Source index_source = Source::Stack;
    };

    // The steps and calls sit right behind the object, in the same allocation: a large game
    // compiles many thousands of programs, and a run then reads one piece of memory.
    static void operator delete(void* storage) noexcept { ::operator delete(storage); }

  private:
    class Builder;

    NumberProgram(std::uint64_t registry_uid, std::uint32_t steps, std::uint32_t calls,
                  bool condition, bool typed, std::uint8_t inlined)
        : registry_uid_(registry_uid),
          step_count_(steps),
          call_count_(static_cast<std::uint16_t>(calls)),
          condition_(condition),
          typed_(typed),
          inlined_(inlined) {}
    // Whether the FUNCTION call `site` worked out in place gives what the call would (Enter).
    [[nodiscard, gnu::noinline]] bool inlined_call_may_run(const CallSite& site,
                                                           Interpreter& interpreter) const;
    // The program's value, with the statements of the FUNCTIONs it worked out in place counted.
    [[nodiscard, gnu::always_inline]] numbers::Number counted(numbers::Number value,
                                                              Interpreter& interpreter) const {
        if (inlined_ != 0) [[unlikely]]
            interpreter.count_statements(inlined_);
        return value;
    }
    // Compiles the node (unless another thread did) and evaluates it.
    [[gnu::noinline]] static numbers::Number compile(const ast::Binary& node,
                                                     Interpreter& interpreter);

    [[nodiscard]] const Step* steps() const noexcept {
        return reinterpret_cast<const Step*>(this + 1);
    }
    [[nodiscard]] const CallSite* calls() const noexcept {
        return reinterpret_cast<const CallSite*>(steps() + step_count_);
    }

    // One operation on two literals or variables (N - 1, I < 10, K \\ 7), most programs: kept
    // in the node's slot itself.
    struct Pair {
        std::uint64_t registry_uid;
        Operand left;
        Operand right;
        Code code;
        Source left_source;
        Source right_source;
        ast::BinaryOp comparison;
        bool typed;  // MOD or \\, whose Integer result only the typed pass gives
    };
    static_assert(sizeof(Pair) <= ast::EvalCache::kInlineBytes);
    static_assert(std::is_trivially_copyable_v<Pair>);
    [[nodiscard]] static const Pair& pair_of(const ast::Binary& node) noexcept {
        return *std::launder(reinterpret_cast<const Pair*>(node.cache.inline_data()));
    }
    [[nodiscard]] static numbers::Number run_pair(const Pair& pair, Interpreter& interpreter);
    [[nodiscard]] numbers::Number run_steps(Interpreter& interpreter) const;
    // The same over any reader of variables (`peek` as VariableRegistry::Peeker has it).
    template <typename Reader>
    [[nodiscard]] static numbers::Number run_pair_on(const Pair& pair, const Reader& registry);
    // run_pair and run_steps inside a namespace, whose names may read qualified variables.
    [[gnu::noinline]] static numbers::Number run_pair_namespaced(const Pair& pair,
                                                                 Interpreter& interpreter);
    [[gnu::noinline]] numbers::Number run_steps_namespaced(Interpreter& interpreter) const;
    template <typename Reader>
    [[nodiscard]] numbers::Number run_steps_on(Interpreter& interpreter,
                                               const Reader& registry) const;
    // The typed passes: over Integers and Floats as the ordinary operators take them.
    template <typename Reader>
    [[nodiscard]] static numbers::Number run_pair_typed(const Pair& pair, const Reader& registry);
    [[nodiscard]] numbers::Number run_steps_typed(Interpreter& interpreter) const;
    template <typename Reader>
    [[nodiscard]] numbers::Number run_steps_typed_on(Interpreter& interpreter,
                                                     const Reader& registry) const;
    // The operand of a step as a typed number; None for anything that is no number.
    template <typename Reader>
    [[nodiscard, gnu::always_inline]] static numbers::Number typed_read(Source source,
                                                                        Operand operand,
                                                                        const Reader& registry) {
        if (source == Source::Constant) return numbers::Number::floating(operand.constant);
        return numbers::number_in(registry.peek(operand.symbol));
    }
    // The cell that a Cell step's call reads at `index`; null when its name now names a routine,
    // the variable holds no array or needs more than a plain read, or the index is outside.
    template <typename Reader>
    [[nodiscard, gnu::always_inline]] static const Value* cell_of(const CallSite& site,
                                                                  std::int64_t index,
                                                                  Interpreter& interpreter,
                                                                  const Reader& registry) {
        if (interpreter.find_routine(*site.name)) [[unlikely]]
            return nullptr;
        const Value* array = registry.peek(site.array);
        if (!array || !array->is_array()) return nullptr;
        return array->peek_element(std::span<const std::int64_t>(&index, 1));
    }
    // Puts a two-step program into the node's slot; false when another thread got there first.
    static bool store_pair(const ast::Binary& node, const Step& first, const Step& second,
                           std::uint64_t registry_uid, bool typed);
    // The operand of a step whose source is a constant or a variable; false when the variable
    // holds no plain Float.
    template <typename Reader>
    [[nodiscard, gnu::always_inline]] static bool read(Source source, Operand operand,
                                                       const Reader& registry, double& out) {
        if (source == Source::Constant) {
            out = operand.constant;
            return true;
        }
        const Value* value = registry.peek(operand.symbol);
        if (!value || !value->is_float()) return false;
        out = value->as_float();
        return true;
    }
    // `top` combined with `value` by an operation from Add to Or, a comparison, AND or OR
    // leaving 1 or 0; false for a division by zero.
    template <Code code>
    [[nodiscard]] static bool combine(ast::BinaryOp comparison, double& top, double value);
    [[nodiscard]] static bool divide_whole(bool remainder, double& top, double value);
    [[nodiscard]] static bool combine(Code code, ast::BinaryOp comparison, double& top,
                                      double value);

    std::uint64_t registry_uid_;
    std::uint32_t step_count_;
    std::uint16_t call_count_;
    bool condition_;  // a comparison, AND, OR: the result is an Integer 1 or 0
    bool typed_;      // the result is an Integer: only the typed pass gives it
    std::uint8_t inlined_;  // the FUNCTION calls worked out in place, a statement each
};

static_assert(sizeof(NumberProgram) % alignof(NumberProgram::Step) == 0 &&
              sizeof(NumberProgram::Step) % alignof(NumberProgram::CallSite) == 0);

}  // namespace velto::core

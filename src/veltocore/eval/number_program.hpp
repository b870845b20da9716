// Float arithmetic compiled once into a flat list of steps. Number literals are floats and so are
// FOR variables, so most arithmetic of a game is float arithmetic. A Binary node whose subtree
// holds only number literals, plain variables, + - * /, unary minus and the one-argument float
// builtins (SIN, SQR ...), with at most a comparison at its top, gets a NumberProgram in its cache
// the first time it is evaluated; its variables are resolved to the registry's symbols then. A run
// reads each variable without a name look-up and computes in doubles, without the type dispatch of
// the general operators.
//
// The run gives what the ordinary evaluation gives, or nothing when it cannot say: a variable
// that holds anything but a Float or needs more than a plain read, a division by zero, a
// namespace in force, a builtin's name that now names another routine. The caller then evaluates
// the ordinary way, which is safe because nothing the program does has an effect.
#pragma once

#include <cstdint>
#include <memory>

#include "veltocore/ast/expr.hpp"
#include "veltocore/builtins/float_functions.hpp"
#include "veltocore/eval/interpreter.hpp"
#include "veltocore/eval/number_ops.hpp"

namespace velto::core {

// What a node's cache holds: a program, or only this head (with no registry) for a subtree
// that does not compile.
struct NumberProgramHead : ast::EvalCache::Entry {
    std::uint64_t registry_uid = 0;
};

class NumberProgram final : public NumberProgramHead {
  public:
    // Deeper and longer subtrees are left to the ordinary path.
    static constexpr std::size_t kMaxDepth = 16;
    static constexpr std::size_t kMaxSteps = 24;
    static constexpr std::size_t kMaxCalls = 4;

    // The program of a Binary node for this interpreter's registry, made and cached on first
    // use; null when the subtree has anything else in it or the cache belongs to another run.
    [[nodiscard, gnu::always_inline]] static const NumberProgram* of(const ast::Binary& node,
                                                                     Interpreter& interpreter) {
        const ast::EvalCache::Entry* entry = node.cache.get();
        if (!entry) [[unlikely]]
            return compile(node, interpreter);
        const auto* head = static_cast<const Head*>(entry);
        if (head->registry_uid != interpreter.registry().uid()) return nullptr;
        return static_cast<const NumberProgram*>(head);
    }

    // The result, or None (see above).
    [[nodiscard]] numbers::Number run(Interpreter& interpreter) const {
        // Most programs are one operation on two literals or variables (N - 1, I < 10).
        return step_count_ == 2 ? run_pair(interpreter) : run_steps(interpreter);
    }

  private:
    // Where a step takes its (right) operand from: the stack, the step's constant or a variable.
    enum class Source : std::uint8_t { Stack, Constant, Variable };
    // Push puts its operand on the stack; Negate changes the top; the operators combine the top
    // with their operand; Compare ends the program with the top compared to its operand.
    // Apply replaces the top with a float builtin of it.
    enum class Code : std::uint8_t { Push, Negate, Apply, Add, Sub, Mul, Div, Compare };
    struct Step {
        Code code = Code::Push;
        Source source = Source::Stack;
        ast::BinaryOp comparison = ast::BinaryOp::Eq;
        std::uint8_t call = 0;  // Apply: its entry in calls_
        union {
            double constant = 0.0;
            const Symbol* symbol;
        };
    };

    [[nodiscard]] numbers::Number run_pair(Interpreter& interpreter) const;
    [[nodiscard]] numbers::Number run_steps(Interpreter& interpreter) const;
    // The operand of a step whose source is a constant or a variable; false when the variable
    // holds no plain Float.
    [[nodiscard, gnu::always_inline]] static bool read(const Step& step, VariableRegistry& registry,
                                                       double& out) {
        if (step.source == Source::Constant) {
            out = step.constant;
            return true;
        }
        const Value* value = registry.peek(step.symbol);
        if (!value || !value->is_float()) return false;
        out = value->as_float();
        return true;
    }

    [[gnu::noinline]] static const NumberProgram* compile(const ast::Binary& node,
                                                          Interpreter& interpreter);
    using Head = NumberProgramHead;

    // Steps that leave the value of `expression` on the stack.
    bool add(const ast::Expr& expression, Interpreter& interpreter, std::size_t depth);
    bool add_binary(const ast::Binary& binary, Interpreter& interpreter, std::size_t depth);
    // Steps that apply `step` (an operator or Compare) to the top and `right`.
    bool add_applied(Step step, const ast::Expr& right, Interpreter& interpreter,
                     std::size_t depth);
    // A literal or variable as a step's operand; false for anything else.
    bool operand(const ast::Expr& expression, Interpreter& interpreter, Step& step);
    bool push(const Step& step);

    // A builtin call: the function, and the routine its name gave when compiled, which the name
    // must still give when the program runs (a FUNCTION of that name may be defined later).
    struct CallSite {
        FloatFunction function = nullptr;
        const Callable* routine = nullptr;
        const ast::Name* name = nullptr;  // in the tree, which owns this program
    };
    bool add_call(const ast::Call& call, Interpreter& interpreter, std::size_t depth);

    std::uint32_t call_count_ = 0;
    CallSite calls_[kMaxCalls];
    // In the object itself: one allocation, and the steps sit next to what the run reads first.
    std::uint32_t step_count_ = 0;
    Step steps_[kMaxSteps];
};

}  // namespace velto::core

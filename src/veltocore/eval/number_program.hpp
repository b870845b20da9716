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
#include <vector>

#include "veltocore/ast/expr.hpp"
#include "veltocore/builtins/float_functions.hpp"
#include "veltocore/eval/interpreter.hpp"
#include "veltocore/eval/number_ops.hpp"

namespace velto::core {

// A node's cache holds its program, or EvalCache::nothing() when the subtree does not compile.
class NumberProgram final : public ast::EvalCache::Entry {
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
        if (entry == ast::EvalCache::nothing()) return nullptr;
        const auto* program = static_cast<const NumberProgram*>(entry);
        return program->registry_uid_ == interpreter.registry().uid() ? program : nullptr;
    }

    // The result, or None (see above).
    [[nodiscard]] numbers::Number run(Interpreter& interpreter) const {
        // Most programs are one operation on two literals or variables (N - 1, I < 10).
        return steps_.size() == 2 ? run_pair(interpreter) : run_steps(interpreter);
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

    std::uint64_t registry_uid_ = 0;
    // Sized to what the subtree needs: a large game compiles many thousands of these.
    std::vector<CallSite> calls_;
    std::vector<Step> steps_;
};

}  // namespace velto::core

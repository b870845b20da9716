// A SUB that recurses through CALL (a Hanoi, a flood fill over parameters), run on frames of
// doubles of its own instead of a scope per call. Its body is made of IF blocks, EXIT SUB,
// CALLs of itself and assignments to names that are not parameters (a global counter); it
// assigns no parameter, so a BYREF parameter given one of the caller's parameters is handed
// back unchanged, and the recursion's frames hold nothing a callee could find by name but
// those parameters.
//
// A name the body reads or stores is found once, where the outermost call starts, as the tree
// walker's read would find it (a caller's local, else the global): every level of the
// recursion finds the same variable, since its frames add only the parameters. A name with no
// variable yet (which a store would make the call's own local), a constant or a
// pseudo-variable takes the general call.
//
// A run is tried only where nothing can look in (no debugger, trace, pause, namespace, BYREF
// alias, other context), every argument is a Float read without effects, and each variable the
// body uses holds a Float. It gives the call back, from its start, to the general way (the
// variables it stored put back as they were, nothing counted) at anything it cannot finish as
// the walker would: a value of another kind, a zero divisor, the statement budget, more than
// kMaxLevels levels, anything unusual seen every 256 statements. Otherwise its statements are
// counted at its end, as many as the walker would have counted.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "veltocore/ast/program.hpp"
#include "veltocore/eval/state/interpreter.hpp"

namespace velto::core {

class SubFrames final : public ast::EvalCache::Entry {
  public:
    static constexpr std::size_t kMaxParameters = 8;
    static constexpr std::size_t kMaxSlots = 64;  // parameters and temporaries
    static constexpr std::size_t kMaxNames = 16;
    static constexpr std::size_t kMaxLevels = 200;

    // A call of `routine` with `args`: true when it ran here, with its implicit result in
    // `result` unless that is null (a CALL statement); false, with nothing evaluated or
    // changed, when the general call must run it.
    [[nodiscard]] static bool call(const Callable& routine, std::span<const ast::Expr> args,
                                   Interpreter& interpreter, Value* result);
    // The same with the argument values the caller evaluated (`args` their expressions).
    [[nodiscard]] static bool call_with(const Callable& routine, std::span<const ast::Expr> args,
                                        std::span<const Value> values, Interpreter& interpreter,
                                        Value* result);

    // The instructions over a frame's slots (parameters, then temporaries); an operand from
    // kConstant on is a constant. Statement counts one statement; Load reads the name `a`
    // into `target`, Store stores `a` under the name `target`; Add .. Div, Neg compute into
    // `target`; Unless* go on at `jump` unless the comparison of `a` and `b` holds; Jump goes
    // on at `jump`; Call starts a level with the arguments of the call site `a`; Exit ends
    // the level.
    enum class Op : std::uint8_t {
        Statement,
        Load,
        Store,
        Add,
        Sub,
        Mul,
        Div,
        Neg,
        UnlessEq,
        UnlessNe,
        UnlessLt,
        UnlessLe,
        UnlessGt,
        UnlessGe,
        Jump,
        Call,
        Exit
    };
    static constexpr std::uint8_t kConstant = 128;
    struct Instruction {
        Op op = Op::Exit;
        std::uint8_t target = 0;
        std::uint8_t a = 0;
        std::uint8_t b = 0;
        std::uint16_t jump = 0;
    };

  private:
    class Builder;
    SubFrames() = default;
    [[nodiscard]] static const SubFrames* of(const Callable& routine, Interpreter& interpreter);
    [[nodiscard]] static const SubFrames* enabled_of(const Callable& routine,
                                                     Interpreter& interpreter);
    // The call with one Float argument per parameter.
    [[nodiscard]] bool run(const Callable& routine, std::span<const ast::Expr> args,
                           const double* arguments, Interpreter& interpreter, Value* result) const;
    // The recursion from `arguments`: false where the general call must run it.
    [[nodiscard]] bool execute(const double* arguments, Value* const* places, std::uint64_t room,
                               Interpreter& interpreter, std::uint64_t& counted) const;

    std::vector<Instruction> instructions_;
    std::vector<double> constants_;
    std::vector<std::vector<std::uint8_t>> sites_;  // a CALL's argument operands
    std::vector<Symbol*> names_;
    std::vector<bool> stored_;         // by name: the body stores it
    const ast::Name* self_ = nullptr;  // the name the body's CALLs give
    std::uint8_t parameters_ = 0;
    std::uint8_t slots_ = 0;
};

}  // namespace velto::core

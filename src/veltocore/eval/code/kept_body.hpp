// A plain routine body that loops with GOTO, run with its number variables kept in doubles.
//
// A routine body of number assignments, IFs, labels and GOTOs runs plain (run_plain_body). When
// such a body also jumps back to an earlier label, its statements run over and over in one
// call, and reading each variable's Value and writing it back at every statement is most of
// their cost. KeptBody is the same body lowered once more, statement by statement, to
// operations over the frame's doubles alone: every variable the body reads or assigns is
// loaded into its place when the run starts, stays there while the statements run, and is
// written back to its Value whenever the run leaves (the body's end, a look at the stop, the
// pause, the turn and the budget where a GOTO jumps back, an operation that must go the general
// way) and before it makes a variable. Nothing else can look at the variables in between:
// plain runs take place only while this context is the only one that reaches them (see
// Interpreter::sole_context), and such a body calls nothing (its builtins are the float ones).
//
// The run starts only from the body's first statement and only while every variable it takes
// is a Float, or one of its own not made yet that it assigns before reading (found when the
// code is lowered, following the branches and jumps); anything else runs as before. A variable
// the body makes is made where the plain run makes it, as a Float, and then kept too.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "veltocore/eval/code/body_code.hpp"

namespace velto::core {

class KeptBody {
  public:
    KeptBody() = default;
    // Its operations point at each other.
    KeptBody(const KeptBody&) = delete;
    KeptBody& operator=(const KeptBody&) = delete;

    // Null when the body does not loop back or has a statement the lowering does not take
    // (cells, members, kept Integers, ELSEIF chains); its plain run stays as it is then.
    [[nodiscard]] static std::unique_ptr<const KeptBody, KeptBodyDeleter> lower(
        const BodyCode& code);

    enum class Outcome : std::uint8_t {
        Ended,     // the body ran to its end
        Left,      // as a plain run returning false, `step` where the rest goes on
        GivenWay,  // nothing of `step` has run: the plain run goes on from it
    };
    // The body from `step` (its first statement, or any statement while every variable it
    // takes holds a Float), with the run's count and last statement in `passes` and `frame`
    // as the plain run keeps them. GivenWay with `step` where it was when the run could not
    // start.
    [[nodiscard]] Outcome run(const BodyCode& code, BodyCode::Frame& frame,
                              BodyCode::Passes& passes, const BodyCode::Step*& step) const;

  private:
    // The arithmetic of the body's float forms (each the kernel the float forms call), and
    // each statement's end (links below are `then`, `on`): Set stores a value into an assigned
    // variable's place (Stored: the arithmetic before it put it there), SetMaking also makes the
    // variable where the run has not yet; an If goes to `next` or `taken`, an IfGoto is `IF ...
    // THEN GOTO` in one; a Label is passed, a Goto jumps; GiveWay leaves; Finish is the body's
    // end.
    enum class Code : std::uint8_t {
        Constant,
        Move,
        Negate,
        Not,
        Apply,
        SquareRoot,
        Add,
        Sub,
        Mul,
        Div,
        And,
        Or,
        Lt,
        Le,
        Gt,
        Ge,
        Eq,
        Ne,
        CaseEqual,
        CaseBetween,
        AddExact,
        SubExact,
        MulExact,
        Mod,  // `\` and MOD inside a statement's arithmetic (not as the value it stores)
        IntDiv,
        // + - * whose result ends an assignment: the value put in the variable's place, the
        // statement counted.
        AddStored,
        SubStored,
        MulStored,
        Set,
        Stored,
        SetMaking,
        IfLt,
        IfLe,
        IfGt,
        IfGe,
        IfEq,
        IfNe,
        IfCaseEqual,
        IfCaseBetween,
        IfTrue,
        IfGotoLt,
        IfGotoLe,
        IfGotoGt,
        IfGotoGe,
        IfGotoEq,
        IfGotoNe,
        IfGotoCaseEqual,
        IfGotoCaseBetween,
        IfGotoTrue,
        Label,
        Goto,
        // A loop body's step over Values or of the tree walker's (BodyCode's GiveWay): the run
        // leaves before it, for the plain run to take it.
        GiveWay,
        Finish
    };
    struct Op {
        Code code = Code::Finish;
        // Places in the frame's doubles (Constant: `a` is the constant; Apply: the call).
        std::uint8_t target = 0;
        std::uint8_t a = 0;
        std::uint8_t b = 0;
        std::uint8_t c = 0;
        // A Goto's (or IfGoto's) label comes before it: the run looks out there.
        bool back = false;
        // An assignment where this run may not have assigned its variable yet.
        bool make = false;
        std::uint16_t step = 0;  // the step of the statement it belongs to
        // The operation after the statement (an If's when its condition is false), and a
        // jump's or a true If's: steps' indices while the body is lowered, then `then` and
        // `on` point at them.
        std::uint16_t next = 0;
        std::uint16_t taken = 0;
        const Op* then = nullptr;
        const Op* on = nullptr;
        std::uint16_t label = 0;  // a jump's label step
        const ast::Statement* statement = nullptr;
        const ast::Statement* jump = nullptr;     // an IfGoto's GOTO
        const ast::Statement* landing = nullptr;  // a jump's label
    };

    // run from the body's first statement (kFromStart) or a later one.
    template <bool kFromStart>
    [[nodiscard]] Outcome run_from(const BodyCode& code, BodyCode::Frame& frame,
                                   BodyCode::Passes& passes, const BodyCode::Step*& step_at) const;
    // The operation of a float form's arithmetic; false for one the lowering does not take.
    [[nodiscard]] static bool arithmetic_of(BodyCode::FloatCode code, Code& out);

    std::vector<Op> ops_;
    // Per step, the first of its operations.
    std::vector<std::uint16_t> entries_;
    // The slots the body reads or assigns as numbers, and those it assigns.
    std::vector<std::uint8_t> numbers_;
    std::vector<std::uint8_t> assigned_;
    std::uint32_t assigned_mask_ = 0;
    // The slots some statement may read before this run has assigned them: the run does not
    // start while one of them has no variable yet.
    std::uint32_t read_early_ = 0;
};

}  // namespace velto::core

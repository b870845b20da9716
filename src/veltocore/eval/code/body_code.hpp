// Register code for loop bodies. A FOR body made only of assignments of number arithmetic to
// plain variables, array cells (`A(I)`) and members (`OBJ.KEY`, `A(I).KEY`), and of IF blocks
// (ELSEIF clauses included) and SELECT CASEs over number CASE values holding such bodies, is
// compiled the first time the loop runs into a flat list of instructions over numbered slots
// (one per variable) and registers. The arithmetic may read cells and members and call the
// one-argument float builtins (SIN, SQR, ABS ...) and the rounding ones (INT ...).
// Each time the loop starts, every slot is resolved to the storage that the tree walker would
// read and write on this thread now (the innermost local, else the global: a write goes where
// the read looks), and the passes then run without a name look-up or a Value per operation.
//
// The tree walker stays the reference. A statement whose operands are not numbers or whose
// arithmetic must report an error (a division by zero) is run by the tree walker, which gives
// the same result and reports what has to be reported. Anything unusual before a statement (a
// stop, the end, a pause, a debugger, a second thread) hands the rest of the pass and the loop
// to the tree walker. A body with any other statement, or a slot that needs more than a plain
// read or write when the loop starts (a pseudo-variable, a constant, a namespace, a BYREF alias
// written,
// a variable to be written that does not exist yet, a routine named like an array read, a
// variable named like a member, OBJ.KEY), runs on the tree walker alone.
//
// A loop body's arithmetic may call a one-line FUNCTION whose statement assigns its own name an
// expression of its parameters and number literals (`HYP = A * A + B * B`): the expression is
// computed in place, each parameter the value of its argument, and its statement counted with
// the caller's. Nothing else could see the call: it reads no other name, makes nothing and, when
// it would report, the tree walker runs the whole statement with the call. The loop's start
// checks that the name still gives that FUNCTION, that its result would be the call's own local
// (no constant, global or visible local of the name) and that the call depth leaves room.
// A call of a FUNCTION over its parameters alone, whose frame code is pure (frame_code.hpp) or
// whose slot code assigns its result, may take number expressions as arguments: they are
// computed in the loop's doubles, the callee's code runs on them without a scope and its
// statements are counted as they run. A value that is no Float (an Integer argument, or a
// result a body making Integers gives) has the statement evaluated over numbers, slot code's
// call with it, each value keeping its kind; a zero divisor, the budget or a pure frame code's
// call then gives the statement to the tree walker before anything has happened.
// A CALL of a routine with slot code (slot_call.hpp) whose arguments are literals and variables
// is a step of its own: the arguments are read from the loop's slots, the call runs on number
// slots, and a BYREF parameter given a variable is written back to that variable's storage;
// anything the slot code does not take (a text, a zero divisor, the budget) gives the CALL
// statement to the tree walker.
//
// A routine's body with an assignment over numbers has register code of the same kind (a body
// of conditions and RETURNs alone is cheaper on the tree walker), made on its first call, with a
// slot for each parameter and each other variable it names. The slots are resolved each time the
// body is entered, after the parameters are bound, so dynamic scoping keeps its meaning: a name the
// routine does not declare is found in the callers' scopes, innermost first, and is written
// where it is found. A variable that a statement creates is made by the tree walker the
// first time. Statements that call routines (a FUNCTION in an expression, CALL, a SUB called by
// name) or read texts run as instructions over Values, in the tree walker's order and with its
// operators, so they never need to run twice; RETURN is an instruction too. A statement the code
// does not cover (a loop, PRINT ...) is run by the tree walker as one step, and anything unusual
// hands the rest of the body to it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "veltocore/ast/program.hpp"
#include "veltocore/builtins/float_functions.hpp"
#include "veltocore/eval/code/in_place_call.hpp"
#include "veltocore/eval/code/text_steps.hpp"
#include "veltocore/eval/ops/numbers.hpp"
#include "veltocore/eval/state/interpreter.hpp"

namespace velto::core {

class SlotCall;
class KeptBody;
class FrameCode;
// Deletes a KeptBody (kept_body.cpp), so that this header needs none of it.
struct KeptBodyDeleter {
    void operator()(const KeptBody* kept) const noexcept;
};
struct GridAtHand;
struct GridsAtHand;

// Off (a run option, see CodePaths), every loop runs on the tree walker: for tests that compare
// the two.
[[nodiscard]] inline bool body_code_enabled(Interpreter& interpreter) noexcept {
    return interpreter.shared().code_paths.body_code;
}
// Routine bodies without an assignment over numbers run on the tree walker, which is cheaper
// to enter; on, they too run from register code: for tests of that code.
[[nodiscard]] inline bool register_code_for_every_routine(Interpreter& interpreter) noexcept {
    return interpreter.shared().code_paths.every_routine;
}

class BodyCode final : public ast::EvalCache::Entry {
  public:
    static constexpr std::size_t kMaxSlots = 24;
    static constexpr std::size_t kMaxRegisters = 16;
    static constexpr std::size_t kMaxStatements = 48;
    static constexpr std::size_t kMaxInstructions = 192;

    // Routine bodies may be longer.
    static constexpr std::size_t kMaxRoutineStatements = 1024;
    static constexpr std::size_t kMaxRoutineInstructions = 4096;

    // The places of a float form's values (see FloatOp). A loop's constants have places of
    // their own, loaded when the loop starts; so do a routine's first kRoutineConstants,
    // loaded when its body is entered, and a routine's statement loads the others it reads
    // into the places after those.
    static constexpr std::size_t kFloatSlotsAt = kMaxRegisters;
    static constexpr std::size_t kFloatConstantsAt = kFloatSlotsAt + kMaxSlots;
    static constexpr std::size_t kMaxFloatConstants = 32;
    static constexpr std::size_t kRoutineConstants = 16;
    static constexpr std::size_t kFloatValues = kFloatConstantsAt + kMaxFloatConstants;

    // The storage of each slot for one run of the loop (or routine body) on the calling thread;
    // filled by resolve. A routine's variable that does not exist yet has no storage to write.
    struct Frame {
        std::array<const Value*, kMaxSlots> read;
        std::array<Value*, kMaxSlots> write;
        bool stale = false;  // a statement ran on the tree walker: resolve again
        // The run's unusual flag (set by resolve): while it is down, no other thread reaches
        // the variables, so a number may be stored where it is (Interpreter::sole_context).
        const UnusualFlag* unusual = nullptr;
        // The thread's interpreter (set by resolve), which a FUNCTION's call over numbers
        // watches while its loops run.
        Interpreter* interpreter = nullptr;
        // Steps (the first 64) whose operands were not all Floats once in this run: they go
        // straight to the mixed evaluation instead of trying the doubles first every time.
        std::uint64_t mixed = 0;
        // The last statement of a plain pass (below), whose position is recorded when the
        // passes end or go the per-statement way.
        const ast::Statement* last = nullptr;
        // The last pass was plain: nothing that pass ran can have ended the loop.
        bool plain = false;
        // A WHILE's or DO's passes ended where the test looked at in place said so (its
        // condition runs nothing, so looking at it again would give the same).
        bool tested_out = false;
        // The second index of the two-dimensional cell a step stores into, as its evaluation
        // gave it.
        numbers::Number second_index;
        // The label step a routine's Goto left its block for (Flow::Jumped).
        std::uint16_t jump = 0;
        // The statements the pure FUNCTIONs of a step outside a pass ran (CallFrame), counted
        // when the step is done.
        std::uint32_t called = 0;
        // The float forms' values: registers, slots' values, then constants (a loop's are
        // loaded once, by resolve).
        double values[kFloatValues];
    };

    // The code of a FOR loop's body, compiled on first use; null when the body has anything the
    // code does not cover, or the code was made for another run's variables.
    [[nodiscard]] static const BodyCode* of(const ast::For& loop, Interpreter& interpreter);
    // The same for a WHILE loop's body, when its condition calls nothing.
    [[nodiscard]] static const BodyCode* of(const ast::While& loop, Interpreter& interpreter);
    // The same for the body of another loop (WHILE, DO), kept in that loop's `cache`.
    [[nodiscard]] static const BodyCode* of(const ast::Block& body, const ast::EvalCache& cache,
                                            Interpreter& interpreter);
    // The same for a DO loop's body, whose tests must call nothing; a DO without tests, or with
    // one test that compares a variable with a number or another variable, has its passes run
    // back to back by run_while_passes (see tests_in_place).
    [[nodiscard]] static const BodyCode* of(const ast::DoLoop& loop, Interpreter& interpreter);
    // The same for a user routine's body.
    [[nodiscard]] static const BodyCode* of(const Callable& routine, Interpreter& interpreter);
    // The program's top level looping with GOTO: its statements from the label at `label` to
    // the GOTO at `last` that jumps back to it (indices of `block`), lowered as a nested_ body
    // and kept in the label's cache. Null for a stretch of more than 64 statements, one with a
    // statement that would never let it run plain (an IF over Values), or when it was made for
    // another GOTO to that label.
    [[nodiscard]] static const BodyCode* of_top_loop(const ast::Block& block, std::size_t label,
                                                     std::size_t last, Interpreter& interpreter);
    // Runs such code plain from its label, while it may: the index of the top-level statement
    // where the tree walker goes on (`label` when nothing ran, one past `last` at the end).
    [[nodiscard]] std::size_t run_top_loop(Interpreter& interpreter, Frame& frame) const;
    // Whether a loop body holds a label or a GOTO (in its IF branches too): such a body is
    // lowered as a routine's body is (see nested_).
    [[nodiscard]] static bool has_jumps(const ast::Block& body);
    // of(routine), with the code made already found inline (a call's path).
    [[nodiscard, gnu::always_inline]] static const BodyCode* of_called(const Callable& routine,
                                                                       Interpreter& interpreter) {
        const ast::EvalCache::Entry* entry = routine.code.get();
        if (!entry || entry == ast::EvalCache::nothing()) [[unlikely]]
            return of(routine, interpreter);
        return usable(entry, interpreter);
    }

    // Each slot's storage as the tree walker would find it now; false when a slot needs more
    // than a plain read or write (see above).
    [[nodiscard]] bool resolve(Interpreter& interpreter, Frame& frame) const;
    // resolve inside a NAMESPACE (kSpaced) or outside one, each without the other's tests.
    template <bool kSpaced>
    [[nodiscard]] bool resolve_in(Interpreter& interpreter, Frame& frame) const;

    // One pass of the body. False when something unusual came up: the tree walker has then
    // finished the pass, and runs the rest of the loop.
    //
    // A pass of a body whose statements all have a float form runs plain while nothing is
    // unusual, every statement has run in doubles so far and the whole pass fits in what is
    // left of the statement budget: its statements are counted once at the end of the pass
    // and only the last one's position is kept, to be recorded by settle. Nothing in such a
    // pass can report, stop, pause or look at a position; from the first statement that does
    // not run in doubles, the rest of the pass goes the per-statement way.
    [[nodiscard]] bool run_pass(Interpreter& interpreter, Frame& frame) const;
    // The FOR loop's own step after a pass: its variable's storage, value, end and step.
    struct Stepping {
        Value* variable = nullptr;
        double value = 0.0;
        double end = 0.0;
        double step = 0.0;
        bool stepped = false;  // the code has stepped the variable after the last pass
        bool ended = false;    // and it went past the end
        // The variable's binding on the thread's stack, where a pass the per-statement way
        // finds it afresh (a pass may make locals, which moves the others).
        std::int32_t binding = -1;
    };
    // run_pass, and while the passes stay plain the ones after it, each followed by the loop's
    // step in place (as the loop steps a Float variable), up to the loop's end, a pass that is
    // not plain, anything unusual (looked for before the step, every few hundred statements
    // and with the last pass the budget has room for) or the end of the budget.
    [[nodiscard]] bool run_passes(Interpreter& interpreter, Frame& frame, Stepping& stepping) const;
    // The elements a FOR EACH over an array binds after the first pass (each_code.hpp): the
    // loop's locals, the elements taken when it started, and the next one to bind.
    struct Each {
        Value* variable = nullptr;
        Value* key = nullptr;  // the index's variable, or null
        const Value* items = nullptr;
        std::size_t count = 0;
        std::size_t next = 0;

        // Binds the element `next` and moves on, where the element and the locals it is given
        // to are numbers (a number holds nothing to let go, so the binding is written where it
        // is); false, with nothing bound, otherwise and past the last element.
        [[nodiscard, gnu::always_inline]] bool bind_next() noexcept {
            if (next == count) return false;
            const Value& item = items[next];
            const auto number = [](const Value& value) {
                return value.is_float() || value.is_integer();
            };
            if (!number(item) || !number(*variable) || (key && !number(*key))) return false;
            if (key) std::construct_at(key, Value::from_int(static_cast<std::int64_t>(next)));
            std::construct_at(variable, item);
            ++next;
            return true;
        }
    };
    // run_pass of a FOR EACH's body, and while the passes stay plain and Each::bind_next binds
    // the next element in place, the passes after it, with the checks of run_passes made as
    // there.
    [[nodiscard]] bool run_each_passes(Interpreter& interpreter, Frame& frame, Each& each) const;
    // run_pass of a WHILE's body, and while the passes stay plain and its condition, a variable
    // of the body against a number or another such variable, holds on their Floats, the passes
    // after it, the condition looked at in place after each (as the loop's step is for a FOR)
    // and the checks of run_passes made as there. When it returns, the WHILE looks at its
    // condition again the general way. The same for a DO's body and its test (or none); a DO
    // whose tests stay on the walker has one pass run so.
    [[nodiscard]] bool run_while_passes(Interpreter& interpreter, Frame& frame) const;
    // Whether run_while_passes looks at the loop's test in place (or the loop has none: a DO
    // left by EXIT DO), so that plain passes run back to back.
    [[nodiscard]] bool tests_in_place() const noexcept { return while_test_.present; }
    // Whether the loop's test calls FUNCTIONs (which its form works out in place).
    [[nodiscard]] bool test_calls() const noexcept { return while_test_.form_calls != 0; }
    // run_while_passes with the loop's test looked at in place before the first pass as well
    // (a WHILE, or a DO whose one test comes first): `untested` with nothing run where the
    // passes would not look at it (a DO without tests, a test beside calls in place, passes
    // that cannot run plain), for the loop to look at it the general way.
    [[nodiscard]] bool run_while_tested_first(Interpreter& interpreter, Frame& frame,
                                              bool& untested) const;
    // Records the position a plain pass kept, as the per-statement way would have left it.
    static void settle(Interpreter& interpreter, Frame& frame);
    // A routine body, to its end, a RETURN, or the hand-over to the tree walker.
    void run_body(Interpreter& interpreter, Frame& frame) const;

    // Where an operand comes from: a register, a slot's variable or a constant.
    enum class Source : std::uint8_t { Register, Slot, Constant };
    struct Operand {
        Source source = Source::Register;
        std::uint8_t index = 0;
    };
    // Move copies `a`; Negate, Not, Apply (a one-argument float builtin, the call `b.index`) and
    // Round (a rounding builtin, likewise)
    // work on `a`; Combine applies a binary operator to `a` and `b`. Cell reads the cell `b` of
    // the array in slot `a.index`, CellMember the member `key` of that cell, Member the member
    // `key` of the object in slot `a.index`.
    // Over Values only: Load reads the variable `a.index` (of names_) the general way, Tree
    // evaluates the expression `a.index` (of trees_) on the tree walker, Invoke calls the
    // routine of the call `a.index` (of invokes_) with its arguments.
    enum class Code : std::uint8_t {
        Move,
        Negate,
        Not,
        Apply,
        Round,
        Combine,
        Cell,
        CellMember,
        Member,
        Load,
        Tree,
        Invoke,
        // A loop body's call of a FUNCTION over its parameters alone (frame code that is pure,
        // or slot code that assigns the result): the call `b.index` (of calls_) of the `key`
        // arguments in the registers from `a.index` on. Outside its float form, a statement's
        // evaluation over numbers runs a slot code's call (SlotCall::run_function_numbers),
        // and a frame code's body through its nested form (FrameCode::run_nested).
        CallFrame,
        // A loop body's LEN (or ASC) of a text variable in slot `a.index`, or of the cell `b` of
        // the array in that slot: the measure `key` (of texts_), an Integer.
        Measure,
        MeasureCell
    };
    struct Instruction {
        Code code = Code::Move;
        ast::BinaryOp op = ast::BinaryOp::Add;
        std::uint8_t target = 0;  // a register
        std::uint8_t key = 0;
        Operand a;
        Operand b;
        // A Cell of a two-dimensional array (`G(X, Y)`): `b` is the first index, `c` the second.
        bool pair = false;
        Operand c;
    };
    // Assign writes a variable; StoreCell the cell `cell` of the array in slot `target`,
    // StoreCellMember the member `key` of that cell, StoreMember the member `key` of the object
    // in slot `target`.
    // Return ends the routine (with `value` when `has_value`), Call makes a call and drops its
    // value, Tree runs the statement on the tree walker. Over Values, every target other than a
    // variable is StoreCell, assigned the tree walker's way.
    // In a routine, Label is a label line (it does nothing) and Goto jumps to the label step
    // `jump`, found when the code was made in the GOTO's block or the nearest enclosing block
    // that holds it (a GOTO to a label the routine does not hold is a Tree step).
    enum class StatementCode : std::uint8_t {
        Assign,
        StoreCell,
        StoreCellMember,
        StoreMember,
        If,
        Return,
        Call,
        Tree,
        Label,
        Goto,
        // A loop body's CALL of a routine with slot code (slot_call.hpp): its call site
        // `target` (of slot_calls_).
        CallSlots,
        // A DO body's EXIT FOR, EXIT DO or EXIT WHILE: the statement's own handler runs it
        // and the pass ends there.
        Exit,
        // A loop body's assignment of a text: the store `target` of texts_.
        Text
    };
    // One statement of the body, in tree order: an IF is followed by the statements of its
    // THEN block and then of its ELSE block.
    struct Step {
        StatementCode code = StatementCode::Assign;
        const ast::Statement* statement = nullptr;
        const ast::Block* block = nullptr;  // the block that holds it, and where
        std::uint32_t index = 0;
        std::uint16_t first = 0;  // its instructions
        std::uint16_t count = 0;
        Operand value;  // the assigned value, or the condition
        Operand cell;   // the index of a cell written
        Operand cell2;  // and its second index, when `pair` (a StoreCell only)
        bool pair = false;
        std::uint8_t target = 0;
        std::uint8_t key = 0;
        std::uint16_t then_count = 0;
        std::uint16_t else_count = 0;
        // Computed in doubles first: no operator whose Integer result arithmetic goes on with.
        bool floats = false;
        // Its value is a `\` or MOD's Integer, kept as an Integer (its float form holds it
        // exactly).
        bool whole = false;
        // An IF step that tests an ELSEIF (or a CASE after the first) of the statement whose
        // step holds it in its ELSE branch: the statement is counted and looked at there.
        bool chained = false;
        // A test of a SELECT CASE: its float form alone gives it (a chained one reads the
        // selector the first test's form left); where that gives way, the tree walker runs the
        // whole SELECT.
        bool select = false;
        // An Assign to a variable that the body also reads or writes as an array or object:
        // its store may let go of an array a pass holds at hand.
        bool lets_go = false;
        // Its float form is a CopyValue, which runs in a pass only: the per-statement way
        // computes it over Numbers (its kind kept) without trying the doubles.
        bool copies = false;
        // Computed over Values, in `registers` registers.
        bool values = false;
        // An IF step whose test is a text test of texts_ (its float form's TextTest says which).
        bool text = false;
        bool has_value = false;
        std::uint8_t registers = 0;
        // The step's float form (float_count 0: none): float_ops_[float_first] on, with the
        // value and the written cell's index at these places of its value array.
        std::uint16_t float_first = 0;
        std::uint8_t float_count = 0;
        std::uint8_t float_value = 0;
        std::uint8_t float_cell = 0;
        std::uint8_t float_cell2 = 0;
        // Its place among the code's steps, up to 64 (Frame::mixed has a bit for the first 64).
        std::uint8_t order = 64;
        // The step that follows the whole statement (its branches included), and the IF whose
        // branch holds it (kNoParent: none), as indices of steps_.
        std::uint16_t cont = 0;
        std::uint16_t parent = 0;
        std::uint16_t jump = 0;  // a Goto's label step
        // The statements of one-line FUNCTIONs the step runs in place, counted with its own.
        std::uint8_t calls = 0;
        // The most statements the pure FUNCTIONs it calls (CallFrame) may run, counted as they
        // run.
        std::uint16_t frame_statements = 0;
    };
    static constexpr std::uint16_t kNoParent = 0xffff;
    // A float step's instructions over one array of doubles: the registers, then the slots'
    // values and the constants it reads, loaded first, so that an operand is only an index.
    enum class FloatCode : std::uint8_t {
        LoadSlot,
        LoadConstant,
        Cell,
        CellMember,
        Member,
        Cell2,  // a two-dimensional array's cell, of the indices at `b` and `key`
        // Cell2 whose first (second) index is the sum (Up) or difference (Down) of the places
        // `a` and `b` of the Shift after it, computed in place; the general way finds it in `b`
        // (`key`).
        Cell2FirstUp,
        Cell2FirstDown,
        Cell2SecondUp,
        Cell2SecondDown,
        Shift,  // the operands of the shifted Cell2 before it; nothing of its own
        // The end of the form of a store into a cell of two indices (in a pass, made in place
        // when it can be; else as EndKept).
        EndCell2,
        Move,
        Negate,
        Not,
        Apply,
        SquareRoot,
        Round,  // a rounding builtin: its whole double, an Integer while below 2^53
        Add,
        Sub,
        Mul,
        Div,
        And,
        Or,
        Mod,  // `\` and MOD: Integers, exact in doubles
        IntDiv,
        // + - * of two operands that may both hold Integers: the result must stay below 2^53.
        AddExact,
        SubExact,
        MulExact,
        Lt,
        Le,
        Gt,
        Ge,
        Eq,
        Ne,
        // A SELECT CASE's tests of the selector at `a`: a CASE value at `b`, a range from `b`
        // to `key`.
        CaseEqual,
        CaseBetween,
        // The comparisons and tests again, where one gives the value of the IF whose form it
        // ends.
        LtIf,
        LeIf,
        GtIf,
        GeIf,
        EqIf,
        NeIf,
        CaseEqualIf,
        CaseBetweenIf,
        CallSlots,  // a CallSlots step's whole form, in a pass (see run_slot_call)
        EndKept,    // the end of a form whose value a pass stores the general way
        End,
        // A routine's label line and GOTO, as the whole form of their steps: a plain run of
        // the routine goes on at the step after the label, or at the GOTO's label step.
        Label,
        Jump,
        // A pure FUNCTION's call (Code::CallFrame): the call `a` of the `key` arguments at the
        // places from `b` on.
        CallFrame,
        // An Exit step's whole form, and that of a loop body's step of the tree walker (a
        // DELAY, YIELD or PRINT): a pass ends there, and the per-statement way runs it.
        Exit,
        // The end of a loop body's assignment to a variable (End otherwise): in a pass, a
        // Float variable given a Float is overwritten where it is.
        EndAssign,
        // A LoadSlot (its `a`, `target` and `number`) and the LoadSlot after it (slot `b`,
        // place `key`) in one, for a DO body: where both are Floats the second is passed
        // over, else the first runs as a LoadSlot and the second after it.
        LoadSlots,
        // The whole form of a loop body's step that runs over Values or on the tree walker
        // (a body with labels, see nested_): a plain run leaves there, the step runs the
        // per-statement way and the plain run goes on after it.
        GiveWay,
        // A text step's whole form (a Text store, or the text test `a` of an IF), run by texts_.
        TextStore,
        TextTest,
        // Code::Measure and Code::MeasureCell: the measure `key` of the slot `a`, of its cell at
        // `b`.
        Measure,
        MeasureCell,
        // Before a comparison of the places `a` and `b`, which may both hold Integers taken as
        // their doubles: where the doubles are equal at 2^53 or more the general way compares
        // the numbers themselves.
        Exact,
        // TextStore and TextTest of the forms over one-index cells (TextSteps::cell_store and
        // cell_test): in a pass, the cells are found among the one-dimensional arrays at hand.
        TextCellStore,
        TextCellTest,
        // The first test of a SELECT over a text variable whose CASEs are a switch
        // (TextSteps::quick_switch): in a pass, it goes on at the CASE that matches at once.
        TextSwitch,
        // The whole form of a copy (`TMP = A(J)`, `A(J) = A(J + 1)`, `A(J + 1) = TMP`), after
        // the indices it computes: in a pass, the number the variable in slot `a` holds (or
        // its cell at `b`; kWhole: the variable itself) given to the step's variable or cell as
        // it is, an Integer an Integer (see add_copy_form).
        CopyValue
    };
    // A CopyValue's `b` when it copies a variable, not a cell.
    static constexpr std::uint8_t kWhole = 0xff;
    // A TextCellStore's `target` where it gives a variable one cell (TextSteps::cell_read_form):
    // its `a` is the array's slot, `b` the index's place (`number`) or slot, `key` the
    // variable's slot.
    static constexpr std::uint8_t kCellRead = 1;
    // A TextSwitch's `target` where its selector is a variable: its `b` is the variable's slot.
    static constexpr std::uint8_t kSwitchOnSlot = 1;
    struct FloatOp {
        FloatCode code = FloatCode::Move;
        std::uint8_t target = 0;
        // LoadSlot, Cell, CellMember, Member: the slot; LoadConstant: the constant; Apply:
        // the call, of the value at `b`. Cell and CellMember read the cell at `b`, the
        // members the member `key`.
        std::uint8_t a = 0;
        std::uint8_t b = 0;
        std::uint8_t key = 0;
        // LoadSlot, Cell, CellMember, Member, Cell2: an Integer read is taken as its double,
        // where every operation that takes it gives the same on the Integer (see
        // allow_integers); so is a CallFrame's Integer result, of slot code that makes them.
        bool number = false;
    };
    // A builtin call, an array read (no routine), or a one-line FUNCTION whose expression a
    // loop body computes in place (a user routine, no function): the routine its name gave when
    // compiled, which the name must still give when the loop starts (a FUNCTION of that name may
    // be defined later).
    struct CallSite {
        FloatFunction function = nullptr;
        const Callable* routine = nullptr;
        const ast::Name* name = nullptr;
        // A FUNCTION called with no scope (CallFrame): its frame code when that is pure, else
        // its slot code.
        const FrameCode* frame = nullptr;
        const SlotCall* slots = nullptr;
        // For the plain twin of a NAMESPACE's routine: that routine, which the name finds.
        const Callable* dotted = nullptr;
    };

    // How a slot call's parameter is given its argument: by value; BYREF given the slot's
    // variable, written back when the call ends if the call stored into it; or BYREF given a
    // variable that another BYREF parameter is given too, written back always, the last
    // one's value staying, as the general call leaves it.
    enum class Passing : std::uint8_t { Value, Reference, SharedReference };
    // A CALL run on the callee's slot code: the routine, its code, and per parameter the
    // argument's operand (a slot, a constant, or for arithmetic a register: its expression in
    // `computed`, worked out by NumberProgram when the call starts) and how it is passed.
    struct SlotCallSite {
        const Callable* routine = nullptr;
        const SlotCall* code = nullptr;
        std::array<Operand, 8> arguments{};
        std::array<Passing, 8> passing{};
        // (Seven, so that the site stays 104 bytes: a larger one was seen to cost the loops'
        // threaded code about 2 % more instructions, loops without calls too.)
        std::array<const ast::Binary*, 7> computed{};
        bool computes = false;  // some argument is of arithmetic
    };

    // A call made over Values: the call's name and arguments in the tree, and where the
    // argument values are (arguments_[first] on).
    struct InvokeSite {
        const ast::Name* name = nullptr;
        std::span<const ast::Expr> args;
        std::uint16_t first = 0;
    };

  private:
    class Builder;
    friend class Builder;
    friend class KeptBody;
    // Stopped: a RETURN, or a flag that ends the block (an EXIT, a stop), came up (in a loop
    // body: the pass is over, and what ended it is for the loop to see). Jumped: a
    // Goto left the block for the label step frame.jump of an enclosing one.
    enum class Flow : std::uint8_t { Next, HandedOver, Stopped, Jumped };

    BodyCode(std::uint64_t registry_uid, const ast::Block* body)
        : registry_uid_(registry_uid), body_(body) {}
    // The code a cache entry holds, when it was made for this interpreter's variables.
    [[nodiscard, gnu::always_inline]] static const BodyCode* usable(
        const ast::EvalCache::Entry* entry, Interpreter& interpreter) {
        if (entry == ast::EvalCache::nothing()) return nullptr;
        const auto* code = static_cast<const BodyCode*>(entry);
        return code->registry_uid_ == interpreter.registry().uid() ? code : nullptr;
    }

    // The cell of an array a step read last: its slot, the index as read, and the cell. A
    // step's reads and its store of the same cell find it once (nothing between them changes
    // the array).
    struct CellSeen {
        const Value* cell = nullptr;
        std::uint8_t slot = 0;
        double at = 0.0;
    };

    // The nested_ code of a loop body with labels or GOTOs; null for a body without them.
    [[nodiscard]] static std::unique_ptr<BodyCode> nested_code(const ast::Block& body,
                                                               Interpreter& interpreter);
    // Gives each step its order, its successor and parent, and each member site its position
    // hint.
    void number_steps();
    // For a DO body's passes: each pair of LoadSlot operations in a row becomes a LoadSlots.
    void fuse_for_passes();
    // Finds each Goto's label step; a Goto whose label the routine does not hold becomes a Tree
    // step, so that the tree walker reports it where it would.
    void link_jumps();
    // Links the steps of a block, [begin, end), followed by `cont` and held by `parent`.
    void link_steps(std::uint16_t begin, std::uint16_t end, std::uint16_t cont,
                    std::uint16_t parent);
    // The member `key` (of keys_) of an Object, looked for first where the site found it last.
    [[nodiscard]] const Value* member_of(const Value& object, std::uint8_t key) const noexcept;
    // The member `key` of an Object set to a number (nothing for another kind, as the tree
    // walker drops it); a Float member given a Float is overwritten where it is when
    // `in_place` (no other thread can look).
    void put_member(const Value& owner, std::uint8_t key, numbers::Number value,
                    bool in_place) const;
    Flow run_routine_steps(const Step* begin, const Step* end, Interpreter& interpreter,
                           Frame& frame) const;
    // After a routine's per-statement store found no variable to write: the assignment's
    // variable made with `value`, as the tree walker's store makes it (routine_loop.cpp);
    // false, with nothing done, when the tree walker must run the statement.
    [[nodiscard, gnu::noinline]] bool make_routine_variable(const Step& step, Frame& frame,
                                                            numbers::Number value,
                                                            Interpreter& interpreter) const;
    // A step over Values: never fails, reports what the tree walker reports.
    [[nodiscard]] Value evaluate_values(const Step& step, Interpreter& interpreter) const;
    [[nodiscard]] Value invoke(const InvokeSite& site, Value* registers,
                               Interpreter& interpreter) const;
    // A CallSlots step; false, with nothing done, when the general call must run it. In a
    // plain pass (`counted` given) the callee's statements are added there instead of to the
    // run's count, the pass having made room for them.
    // Out of line: the passes' threaded code stays as small as it is without calls.
    [[nodiscard, gnu::noinline]] bool run_slot_call(const Step& step, Frame& frame,
                                                    Interpreter& interpreter,
                                                    std::uint64_t* counted = nullptr) const;
    // Whether the routines the code calls (in place or on slot code) may run so now.
    [[gnu::noinline]] bool routines_may_run(Interpreter& interpreter) const;
    // Whether a CallSlots step writes `variable` back (a BYREF parameter given it).
    [[nodiscard]] bool call_writes(const Step& step, const Frame& frame,
                                   const Value* variable) const;
    // The storage of the frame, as the text steps take it.
    [[nodiscard]] static TextSteps::Storage text_storage(const Frame& frame) noexcept {
        return TextSteps::Storage{frame.read.data(), frame.write.data(), alone_in(frame)};
    }
    [[nodiscard]] static bool alone_in(const Frame& frame) noexcept {
        return frame.unusual && !frame.unusual->load(std::memory_order_acquire);
    }
    // A text step the per-statement way: a store, or an IF's test into `truth`; false, with
    // nothing done, when the tree walker must run the statement.
    [[nodiscard, gnu::noinline]] bool run_text(const Step& step, Frame& frame,
                                               Interpreter& interpreter, bool& truth) const;
    // A text operation of a float form: a Measure's 0, a store's 1 (done), a test's truth, or
    // kTextGoesOn plus the step a SELECT goes on at; -1 where the per-statement way must run
    // the statement. Only a Measure runs outside a pass (`interpreter` null).
    static constexpr int kTextGoesOn = 0x10000;
    [[nodiscard, gnu::noinline]] int text_operation(const Step& step, const FloatOp& op,
                                                    Frame& frame, Interpreter* interpreter) const;
    [[nodiscard, gnu::noinline]] int text_operation_slow(const Step& step, const FloatOp& op,
                                                         Frame& frame,
                                                         Interpreter* interpreter) const;
    // A TextCellStore, TextCellTest or TextSwitch in the passes that have no call of its own
    // for it (a WHILE's, a FOR EACH's, a routine's), as text_operation answers.
    [[nodiscard, gnu::noinline]] int text_form_elsewhere(const Step& step, const FloatOp& op,
                                                         Frame& frame,
                                                         Interpreter* interpreter) const;
    // A Measure or MeasureCell operation; false when it does not find a text.
    [[nodiscard, gnu::always_inline]] bool measure_text(const FloatOp& op, const Frame& frame,
                                                        double* values) const noexcept;
    // Whether a text step writes `variable`.
    [[nodiscard]] bool text_writes(const Step& step, const Frame& frame,
                                   const Value* variable) const noexcept {
        return step.code == StatementCode::Text &&
               texts_.writes(step.target, text_storage(frame), variable);
    }
    // The hand-over of `block` from the statement at `index` on.
    void hand_over(const Step& step, std::size_t index, Interpreter& interpreter) const;

    Flow run_steps(const Step* begin, const Step* end, Interpreter& interpreter,
                   Frame& frame) const;
    // A step that calls pure FUNCTIONs, outside a pass: its float form and store, and their
    // statements counted; false, with nothing done, when the tree walker must run it.
    [[gnu::noinline]] bool run_frame_step(const Step& step, Frame& frame, Interpreter& interpreter,
                                          numbers::Number& value) const;
    [[nodiscard]] bool evaluate(const Step& step, Frame& frame, numbers::Number& out,
                                numbers::Number& index) const;
    // evaluate for a step whose operands all hold Floats; false when one does not, or for a
    // division by zero.
    [[nodiscard]] bool evaluate_floats(const Step& step, Frame& frame, double& out, double& index,
                                       CellSeen& seen) const;
    // The float form of `step` (kPass false), giving its value and cell index; or (kPass true)
    // a plain pass from `step` on, each statement's store done and counted in `counted`, to
    // the pass's end. False where a float form or a store gave way, with `step` there; a
    // statement whose float form gave way is marked mixed.
    // Plain passes run back to back: their statements counted, how many fit in the budget,
    // and the loop's step (none: one pass).
    struct Passes {
        Interpreter* interpreter = nullptr;
        std::uint64_t counted = 0;
        std::uint64_t budget = 0;
        Stepping* loop = nullptr;
        Each* each = nullptr;  // a FOR EACH's elements, bound between passes (kEach)
        // A WHILE's (or a DO's) test looked at before the first pass (run_while_tested_first).
        bool test_first = false;
    };
    // A WHILE's condition (or a DO's one test) that the passes look at in place: the slot
    // `slot` against the slot `other` or the number `value`; the passes go on while it holds,
    // or (`until`) while it does not. `endless`: a DO without tests, whose passes go on until
    // an EXIT (or anything else that ends a pass) comes up.
    struct WhileTest {
        bool present = false;
        bool endless = false;
        bool until = false;
        ast::BinaryOp op = ast::BinaryOp::Lt;
        std::uint8_t slot = 0;
        bool against_slot = false;
        std::uint8_t other = 0;
        double value = 0.0;
        // A condition of up to four such comparisons joined by AND and OR (`compound`; so too
        // one comparison in a body that copies cells, see add_while_test): the comparisons,
        // and the order in which they are combined, after the operands (a comparison's index,
        // or kAnd or kOr on the two truths before it).
        struct Term {
            ast::BinaryOp op = ast::BinaryOp::Lt;
            std::uint8_t slot = 0;
            bool against_slot = false;
            std::uint8_t other = 0;
            double value = 0.0;
        };
        static constexpr std::size_t kMaxTerms = 4;
        static constexpr std::uint8_t kAnd = 0x80;
        static constexpr std::uint8_t kOr = 0x81;
        bool compound = false;
        // A test that reads cells or members (`WHILE I < N AND A(I) <> 0`): a float form of its
        // own, from float_ops_[form_first] to its End, its truth left at the place
        // `form_value`, run in the compound passes.
        bool form = false;
        std::uint16_t form_first = 0;
        std::uint8_t form_value = 0;
        // The one-line FUNCTIONs the form works out in place (`WHILE SQ(J) < 400`): their
        // statements, counted each time the form decides.
        std::uint8_t form_calls = 0;
        std::uint8_t terms = 0;
        std::uint8_t length = 0;
        std::array<Term, kMaxTerms> term{};
        std::array<std::uint8_t, 2 * kMaxTerms - 1> order{};
    };
    // A compound WhileTest's truth on the variables' numbers (an Integer below 2^53 as its
    // double), as AND and OR give it on the comparisons' truths; -1 where a variable holds no
    // such number, for the loop to look at the condition the general way.
    [[nodiscard, gnu::noinline]] int compound_truth(const Frame& frame) const noexcept;
    // kCalls: some step runs FUNCTIONs in place, whose statements a pass counts too.
    // kRoutine: the plain run of a routine's body (see run_plain_body), to its end.
    // kFrames: some step calls pure FUNCTIONs (CallFrame), whose statements are counted as
    // they run, and with the step once it is done.
    // kEach: passes of a FOR EACH's body, the next element bound after each (passes.each).
    // kCompound: passes of a WHILE or DO body whose test is a compound WhileTest, looked at by
    // compound_truth or run as its form (elsewhere such a test ends each pass, for the loop to
    // look at).
    template <bool kPass, bool kWhile = false, bool kCalls = false, bool kRoutine = false,
              bool kFrames = false, bool kEach = false, bool kCompound = false>
    [[nodiscard]] bool run_floats(const Step*& step, Frame& frame, double& out, double& index,
                                  CellSeen& seen, Passes& passes) const;
    // Plain passes from the first statement, with `passes` counted (`while_test`: passes of a
    // WHILE's body, its condition looked at between them).
    [[nodiscard]] bool run_plain(Interpreter& interpreter, Frame& frame, Passes& passes,
                                 bool while_test = false) const;
    // Whether a plain pass may start now.
    [[nodiscard]] bool may_run_plain(Interpreter& interpreter, const Frame& frame) const;
    // Whether a WHILE's or DO's plain passes look at its test between passes (or run on
    // without one, a DO without tests): not a DO whose tests stay on the walker, nor a compound
    // test beside calls in place, which only the passes without calls look at.
    // Whether a loop whose test runs nothing (`runs_nothing`), or whose test's form works its
    // FUNCTIONs out in place between passes, may run from this code.
    [[nodiscard]] bool test_taken(bool runs_nothing) const noexcept {
        return runs_nothing || (while_test_.form_calls != 0 && test_between_passes());
    }
    [[nodiscard]] bool test_between_passes() const noexcept {
        return while_test_.present && !(while_test_.compound && (calls_in_place_ || frame_calls_));
    }
    // The same for a routine's or a nested body's plain run (run_plain_body).
    [[nodiscard]] bool may_run_body_plain(Interpreter& interpreter, const Frame& frame) const;
    // The end of the block that holds `held`: the body's, or its IF's THEN or ELSE branch.
    [[nodiscard]] const Step* block_end(const Step* held) const;
    // The rest of a pass the per-statement way, from a statement of a plain pass that gave way.
    Flow run_rest(const Step* step, Interpreter& interpreter, Frame& frame) const;
    // A routine body whose every statement has a float form or is a label or a GOTO runs plain
    // as a loop's pass does, while nothing is unusual and it has run in doubles so far: its
    // statements counted at once and only the last one's position kept. A GOTO back to an
    // earlier label is where a loop's pass would end: the stop, the pause, the turn and the
    // budget are looked at there. From a statement that does not run in doubles, or a look
    // that finds something, the rest of the body goes the per-statement way.
    Flow run_plain_body(Interpreter& interpreter, Frame& frame) const;
    // One pass of a nested_ body, as run_pass gives it (false: handed over).
    [[nodiscard]] bool run_nested_pass(Interpreter& interpreter, Frame& frame) const;
    // Whether the step's whole float form is GiveWay.
    [[nodiscard]] bool gives_way(const Step& step) const noexcept {
        return step.float_count == 1 && float_ops_[step.float_first].code == FloatCode::GiveWay;
    }
    // run_floats of a plain routine run, from the body's kept form (kept_body.hpp) where it has
    // one and the run starts at its first statement.
    [[nodiscard]] bool run_plain_floats(const Step*& step, Frame& frame, double& out, double& index,
                                        CellSeen& seen, Passes& passes) const;
    // The variable of a plain run's assignment that has none yet, given `value` as the tree
    // walker's store gives it, and the slots' storage found again (frame.stale when it could
    // not be); false (nothing done) when the store must be left to the tree walker.
    [[gnu::noinline]] bool make_variable(const Step& step, Frame& frame, double value,
                                         Interpreter& interpreter) const;
    // For a top-level loop (run_top_loop), from a step inside a top-level IF's branch: the
    // rest of the branch and of each enclosing IF's block the per-statement way, then the index
    // of the top-level statement where the tree walker goes on.
    [[nodiscard]] std::size_t run_top_rest(const Step* step, Interpreter& interpreter,
                                           Frame& frame) const;
    // The rest of a routine's body the per-statement way, from any of its steps: the rest of
    // the step's block, then the rest of each enclosing IF's block, outwards.
    Flow run_routine_rest(const Step* step, Interpreter& interpreter, Frame& frame) const;
    // Carries out a store; false when the tree walker must (a target of another kind, a cell
    // out of range).
    [[nodiscard]] bool store(const Step& step, Frame& frame, numbers::Number value,
                             numbers::Number index, const CellSeen& seen) const;
    // store into a cell of two indices (a step's `pair`), the second one in the frame.
    [[gnu::noinline]] bool store_pair(const Frame& frame, const Value& owner, numbers::Number value,
                                      numbers::Number index) const;
    // The grid of the two-dimensional array `holder` holds, taken into `grids` for a run of
    // plain passes when none of the body's statements (nor the step of the FOR `loop`) may
    // write that variable; null, with `holder` refused, otherwise.
    [[gnu::noinline]] const GridAtHand* take_grid(GridsAtHand& grids, const Value* holder,
                                                  const Frame& frame, const Stepping* loop) const;
    // The doubles when the step may run in them and has not failed to in this run.
    [[nodiscard]] bool evaluate_floats_first(const Step& step, Frame& frame, double& out,
                                             double& index, CellSeen& seen) const;
    [[nodiscard]] static const Step* after(const Step* step) noexcept {
        return step + 1 + step->then_count + step->else_count;
    }

    std::uint64_t registry_uid_;
    const ast::Block* body_;  // a routine's body (or a nested_ loop body); null for a loop's
    // A FOR, WHILE or DO body with labels or GOTOs, lowered as a routine's body is (labels and
    // GOTOs as steps, a jump an index, any statement the code does not take a step of the tree
    // walker's) and run a pass at a time: a GOTO to a label it does not hold, and RETURN, are
    // the tree walker's steps, and the hand-over leaves an unknown label pending for the
    // enclosing block, as a compound statement's body does. Its plain runs pass over the
    // steps of the tree walker's one at a time (GiveWay).
    bool nested_ = false;
    // A nested body's plain_ (which stays false, so that no loop's plain pass runs it).
    bool nested_plain_ = false;
    // A top-level loop's statements (of_top_loop), from its label to its GOTO.
    std::uint32_t top_first_ = 0;
    std::uint32_t top_last_ = 0;
    // A loop body whose every statement has a float form; a routine's body whose every
    // statement has one or is a label or a GOTO it holds (run_plain_body).
    bool plain_ = false;
    std::vector<Symbol*> slots_;
    std::vector<std::uint8_t> written_;  // per slot: a statement writes it
    std::vector<numbers::Number> constants_;
    std::vector<CallSite> calls_;
    // For a FUNCTION added in place inside others (its call of calls_, and how many are around
    // it): their calls would be around its own. (Beside the sites, not in them: a larger site
    // was seen to cost the loops' threaded code instructions.)
    std::vector<std::pair<std::uint8_t, std::uint8_t>> inline_nesting_;
    std::vector<HashedKey> keys_;  // upper-case member names, in the tree
    // Per key of keys_, where its member was found last; a hint only, so threads that run
    // the same code may overwrite each other's.
    std::unique_ptr<std::atomic<std::uint32_t>[]> member_hints_;
    std::vector<Symbol*> dotted_;  // OBJ.KEY names that must not be variables
    std::vector<Instruction> instructions_;
    std::vector<FloatOp> float_ops_;
    std::vector<Step> steps_;
    std::vector<const ast::Name*> names_;
    std::vector<const ast::Expr*> trees_;
    std::vector<InvokeSite> invokes_;
    std::vector<Operand> arguments_;
    WhileTest while_test_;
    std::vector<SlotCallSite> slot_calls_;
    TextSteps texts_;
    // The statements a pass may count at most: every step's own and its FUNCTIONs', and those
    // of the test's form after it.
    std::uint32_t pass_statements_ = 0;
    bool calls_in_place_ = false;  // some step runs FUNCTIONs in place
    bool do_body_ = false;         // a DO's body: its passes run as run_while_passes's
    bool calls_routines_ = false;  // or CALLs slot code: the loop's start checks them
    bool frame_calls_ = false;     // some step calls pure FUNCTIONs (CallFrame)
    // A plain routine body that loops with GOTO, lowered to run with its variables kept in
    // doubles (null: none).
    std::unique_ptr<const KeptBody, KeptBodyDeleter> kept_;
};

// Whether evaluating the expression runs nothing of the program's: no routine of its own, no
// builtin but the float ones and the text measures (LEN, ASC), so no local is made and storage
// resolved before it stays.
[[nodiscard]] bool runs_nothing(const ast::Expr& expression, Interpreter& interpreter);

// After a GOTO at `last` of the program's top level has jumped back to the label at `label`:
// the loop runs from its code while it may (BodyCode::of_top_loop), and the index of the
// statement where the tree walker goes on is returned (`label` when the code ran nothing).
[[nodiscard]] std::size_t run_top_loop(const ast::Block& block, std::size_t label, std::size_t last,
                                       Interpreter& interpreter);


}  // namespace velto::core

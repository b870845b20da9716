// Calls of routines whose body touches nothing but its own parameters: assignments to
// parameters or to the routine's own name (a FUNCTION's result), IF/ELSEIF/ELSE blocks over
// arithmetic and comparisons of parameters and number literals (a clamp, a bump, a swap of two
// BYREF parameters), and SELECT CASEs of such blocks whose CASEs test literals.
//
// A body may also read names it is not given and does not store (a global's `W` in
// `IF X(I) > W`), and read and store number cells of arrays of one dimension that it finds by
// name (`X(I) = X(I) + VX(I)`, a game's update of one entity), and number members of the
// objects in such cells (`P(I).X = P(I).X + P(I).V`): each call finds the arrays as the
// walker's read would (the innermost visible local of the name, else the global), runs only
// while no other context can reach them, and puts back the cells and members it stored into
// when it gives way.
//
// A body may also store into names of its own (`TMP = A` in a swap) and read them after every
// way there stores them: on a call that finds no variable of such a name, the walker's first
// store would make the call's own local, which no one else sees. A name stored that has a
// variable when the body is made (a global's `SCORE = SCORE + 1`) is read when the call starts
// and stored into that variable when it ends, as nothing else can look at it meanwhile.
//
// A body may also call one-line FUNCTIONs (`SQ = X * X`) over their parameters alone, each
// worked out in place from its arguments, its statement counted: a call runs so only while the
// name still finds that FUNCTION, the store of its result would make that call's own local and
// the call depth has room for it. A FUNCTION of IFs and RETURNs over its parameters (a clamp)
// runs by its nested form (FrameCode::nested_of) while that gives what its call would.
//
// A FUNCTION's body with any of these finds them on each call: from the walker's call, a CALL,
// and loop code's per-statement way (run_function_numbers); loop code's passes of doubles, with
// no interpreter to find them with, give such a call to the per-statement way.
//
// Such a body is compiled on its first call into instructions over number slots, one per
// parameter and temporary, and a call runs it without a scope, a call-stack entry or BYREF
// aliases: nothing outside the call can see the parameters while it runs, since the body reads
// no other name (but its arrays') and calls nothing but the FUNCTIONs it works out in place. A BYREF parameter given a plain variable is
// written back to that variable when the call ends, as the general call writes it back. A result
// assigned by name is handed back when that store would make the call's own local of the name
// (no global, constant or visible local of it).
//
// A run is tried only where nothing could look in while the body runs (no debugger, trace,
// pause, stop, namespace or BYREF alias in force; other contexts may run, since they cannot
// see the slots) and every argument is a number; it gives up,
// with nothing changed, at the first operation the general operators would report (a zero
// divisor) or when the statement budget could run out inside the call, and the general call
// then runs the routine from its start with the same argument values. Each statement that runs
// counts against the budget as on the tree walker.
//
// A body that also loops (FOR, WHILE) over its parameters and locals of its own has code of
// another kind, over doubles, or over numbers where Integers come in or are made (slot_loops.cpp):
// its locals must have no variable of their name when the call starts, and its statements are
// counted as they run.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <memory>

#include "veltocore/ast/program.hpp"
#include "veltocore/builtins/float_functions.hpp"
#include "veltocore/eval/code/body_code.hpp"
#include "veltocore/eval/ops/numbers.hpp"
#include "veltocore/eval/state/interpreter.hpp"

namespace velto::core {

// The code of a body with loops (slot_loops.cpp), and its deleter, so that this header needs
// none of it.
class SlotLoops;
struct SlotLoopsDeleter {
    void operator()(const SlotLoops* loops) const noexcept;
};
class FrameCode;

class SlotCall final : public ast::EvalCache::Entry {
  public:
    static constexpr std::size_t kMaxParameters = 8;
    static constexpr std::size_t kMaxSlots = 24;  // parameters and temporaries
    static constexpr std::size_t kMaxInstructions = 512;

    // The code of a user routine's body, made on its first call; null when the body does more
    // than the above, or the compiled code is off.
    [[nodiscard, gnu::always_inline]] static const SlotCall* of(const Callable& routine,
                                                                Interpreter& interpreter) {
        const ast::EvalCache::Entry* entry = routine.slot_code.get();
        if (entry == ast::EvalCache::nothing() || !enabled(interpreter)) return nullptr;
        if (!entry) [[unlikely]]
            entry = compile(routine, interpreter);
        if (!entry || entry == ast::EvalCache::nothing()) return nullptr;
        return static_cast<const SlotCall*>(entry);
    }

    // Runs the call with the argument values the caller evaluated (`args` are their
    // expressions). True when the call is done, with its implicit result in `result` (unless
    // that is null: a CALL statement) and BYREF parameters written back; false, with nothing
    // done, when the general call must run it.
    [[nodiscard]] bool run(const Callable& routine, std::span<const ast::Expr> args,
                           std::span<const Value> values, Interpreter& interpreter,
                           Value* result) const;
    // The same with the arguments as numbers, one per parameter.
    [[nodiscard]] bool run_numbers(const Callable& routine, std::span<const ast::Expr> args,
                                   const numbers::Number* arguments, Interpreter& interpreter,
                                   Value* result) const;

    // A CALL from a loop body's code, with the loop's variables resolved when it starts.
    // Whether the call may run here as the loop starts: its parameters and (for a body that
    // assigns the routine's name) the result's name are plain locals of the call, so are its
    // locals (locals_are_new), and the call depth has room for it.
    [[nodiscard]] bool may_run_in_loop(const Callable& routine, Interpreter& interpreter) const;
    // Runs the call of a loop body's call site: each argument the site's constant (of
    // `constants`) or the number its slot reads (`read`); a BYREF parameter given a variable
    // is written back to its storage (`write`) when the call ends. False, with nothing done,
    // when the general call must run it (an argument that is no number, a zero divisor, the
    // statement budget). With `counted`, the statements that ran are added there instead, and
    // the caller has made room for them in the budget.
    [[nodiscard]] bool run_in_loop(const BodyCode::SlotCallSite& site,
                                   const numbers::Number* constants, const Value* const* read,
                                   Value* const* write, Interpreter& interpreter,
                                   std::uint64_t* counted = nullptr) const;
    // A FUNCTION's call from a loop body's code with the arguments as Floats, one per
    // parameter, where the loop's start found that it may run (may_run_in_loop) and none of
    // its parameters is BYREF: true with the result in `result` and the statements that ran in
    // `ran` (counted by the caller) when the body assigned the routine's name a Float; false,
    // with nothing done, for the general call (no result assigned, one of another kind, a zero
    // divisor).
    // `integer_result`: the caller takes an Integer result as its double (a body that makes
    // Integers runs over numbers then; without it, only a Float result is given).
    [[nodiscard]] bool run_function(const double* arguments, double& result, std::uint32_t& ran,
                                    bool integer_result = false) const;
    // The same over numbers, for a loop body's statement whose call run_function could not
    // take (an Integer argument or result, a body that makes Integers): the arguments and the
    // result keep their kinds as the general call gives them (a stand-in runs its nested form
    // so). False, with nothing done, for the general call (no result assigned, a zero divisor,
    // more statements than kLoopCallStatements).
    [[nodiscard]] bool run_function_numbers(const numbers::Number* arguments,
                                            numbers::Number& result, std::uint32_t& ran,
                                            Interpreter& interpreter) const;
    [[nodiscard]] bool assigns_result() const noexcept { return result_by_name_; }
    // The body loops and makes Integers (MOD, `\`): its result may be one.
    [[nodiscard]] bool makes_integers() const noexcept { return loops_ && loops_whole_; }
    // Whether loop code may call the FUNCTION through run_function: its body assigns its
    // result, or loops (slot_loops.cpp) and sets its result by name or RETURN.
    [[nodiscard]] bool loop_function() const noexcept {
        return result_by_name_ || (loops_ && loops_result());
    }
    // The most statements a call from loop code counts: a body with loops gives way past
    // kLoopCallStatements, which its caller's pass makes room for.
    static constexpr std::uint32_t kLoopCallStatements = 1024;
    [[nodiscard]] std::uint32_t loop_call_statements() const noexcept {
        return loops_ ? kLoopCallStatements : statements_;
    }
    // A stand-in for a FUNCTION's nested form (FrameCode::for_loop_call) as loop code calls
    // it: run_function runs the form with the arguments of the bits of `integers` given as
    // Integers.
    [[nodiscard]] static std::shared_ptr<const SlotCall> for_nested(const FrameCode& form,
                                                                    std::uint32_t integers);
    [[nodiscard]] const FrameCode* nested() const noexcept { return nested_; }
    [[nodiscard]] std::uint32_t integers() const noexcept { return integers_; }
    [[nodiscard]] std::size_t parameters() const noexcept { return parameters_; }
    // The statements of the body: a call counts no more (more than the budget for a body
    // with loops).
    [[nodiscard]] std::uint32_t statements() const noexcept { return statements_; }

    // The instructions, over slots: Combine stores `op` of `a` and `b` in `target`, Negate the
    // negation of `a`, Move `a`; JumpUnless goes on at `jump` when `a` is false, JumpUnlessEq
    // to JumpUnlessGe when that comparison of `a` and `b` is (an IF's test, its truth made
    // nowhere), Jump at `jump`. Each counts the statements that start with it (`statements`),
    // so that no instruction of its own runs for them.
    enum class Code : std::uint8_t {
        Combine,
        Negate,
        Move,
        JumpUnless,
        // In the order of ast::BinaryOp's comparisons.
        JumpUnlessEq,
        JumpUnlessNe,
        JumpUnlessLt,
        JumpUnlessLe,
        JumpUnlessGt,
        JumpUnlessGe,
        Jump,
        // Cell reads the cell `a` (an index) of the array `jump` into `target`; StoreCell
        // stores `a` into the cell `b` of that array.
        Cell,
        StoreCell,
        // CellMember reads the member `b.index` (of keys_) of the object in the cell `a` of the
        // array `jump` into `target`; StoreCellMember stores `a` into the member `target` of
        // the object in the cell `b`. Only a member that exists and holds a number is taken.
        CellMember,
        StoreCellMember,
        // A CASE item of a SELECT over `a`: the test `target` (a CaseTest) of the constant `b`
        // (for Between, `b` and the constant after it), as the walker compares a number
        // selector with literals. JumpIfCase goes on at `jump` when it holds, JumpUnlessCase
        // when it does not.
        JumpIfCase,
        JumpUnlessCase,
        // Combine of one operator that always gives a number (made from Combine once the body
        // is built): no look at the operator or at a failure as it runs.
        CombineAdd,
        CombineSub,
        CombineMul,
        CombineEq,
        CombineNe,
        CombineLt,
        CombineLe,
        CombineGt,
        CombineGe,
        // The nested form of the FUNCTION `jump` (of inlined_) run over the `b.index`
        // arguments in the slots from `a` on, its value into `target`.
        CallNested,
        // The math builtin `jump` (of inlined_) of `a` into `target`.
        Apply
    };
    enum class CaseTest : std::uint8_t { Eq, Ne, Lt, Le, Gt, Ge, Between };
    struct Operand {
        bool constant = false;
        std::uint8_t index = 0;
    };
    struct Instruction {
        Code code = Code::Move;
        ast::BinaryOp op = ast::BinaryOp::Add;
        std::uint8_t target = 0;
        std::uint8_t statements = 0;
        std::uint16_t jump = 0;  // for a Cell or StoreCell, its array (of arrays_)
        Operand a;
        Operand b;
    };
    static constexpr std::size_t kMaxArrays = 4;
    static constexpr std::size_t kMaxCellStores = 16;
    static constexpr std::size_t kMaxOuters = 8;  // names read from outside (below)

    // The body holds FOR or WHILE loops over its parameters and locals of its own
    // (slot_loops.cpp): its statements are counted as they run, so no loop body's code calls
    // it (nothing bounds them in advance).
    [[nodiscard]] bool has_loops() const noexcept { return loops_ != nullptr; }

  private:
    class Builder;
    SlotCall() = default;
    // The code of a body with loops, or null.
    // `whole`: the body makes Integers (MOD, `\`), so that its runs are over numbers.
    static std::unique_ptr<const SlotLoops, SlotLoopsDeleter> compile_loops(
        const Callable& routine, Interpreter& interpreter, bool& whole);
    // run for such a body with the arguments as Floats, one per parameter; from numbers
    // (out of line: the other bodies' calls pass it by), over doubles when they are Floats and
    // the body makes no Integers of its own (loops_whole_), else over numbers (run_loops_whole).
    [[nodiscard]] bool run_loops(const Callable& routine, const double* arguments,
                                 Interpreter& interpreter, Value* result) const;
    [[nodiscard]] bool run_loops_whole(const Callable& routine, const numbers::Number* arguments,
                                       Interpreter& interpreter, Value* result) const;
    [[nodiscard, gnu::noinline]] bool run_loops_numbers(const Callable& routine,
                                                        const numbers::Number* arguments,
                                                        Interpreter& interpreter,
                                                        Value* result) const;
    // may_run_in_loop and run_function for such a body: no scope, no look at the budget
    // beyond kLoopCallStatements, its locals found the call's own where the loop starts.
    [[nodiscard]] bool loops_may_run_in_loop(const Callable& routine,
                                             Interpreter& interpreter) const;
    [[nodiscard, gnu::noinline]] bool run_loops_in_loop(const double* arguments, double& result,
                                                        std::uint32_t& ran) const;
    // The same for a body that makes Integers, over numbers (run_function's `integer_result`).
    [[nodiscard, gnu::noinline]] bool run_whole_in_loop(const double* arguments, double& result,
                                                        std::uint32_t& ran,
                                                        bool integer_result) const;
    // The same over numbers; `interpreter` (none from a pass, which looks around the call
    // itself) is looked at every few hundred statements.
    [[nodiscard]] bool run_loops_numbers_in_loop(const numbers::Number* arguments,
                                                 numbers::Number& result, std::uint32_t& ran,
                                                 Interpreter* interpreter) const;
    [[nodiscard]] bool loops_result() const noexcept;  // the body sets its result
    // run_function of a body over its parameters alone (out of line: a stand-in's call is a
    // tail call then).
    [[nodiscard, gnu::noinline]] bool run_slot_function(const double* arguments, double& result,
                                                        std::uint32_t& ran) const;
    // run_function_numbers of a body that finds names (finds_names_) on each call: the
    // variables, arrays and locals found as a call of its own finds them.
    [[nodiscard, gnu::noinline]] bool run_finding_names(const numbers::Number* arguments,
                                                        numbers::Number& result, std::uint32_t& ran,
                                                        Interpreter& interpreter) const;
    // Both runs of such a body, given numbers or the doubles of Floats (slot_call.cpp).
    template <typename Given>
    [[nodiscard]] bool run_slots(const Given* arguments, numbers::Number& result,
                                 std::uint32_t& ran) const;
    // Compiles and publishes the body's code, or that it has none; null when it cannot be
    // made here (in a namespace).
    static const ast::EvalCache::Entry* compile(const Callable& routine, Interpreter& interpreter);
    [[nodiscard]] static bool enabled(Interpreter& interpreter) noexcept;  // below
    // Runs the instructions over `slots` (the parameters' set), with the statements that ran
    // in `counted`; false at an operation the general operators would report.
    // `written` gets a bit per slot a Move stored into.
    // `cells`: the arrays a body with cells found for this call (null for the others); on
    // false, the cells it stored into are put back already.
    // (A template, so that the bodies without cells keep their code as it is without them.)
    struct Cells;
    template <bool kCells>
    [[nodiscard]] bool execute(numbers::Number* slots, std::uint32_t& counted,
                               std::uint32_t& written, Cells* cells) const;
    // run_numbers and run_in_loop, with the arrays of a body with cells found by the call (two
    // runs each, so that the bodies without cells keep their code as it is without them).
    template <bool kCells>
    [[nodiscard]] bool run_numbers_with(const Callable& routine, std::span<const ast::Expr> args,
                                        const numbers::Number* arguments, Interpreter& interpreter,
                                        Value* result) const;
    template <bool kCells, bool kComputes = false>
    [[nodiscard]] bool run_in_loop_with(const BodyCode::SlotCallSite& site,
                                        const numbers::Number* constants, const Value* const* read,
                                        Value* const* write, Interpreter& interpreter,
                                        std::uint64_t* counted) const;
    [[nodiscard, gnu::noinline]] bool run_computing_in_loop(const BodyCode::SlotCallSite& site,
                                                            const numbers::Number* constants,
                                                            const Value* const* read,
                                                            Value* const* write,
                                                            Interpreter& interpreter,
                                                            std::uint64_t* counted) const;
    [[nodiscard, gnu::noinline]] bool run_cells_in_loop(const BodyCode::SlotCallSite& site,
                                                        const numbers::Number* constants,
                                                        const Value* const* read,
                                                        Value* const* write,
                                                        Interpreter& interpreter,
                                                        std::uint64_t* counted) const;
    [[nodiscard, gnu::noinline]] bool run_cells(const Callable& routine,
                                                std::span<const ast::Expr> args,
                                                const numbers::Number* arguments,
                                                Interpreter& interpreter, Value* result) const;

    // Finds the arrays of a body with cells as the walker's read of each name would: false
    // where the general call must run it (another context could reach them, a name that holds
    // no array of one dimension, or that a routine has taken).
    // It also reads the names the body reads from outside into their slots of `slots`, as
    // the walker's read would find them (numbers only).
    [[nodiscard]] bool find_arrays(Interpreter& interpreter, Cells& cells,
                                   numbers::Number* slots) const;
    [[nodiscard, gnu::noinline]] bool find_outers(const VariableRegistry::Locals& visible,
                                                  Cells& cells, numbers::Number* slots) const;
    // The names of stored_outers_ the run stored into (by slot in `written`), into the variables
    // find_outers found, as the walker's stores in the body would have left them.
    [[gnu::noinline]] void store_outers(const Cells& cells, const numbers::Number* slots,
                                        std::uint32_t written) const;
    // The same for a call from loop code: false, with the cells put back and nothing stored,
    // where a name that holds a Float would be given another kind.
    [[nodiscard, gnu::noinline]] bool store_outers_from_loop(Cells& cells,
                                                             const numbers::Number* slots,
                                                             std::uint32_t written) const;
    [[nodiscard]] const Value* member_of(const Cells& cells, std::uint16_t array,
                                         const numbers::Number& index, std::uint8_t key) const;

    // Whether each local would be the call's own: no constant, pseudo-variable, global or
    // visible local of its name, so that the walker's first store would make it in the call's
    // scope, where nothing outside the call sees it. Looked at on every call.
    [[nodiscard]] bool locals_are_new(Interpreter& interpreter) const;
    // Gives each Combine of an operator with a code of its own that code.
    void name_operators();

    std::vector<Instruction> instructions_;
    std::vector<numbers::Number> constants_;
    // The names the body stores into besides its parameters and result (slots parameters_ + 1
    // on) that had no variable when it was made, each stored before it is read on every way
    // through the body.
    std::vector<Symbol*> locals_;
    // The arrays whose cells the body reads or stores, by name (each one's tree name beside it,
    // for the routine look-up).
    std::vector<Symbol*> arrays_;
    std::vector<const ast::Name*> array_names_;
    // The routine table the body was made under, and the table's generation at which no
    // array's name was found to be a routine's (0 before the first look): while it stands, a
    // call need not look again.
    const FunctionTable* table_ = nullptr;
    mutable std::atomic<std::uint64_t> arrays_checked_at_{0};
    std::vector<HashedKey> keys_;  // the members of cells the body reads or stores
    // By key, the position the member was last found at in its object (a hint tried first:
    // the objects of one array mostly have their members in one order).
    std::unique_ptr<std::atomic<std::uint32_t>[]> member_hints_;
    // The names the body reads but is not given and does not store (`W` in `IF X(I) > W`), in
    // the slots from outers_at_ on, filled when a call starts: nothing in the body changes
    // them but the stored names with a variable (stored_outers_), which come first.
    std::vector<Symbol*> outers_;
    std::vector<const ast::Name*> outer_names_;
    std::uint8_t outers_at_ = 0;
    // By bit, the names of outers_ the body stores into (`SCORE = SCORE + 1`, a name with a
    // variable when the body was made): stored into that variable when a call ends (store_outers).
    std::uint8_t stored_outers_ = 0;
    std::uint8_t parameters_ = 0;
    bool cells_ = false;            // arrays_ or outers_ is not empty: a call finds them first
    bool finds_names_ = false;      // cells_, or locals_ is not empty: each run finds them first
    bool result_by_name_ = false;   // the body assigns the routine's name (slot parameters_)
    std::uint32_t statements_ = 0;  // every statement of the body: a run counts no more
    std::unique_ptr<const SlotLoops, SlotLoopsDeleter> loops_;  // a body with loops
    bool loops_whole_ = false;
    // The one-line FUNCTIONs the body works out in place (`SQ(X)` as `X * X`), each with the
    // name it is called by, and the most of them nested in one another: a run takes place
    // while each name still finds its routine, the store of each result would make that
    // call's own local, their parameters are plain locals and the call depth has room for
    // their calls (inlined_may_run). The table's generation of the last look at the names.
    struct Inlined {
        const Callable* routine = nullptr;
        const ast::Name* name = nullptr;
        const FrameCode* nested = nullptr;  // the form CallNested runs, for a FUNCTION of IFs
        // For a math builtin (Apply): the function behind it, and how it treats an Integer
        // (numbers::apply_function).
        NumberFunction function{};
        bool sub = false;  // a SUB worked out in place (its statements among the body's)
    };
    std::vector<Inlined> inlined_;
    std::uint8_t inline_depth_ = 0;
    mutable std::atomic<std::uint64_t> inlined_checked_at_{0};
    [[nodiscard]] bool inlined_may_run(Interpreter& interpreter) const;
    // The statements such an instruction ran, or kGaveWay for the general call.
    static constexpr std::uint32_t kGaveWay = ~std::uint32_t{0};
    [[nodiscard, gnu::noinline]] std::uint32_t run_callee(const Instruction& at,
                                                          numbers::Number* slots) const;
    const FrameCode* nested_ = nullptr;  // for a stand-in (for_nested), its form
    std::uint32_t integers_ = 0;
};

// Off (a run option, see CodePaths), every call takes the general way: for tests and benchmarks
// that compare the two. The tree walker alone (body code off) runs every call the general way too.
inline bool SlotCall::enabled(Interpreter& interpreter) noexcept {
    return interpreter.shared().code_paths.slot_calls;  // off with body_code (Interpreter::build)
}

}  // namespace velto::core

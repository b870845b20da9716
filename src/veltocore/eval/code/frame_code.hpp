// Register code over a call's frame, for routines made only of IF (with ELSEIF and ELSE), SELECT
// CASE over number CASE values and RETURN statements (a recursive FIB, a GCD, a clamp, a grade
// table), where the last statement the body runs may also assign the routine's result by name
// (`FIB = FIB(N - 1) + FIB(N - 2)`), which gives what a RETURN of the value gives while that
// store would make the call's own local of the name. The body is compiled on the first call into
// instructions over registers, the call's parameters by number and constants; the value of a
// RETURN is handed back to the caller directly, without the interpreter's return flag.
//
// A call made from another routine's frame code keeps its parameters in the caller's registers
// and makes no scope while only frame code runs, so a chain of such calls (a recursion) binds
// nothing. The scopes of the whole chain are made, outermost first and bound as the tree walker
// binds them, as soon as anything could look at them: a variable read by name, a callee that is
// not frame code, anything handed to the tree walker, a value that is not a number, the
// routine's implicit result. From then on a parameter is read from its binding by number (the
// innermost local of its name while the call runs), so dynamic scoping keeps its meaning: a
// callee that reads or writes a name this routine declares finds the parameter, listings see
// the same scopes. A namespace, a pseudo-variable of that name or a registered mutation read it
// the general way. Every call keeps its depth check, and goes through the one call protocol
// with its arguments evaluated in the caller's scope, left to right; a call without a scope has
// no call-stack entry either, which is made with the scope.
//
// While every parameter is a Float the stream runs in a second form over doubles, and a
// recursion runs its own code on a frame stack of this thread's (a frame holds the call's run
// and slots; past 2,048 frames calls go on on the native stack), ending each call as a native
// one ends; the first value that is no Float (an Integer, a comparison kept as a value, a zero
// divisor) hands that call's run to the stream over numbers at that instruction.
//
// Each statement records its position and counts against the budget as on the tree walker.
// Anything unusual before a statement (a stop, the end, a pause, a debugger, a second context,
// a loop exit left by a callee) hands the rest of the body to the tree walker.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "veltocore/ast/program.hpp"
#include "veltocore/eval/code/body_code.hpp"
#include "veltocore/eval/ops/numbers.hpp"
#include "veltocore/eval/state/interpreter.hpp"

namespace velto::core {

// Off (a run option, see CodePaths), routines of IF and RETURN statements run as they would
// without frame code: for measuring the two against each other.
[[nodiscard]] inline bool frame_code_enabled(Interpreter& interpreter) noexcept {
    return interpreter.shared().code_paths.frame_code;
}

class SlotCall;

class FrameCode final : public ast::EvalCache::Entry {
  public:
    static constexpr std::size_t kMaxParameters = 16;
    static constexpr std::size_t kMaxRegisters = 16;
    static constexpr std::size_t kMaxSites = 16;
    static constexpr std::size_t kMaxStatements = 64;
    static constexpr std::size_t kMaxInstructions = 1024;
    static constexpr std::size_t kMaxFastSlots = 40;
    static constexpr std::size_t kMaxFastRegisters = 8;

    // The code of a plain routine's body, compiled on its first call; null when the body has a
    // statement other than IF and RETURN, or the code was made for another run's variables.
    [[nodiscard, gnu::always_inline]] static const FrameCode* of(const Callable& routine,
                                                                 Interpreter& interpreter) {
        const ast::EvalCache::Entry* entry = routine.frame_code.get();
        if (!entry) [[unlikely]]
            entry = compile(routine, interpreter);
        if (entry == ast::EvalCache::nothing() || !entry) return nullptr;
        const auto* code = static_cast<const FrameCode*>(entry);
        if (code->registry_uid_ != interpreter.registry().uid()) return nullptr;
        if (code->result_by_name_ && !result_store_is_own(routine, interpreter)) [[unlikely]]
            return nullptr;
        return code;
    }

    // The code of a routine called from frame code, while the register code of every routine
    // body is not under test. A flag raised by then is seen at the callee's first statement,
    // which hands the body to the tree walker.
    [[nodiscard, gnu::always_inline]] static const FrameCode* for_frame_call(
        const Callable& routine, Interpreter& interpreter) {
        // frame_code_enabled is off where the register code is, or is under test for every body.
        if (routine.frame_code.get() == ast::EvalCache::nothing() || interpreter.shared().trace ||
            !frame_code_enabled(interpreter)) [[unlikely]]
            return nullptr;
        return of(routine, interpreter);
    }
    // The same for any other call, while nothing unusual asks for the tree walker.
    [[nodiscard, gnu::always_inline]] static const FrameCode* for_call(const Callable& routine,
                                                                       Interpreter& interpreter) {
        if (interpreter.anything_unusual()) [[unlikely]]
            return nullptr;
        return for_frame_call(routine, interpreter);
    }

    // Whether the stream over doubles reads nothing but its parameters and constants, calls
    // nothing and only jumps forward (a clamp, a sign): such a body can be run with no scope at
    // all where nothing can look at the call (run_pure).
    [[nodiscard]] bool pure() const noexcept { return pure_; }
    // The most statements one pure run counts: each statement start at most once.
    [[nodiscard]] std::uint32_t pure_statements() const noexcept { return pure_statements_; }
    // Whether the stream over doubles only compares parameter `index`: it gives the same on
    // the double of an Integer below 2^53 as on the Integer.
    [[nodiscard]] bool compared_only(std::size_t index) const noexcept {
        return index < 32 && (compared_only_ >> index & 1) != 0;
    }
    // A pure body run over `arguments`, one Float per parameter, with no scope, position or
    // count of its own: true with the value of the RETURN it reached in `result` and the
    // statements it ran in `ran`; false, with nothing done, where the general call must run it
    // (a zero divisor, the body's end without a RETURN).
    [[nodiscard]] bool run_pure(const double* arguments, double& result,
                                std::uint32_t& ran) const noexcept;

    // The body as a caller runs it in place, for a FUNCTION that calls other FUNCTIONs (kept in
    // the routine's nested_code): the stream over numbers, made also for a body of one
    // statement (which has no frame code), over Integers and Floats as the general call computes
    // them. Null unless the body reads nothing but its parameters and constants, only jumps
    // forward and calls nothing but one-argument math builtins (SQR, ABS, INT ...) and routines
    // with such a form of their own, at most kMaxNesting levels below it and never itself.
    static constexpr std::size_t kMaxNesting = 4;
    [[nodiscard]] static const FrameCode* nested_of(const Callable& routine,
                                                    Interpreter& interpreter);
    // Whether the body calls something (a nested run of a body that calls nothing gains
    // nothing over the forms above).
    [[nodiscard]] bool nests() const noexcept { return !sites_.empty(); }
    // The most statements one nested run counts, its callees' included, and how many call
    // levels it goes below its own.
    [[nodiscard]] std::uint32_t nested_statements() const noexcept { return nested_statements_; }
    [[nodiscard]] std::uint8_t nested_depth() const noexcept { return nested_depth_; }
    // Whether a nested run of `routine` (whose form this is) gives what the general call gives
    // now: each call site still names the routine it named when the form was made, no result
    // stored by name would reach a variable other than the call's own local, no parameter is a
    // constant or reserved, the same for every callee.
    [[nodiscard]] bool nested_may_run(const Callable& routine, Interpreter& interpreter) const;
    // The nested form of a routine whose body calls something, for loop code to call as it
    // calls a pure body (run_pure runs it), while the register code is not under test.
    [[nodiscard]] static const FrameCode* nested_for_loop(const Callable& routine,
                                                          Interpreter& interpreter);
    // Whether this is a nested form (nested_of's) rather than a routine's frame code.
    [[nodiscard]] bool nested_form() const noexcept { return nested_form_; }
    // The nested form as loop code calls it, with the arguments of the bits of `integers`
    // given as Integers (`\` or MOD results, whose doubles hold them exactly): a stand-in of
    // the slot calls' kind, one for each such set, kept with the form (the loop's call of a
    // pure body stays as it is).
    [[nodiscard]] const SlotCall* for_loop_call(std::uint32_t integers) const;
    // A bit of for_loop_call's `integers` past the parameters': the loop takes an Integer
    // result as its double (every operation on it gives the same on either), so the stand-in
    // gives one too.
    static constexpr std::uint32_t kIntegerResult = std::uint32_t{1} << 31;
    // What the loop's start looks at before its passes call the nested form of `routine` in
    // place: nothing can look (no trace, no second context), the levels fit under the call
    // depth, and nested_may_run.
    [[nodiscard]] bool loop_may_run_nested(const Callable& routine, Interpreter& interpreter) const;
    // A nested run from loop code: the arguments Floats, but those of the bits of `integers`
    // (`\` or MOD results) the Integers they hold exactly; false also for a result that is no
    // Float, which the loop's doubles cannot keep, unless `integers` has kIntegerResult.
    // (run_given is the same out of line, for slot code's stand-ins.)
    [[nodiscard]] bool run_given(const double* arguments, std::uint32_t integers, double& result,
                                 std::uint32_t& ran) const noexcept;
    [[nodiscard]] bool run_nested_given(const double* arguments, std::uint32_t integers,
                                        double& result, std::uint32_t& ran) const noexcept;
    // A nested run over `arguments`, with no scope, position or count of its own: true with the
    // value of the RETURN it reached in `result` and the statements it ran (callees' included)
    // added to `ran`; false, with nothing done, where the general call must run it (a value
    // the numbers cannot give, a zero divisor, the end without a RETURN).
    [[nodiscard]] bool run_nested(const numbers::Number* arguments, numbers::Number& result,
                                  std::uint32_t& ran) const noexcept;

    // Runs the body on the call's scope, whose parameters are bound. True with `result` when a
    // RETURN gave a value; false when the routine yields its implicit result.
    [[nodiscard]] bool run(Interpreter& interpreter, const VariableRegistry::CallScope& scope,
                           Value& result) const;

    enum class Source : std::uint8_t { Register, Parameter, Constant };
    struct Operand {
        Source source = Source::Register;
        std::uint8_t index = 0;
    };
    // The body as one stream of instructions:
    // - Statement starts the statement statements_[`jump`] (position, budget, the hand-over);
    // - JumpUnless goes on at `jump` when `a` is false (an IF), TestJump when `op` of `a` and
    //   `b` is, Jump at `jump` (past an ELSE);
    // - Return ends the call with `a` (`site` kStoredResult when it stands for the routine's
    //   result assigned by name), ReturnNothing and End without a value;
    // - Move copies `a` into `target`, Negate and Not work on `a`, Combine applies `op` to `a`
    //   and `b`; Load reads the variable names_[site] the general way; Tree evaluates
    //   trees_[site] on the tree walker;
    // - Find looks up the routine of the call sites_[site]: a user routine given the right number
    //   of arguments, or a value-only builtin given no text, is kept for the Call that follows
    //   the instructions of its arguments (which calls the builtin's body over them); anything
    //   else is called the general way at once, and the run goes on at `jump`;
    // - FindText and CallText do the same for a call whose first argument is a text parameter
    //   (Site::text_parameter), which no instruction puts in its register: a measure or slice
    //   builtin reads it where it is bound, a user routine's CallText copies it there. Its
    //   site takes the general way unless every call among the other arguments finds a
    //   builtin, so that nothing can change the parameter before it is read;
    // - Case tests the selector `a` against the constant `b` as a CASE item does (`op` Eq for a
    //   value, or the operator of an IS), CaseRange whether it lies from the constant `b` to the
    //   constant `target` (a TO range); either goes on at `jump` when the test holds and `site`
    //   is kOnMatch, or when it fails and `site` is kUnlessMatch (a clause's last item), else
    //   at the next instruction.
#define VELTO_FRAME_CODES(X) \
    X(Statement)             \
    X(JumpUnless)            \
    X(TestJump)              \
    X(Jump)                  \
    X(Return)                \
    X(ReturnNothing)         \
    X(End)                   \
    X(Move)                  \
    X(Negate)                \
    X(Not)                   \
    X(Combine)               \
    X(Load)                  \
    X(Tree)                  \
    X(Find)                  \
    X(Call)                  \
    X(FindText)              \
    X(CallText)              \
    X(Case)                  \
    X(CaseRange)
    enum class Code : std::uint8_t {
#define VELTO_FRAME_CODE_ENUM(name) name,
        VELTO_FRAME_CODES(VELTO_FRAME_CODE_ENUM)
#undef VELTO_FRAME_CODE_ENUM
    };
    static constexpr std::uint8_t kStoredResult = 1;
    static constexpr std::uint8_t kUnlessMatch = 0;
    static constexpr std::uint8_t kOnMatch = 1;
    struct Instruction {
        Code code = Code::End;
        ast::BinaryOp op = ast::BinaryOp::Add;
        std::uint8_t target = 0;
        std::uint8_t site = 0;
        std::uint16_t jump = 0;
        Operand a;
        Operand b;
    };
    // The same stream over doubles, for runs whose parameters and registers are all Floats:
    // one instruction per instruction of the stream above, with the same jumps, each operand a
    // slot of one array (the parameters, the constants where an instruction reads one there,
    // then the registers); the *K forms take their right operand from `k`. Test* jumps unless
    // its comparison holds; ReturnK gives `k`; Case* test a CASE item of the selector `a` against
    // `k` (CaseRange from `k` to case_highs_[`target`]), jumping as Case does by `site`; Negate
    // gives `a` negated; Other, or anything that does not give a Float, goes on from that
    // instruction over numbers. The *Whole forms are those of a typed form (TypedForm): + - * of
    // two Integers, `\` and MOD, each giving an Integer, which goes on over numbers where it
    // would reach 2^53. A Statement of code from one file records the position in its `word`;
    // StatementFiles, of code from several files, starts its statement as the stream over
    // numbers does.
#define VELTO_FRAME_FAST_CODES(X) \
    X(Statement)                  \
    X(StatementFiles)             \
    X(JumpUnless)                 \
    X(TestEq)                     \
    X(TestNe)                     \
    X(TestLt)                     \
    X(TestLe)                     \
    X(TestGt)                     \
    X(TestGe)                     \
    X(TestEqK)                    \
    X(TestNeK)                    \
    X(TestLtK)                    \
    X(TestLeK)                    \
    X(TestGtK)                    \
    X(TestGeK)                    \
    X(Jump)                       \
    X(Return)                     \
    X(ReturnK)                    \
    X(End)                        \
    X(Move)                       \
    X(Add)                        \
    X(Sub)                        \
    X(Mul)                        \
    X(Div)                        \
    X(AddK)                       \
    X(SubK)                       \
    X(MulK)                       \
    X(DivK)                       \
    X(Find)                       \
    X(Call)                       \
    X(CaseEq)                     \
    X(CaseNe)                     \
    X(CaseLt)                     \
    X(CaseLe)                     \
    X(CaseGt)                     \
    X(CaseGe)                     \
    X(CaseRange)                  \
    X(AddWhole)                   \
    X(SubWhole)                   \
    X(MulWhole)                   \
    X(ModWhole)                   \
    X(IntDivWhole)                \
    X(Negate)                     \
    X(Other)
    // The handlers of the stream over doubles that both of its runners (run_fast, run_pure)
    // have, each computed by its operator kernel over the run's `slots` and the instruction
    // `at`: X(name, what the test holds or the operation gives).
#define VELTO_FRAME_FAST_TESTS(X)                  \
    X(TestEq, ops::eq(slots[at->a], slots[at->b])) \
    X(TestNe, ops::ne(slots[at->a], slots[at->b])) \
    X(TestLt, ops::lt(slots[at->a], slots[at->b])) \
    X(TestLe, ops::le(slots[at->a], slots[at->b])) \
    X(TestGt, ops::gt(slots[at->a], slots[at->b])) \
    X(TestGe, ops::ge(slots[at->a], slots[at->b])) \
    X(TestEqK, ops::eq(slots[at->a], at->k))       \
    X(TestNeK, ops::ne(slots[at->a], at->k))       \
    X(TestLtK, ops::lt(slots[at->a], at->k))       \
    X(TestLeK, ops::le(slots[at->a], at->k))       \
    X(TestGtK, ops::gt(slots[at->a], at->k))       \
    X(TestGeK, ops::ge(slots[at->a], at->k))
#define VELTO_FRAME_FAST_CASES(X)                    \
    X(CaseEq, ops::case_equal(slots[at->a], at->k))  \
    X(CaseNe, !ops::case_equal(slots[at->a], at->k)) \
    X(CaseLt, ops::lt(slots[at->a], at->k))          \
    X(CaseLe, ops::le(slots[at->a], at->k))          \
    X(CaseGt, ops::gt(slots[at->a], at->k))          \
    X(CaseGe, ops::ge(slots[at->a], at->k))          \
    X(CaseRange, ops::case_between(slots[at->a], at->k, case_highs_[at->target]))
#define VELTO_FRAME_FAST_ARITHMETIC(X)           \
    X(Add, ops::add(slots[at->a], slots[at->b])) \
    X(Sub, ops::sub(slots[at->a], slots[at->b])) \
    X(Mul, ops::mul(slots[at->a], slots[at->b])) \
    X(AddK, ops::add(slots[at->a], at->k))       \
    X(SubK, ops::sub(slots[at->a], at->k))       \
    X(MulK, ops::mul(slots[at->a], at->k))
    enum class Fast : std::uint8_t {
#define VELTO_FRAME_FAST_ENUM(name) name,
        VELTO_FRAME_FAST_CODES(VELTO_FRAME_FAST_ENUM)
#undef VELTO_FRAME_FAST_ENUM
    };
    struct FastInstruction {
        Fast code = Fast::Other;
        std::uint8_t a = 0;
        std::uint8_t b = 0;
        std::uint8_t target = 0;
        std::uint8_t site = 0;
        // In a typed form, which values are Integers (0 in the stream over Floats): of a *Whole
        // form's operands, kLeftWhole and kRightWhole; of a Call's arguments, bit i for the
        // argument i, and kResultWhole when the result is taken as an Integer; of a Return's
        // value, kLeftWhole.
        std::uint8_t kinds = 0;
        std::uint16_t jump = 0;
        union {
            double k = 0.0;
            std::uint64_t word;  // a Statement's position, as the interpreter records it
        };
    };
    static constexpr std::uint8_t kLeftWhole = 1;
    static constexpr std::uint8_t kRightWhole = 2;
    static constexpr std::uint8_t kResultWhole = 0x80;
    // The stream over doubles again for a run whose parameters of the bits of its `kinds` are
    // Integers below 2^53 (the others Floats): each slot holds a Float or the exact double of an
    // Integer, which of the two known where the form is made, as the stream over numbers would
    // have it there. `whole_registers` gives, before each instruction, the registers that hold
    // Integers, for the stream over numbers to go on with them as they are.
    struct TypedForm {
        std::vector<FastInstruction> code;
        std::vector<std::uint8_t> whole_registers;
    };
    // Typed forms are made for routines of at most this many parameters, one per set of them.
    static constexpr std::size_t kMaxTypedParameters = 3;
    // A statement of the body: where it is in the tree, and the IF whose block holds it (-1 for
    // the body's own statements).
    struct StatementSite {
        const ast::Statement* statement = nullptr;
        const ast::Block* block = nullptr;
        std::uint32_t index = 0;
        std::int32_t parent = -1;
        // The statement's position as the interpreter records it, and its file.
        std::uint64_t position = 0;
        const std::string* file = nullptr;
    };
    struct Site {
        const ast::Name* name = nullptr;
        std::span<const ast::Expr> args;
        std::uint8_t first = 0;  // the register of the first argument
        bool texts = false;      // an argument looks like a text (a literal, a name with `$`)
        // The parameter a call takes first by a text name (`LEN(S$)`, `MID$(S$, I, 2)`), which
        // no instruction copies into a register: a measure or slice builtin reads it where it
        // is bound, a user routine's call copies it then; -1 else.
        std::int8_t text_parameter = -1;
        std::uint8_t nested_end = 0;  // past the sites of the calls among its arguments
    };

  private:
    class Builder;
    friend class Builder;
    // ReturnedNumber: a RETURN gave the number in the run's `number`, Returned: the Value in
    // its `result`.
    enum class Flow : std::uint8_t { ReturnedNumber, Returned, NoValue, HandedOver };

    // Compiles and publishes the code of a routine's body (or that it has none); null when it
    // cannot be made here (in a namespace).
    static const ast::EvalCache::Entry* compile(const Callable& routine, Interpreter& interpreter);
    // The instruction stream of a routine's body, the start of both of its forms; null where
    // frame code cannot take it.
    [[nodiscard]] static std::unique_ptr<FrameCode> build(const Callable& routine,
                                                          Interpreter& interpreter);

    FrameCode(std::uint64_t registry_uid, const Callable& routine)
        : registry_uid_(registry_uid), routine_(routine) {}

    struct Run;
    struct Frame;
    class FrameStack;
    // This thread's frames of recursions run on the frame stack.
    [[gnu::noinline]] static FrameStack& frame_stack();
    // The parameters from the caller's slots, and the constants, into a run's slots.
    [[gnu::always_inline]] inline void copy_parameters(const double* from, double* slots) const;
    [[gnu::always_inline]] inline void prepare_slots(double* slots) const;
    // A call of this routine from the frame code of `caller`, its parameters the numbers at
    // `arguments` (the caller's registers), with no scope until one is needed. The result as a
    // number, or None with the result in `other` when it is not one.
    // `float_arguments`, when not null, holds the parameters as Floats in place of `arguments`.
    // `float_kinds` gives those of them that are Integers (bit i for the parameter i).
    [[nodiscard, gnu::always_inline]] inline numbers::Number run_deferred(
        Run& caller, const numbers::Number* arguments, const double* float_arguments, Value& other,
        std::uint8_t float_kinds = 0) const;
    // What a deferred run yields when it gave no number: the implicit result, or the value of a
    // RETURN the tree walker ran, in the run's `result`.
    void finish_without_number(Run& run, Flow flow) const;
    // A call from the stream over doubles of a routine other than this one: Called with its
    // result in `got` (or `other`), General when it is no frame code, Failed when what went
    // wrong beyond the callee's own run was reported.
    enum class OtherCall : std::uint8_t { Called, General, Failed };
    [[gnu::noinline]] OtherCall call_other(Run& run, const Callable& routine,
                                           const double* arguments, numbers::Number& got,
                                           Value& other) const;
    // The run's scope and those of the deferred runs that called it, outermost first, made and
    // bound if they are not yet.
    static void make_scope(Run& run);
    // The stream over doubles, made once the stream over numbers is complete; left empty when
    // the slots would not fit.
    void make_fast_form();
    // run_numbers from `at` with `registers` as they are.
    Flow run_numbers_from(Run& run, const Instruction* at, numbers::Number* registers,
                          bool settled) const;
    // The typed forms, once the stream over doubles is made (typed_forms.cpp).
    void make_typed_forms(Interpreter& interpreter);
    // The parameters into the first slots, `kinds` the bits of those that are Integers, which
    // only a typed form takes; false when one is neither a Float nor such an Integer read the
    // plain way.
    [[nodiscard]] bool load_parameters(const Run& run, double* slots, std::uint8_t& kinds) const;
    // The stream over doubles, or over numbers from the start when a parameter is no Float.
    Flow run_fast(Run& run) const;
    // run_fast on the stream over Floats, which loads the parameters and goes on the typed
    // form of its Integer parameters `kinds` (kTyped) with them in `typed_slots` where there
    // are such.
    template <bool kTyped>
    Flow run_form(Run& first, double* typed_slots, std::uint8_t kinds) const;
    // From the double stream's instruction `at` on over numbers; `pending` (a register, or -1)
    // holds `got`, or when that is not a number, `*other`. `whole` (of a typed form, else
    // null) gives the registers that hold Integers before each instruction.
    // A value too large or out of memory is reported there, ending the run.
    [[gnu::noinline]] Flow leave_fast(Run& run, std::size_t at, const double* slots,
                                      const std::uint8_t* whole, bool settled, int pending,
                                      numbers::Number got, Value* other) const;
    Flow over_numbers(Run& run, std::size_t at, const double* slots, const std::uint8_t* whole,
                      bool settled, int pending, numbers::Number got, Value* other) const;
    // run_numbers with a value too large or out of memory reported.
    [[gnu::always_inline]] inline Flow guarded(Run& run) const;
    // The stream over numbers while every operand and result is one; from the first that is not
    // (a text, an error to report, a node for the tree walker) over Values, to the end.
    Flow run_numbers(Run& run) const;
    // The stream over Values from `from` on, the registers given as numbers and `pending`
    // (when `pending_register` is not negative) as the value of that register.
    Flow run_values(Run& run, const Instruction* from, const numbers::Number* numbers,
                    int pending_register, Value pending) const;
    // The start of a statement; false with the flow when the body ends there instead. While
    // `settled`, no code ran since the last start (no call), so only what another thread may
    // set (a stop, a pause, a debugger, a second context) could have changed, and that is
    // looked at once per call.
    [[nodiscard, gnu::always_inline]] inline bool enter_statement(std::size_t index, Run& run,
                                                                  Flow& flow, bool& settled) const;
    // The rest of the body from that statement on, on the tree walker.
    [[gnu::noinline]] void hand_over(std::size_t index, Interpreter& interpreter) const;
    // The same with the run's scopes made first; a value too large or out of memory reported.
    [[gnu::noinline]] Flow hand_over_run(std::size_t index, Run& run) const;
    [[nodiscard, gnu::always_inline]] inline numbers::Number parameter_number(std::size_t index,
                                                                              const Run& run) const;
    [[nodiscard]] Value parameter(std::size_t index, const Run& run) const;
    // The text parameter `index` holds where it is bound, while reading it is a plain read;
    // null when it is no text there or must be read the general way.
    [[nodiscard]] const Value* bound_text(std::size_t index, const Run& run) const;
    // Whether the text parameter site `at` keeps `routine`, which its name found: a user
    // routine, or a measure or slice builtin, while every call among the other arguments finds
    // a builtin (none can change the parameter before the CallText reads it).
    [[nodiscard]] bool text_site_takes(std::size_t at, const Callable& routine,
                                       Interpreter& interpreter) const;
    // A text parameter site's measure or slice of `text`, the numbers after it at `counts`:
    // true with a measure's number in `measured`, false with a slice in `sliced`.
    [[nodiscard]] static bool text_site_result(const Callable& routine, const Value& text,
                                               const std::int64_t* counts,
                                               numbers::Number& measured, Value& sliced);
    // The routine the call site `site` names, when it takes the site's number of arguments:
    // a user routine, or a value-only builtin given no text; null when the call must go the
    // general way (another builtin, an array, no routine, another count).
    [[nodiscard, gnu::always_inline]] inline const Callable* find_routine(
        std::size_t site, Interpreter& interpreter) const;
    // The routine the site found last while that still holds, else null (a look-up is due, or
    // the site calls the general way).
    [[nodiscard, gnu::always_inline]] inline const Callable* found_routine(
        std::size_t site, Interpreter& interpreter) const;
    [[gnu::noinline]] const Callable* find_routine_slow(std::size_t site,
                                                        Interpreter& interpreter) const;

    // Storing the routine's result under its name would make the call's own local of the name
    // (no constant, global, pseudo-variable or visible local of it, no alias or namespace).
    [[nodiscard]] static bool result_store_is_own(const Callable& routine,
                                                  Interpreter& interpreter);

    std::uint64_t registry_uid_;
    const Callable& routine_;
    bool result_by_name_ = false;  // an assignment of the result is compiled as a RETURN
    std::uint8_t registers_ = 0;
    std::uint8_t parameters_ = 0;
    bool one_file_ = true;               // every statement comes from the same file
    const std::string* file_ = nullptr;  // that file, when one_file_
    std::vector<numbers::Number> constants_;
    std::vector<const ast::Name*> names_;
    std::vector<const ast::Expr*> trees_;
    std::vector<Site> sites_;
    std::vector<StatementSite> statements_;
    std::vector<Instruction> instructions_;
    std::vector<double> fast_constants_;  // empty when no instruction reads a constant slot
    std::uint8_t fast_registers_from_ = 0;
    std::uint8_t constant_slots_ = 0;  // fast_constants_.size()
    std::vector<FastInstruction> fast_;
    // The typed forms, by the bits of their Integer parameters less one (none are made for a
    // routine of more parameters than kMaxTypedParameters, or without a stream over doubles).
    std::vector<TypedForm> typed_;
    std::vector<double> case_highs_;  // the high ends of the CaseRange tests, by their `target`
    // The parameters (by bit) that the stream over doubles only compares: an Integer there is
    // taken as its double while that is exact.
    std::uint32_t compared_only_ = ~std::uint32_t{0};
    bool pure_ = false;  // see pure()
    std::uint32_t pure_statements_ = 0;
    // Finds whether the stream over doubles is pure (pure_call.cpp).
    void find_purity();
    // A call site of a nested form: what its name gave when the form was made, and how it runs
    // (the callee's nested form, or the builtin's function over doubles).
    // A Cell site reads a cell of the array its name finds when the call runs (a global, or
    // a caller's local that hides it), as the general call's read of it does.
    enum class NestedKind : std::uint8_t { Routine, Float, Absolute, Rounding, Cell };
    struct NestedSite {
        const Callable* routine = nullptr;
        const FrameCode* callee = nullptr;
        FloatFunction function = nullptr;
        NestedKind kind = NestedKind::Routine;
        const Symbol* cell = nullptr;  // a Cell site's array
    };
    static constexpr std::size_t kMaxCellIndices = 4;
    // The arrays the Cell sites of this body and its callees read, each once: none may be a
    // parameter of a caller of theirs, which would hide the array while the general call runs.
    std::vector<const Symbol*> nested_cells_;
    // The registry whose variables the Cell sites read (the one of registry_uid_).
    VariableRegistry* cell_registry_ = nullptr;
    // A site that names no routine: a Cell site when its name holds an array now.
    [[nodiscard]] bool find_cell_site(const Site& site, NestedSite& nested,
                                      Interpreter& interpreter);
    // A Cell site's cell at the indices `indices`, as a number; false where the general read
    // must decide (no array there now, an index out of its bounds, a cell of another kind).
    // run_nested over the slots `v`, whose first ones hold the parameters already.
    [[nodiscard]] bool run_nested_in(numbers::Number* v, numbers::Number& result,
                                     std::uint32_t& ran) const noexcept;
    [[nodiscard]] bool read_cell(const NestedSite& site, std::size_t count,
                                 const numbers::Number* indices,
                                 numbers::Number& out) const noexcept;
    bool nested_form_ = false;
    // The stand-ins for_loop_call made.
    mutable std::mutex loop_calls_lock_;
    mutable std::vector<std::shared_ptr<const SlotCall>> loop_calls_;
    std::vector<NestedSite> nested_sites_;  // by site
    // The stream over numbers again without its Finds, each operand a slot of one array: the
    // parameters, the constants, then the registers; a Call's `a` is its first argument's slot.
    struct NestedInstruction {
        Code code = Code::End;
        ast::BinaryOp op = ast::BinaryOp::Add;
        std::uint8_t a = 0;
        std::uint8_t b = 0;
        std::uint8_t target = 0;
        std::uint8_t site = 0;
        std::uint16_t jump = 0;
        std::uint16_t from = 0;    // the instruction it stands for
        std::uint8_t handler = 0;  // its code in the threaded runner (nested_call.cpp)
    };
    static constexpr std::size_t kMaxNestedSlots = 48;
    std::vector<NestedInstruction> nested_;
    // Whether a run copies the constants into its slots (some instruction reads one there).
    bool nested_copies_constants_ = true;
    std::uint32_t nested_statements_ = 0;
    std::uint8_t nested_depth_ = 0;
    // The symbols of the results stored by name in this body and its callees': none may be a
    // parameter of a caller of theirs, which a store would then reach.
    std::vector<const Symbol*> nested_results_;
    // The parameters of this body and its callees', each once; the table's generation when the
    // call sites last named what they named when the form was made.
    std::vector<const Symbol*> nested_parameters_;
    mutable std::atomic<std::uint64_t> nested_generation_{~std::uint64_t{0}};
    // Whether each call site, here and in the callees, still names its routine.
    [[nodiscard]] bool nested_sites_hold(Interpreter& interpreter) const;
    // Makes and publishes the nested form of a routine, its calls resolved.
    static const ast::EvalCache::Entry* compile_nested(const Callable& routine,
                                                       Interpreter& interpreter);
    // Whether the stream is one a nested run takes, its call sites resolved; false leaves
    // nothing published but the routine's nothing().
    [[nodiscard]] bool find_nesting(Interpreter& interpreter);
    // Whether the routine's body and parameters are of a size and kind frame code takes.
    [[nodiscard]] static bool fits(const Callable& routine);
    // Whether a CASE item holds for the selector's double `x`: `test` a Case or CaseRange.
    [[nodiscard]] static bool case_holds(const Instruction& test,
                                         std::span<const numbers::Number> constants, double x);
    // What each call site found last, under the routine table's generation then; the site
    // takes it again without a look-up while the table is unchanged and no namespace is
    // entered. Only the holder of the run's turn runs frame code (an open turn comes with the
    // stop, which keeps every context on the tree walker), so the pair is written by one
    // thread at a time; the atomics keep the reads clean.
    struct FoundRoutine {
        std::atomic<std::uint64_t> generation{~std::uint64_t{0}};
        std::atomic<const Callable*> routine{nullptr};
    };
    mutable FoundRoutine found_[kMaxSites];
};

// What a routine yields without RETURN (the variable of its name), read in the call's scope.
[[nodiscard]] Value implicit_result(const Callable& routine, Interpreter& interpreter);

// A call of a plain routine (no BYREF parameter, no namespace) where no BYREF alias is active,
// with one number per parameter.
[[nodiscard]] Value call_plain_numbers(const Callable& routine, const numbers::Number* arguments,
                                       Interpreter& interpreter);

}  // namespace velto::core

// The executor: one function whose labels are the operations of instruction.hpp, each ending by
// jumping to the next instruction's label. Registers are Values in chunks that never move;
// activations (a call's or a run's) sit on a deque of the context's own.
#include "veltocore/eval/code/executor.hpp"

#include <deque>
#include <memory>
#include <new>
#include <vector>

#include "veltocore/debug/debugger.hpp"
#include "veltocore/eval/code/call.hpp"
#include "veltocore/eval/code/fallback.hpp"
#include "veltocore/eval/code/values.hpp"
#include "veltocore/eval/ops/numbers.hpp"

namespace velto::core::code {

namespace {

// One body being run: a call made by lowered code (it ends with the call's end and hands its
// result to the caller's register) or a run started from outside.
struct Activation {
    const Code* code = nullptr;
    // A window of `code->registers` Values taken from the stack's Registers; pop_activation gives
    // it back with the same count, so `code` and `registers` have to be set together.
    Value* registers = nullptr;
    const Instruction* resume = nullptr;  // the caller's next instruction, for a call
    // Set by run() for a run from outside and null for the calls made in here, so the extra test
    // in op_Start concerns only runs that were given a flag.
    const StopFlag* stop = nullptr;
    // A plain call fills in only the routine, the position and the file, which is what its short
    // end reads. A general call moves in the whole record that begin_call made, for end_call.
    CallRecord record;
    Reg result = 0;  // the caller's register for the result
    // Decides where the body's end leads: to end_call_here, which goes on in the caller, or to
    // end_run, which leaves execute().
    bool call = false;
    // Started the short way (a routine without BYREF parameters or a namespace of its own,
    // called where no alias is active): ends the short way.
    bool plain_call = false;
    // A namespace is current: names are read and written the general way. BYREF aliases are
    // active: names are written the general way. Neither changes while the body runs (a callee
    // that changes them puts them back before it returns).
    bool in_namespace = false;
    bool aliases = false;
};

// Activations at addresses that stay good while they are on the stack; the storage is kept for
// the next calls.
class Activations {
  public:
    // Allocates only when the used slots fill the blocks there are. The 65th activation finds
    // size_ 64 equal to 1 * 64, so a second block is made and slot 64 is its first; popping it and
    // pushing again finds room for 128 and allocates nothing.
    Activation& push() {
        if (size_ == blocks_.size() * kBlock)
            blocks_.push_back(std::make_unique<Activation[]>(kBlock));
        return at(size_++);
    }
    // Only the count goes down. The slot keeps its old contents and stays readable until the next
    // push, but whatever is needed after the pop is better copied out first, as end_call_here
    // does. The next user has to set every field it reads.
    void pop() noexcept { --size_; }
    [[nodiscard]] Activation& top() noexcept { return at(size_ - 1); }

  private:
    // Growing the vector moves the pointers to the blocks, not the blocks, so a reference to an
    // activation outlives later pushes.
    static constexpr std::size_t kBlock = 64;
    // Activation 70 is slot 6 of block 1: 70 / 64 is 1 and 70 % 64 is 6.
    Activation& at(std::size_t i) noexcept { return blocks_[i / kBlock][i % kBlock]; }
    std::vector<std::unique_ptr<Activation[]>> blocks_;
    std::size_t size_ = 0;
};

// Registers in chunks that never move: a body's registers are taken from the top and given back
// holding nothing shared (a number left in one is overwritten by its next user, who always
// writes a register before reading it).
class Registers {
  public:
    // The first chunk is there from the start, so take() and give_back() can count on a current
    // chunk.
    Registers() {
        add_chunk(0, kChunk);
        enter(0);
        top_ = base_;
    }
    // Hands out `count` registers in one piece, with whatever numbers their last user left in
    // them. With 4090 of 4096 in use, a body that needs 10 does not get the last 6 plus 4 others:
    // the whole window goes to the next chunk, because operands are found by plain indexing from
    // its first register.
    [[gnu::always_inline]] Value* take(std::size_t count) {
        if (static_cast<std::size_t>(limit_ - top_) < count) [[unlikely]]
            next_chunk(count);
        Value* out = top_;
        top_ += count;
        return out;
    }
    // Windows go back in the reverse order of their taking: top_ is set to the start of this one,
    // so anything taken after it has to be gone already. Each register is released here, which
    // keeps a finished body from holding on to strings or arrays.
    [[gnu::always_inline]] void give_back(Value* registers, std::size_t count) noexcept {
        for (std::size_t i = 0; i < count; ++i) registers[i].release();
        top_ = registers;
        // The window that opened this chunk is gone, so the registers go on in the chunk below, at
        // the place where it was left. The emptied chunk is kept for the next time. Chunk 0 has
        // none below it, hence the test of current_.
        if (top_ == base_ && current_ > 0) [[unlikely]]
            previous_chunk();
    }

  private:
    // The usual size of a chunk; a body that needs more registers than this gets a chunk of
    // exactly its own size.
    static constexpr std::size_t kChunk = 4096;
    struct Chunk {
        std::unique_ptr<Value[]> values;
        std::size_t size = 0;
        // Where top_ stood when the code moved on to the chunk above. It means something only for
        // chunks below the current one.
        Value* saved_top = nullptr;
    };
    // Inserting may shift the Chunk records, but each one owns its array through a pointer, so
    // registers already handed out stay where they are.
    void add_chunk(std::size_t at, std::size_t size) {
        chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(at),
                       Chunk{std::make_unique<Value[]>(size), size, nullptr});
    }
    void enter(std::size_t at) {
        current_ = at;
        base_ = chunks_[at].values.get();
        limit_ = base_ + chunks_[at].size;
    }
    // Reuses the chunk above when it is large enough. Otherwise a new one goes in between: a
    // request for 5000 registers with a 4096 chunk waiting above inserts a chunk of 5000 and
    // pushes the waiting one further up. That disturbs nothing, since chunks above the current one
    // are empty. The old top_ has to be saved before it is set to the new base.
    [[gnu::noinline]] void next_chunk(std::size_t count) {
        chunks_[current_].saved_top = top_;
        const std::size_t at = current_ + 1;
        if (at == chunks_.size() || chunks_[at].size < count)
            add_chunk(at, std::max(kChunk, count));
        enter(at);
        top_ = base_;
    }
    // enter() comes first because it makes the lower chunk the current one; only then does
    // current_ name the chunk whose saved top is wanted.
    void previous_chunk() noexcept {
        enter(current_ - 1);
        top_ = chunks_[current_].saved_top;
    }

    std::vector<Chunk> chunks_;
    std::size_t current_ = 0;
    // The start, first free register and end of chunk current_, with base_ <= top_ <= limit_.
    // enter() sets the two ends but leaves top_ alone, so its callers set top_ right after it.
    Value* base_ = nullptr;
    Value* top_ = nullptr;
    Value* limit_ = nullptr;
};

// The executor's registers and activations on one context.
class Stack final : public LoweredStack {
  public:
    // The two grow and shrink together, through push_activation and pop_activation; a window
    // without its activation, or the other way round, would break the order in which both are
    // given back.
    Registers registers;
    Activations activations;
};

// Made on the context's first run and then kept by the interpreter, so later runs reuse the
// memory. A run started while another is under way gets the same stack and works above the
// activations already there. The cast counts on this being the one kind of LoweredStack put in
// that slot.
Stack& stack_of(Interpreter& interpreter) {
    std::unique_ptr<LoweredStack>& held = interpreter.lowered_stack();
    if (!held) held = std::make_unique<Stack>();
    return static_cast<Stack&>(*held);
}

// The bindings of the routine's parameters in the first registers of its activation: the
// parameter's local in the innermost scope, -1 where it must be read by name (no such local, a
// pseudo-variable of the name, a namespace). `first` is the binding of the first parameter when
// they were bound in order just now, else -1.
[[gnu::noinline]] void bind_parameters_by_name(const Code& code, Activation& activation,
                                               const VariableRegistry::Scopes& scopes) {
    Value* registers = activation.registers;
    for (std::size_t i = 0; i < code.params.size(); ++i) {
        const Symbol* symbol = code.params[i];
        std::int32_t binding = -1;
        // In a namespace, or for a pseudo-variable, a name does not simply mean the local of that
        // name, so the register gets -1 and each access goes by name.
        if (!activation.in_namespace && !symbol->reserved.load(std::memory_order_acquire)) {
            binding = scopes.innermost(symbol);
            // A binding of the same name further out belongs to someone else, such as a caller;
            // using it here would read and write the wrong variable.
            if (!scopes.in_innermost_scope(binding)) binding = -1;
        }
        // Written for each parameter, the -1 included: op_GetParam and op_SetParam take this
        // register as an integer without asking what it holds.
        registers[i].set_int(binding);
    }
}

[[gnu::always_inline]] inline void bind_parameters(const Code& code, Activation& activation,
                                                   const VariableRegistry::Scopes& scopes,
                                                   std::int64_t first) {
    // The parameters were declared one after the other in a fresh scope, so their bindings can be
    // counted instead of looked up: with `first` 12 and three parameters the registers get 12, 13
    // and 14. A repeated name or a pseudo-variable would break the count, which is what
    // params_distinct rules out.
    if (first >= 0 && code.params_distinct && !activation.in_namespace) [[likely]] {
        Value* registers = activation.registers;
        for (std::size_t i = 0; i < code.params.size(); ++i)
            registers[i].set_int(first + static_cast<std::int64_t>(i));
        return;
    }
    bind_parameters_by_name(code, activation, scopes);
}

// A new activation's own fields; the caller sets what a call keeps.
[[gnu::always_inline]] inline Activation& push_activation(Stack& stack, const Code& code,
                                                          Interpreter& interpreter) {
    // The registers come as they were left, apart from what is shared; only the parameter bindings
    // are filled in before the body starts.
    Value* registers = stack.registers.take(code.registers);
    Activation& activation = stack.activations.push();
    activation.code = &code;
    activation.registers = registers;
    // Slots are reused, so the fields of the last user are put back here. `record` is not among
    // them: whoever makes a call fills in the parts that the call's end will read.
    activation.resume = nullptr;
    activation.stop = nullptr;
    activation.result = 0;
    activation.call = false;
    activation.plain_call = false;
    // Read at this point, so a call that enters a namespace or sets up aliases has to do it before
    // its activation is pushed. That is why the long way in call_user_routine runs begin_call
    // first.
    activation.in_namespace = interpreter.has_namespace();
    activation.aliases = interpreter.has_byref_aliases();
    return activation;
}

// The count of registers comes from the activation's code, so the window is given back before the
// slot is.
[[gnu::always_inline]] inline void pop_activation(Stack& stack, Activation& activation) noexcept {
    stack.registers.give_back(activation.registers, activation.code->registers);
    stack.activations.pop();
}

// ---- numbers

using numbers::Number;

// The operator is known when this is compiled, so one branch is left of the whole chain. `left`
// and `right` are the same operands as Values, used only where the two doubles have no plain
// result and the general binary() must decide. `out` may be the register of an operand: x and y
// are copies, and binary() has finished before its result is stored.
template <ast::BinaryOp op>
[[gnu::always_inline]] inline void binary_floats(Value& out, double x, double y, const Value& left,
                                                 const Value& right, Interpreter& interpreter) {
    constexpr ops::Family family = ops::family(op);
    if constexpr (op == ast::BinaryOp::Add) {
        out.set_float(ops::add(x, y));
    } else if constexpr (op == ast::BinaryOp::Sub) {
        out.set_float(ops::sub(x, y));
    } else if constexpr (op == ast::BinaryOp::Mul) {
        out.set_float(ops::mul(x, y));
    } else if constexpr (family == ops::Family::Division) {
        // A divisor for which the operation is not defined goes to binary(), which gets the
        // interpreter and the operands as they were.
        if (ops::div_defined(y)) [[likely]]
            out.set_float(ops::div(x, y));
        else
            out = binary(op, left, right, interpreter);
    } else if constexpr (family == ops::Family::Comparison || family == ops::Family::Logic) {
        // Comparisons and logic on floats give an integer, 1 or 0: 2.5 < 3.0 stores the integer 1,
        // not 1.0.
        out.set_int(ops::test(op, x, y) ? 1 : 0);
    } else {
        // The operators left over may have no valid number for a result; those cases take the
        // general way too.
        const Number result = numbers::combine(op, Number::floating(x), Number::floating(y));
        if (result.valid()) [[likely]]
            out = result.value();
        else
            out = binary(op, left, right, interpreter);
    }
}

template <ast::BinaryOp op>
[[gnu::always_inline]] inline void binary_values(Value& out, const Value& left, const Value& right,
                                                 Interpreter& interpreter) {
    // The tests go from the commonest case to the rarest: two floats, then any two operands that
    // both count as numbers, then the rest in binary(). A caller may pass one register as both
    // `out` and `left`, as op_AppendText does.
    if (left.is_float() && right.is_float()) [[likely]] {
        binary_floats<op>(out, left.as_float(), right.as_float(), left, right, interpreter);
        return;
    }
    const Number a = numbers::number_in(&left);
    const Number b = numbers::number_in(&right);
    if (a.valid() && b.valid()) {
        // Two valid operands need not give a valid result. An invalid one is dropped here and the
        // operation is done again from the start by binary(), with `out` still untouched.
        if (const Number result = numbers::combine(op, a, b); result.valid()) {
            // The kind of the result, not that of the operands, decides how it is stored.
            if (result.kind == numbers::NumberKind::Integer)
                out.set_int(result.i);
            else
                out.set_float(result.f);
            return;
        }
    }
    out = binary(op, left, right, interpreter);
}

// The form for a constant right operand, which lies in the code as a bare double. Most work on a
// float left operand needs no Value for it; one is made only when a function that takes Values has
// to be called.
template <ast::BinaryOp op>
[[gnu::always_inline]] inline void binary_number(Value& out, const Value& left, double y,
                                                 Interpreter& interpreter) {
    if (left.is_float()) [[likely]] {
        const double x = left.as_float();
        if constexpr (ops::family(op) == ops::Family::Division) {
            // Settled here rather than in binary_floats, because binary() needs the divisor as a
            // Value and one has to be made for it.
            if (!ops::div_defined(y)) [[unlikely]] {
                out = binary(op, left, Value::from_float(y), interpreter);
                return;
            }
        }
        // `left` is passed twice below merely to fill the place of the right operand. None of the
        // operators in this list reads it: an undefined division has already been dealt with
        // above, and the others work on x and y alone. An operator that can fall back to binary()
        // must not be added here, or it would be computed with the wrong right operand.
        if constexpr (op == ast::BinaryOp::Add || op == ast::BinaryOp::Sub ||
                      op == ast::BinaryOp::Mul || ops::family(op) == ops::Family::Division ||
                      ops::family(op) == ops::Family::Comparison ||
                      ops::family(op) == ops::Family::Logic) {
            binary_floats<op>(out, x, y, left, left, interpreter);
            return;
        }
    }
    // Reached by a left operand that is not a float and by the operators missing from the list
    // above. For the integer 7 and the constant 2 this gives an integer and a float, which
    // binary_values combines as a mixed pair.
    const Value right = Value::from_float(y);
    binary_values<op>(out, left, right, interpreter);
}

// `left op right` as a truth, for the jumps.
template <ast::BinaryOp op>
[[gnu::always_inline]] inline bool holds(const Value& left, const Value& right) {
    // Two floats or two integers are compared directly, and no Value is made for the answer. Mixed
    // pairs, such as the integer 3 and the float 3.0, and operands that are not numbers go to
    // test().
    if (left.is_float() && right.is_float()) [[likely]]
        return ops::test(op, left.as_float(), right.as_float());
    if (left.is_integer() && right.is_integer())
        return ops::test(op, left.as_int(), right.as_int());
    return test(op, left, right);
}

template <ast::BinaryOp op>
[[gnu::always_inline]] inline bool holds_number(const Value& left, double y) {
    // The constant is a float, so only a float on the left can be compared directly; an integer
    // goes to test() like anything else.
    if (left.is_float()) [[likely]]
        return ops::test(op, left.as_float(), y);
    return test(op, left, Value::from_float(y));
}

// ---- variables

// A variable as a read of its name gives it, outside a namespace.
[[gnu::always_inline]] inline void read_name(Value& out, Symbol* symbol, Interpreter& interpreter,
                                             const VariableRegistry::Scopes& scopes) {
    // A pseudo-variable comes first: its value comes from the interpreter, even when a local or a
    // global of the same name exists.
    if (symbol->reserved.load(std::memory_order_acquire)) [[unlikely]] {
        out = interpreter.read_symbol(symbol);
        return;
    }
    // A local hides a global of the same name.
    if (const Value* local = scopes.local(symbol)) {
        out = *local;
    } else if (symbol->has_global.load(std::memory_order_acquire)) {
        // While the registry locks its globals, the value must not be copied straight from the
        // symbol as it is below; read_symbol does the read instead.
        if (scopes.registry().locks_globals()) [[unlikely]] {
            out = interpreter.read_symbol(symbol);
            return;
        }
        out = symbol->global;
    } else {
        // A name that nothing has set reads as the integer 0, without an error.
        out.set_int(0);
        return;
    }
    // A mutation is not handed on as it was copied; read_symbol works out what the name gives, and
    // its answer replaces the copy.
    if (out.is_mutation()) [[unlikely]]
        out = interpreter.read_symbol(symbol);
}

// The routine a call site names now, or null.
[[gnu::always_inline]] inline const Callable* routine_at(const CallSite& site,
                                                         const Activation& activation,
                                                         Interpreter& interpreter) {
    // Looked up each time the call runs. In a namespace the text of the name is what counts, so
    // the quicker search by the tree's name is used only outside one.
    if (activation.in_namespace) [[unlikely]]
        return lookup_routine(site.name->view(), interpreter);
    return interpreter.find_routine(*site.name);
}

// The argument count a routine takes from this call; false (reported) when it is wrong.
[[gnu::always_inline]] inline bool count_fits(const Callable& routine, std::size_t count,
                                              Interpreter& interpreter) {
    // A variadic routine takes any number here. Otherwise the count must match exactly: three
    // arguments for two parameters are reported, and the false tells the caller not to make the
    // call.
    if (routine.variadic || count == routine.params.size()) [[likely]]
        return true;
    interpreter.report_argument_count_error(routine.name, routine.params.size(), count,
                                            routine.params);
    return false;
}

// A routine found by CallFind, kept in its register until the Call.
[[gnu::always_inline]] inline Value routine_handle(const Callable* routine) {
    // Registers hold nothing but Values, so the pointer travels as an integer. op_Call depends on
    // this: an integer in the register means a routine, anything else a container to index.
    return Value::from_int(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(routine)));
}
// Only for a register filled by routine_handle; any other integer would be turned into a pointer
// to nothing.
[[gnu::always_inline]] inline const Callable* handle_routine(const Value& handle) {
    return reinterpret_cast<const Callable*>(static_cast<std::uintptr_t>(handle.as_int()));
}

// ---- statement starts

enum class Go : std::uint8_t { Run, Skip, BlockEnd, ProgramEnd };

[[gnu::cold, gnu::noinline]] void consult_debugger(Debugger& debugger,
                                                   const ast::Statement& statement,
                                                   Interpreter& interpreter) {
    if (debugger.should_pause(statement.position, interpreter))
        debugger.pause(statement, interpreter);
}

// A statement start whose plain way found a bit of the mode word or a control bit up: what the
// tree walker does before a statement of a block, and then before the statement itself.
[[gnu::noinline]] Go start_slowly(const Instruction& instruction, const Activation& activation,
                                  Interpreter& interpreter) {
    const StatementSite& site = activation.code->statements[instruction.y];
    const ast::Statement& statement = *site.statement;
    // At the program's top level only a stop, or a pause that ends in one, matters, and it ends
    // the whole program instead of one block.
    if (instruction.n & kProgramTop) {
        interpreter.settle();
        if (interpreter.must_stop() || !interpreter.wait_while_paused()) return Go::ProgramEnd;
    } else {
        // The flag given to the run is looked at only before statements marked as the body's top,
        // and before the interpreter's own reasons to stop.
        if ((instruction.n & kBodyTop) && activation.stop && activation.stop->is_set())
            return Go::BlockEnd;
        // settle() comes before the checks, so whatever it brings about already counts for this
        // statement.
        interpreter.settle();
        if (interpreter.should_stop_block() || !interpreter.wait_while_paused())
            return Go::BlockEnd;
    }
    // From here on this is the current statement: its position and file are recorded before the
    // debugger, the budget and the trace get their turn.
    interpreter.set_position_word(site.word);
    if (site.file && site.file != interpreter.recorded_file)
        interpreter.set_current_file(statement.position.file);
    if (Debugger* debugger = interpreter.debugger()) {
        // A pause in the debugger may end with a stop.
        consult_debugger(*debugger, statement, interpreter);
        // Skip rather than BlockEnd: the statement is not run, and the code goes on at its `next`.
        if (interpreter.must_stop()) return Go::Skip;
    }
    // A count equal to the budget still runs; the first one above it is reported and skipped.
    if (interpreter.count_statement() > kStatementBudget) {
        interpreter.report_statement_budget_exceeded();
        return Go::Skip;
    }
    // Comes last, so that a statement skipped for a stop or for the budget leaves no trace.
    if (interpreter.shared().trace && trace_enabled()) walk_trace(statement, interpreter);
    return Go::Run;
}

// The GOTO the tree walker left pending after statement `at`: the label's instruction in a block
// around it, or none after the way of the code has dealt with an unknown label.
[[gnu::noinline]] std::optional<std::uint32_t> follow_pending(const Code& code, std::uint32_t at,
                                                              Interpreter& interpreter) {
    // A copy, so the text stays good for the search and the error message whatever happens to the
    // pending label meanwhile.
    const std::string label = *interpreter.pending_goto();
    // The search begins in the block of the statement that was walked and goes outwards. A label
    // that is found is no longer pending; left up, it would be followed again at the next check.
    if (const std::optional<std::uint32_t> target =
            code.find_label(code.statements[at].block, label)) {
        interpreter.clear_pending_goto();
        return target;
    }
    // Nested code has blocks around it that may hold the label, so there it stays pending and
    // nothing is reported. For a body or a program the search ends here: the error is reported and
    // the label cleared. Both cases return none, and op_Walk then goes to the end of the code.
    if (code.way != Way::Nested) {
        interpreter.report_runtime_error(
            "GOTO", "GOTO target '" + label + "' not found in current scope",
            "Labels must be defined in the same function or main program block");
        interpreter.clear_pending_goto();
    }
    return std::nullopt;
}

// A GOTO whose label no block of the code holds.
[[gnu::noinline]] void goto_missing(const Code& code, std::uint32_t at, Interpreter& interpreter) {
    const std::string& label = code.statements[at].statement->kind.get<ast::Goto>().label.text();
    // This GOTO is the code's own, so nothing is pending yet. Nested code makes it pending for the
    // blocks around it; the other two ways report it at once.
    if (code.way == Way::Nested) {
        interpreter.set_pending_goto(label);
        return;
    }
    interpreter.report_runtime_error(
        "GOTO", "GOTO target '" + label + "' not found in current scope",
        "Labels must be defined in the same function or main program block");
}

// Expects exactly one of the three exit bits, the one the loop's instruction carries in n; any
// value other than the first two is taken for a DO loop's.
void clear_exit(Interpreter& interpreter, std::uint8_t bit) {
    if (bit == Interpreter::kExitFor)
        interpreter.clear_loop_exit();
    else if (bit == Interpreter::kExitWhile)
        interpreter.clear_exit_while();
    else
        interpreter.clear_exit_do();
}

// ---- the loop

// Runs the activation on top of the stack, with the calls it makes, until it ends.
void execute(Interpreter& interpreter, Stack& stack) {
    // Indexed by the number of an instruction's op, so the list has to name the operations in the
    // order of Op. The assertion below checks how many there are, not their order.
    static const void* const kLabels[] = {
#define X(name) &&op_##name,
        VELTO_CODE_OPERATIONS(X)
#undef X
    };
    static_assert(std::size(kLabels) == kOperationCount);

    const ModeWord& mode_word = interpreter.mode();
    VariableRegistry& registry = interpreter.registry();
    const VariableRegistry::Scopes scopes(registry);
    // This and the next four locals mirror the activation on top of the stack. After a push or a
    // pop they are refreshed together by RESUME_TOP; ip is set apart from them, since a call
    // starts at the callee's first instruction and a return goes on in the middle of the caller.
    Activation* activation = &stack.activations.top();
    const Code* code = activation->code;
    const Instruction* base = code->begin();
    const Instruction* ip = base;
    Value* R = activation->registers;
    // A RETURN's value on its way to the call's end.
    Value handed;
    // Says whether `handed` holds a result. The Value alone cannot, since a body may end without
    // any value and its result must then be worked out in another way.
    bool handing = false;

// Nothing checks that ip is still inside the list: each operation has to end in one of these
// jumps, and the last instruction has to end the body. The early ways out jump to that last
// instruction.
#define DISPATCH() goto* kLabels[static_cast<std::size_t>(ip->op)]
#define NEXT()      \
    do {            \
        ++ip;       \
        DISPATCH(); \
    } while (0)
// Targets are indices into the current code, so base must already belong to the activation that
// goes on.
#define JUMP(target)          \
    do {                      \
        ip = base + (target); \
        DISPATCH();           \
    } while (0)
// The activation on top of the stack became the current one.
#define RESUME_TOP()                           \
    do {                                       \
        activation = &stack.activations.top(); \
        code = activation->code;               \
        base = code->begin();                  \
        R = activation->registers;             \
    } while (0)

// The label stands before the try because a goto may not jump into one; after a failure the
// handlers' end comes back here and enters it anew. An operation should leave ip alone until its
// work is done, since ip is how the failing statement is found.
resume:
    try {
        DISPATCH();

    // ---- statements and blocks
    op_Start : {
        // Read once and passed on to count_statement, so the test and the count go by the same
        // reading. A bit that another thread raises just after it is seen at the next statement.
        const std::uint32_t word = mode_word.load(std::memory_order_relaxed);
        // c: the control bits that end the block before the statement.
        if (((word & mode::kAtStatement) | (interpreter.control_bits() & ip->c)) != 0 ||
            ((ip->n & kBodyTop) && activation->stop)) [[unlikely]] {
            // start_slowly has already recorded the position and counted the statement, so Run
            // goes straight on; falling through to the plain way below would count it twice.
            switch (start_slowly(*ip, *activation, interpreter)) {
                case Go::Run:
                    NEXT();
                case Go::Skip:
                    JUMP(code->statements[ip->y].next);
                case Go::BlockEnd:
                    JUMP(ip->x);
                case Go::ProgramEnd:
                    JUMP(code->instructions.size() - 1);
            }
        }
        const StatementSite& site = code->statements[ip->y];
        interpreter.set_position_word(site.word);
        // The file names are compared by address, which makes the usual case, the same file as
        // before, one cheap test. A site without a file leaves the recorded one as it is.
        if (site.file && site.file != interpreter.recorded_file) [[unlikely]]
            interpreter.set_current_file(site.statement->position.file);
        if (interpreter.count_statement(word) > kStatementBudget) [[unlikely]] {
            interpreter.report_statement_budget_exceeded();
            JUMP(site.next);
        }
        NEXT();
    }
    op_Walk : {
        // The tree walker may start further runs on this same stack. They work above this
        // activation and are gone when it returns, and since registers never move, R is still good
        // afterwards.
        walk_statement(*code->statements[ip->y].statement, interpreter);
        // The walked statement contained a GOTO to a label outside itself. If this code has the
        // label, it goes on there; if not, it ends, and nested code ends with the label still
        // pending.
        if (interpreter.control_bits() & Interpreter::kPendingGoto) [[unlikely]] {
            if (const std::optional<std::uint32_t> target =
                    follow_pending(*code, ip->y, interpreter))
                JUMP(*target);
            JUMP(code->instructions.size() - 1);
        }
        NEXT();
    }
    op_PassEnd : {
        const std::uint32_t word = mode_word.load(std::memory_order_relaxed);
        if (((word & (mode::kStop | mode::kTurnWanted | mode::kContextsGone)) |
             (interpreter.control_bits() &
              (Interpreter::kBlockStops | Interpreter::kPendingGoto))) != 0) [[unlikely]] {
            // A raised bit is only a reason to ask. pass_ends() may answer that the loop goes on,
            // and then the pass ends like any other.
            if (interpreter.pass_ends()) JUMP(ip->x);
        }
        NEXT();
    }
    op_LoopGuard : {
        // n holds the exit bit of this kind of loop. The quick test also takes in kEnded, but by
        // itself that bit does not leave the loop: the second test asks must_stop() and looks at
        // the loop's own bit again.
        if (((mode_word.load(std::memory_order_relaxed) & mode::kStop) |
             (interpreter.control_bits() & (ip->n | Interpreter::kEnded))) != 0) [[unlikely]] {
            if (interpreter.must_stop() || (interpreter.control_bits() & ip->n)) JUMP(ip->x);
        }
        NEXT();
    }
    op_LoopDone : {
        // The exit request has done its work. Left up, it would also end the next loop of the same
        // kind around this one.
        clear_exit(interpreter, ip->n);
        NEXT();
    }
    op_ExitLoop : {
        GraphicsBus& graphics = interpreter.graphics_bus();
        // A graphics frame still open when the loop is left is ended first, since the code jumps
        // past whatever the rest of the pass would have done.
        if (graphics.in_frame()) (void)graphics.end_frame();
        JUMP(ip->x);
    }
    op_Jump : { JUMP(ip->x); }
    op_GotoMissing : {
        goto_missing(*code, ip->y, interpreter);
        JUMP(code->instructions.size() - 1);
    }
    op_JumpIfNot : {
        if (!R[ip->b].is_truthy()) JUMP(ip->x);
        NEXT();
    }
    op_JumpIf : {
        if (R[ip->b].is_truthy()) JUMP(ip->x);
        NEXT();
    }

    // ---- FOR
    op_ForEnter : {
        // Four registers in a row hold the loop: start, end, step and the binding of its variable.
        // The first three are turned into floats once, so later tests read them directly, and
        // changing a variable that the bounds came from does not change the loop.
        Value* loop = R + ip->a;
        const double start = loop[0].to_f64();
        const double end = loop[1].to_f64();
        const double step = loop[2].to_f64();
        loop[0].set_float(start);
        loop[1].set_float(end);
        loop[2].set_float(step);
        Symbol* symbol = code->names[ip->y].symbol;
        scopes.declare(symbol, Value::from_float(start));
        // Looked up after the declaration, which is what makes the innermost binding the loop's
        // own. It stays -1 in a namespace or for a pseudo-variable, and the test and the step then
        // go by name.
        std::int32_t binding = -1;
        if (!activation->in_namespace && !symbol->reserved.load(std::memory_order_acquire))
            binding = scopes.innermost(symbol);
        loop[3].set_int(binding);
        NEXT();
    }
    op_ForTest : {
        const Value* loop = R + ip->a;
        const std::int64_t binding = loop[3].as_int();
        // The variable itself is the counter, so an assignment to it in the body changes how many
        // passes follow.
        const double value = binding >= 0
                                 ? scopes.at(static_cast<std::int32_t>(binding)).to_f64()
                                 : interpreter.get_variable(*code->names[ip->y].name).to_f64();
        const double end = loop[1].as_float();
        const double step = loop[2].as_float();
        // The bounds are inclusive: from 1 to 3 by 1 the loop ends when the variable reaches 4. A
        // step of 0 counts as upwards, so from 5 to 3 it ends at once, while from 1 to 3 it goes
        // on until something else ends it or changes the variable.
        if ((step < 0 && value < end) || (step >= 0 && value > end)) JUMP(ip->x);
        NEXT();
    }
    op_ForStep : {
        const Value* loop = R + ip->a;
        const std::int64_t binding = loop[3].as_int();
        const double step = loop[2].as_float();
        if (binding >= 0) [[likely]] {
            Value& current = scopes.at(static_cast<std::int32_t>(binding));
            const double next = current.to_f64() + step;
            // Written in place only when the variable still holds a float and the scopes need no
            // lock. The body may have stored text or an array in it, which has to be replaced in
            // the regular way.
            if (current.is_float() && !registry.locks_scopes()) [[likely]] {
                current.overwrite_float(next);
            } else {
                Value stepped = Value::from_float(next);
                scopes.replace(static_cast<std::int32_t>(binding), stepped);
            }
        } else {
            const NameSite& site = code->names[ip->y];
            const double next = interpreter.get_variable(*site.name).to_f64() + step;
            scopes.declare(site.symbol, Value::from_float(next));
        }
        JUMP(ip->x);
    }

    // ---- SELECT CASE
    op_CaseEq : {
        // The CASE tests jump when they hold and otherwise fall through to the next instruction,
        // the opposite of the JumpUnless forms.
        if (select_case_equal(R[ip->a], R[ip->b])) JUMP(ip->x);
        NEXT();
    }
    op_CaseNe : {
        if (!select_case_equal(R[ip->a], R[ip->b])) JUMP(ip->x);
        NEXT();
    }
    op_CaseBetween : {
        const double low = R[ip->b].to_f64();
        const double high = R[ip->c].to_f64();
        const double x = R[ip->a].to_f64();
        // Both ends are included, and a range written backwards matches nothing: for 5 TO 1 and
        // the value 3, 5 <= 3 already fails.
        if (low <= x && x <= high) JUMP(ip->x);
        NEXT();
    }
    op_CaseCompare : {
        const double x = R[ip->a].to_f64();
        const double y = R[ip->b].to_f64();
        // n carries the comparison as a BinaryOp, so one operation serves all of them.
        if (ops::test(static_cast<ast::BinaryOp>(ip->n), x, y)) JUMP(ip->x);
        NEXT();
    }

    // ---- the end of a body
    op_Return : {
        // A call made in here hands its value straight to its end. A run from outside leaves it
        // with the interpreter, where whoever started the run finds it.
        if (activation->call) {
            handed = std::move(R[ip->b]);
            handing = true;
            goto end_call_here;
        }
        interpreter.set_return_value(std::move(R[ip->b]));
        goto end_run;
    }
    op_ReturnNothing : {
        // Only a run from outside has to tell the blocks around it that a RETURN happened. For a
        // call the body simply ends, with `handing` still false, and the result is worked out at
        // the call's end.
        if (!activation->call) interpreter.request_return();
        goto op_End;
    }
    op_End : {
        if (activation->call) goto end_call_here;
        goto end_run;
    }
    op_StoreResultAndEnd : {
        Value& value = R[ip->b];
        // When the value stored is the routine's own result, writing the variable and reading it
        // back at the call's end would be a detour, so it is handed over directly. In any other
        // case the store is made by name and the body ends in the ordinary way.
        if (activation->call && stores_own_result(*activation->record.routine, value, interpreter))
            [[likely]] {
            handed = std::move(value);
            handing = true;
            goto end_call_here;
        }
        interpreter.assign_variable_byref(*code->names[ip->y].name, std::move(value));
        goto op_End;
    }
    end_call_here : {
        // A call made by lowered code has ended: its result goes to the caller's register.
        Value done;
        CallRecord& record = activation->record;
        if (activation->plain_call) [[likely]] {
            // The order undoes the start of the call. The result comes from one of three places:
            // the value handed over, one that a RETURN left with the interpreter, or the implicit
            // result. Only after that may the scope be dropped and the caller's position put back.
            interpreter.pop_call_frame();
            // The result is made before the scope goes: the implicit one reads its locals.
            if (handing) [[likely]]
                done = std::move(handed);
            else if (interpreter.end_return())
                done = interpreter.returned_value();
            else
                done = implicit_result(*record.routine, interpreter);
            scopes.drop();
            interpreter.leave_call();
            interpreter.restore_position(record.position, record.file);
        } else {
            // The general end gets the handed value, or null when the body ended without one, and
            // undoes what begin_call recorded.
            done = end_call(record, interpreter, handing ? &handed : nullptr);
        }
        // Cleared for the next body to end; otherwise one that ends without a value would be given
        // this leftover.
        handing = false;
        // Taken out before the pop, as the slot may be reused after it. `target` is an index into
        // the caller's registers, so it is used only once R is the caller's again.
        const Instruction* resume_at = activation->resume;
        const Reg target = activation->result;
        pop_activation(stack, *activation);
        RESUME_TOP();
        R[target] = std::move(done);
        ip = resume_at;
        DISPATCH();
    }

    // ---- values
    op_LoadNumber : {
        R[ip->a].set_float(code->numbers[ip->y]);
        NEXT();
    }
    op_LoadConstant : {
        // Copied, not moved: the code may be running in several threads and must keep its
        // constants.
        R[ip->a] = code->constants[ip->y];
        NEXT();
    }
    op_Move : {
        R[ip->a] = R[ip->b];
        NEXT();
    }
    op_GetVar : {
        const NameSite& site = code->names[ip->y];
        if (activation->in_namespace) [[unlikely]]
            R[ip->a] = interpreter.get_variable(*site.name);
        else
            read_name(R[ip->a], site.symbol, interpreter, scopes);
        NEXT();
    }
    op_GetParam : {
        // y does double duty: it is the parameter's number and also the register that holds its
        // binding, because the bindings lie in the first registers of the activation.
        const std::int64_t binding = R[ip->y].as_int();
        if (binding >= 0) [[likely]] {
            Value& out = R[ip->a];
            out = scopes.at(static_cast<std::int32_t>(binding));
            if (out.is_mutation()) [[unlikely]]
                out = interpreter.read_symbol(code->params[ip->y]);
        } else {
            // A binding of -1 means that the parameter is not a plain local, so its name decides.
            R[ip->a] = interpreter.get_variable(code->params[ip->y]->name);
        }
        NEXT();
    }
    op_Neg : {
        const Value& operand = R[ip->b];
        if (operand.is_float()) [[likely]]
            R[ip->a].set_float(ops::neg(operand.as_float()));
        else if (operand.is_integer())
            R[ip->a].set_int(ops::neg(operand.as_int()));
        else
            R[ip->a] = Value::neg(operand);
        NEXT();
    }
    op_Not : {
        R[ip->a] = Value::logical_not(R[ip->b]);
        NEXT();
    }

// Makes two operations for each operator: one with both operands in registers, and the K form,
// whose right operand is entry y of the code's numbers.
#define VELTO_BINARY_CASE(name, family)                                                            \
    op_##name : {                                                                                  \
        binary_values<ast::BinaryOp::name>(R[ip->a], R[ip->b], R[ip->c], interpreter);             \
        NEXT();                                                                                    \
    }                                                                                              \
    op_##name##K : {                                                                               \
        binary_number<ast::BinaryOp::name>(R[ip->a], R[ip->b], code->numbers[ip->y], interpreter); \
        NEXT();                                                                                    \
    }
        VELTO_BINARY_OPERATORS(VELTO_BINARY_CASE)
#undef VELTO_BINARY_CASE

#define VELTO_JUMP_CASE(name)                                                                \
    op_JumpUnless##name : {                                                                  \
        if (!holds<ast::BinaryOp::name>(R[ip->b], R[ip->c])) JUMP(ip->x);                    \
        NEXT();                                                                              \
    }                                                                                        \
    op_JumpUnless##name##K : {                                                               \
        if (!holds_number<ast::BinaryOp::name>(R[ip->b], code->numbers[ip->y])) JUMP(ip->x); \
        NEXT();                                                                              \
    }
        VELTO_CODE_COMPARISONS(VELTO_JUMP_CASE)
#undef VELTO_JUMP_CASE

    // ---- calls
    op_CallFind : {
        const CallSite& site = code->calls[ip->y];
        if (const Callable* routine = routine_at(site, *activation, interpreter)) {
            // A wrong count is known before the Call is reached. The result is 0 and the code
            // jumps to x, which has to lie past the Call, since the Call would take that integer
            // for a routine.
            if (!count_fits(*routine, site.args.size(), interpreter)) {
                R[ip->a].set_int(0);
                JUMP(ip->x);
            }
            R[ip->a] = routine_handle(routine);
            NEXT();
        }
        // No routine has the name, so it may be an array or an object being indexed. It is kept in
        // the register until the Call, which recognises it by its not being an integer.
        Value container = interpreter.get_variable(*site.name);
        if (container.is_array() || container.is_object()) {
            R[ip->a] = std::move(container);
            NEXT();
        }
        interpreter.report_undefined_routine(site.name->view());
        R[ip->a].set_int(0);
        JUMP(ip->x);
    }
    op_Call : {
        Value& found = R[ip->a];
        if (!found.is_integer()) {
            // Moved out of the register first, because the element is stored in that same register
            // while the container is still needed to find it.
            const Value container = std::move(found);
            found = index_container(container, std::span<const Value>(R + ip->b, ip->n),
                                    code->calls[ip->y].name->view(), interpreter);
            NEXT();
        }
        const Callable* routine = handle_routine(found);
        if (routine->is_builtin) {
            found = call_builtin(*routine, std::span<Value>(R + ip->b, ip->n), interpreter);
            NEXT();
        }
        goto call_user_routine;
    }
    op_CallNow : {
        // Finding and calling in one step, with the arguments already in their registers. There is
        // nothing left to jump over, so a wrong count gives 0 and goes on with the next
        // instruction.
        const CallSite& site = code->calls[ip->y];
        const Callable* routine = routine_at(site, *activation, interpreter);
        if (!routine) {
            const std::span<const Value> indices(R + ip->b, ip->n);
            // Looks at the cell where it lies, without first taking the whole container into a
            // Value. Anything this cannot answer, such as a missing variable or cell, goes the
            // general way below.
            if (!activation->in_namespace) {
                if (const Value* container = interpreter.peek_variable(*site.name)) {
                    if (const Value* cell = peek_cell(*container, indices, interpreter)) {
                        R[ip->a] = *cell;
                        NEXT();
                    }
                }
            }
            const Value container = interpreter.get_variable(*site.name);
            R[ip->a] = index_container(container, indices, site.name->view(), interpreter);
            NEXT();
        }
        if (!count_fits(*routine, ip->n, interpreter)) {
            R[ip->a].set_int(0);
            NEXT();
        }
        if (routine->is_builtin) {
            R[ip->a] = call_builtin(*routine, std::span<Value>(R + ip->b, ip->n), interpreter);
            NEXT();
        }
        // The shared code below expects the routine in register a, where CallFind would have put
        // it.
        R[ip->a] = routine_handle(routine);
        goto call_user_routine;
    }
    call_user_routine : {
        // A user routine, kept in register a, with its arguments from b on: a new activation.
        const Callable& routine = *handle_routine(R[ip->a]);
        // Fetched before anything is entered or pushed, so if making the code fails there is no
        // half-started call to undo.
        const Code& callee = code_of(routine, interpreter);
        if (routine.plain && !interpreter.has_byref_aliases()) [[likely]] {
            // The short way: no alias to record, no namespace of its own to enter.
            if (!interpreter.enter_call_off_stack()) [[unlikely]] {
                // The call was refused before anything was pushed; its value is 0 and the caller
                // goes on.
                R[ip->a].set_int(0);
                NEXT();
            }
            // `activation`, `ip` and R still belong to the caller until RESUME_TOP below, so the
            // arguments can be read from R while `next` is being filled in.
            Activation& next = push_activation(stack, callee, interpreter);
            next.resume = ip + 1;
            next.result = ip->a;
            next.call = true;
            next.plain_call = true;
            next.record.routine = &routine;
            // The body's statements will overwrite the recorded position and file, so the caller's
            // are kept here and put back at the call's end.
            next.record.position = interpreter.position_word_now();
            next.record.file = interpreter.recorded_file;
            interpreter.push_call_frame(routine);
            scopes.push();
            // Read after the new scope is pushed and before the first declaration, so it is the
            // number the first parameter will get: with 12 bindings in place, the arguments become
            // 12, 13 and so on.
            const std::int64_t first = scopes.bindings();
            Value* arguments = R + ip->b;
            for (std::size_t i = 0; i < ip->n; ++i)
                scopes.declare(routine.param_symbols[i], std::move(arguments[i]));
            bind_parameters(callee, next, scopes, first);
            // The callee becomes the current activation, and base is now its first instruction.
            // The caller goes on at `resume` when the body ends.
            RESUME_TOP();
            ip = base;
            DISPATCH();
        }
        const CallSite& site = code->calls[ip->y];
        CallRecord record;
        // Needs the argument trees as well as the values, because a BYREF parameter given a plain
        // variable has to become an alias of it. It also comes before push_activation, which
        // records whether a namespace or aliases are active.
        if (!begin_call(routine, site.args, std::span<Value>(R + ip->b, ip->n), interpreter, record,
                        true)) [[unlikely]] {
            R[ip->a].set_int(0);
            NEXT();
        }
        Activation& next = push_activation(stack, callee, interpreter);
        next.resume = ip + 1;
        next.result = ip->a;
        next.call = true;
        next.record = std::move(record);
        // begin_call has made the parameters' locals itself, so where they lie is not known here;
        // -1 asks for them to be looked up by name.
        bind_parameters(callee, next, scopes, -1);
        RESUME_TOP();
        ip = base;
        DISPATCH();
    }
    op_CallMember : {
        const CallSite& site = code->calls[ip->y];
        const MemberSite& member = *code->members[ip->c];
        const std::span<Value> arguments(R + ip->b, ip->n);
        // Stays a default Value when the argument count is wrong; member_of is then still asked,
        // and its answer is the result.
        Value owner;
        if (const Callable* routine = routine_at(site, *activation, interpreter)) {
            if (count_fits(*routine, ip->n, interpreter)) {
                // A user routine is run to its end by call_user instead of getting an activation
                // in this loop, because the member still has to be taken from its result within
                // this one instruction.
                owner = routine->is_builtin
                            ? call_builtin(*routine, arguments, interpreter)
                            : call_user(*routine, site.args, arguments, interpreter);
            }
        } else {
            if (!activation->in_namespace) {
                if (const Value* container = interpreter.peek_variable(*site.name)) {
                    if (const Value* cell = peek_cell(*container, arguments, interpreter)) {
                        if (const Value* found =
                                peek_member(*cell, member.hashed(), member.hint, interpreter)) {
                            R[ip->a] = *found;
                            NEXT();
                        }
                        // The cell exists but the quick look did not find the member. The general
                        // way goes on from the same cell, so the container is not indexed twice.
                        R[ip->a] = member_of(*cell, member.hashed(), member.shown, interpreter);
                        NEXT();
                    }
                }
            }
            const Value container = interpreter.get_variable(*site.name);
            owner = index_container(container, arguments, site.name->view(), interpreter);
        }
        R[ip->a] = member_of(owner, member.hashed(), member.shown, interpreter);
        NEXT();
    }

    // ---- members
    op_GetMember : {
        const MemberSite& member = *code->members[ip->y];
        if (const Value* found = peek_member(R[ip->b], member.hashed(), member.hint, interpreter)) {
            R[ip->a] = *found;
            NEXT();
        }
        // Moved out because a and b may be the same register, and the owner has to live until its
        // member has been taken.
        const Value owner = std::move(R[ip->b]);
        R[ip->a] = member_of(owner, member.hashed(), member.shown, interpreter);
        NEXT();
    }
    op_GetVarMember : {
        const MemberSite& member = *code->members[ip->y];
        // A variable stored under the whole dotted name goes before a member of NAME. This is
        // asked each time, since such a variable may appear or vanish while the program runs.
        if (interpreter.variable_exists(member.flat)) {
            R[ip->a] = interpreter.get_variable(member.flat);
            NEXT();
        }
        if (!activation->in_namespace) {
            if (const Value* owner = interpreter.peek_variable(*member.base_name)) {
                if (const Value* found =
                        peek_member(*owner, member.hashed(), member.hint, interpreter)) {
                    R[ip->a] = *found;
                    NEXT();
                }
            }
        }
        const Value owner = interpreter.get_variable(*member.base_name);
        R[ip->a] = member_of(owner, member.hashed(), member.shown, interpreter);
        NEXT();
    }
    op_Eval : {
        R[ip->a] = walk_expression(*code->trees[ip->y], interpreter);
        NEXT();
    }

    // ---- stores
    op_SetVar : {
        const NameSite& site = code->names[ip->y];
        Value& value = R[ip->a];
        // In a namespace the name may mean another variable, and with aliases active it may stand
        // for a caller's; both are sorted out by name.
        if (activation->in_namespace || activation->aliases) [[unlikely]] {
            interpreter.assign_variable_byref(*site.name, std::move(value));
            NEXT();
        }
        if (!registry.store(site.symbol, value)) [[unlikely]]
            interpreter.report_constant_assignment(site.name->view());
        // Whatever the store left in the register is let go at once, instead of being held until
        // the register's next use.
        value.set_int(0);
        NEXT();
    }
    op_SetParam : {
        const std::int64_t binding = R[ip->y].as_int();
        Symbol* symbol = code->params[ip->y];
        Value& value = R[ip->a];
        // The direct store is for a plain local only. With aliases active the value may belong in
        // the caller's variable, and a constant must not be overwritten, so both go through the
        // assignment by name.
        if (binding >= 0 && !activation->aliases &&
            !symbol->is_const.load(std::memory_order_acquire)) [[likely]] {
            scopes.replace(static_cast<std::int32_t>(binding), value);
            value.set_int(0);
            NEXT();
        }
        interpreter.assign_variable_byref(symbol->name, std::move(value));
        NEXT();
    }
    op_SetCell : {
        store_cell(*code->names[ip->y].name, std::span<const Value>(R + ip->b, ip->n),
                   std::move(R[ip->a]), interpreter);
        NEXT();
    }
    op_SetVarMember : {
        const MemberSite& member = *code->members[ip->y];
        // Both the base name and the dotted name go along, as either may be where the value
        // belongs.
        store_var_member(*member.base_name, member.flat, member.hashed(), std::move(R[ip->a]),
                         interpreter);
        NEXT();
    }
    op_SetCellMember : {
        const MemberSite& member = *code->members[ip->y];
        store_cell_member(*member.base_name, std::span<const Value>(R + ip->b, ip->n),
                          member.hashed(), std::move(R[ip->a]), interpreter);
        NEXT();
    }
    op_SetTarget : {
        walk_store(*code->targets[ip->y], std::move(R[ip->a]), interpreter);
        NEXT();
    }
    op_AppendText : {
        const NameSite& site = code->names[ip->y];
        Value& old = R[ip->b];
        const Value& tail = R[ip->c];
        // The quick way adds the tail to the variable's own text where it lies, so building a long
        // string piece by piece need not copy all of it each time. It needs a name that means just
        // this variable, and a text to add to.
        if (!activation->in_namespace && !activation->aliases && old.is_string()) {
            if (Value* slot = registry.store_slot(site.symbol)) {
                bool appended;
                if (tail.is_string()) {
                    // The register holds the text as it was read, so it is passed along with the
                    // tail. The answer tells whether the slot was extended; if it was not, the
                    // ordinary way below does the work.
                    appended = slot->append_unshared(old, tail.as_text(), tail.text_is_ascii());
                } else {
                    // A tail that is not text is added as it would be displayed, and whether it is
                    // plain ASCII is worked out from that text.
                    std::string shown;
                    tail.fmt_display(shown);
                    appended = slot->append_unshared(old, shown, is_ascii_text(shown));
                }
                // The variable already has its new text, so nothing is stored.
                if (appended) NEXT();
            }
        }
        // The ordinary addition, with its result put in the register of the old value and then
        // stored as op_SetVar would store it.
        binary_values<ast::BinaryOp::Add>(old, old, tail, interpreter);
        if (activation->in_namespace || activation->aliases) [[unlikely]] {
            interpreter.assign_variable_byref(*site.name, std::move(old));
            NEXT();
        }
        if (!registry.store(site.symbol, old)) [[unlikely]]
            interpreter.report_constant_assignment(site.name->view());
        old.set_int(0);
        NEXT();
    }

    end_run : {
        // The run's own activation has ended (a run is only ever the first activation of an
        // execute; a call's end goes back to its caller above).
        pop_activation(stack, *activation);
        // Leaves this execute() only. If it was started from inside another one, that one's
        // activations and registers lie below, untouched.
        return;
    }
    } catch (const ValueLimitError& error) {
        // A value that grew past its limit, or memory that ran out, is reported as an error of the
        // program being run; the executor itself carries on.
        interpreter.report_value_limit(error.what());
    } catch (const std::bad_alloc&) {
        interpreter.report_value_limit("Out of memory");
    }
    // The statement that failed goes no further; its activation goes on after it.
    ip = base + code->statements[code->owner[code->at(ip)]].next;
    // ip was still at the instruction that failed, and owner named the statement it belongs to. If
    // instruction 17 belongs to statement 4, whose next is 21, the code goes on at 21. Registers
    // the failed statement had filled are simply written over later.
    goto resume;
#undef DISPATCH
#undef NEXT
#undef JUMP
#undef RESUME_TOP
}

// Puts one activation on top of whatever this context is already running and returns when it has
// ended; execute() pops it.
void run(const Code& code, Interpreter& interpreter, const StopFlag* stop) {
    Stack& stack = stack_of(interpreter);
    Activation& activation = push_activation(stack, code, interpreter);
    activation.stop = stop;
    // The scope was made by whoever started the run, so there is no known first binding and the
    // parameters are looked up by name.
    bind_parameters(code, activation, VariableRegistry::Scopes(interpreter.registry()), -1);
    execute(interpreter, stack);
}

}  // namespace

void run_program_code(const Code& code, Interpreter& interpreter) {
    // No flag of its own: the top-level statements notice a stop through the interpreter.
    run(code, interpreter, nullptr);
}

void run_block(const Code& code, Interpreter& interpreter, const StopFlag* stop) {
    // With a null `stop`, the statements at the body's top take the plain way like the others.
    run(code, interpreter, stop);
}

}  // namespace velto::core::code

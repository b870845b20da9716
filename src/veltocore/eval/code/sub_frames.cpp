// Recursive SUBs called with CALL, on frames of doubles (see sub_frames.hpp).
#include "veltocore/eval/code/sub_frames.hpp"

#include <algorithm>
#include <memory>
#include <string_view>

#include "veltocore/eval/code/fast_eval.hpp"
#include "veltocore/eval/code/frame_code.hpp"
#include "veltocore/eval/ops/kernels.hpp"

namespace velto::core {

// Turns the body of a SUB that CALLs itself into instructions over slots of doubles and runs them
// without a scope for each inner call. of() translates the body and caches the outcome on the
// routine; call() and call_with() gather Float arguments for run(). run() checks the interpreter's
// state, finds where the body's outside names live, lets execute() work through the instructions,
// then settles the statement count, the result and the BYREF variables. A false from these tells
// the caller to make the call the general way. One index ties a name to its stored flag, its place
// and its saved value, so those lists must stay in step.
class SubFrames::Builder {
  public:
    Builder(SubFrames& code, const Callable& routine) : code_(code), routine_(routine) {}

    // The last Exit ends a body that runs off its end, and gives the jumps out of a closing IF an
    // instruction to land on. self_ is set by add_call alone, so a body that doesn't CALL its own
    // routine is refused here.
    bool build(const ast::Block& body) {
        code_.parameters_ = static_cast<std::uint8_t>(routine_.params.size());
        most_ = code_.parameters_;
        if (!add_block(body) || !emit(of(Op::Exit)) || !code_.self_) return false;
        code_.slots_ = most_;
        return true;
    }
    [[nodiscard]] const std::vector<std::string_view>& names() const noexcept { return names_; }

  private:
    static Instruction of(Op op) {
        Instruction instruction;
        instruction.op = op;
        return instruction;
    }
    // Positions are held in 16 bits, both in jump and in the return list of execute(). With at
    // most 0xffff instructions, even the index one past the last one fits, which is what here()
    // gives.
    bool emit(const Instruction& instruction) {
        if (code_.instructions_.size() >= 0xffff) return false;
        code_.instructions_.push_back(instruction);
        return true;
    }
    [[nodiscard]] std::uint16_t here() const {
        return static_cast<std::uint16_t>(code_.instructions_.size());
    }
    int parameter_of(std::string_view name) const {
        for (std::size_t i = 0; i < routine_.params.size(); ++i)
            if (routine_.params[i].name == name) return static_cast<int>(i);
        return -1;
    }
    // The name's index among the names the body uses; -1 for one it may not use (the
    // routine's own, past kMaxNames).
    int name_of(std::string_view name, bool stored) {
        if (name == routine_.name) return -1;
        std::size_t i = 0;
        while (i < names_.size() && names_[i] != name) ++i;
        if (i == names_.size()) {
            if (i == kMaxNames) return -1;
            names_.push_back(name);
            code_.stored_.push_back(false);
        }
        // The flag is set and not cleared again: a name that is read first and assigned later
        // counts as stored, and run() relies on that to restore it.
        if (stored) code_.stored_[i] = true;
        return static_cast<int>(i);
    }

    bool add_block(const ast::Block& block) {
        for (const ast::Statement& statement : block)
            if (!add_statement(statement)) return false;
        return true;
    }

    bool add_statement(const ast::Statement& statement) {
        // Emitted before the kind is looked at, so that a comment or an EXIT SUB counts against
        // the budget too.
        if (!emit(of(Op::Statement))) return false;
        if (statement.kind.get_if<ast::Comment>()) return true;
        if (statement.kind.get_if<ast::ExitSub>()) return emit(of(Op::Exit));
        if (const auto* assignment = statement.kind.get_if<ast::Assignment>()) {
            // A name of the caller's or a global: a parameter is never stored.
            const auto* target = std::get_if<ast::LValue::Variable>(&assignment->target.node);
            // A parameter's slot thus holds the same value for the whole call. add_call needs this
            // to pass a BYREF parameter on by copying it, and run() to hand back the original
            // arguments.
            if (!target || parameter_of(target->name.view()) >= 0) return false;
            const int name = name_of(target->name.view(), true);
            std::uint8_t value;
            if (name < 0 || !add_value(assignment->value, code_.parameters_, value)) return false;
            Instruction store = of(Op::Store);
            // The target of a Store is an index into the names, not a frame slot as it is for the
            // arithmetic.
            store.target = static_cast<std::uint8_t>(name);
            store.a = value;
            return emit(store);
        }
        if (const auto* call = statement.kind.get_if<ast::CallBasic>()) return add_call(*call);
        if (const auto* choice = statement.kind.get_if<ast::If>()) return add_if(*choice);
        return false;
    }

    // A CALL of the routine itself; a BYREF parameter given a plain variable is given one of
    // this call's parameters, handed back unchanged.
    bool add_call(const ast::CallBasic& call) {
        // The limit on the sites keeps their index within the byte that the Call instruction has
        // for it.
        if (call.name.view() != routine_.name || call.args.size() != routine_.params.size() ||
            code_.sites_.size() == 255)
            return false;
        if (!code_.self_) code_.self_ = &call.name;
        std::vector<std::uint8_t> site;
        std::uint8_t free = code_.parameters_;
        for (std::size_t i = 0; i < call.args.size(); ++i) {
            const ast::Expr& argument = call.args[i];
            std::uint8_t operand;
            if (const auto* variable = std::get_if<ast::Variable>(&argument.node);
                variable && routine_.params[i].by_ref) {
                const int parameter = parameter_of(variable->name.view());
                // Some other variable would have to be written when the inner call ends, and the
                // instructions have no step for that.
                if (parameter < 0) return false;
                operand = static_cast<std::uint8_t>(parameter);
            } else if (!add_value(argument, free, operand)) {
                return false;
            }
            // add_value answers with a parameter, a constant or slot free itself, and just the
            // last uses up a slot. With parameters n and m, CALL R(n - 1, n * 2) computes into
            // slots 2 and 3, giving the site {2, 3}; CALL R(n, n * 2) gives {0, 2}.
            if (operand == free) ++free;  // kept while the later arguments are computed
            site.push_back(operand);
        }
        Instruction start = of(Op::Call);
        start.a = static_cast<std::uint8_t>(code_.sites_.size());
        code_.sites_.push_back(std::move(site));
        return emit(start);
    }

    // Each branch is a test, its block and a Jump to the end, with the targets filled in once they
    // are known. Take IF n > 0 THEN CALL R(n - 1) ELSE x = n, with n the sole parameter: 0
    // Statement, 1 UnlessGt, 2 Statement, 3 Sub, 4 Call, 5 Jump, 6 Statement, 7 Store. The test
    // then jumps to 6 and the Jump to 8.
    bool add_if(const ast::If& choice) {
        std::vector<std::size_t> to_end;
        const std::size_t branches = 1 + choice.elseif_clauses.size();
        // Without an ELSE the last branch already ends where the IF ends and needs no Jump. Below,
        // i + 2 == branches finds the last ELSEIF: with a single one, branches is 2 and i is 0.
        const bool ends_open = !choice.else_block;
        const auto add_branch = [&](const ast::Expr& condition, const ast::Block& block,
                                    bool last) {
            std::size_t skip;
            if (!add_test(condition, skip) || !add_block(block)) return false;
            if (!last) {
                to_end.push_back(code_.instructions_.size());
                if (!emit(of(Op::Jump))) return false;
            }
            // Filled in after the Jump was emitted, so that a failed test lands behind it, on the
            // next branch. The instruction is reached by index because the vector may have moved
            // while it grew.
            code_.instructions_[skip].jump = here();
            return true;
        };
        if (!add_branch(choice.condition, choice.then_block, ends_open && branches == 1))
            return false;
        for (std::size_t i = 0; i < choice.elseif_clauses.size(); ++i)
            if (!add_branch(choice.elseif_clauses[i].condition, choice.elseif_clauses[i].block,
                            ends_open && i + 2 == branches))
                return false;
        if (choice.else_block && !add_block(*choice.else_block)) return false;
        for (const std::size_t at : to_end) code_.instructions_[at].jump = here();
        return true;
    }

    // A comparison of two numbers, as a jump past the branch unless it holds.
    bool add_test(const ast::Expr& condition, std::size_t& at) {
        const auto* binary = std::get_if<ast::Binary>(&condition.node);
        // A condition without a comparison at its top, such as a bare variable, makes the whole
        // routine unfit.
        if (!binary) return false;
        Instruction test;
        switch (binary->op) {
            case ast::BinaryOp::Eq:
                test.op = Op::UnlessEq;
                break;
            case ast::BinaryOp::Ne:
                test.op = Op::UnlessNe;
                break;
            case ast::BinaryOp::Lt:
                test.op = Op::UnlessLt;
                break;
            case ast::BinaryOp::Le:
                test.op = Op::UnlessLe;
                break;
            case ast::BinaryOp::Gt:
                test.op = Op::UnlessGt;
                break;
            case ast::BinaryOp::Ge:
                test.op = Op::UnlessGe;
                break;
            default:
                return false;
        }
        // No temporary outlives its statement, so a test starts again right behind the parameters.
        // The left side may end in slot free; the right side works from free + 1 on and can't
        // overwrite it.
        const std::uint8_t free = code_.parameters_;
        if (!add_value(*binary->left, free, test.a) ||
            !add_value(*binary->right, static_cast<std::uint8_t>(free + 1), test.b))
            return false;
        // Taken after both sides have emitted their own instructions, so this is the index of the
        // test itself, whose jump add_if sets.
        at = code_.instructions_.size();
        return emit(test);
    }

    // The value of `expression` as an operand; temporaries from slot `free` on.
    bool add_value(const ast::Expr& expression, std::uint8_t free, std::uint8_t& out) {
        // Two slots are claimed at a time, because a binary operation puts its right side in free
        // + 1. For n - (n - 1) with one parameter, free is 1: the inner difference goes to slot 2
        // and the outer one to slot 1. The inner call claims up to slot 3, so most_ becomes 4.
        if (free + 2u > kMaxSlots) return false;
        most_ = std::max<std::uint8_t>(most_, static_cast<std::uint8_t>(free + 2));
        const auto& node = expression.node;
        switch (ast::expr_kind(node)) {
            case ast::ExprKind::Number: {
                // Constants share the operand byte with the slots and take the values from
                // kConstant to 255. A number written twice takes two of them, and one too many
                // refuses the routine.
                if (code_.constants_.size() == 256 - kConstant) return false;
                out = static_cast<std::uint8_t>(kConstant + code_.constants_.size());
                code_.constants_.push_back(std::get_if<ast::Number>(&node)->value);
                return true;
            }
            case ast::ExprKind::Variable: {
                const std::string_view name = std::get_if<ast::Variable>(&node)->name.view();
                if (const int parameter = parameter_of(name); parameter >= 0) {
                    out = static_cast<std::uint8_t>(parameter);
                    return true;
                }
                // Loaded again at each use, since a Store or an inner call in between may have
                // changed the variable.
                const int index = name_of(name, false);
                if (index < 0) return false;
                Instruction load = of(Op::Load);
                load.target = free;
                load.a = static_cast<std::uint8_t>(index);
                out = free;
                return emit(load);
            }
            case ast::ExprKind::Unary: {
                const auto& unary = *std::get_if<ast::Unary>(&node);
                if (unary.op != ast::UnaryOp::Neg) return false;
                Instruction negate = of(Op::Neg);
                // The operand may sit in the slot that takes the result; execute() reads it before
                // it writes.
                if (!add_value(*unary.operand, free, negate.a)) return false;
                negate.target = free;
                out = free;
                return emit(negate);
            }
            case ast::ExprKind::Binary: {
                const auto& binary = *std::get_if<ast::Binary>(&node);
                Instruction combine;
                switch (binary.op) {
                    case ast::BinaryOp::Add:
                        combine.op = Op::Add;
                        break;
                    case ast::BinaryOp::Sub:
                        combine.op = Op::Sub;
                        break;
                    case ast::BinaryOp::Mul:
                        combine.op = Op::Mul;
                        break;
                    case ast::BinaryOp::Div:
                        combine.op = Op::Div;
                        break;
                    default:
                        return false;
                }
                if (!add_value(*binary.left, free, combine.a) ||
                    !add_value(*binary.right, static_cast<std::uint8_t>(free + 1), combine.b))
                    return false;
                combine.target = free;
                out = free;
                return emit(combine);
            }
            default:
                return false;
        }
    }

    SubFrames& code_;
    const Callable& routine_;
    std::vector<std::string_view> names_;
    std::uint8_t most_ = 0;  // the slots used
};

const SubFrames* SubFrames::of(const Callable& routine, Interpreter& interpreter) {
    // Null means not tried yet, and nothing() means tried and refused, so an unfit body isn't
    // translated again at the next call. Inside a namespace neither is published, which leaves the
    // routine open to a later try.
    const ast::EvalCache::Entry* entry = routine.sub_frames.get();
    if (!entry) [[unlikely]] {
        // Names mean here what they mean outside a namespace.
        if (interpreter.has_namespace()) return nullptr;
        // These tests come before build(), which is skipped when one fails. The limit on the
        // parameters also bounds the arrays of kMaxParameters in call(), call_with() and run().
        bool fits = routine.body && !routine.body->empty() && !routine.is_builtin &&
                    !routine.dotted && routine.params.size() <= kMaxParameters &&
                    routine.param_symbols.size() == routine.params.size();
        // Two parameters with one symbol are refused, as parameter_of() finds just the first of
        // two equal names.
        for (std::size_t i = 0; fits && i < routine.params.size(); ++i)
            for (std::size_t j = 0; fits && j < i; ++j)
                fits = routine.param_symbols[i] != routine.param_symbols[j];
        auto code = std::unique_ptr<SubFrames>(new SubFrames());
        Builder builder(*code, routine);
        if (!fits || !builder.build(*routine.body)) {
            entry = routine.sub_frames.publish_nothing();
        } else {
            // Interned in the Builder's order, so that index k in a Load or Store means names_[k]
            // and stored_[k].
            for (const std::string_view name : builder.names())
                code->names_.push_back(interpreter.registry().intern(name));
            entry = routine.sub_frames.publish(std::move(code));
        }
    }
    if (entry == ast::EvalCache::nothing()) return nullptr;
    return static_cast<const SubFrames*>(entry);
}

// The switches are read at each call and not when the code is cached, so turning one off also
// stops code that is already published.
const SubFrames* SubFrames::enabled_of(const Callable& routine, Interpreter& interpreter) {
    const CodePaths& paths = interpreter.shared().code_paths;
    if (!paths.body_code || !paths.frame_code) return nullptr;
    return of(routine, interpreter);
}

bool SubFrames::call(const Callable& routine, std::span<const ast::Expr> args,
                     Interpreter& interpreter, Value* result) {
    const SubFrames* code = enabled_of(routine, interpreter);
    // The count is compared before the loop: parameters_ is at most kMaxParameters, which keeps
    // the writes inside the array.
    if (!code || args.size() != code->parameters_) return false;
    // Read without effects, so that the general way may evaluate them again.
    double arguments[kMaxParameters];
    for (std::size_t i = 0; i < args.size(); ++i) {
        const numbers::Number argument = effect_free_number(args[i], interpreter);
        if (!argument.valid() || argument.kind != numbers::NumberKind::Float) return false;
        arguments[i] = argument.f;
    }
    return code->run(routine, args, arguments, interpreter, result);
}

// For a caller that has the values already. The expressions are still needed, because run() looks
// in them for the plain variables given to BYREF parameters.
bool SubFrames::call_with(const Callable& routine, std::span<const ast::Expr> args,
                          std::span<const Value> values, Interpreter& interpreter, Value* result) {
    const SubFrames* code = enabled_of(routine, interpreter);
    if (!code || args.size() != code->parameters_ || values.size() != args.size()) return false;
    double arguments[kMaxParameters];
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!values[i].is_float()) return false;
        arguments[i] = values[i].as_float();
    }
    return code->run(routine, args, arguments, interpreter, result);
}

namespace {
// The frames of this thread's runs, kept from one run to the next.
thread_local std::vector<double> t_frames;
}  // namespace

// True means the call has been dealt with, even if enter_call() refused it; after false the
// general call starts from the beginning. The inner calls of execute() don't go through
// enter_call(), so kMaxLevels is added to the depth beforehand: a run that uses all its levels
// still stays below kMaxCallDepth.
bool SubFrames::run(const Callable& routine, std::span<const ast::Expr> args,
                    const double* arguments, Interpreter& interpreter, Value* result) const {
    // Anything that could look at the calls' scopes or stop them midway takes the general call.
    if (args.size() != parameters_ || !interpreter.plain_statement_start() ||
        interpreter.shared().trace || interpreter.has_namespace() ||
        interpreter.has_byref_aliases() || interpreter.has_pending_goto() || variables_locked() ||
        interpreter.call_depth() + kMaxLevels >= kMaxCallDepth ||
        interpreter.find_routine(*self_) != &routine)
        return false;
    // The implicit result, which the general call reads only for such a name.
    if (routine.result_symbol && routine.result_symbol->reserved.load(std::memory_order_acquire))
        return false;
    // An entry stays null where nothing is handed back: for a parameter by value, or a BYREF one
    // given an expression.
    Symbol* outer[kMaxParameters] = {};
    for (std::size_t i = 0; i < parameters_; ++i) {
        const Symbol* own = routine.param_symbols[i];
        if (own == routine.result_symbol || own->is_const.load(std::memory_order_acquire) ||
            own->reserved.load(std::memory_order_acquire))
            return false;
        const auto* variable = std::get_if<ast::Variable>(&args[i].node);
        if (!routine.params[i].by_ref || !variable) continue;
        Symbol* symbol = interpreter.symbol(variable->name, true);
        if (!symbol || symbol->dotted || symbol == routine.result_symbol ||
            symbol->is_const.load(std::memory_order_acquire) ||
            symbol->reserved.load(std::memory_order_acquire))
            return false;
        // Written after the run although the parameter keeps its value, because the body may
        // assign the same variable under its own name. With x = 3 and CALL R(x), a body that sets
        // x = 9 still leaves x at 3.
        outer[i] = symbol;
    }
    // Every name where the walker's read finds it from here, holding a Float.
    Value* places[kMaxNames];
    double before[kMaxNames];
    VariableRegistry& registry = interpreter.registry();
    for (std::size_t k = 0; k < names_.size(); ++k) {
        Symbol* symbol = names_[k];
        Value* place = symbol->reserved.load(std::memory_order_acquire)
                           ? nullptr
                           : registry.store_slot(symbol);
        // Checked for the whole list before the first instruction runs, so a name without a Float
        // ends the attempt with no variable assigned.
        if (!place || !place->is_float()) return false;
        places[k] = place;
        before[k] = place->as_float();
    }
    const std::uint64_t since = interpreter.statements_since_yield();
    // Leaves room for at least one statement and keeps the unsigned subtraction below from
    // wrapping around.
    if (since >= kStatementBudget) return false;
    // The call's depth is checked as the general call checks it, which then runs nothing.
    if (!interpreter.enter_call()) return true;
    std::uint64_t counted = 0;
    const bool done = execute(arguments, places, kStatementBudget - since, interpreter, counted);
    interpreter.leave_call();
    // Undoes the assignments of the abandoned run, since the general call runs the body again from
    // its first statement. If x was 5 and became 7 before a division gave up, x is 5 again here.
    // The abandoned statements aren't added to the count either.
    if (!done) {
        for (std::size_t k = 0; k < names_.size(); ++k)
            if (stored_[k]) places[k]->overwrite_float(before[k]);
        return false;
    }
    interpreter.count_statements(counted);  // they fit in the budget
    // Read where the call's scope would have been, which adds only the parameters: the name
    // is none of them.
    if (result) *result = implicit_result(routine, interpreter);
    // The BYREF variables handed back, as the general call writes them when it ends.
    for (std::size_t i = 0; i < parameters_; ++i)
        if (outer[i]) (void)registry.set(outer[i], Value::from_float(arguments[i]));
    return true;
}

bool SubFrames::execute(const double* arguments, Value* const* places, std::uint64_t room,
                        Interpreter& interpreter, std::uint64_t& counted_out) const {
    const std::size_t size = slots_;
    // Room for the deepest run is made before f is taken, because a resize in mid-run would leave
    // f pointing at freed memory. Old contents needn't be cleared: parameters are copied in at
    // each call, and a temporary is written before it is read.
    if (t_frames.size() < kMaxLevels * size) t_frames.resize(kMaxLevels * size);
    double* f = t_frames.data();
    std::copy(arguments, arguments + parameters_, f);
    std::uint16_t returns[kMaxLevels];
    std::size_t level = 0;
    const double* const constants = constants_.data() - kConstant;
    // Operands from kConstant on are constants, the lower ones slots: kConstant + 3 reads
    // constants_[3]. f is captured by reference, so the same lambda follows the current frame
    // through calls and exits.
    const auto value = [&](std::uint8_t operand) {
        return operand >= kConstant ? constants[operand] : f[operand];
    };
    // The budget and anything unusual are looked at every kWatch statements, and where the
    // budget's room ends.
    constexpr std::uint64_t kWatch = 256;
    std::uint64_t counted = 0;
    // With a room of 300 the first look comes at statement 257 and moves watch to min(300, 513) =
    // 300. Statement 301 is then looked at, exceeds the room and ends the run, so exactly 300 may
    // run.
    std::uint64_t watch = std::min(room, kWatch);
    const Instruction* const first = instructions_.data();
    const Instruction* at = first;
    for (;;) {
        switch (at->op) {
            case Op::Statement:
                if (++counted > watch) [[unlikely]] {
                    if (counted > room || !interpreter.plain_statement_start()) return false;
                    watch = std::min(room, counted + kWatch);
                }
                break;
            case Op::Load: {
                const Value* place = places[at->a];
                // run() saw a Float here, but the kind is tested again at each access, so that
                // another kind isn't read or overwritten as a double.
                if (!place->is_float()) [[unlikely]]
                    return false;
                f[at->target] = place->as_float();
                break;
            }
            case Op::Store: {
                Value* place = places[at->target];
                if (!place->is_float()) [[unlikely]]
                    return false;
                place->overwrite_float(value(at->a));
                break;
            }
            case Op::Add:
                f[at->target] = ops::add(value(at->a), value(at->b));
                break;
            case Op::Sub:
                f[at->target] = ops::sub(value(at->a), value(at->b));
                break;
            case Op::Mul:
                f[at->target] = ops::mul(value(at->a), value(at->b));
                break;
            case Op::Div: {
                const double divisor = value(at->b);
                // A divisor the kernel doesn't define gives up the whole run, at whatever level,
                // and leaves the division to the general call.
                if (!ops::div_defined(divisor)) [[unlikely]]
                    return false;
                f[at->target] = ops::div(value(at->a), divisor);
                break;
            }
            case Op::Neg:
                f[at->target] = ops::neg(value(at->a));
                break;
// Each test goes on to the next instruction when the comparison holds. Otherwise it jumps, and the
// continue skips the ++at below, which would step past the target.
#define VELTO_SUB_FRAMES_TEST(name, kernel)             \
    case Op::name:                                      \
        if (!ops::kernel(value(at->a), value(at->b))) { \
            at = first + at->jump;                      \
            continue;                                   \
        }                                               \
        break;
                VELTO_SUB_FRAMES_TEST(UnlessEq, eq)
                VELTO_SUB_FRAMES_TEST(UnlessNe, ne)
                VELTO_SUB_FRAMES_TEST(UnlessLt, lt)
                VELTO_SUB_FRAMES_TEST(UnlessLe, le)
                VELTO_SUB_FRAMES_TEST(UnlessGt, gt)
                VELTO_SUB_FRAMES_TEST(UnlessGe, ge)
#undef VELTO_SUB_FRAMES_TEST
            case Op::Jump:
                at = first + at->jump;
                continue;
            case Op::Call: {
                // Levels run from 0 to kMaxLevels - 1, which is as many frames as t_frames has
                // room for. A deeper recursion is given up and starts over as a general call.
                if (level + 1 >= kMaxLevels) [[unlikely]]
                    return false;
                double* next = f + size;
                const std::vector<std::uint8_t>& site = sites_[at->a];
                // value() must still read the caller's frame here, so f moves on after the
                // copying. The position behind the Call is kept as an index for the matching Exit.
                for (std::size_t i = 0; i < site.size(); ++i) next[i] = value(site[i]);
                returns[level++] = static_cast<std::uint16_t>(at - first + 1);
                f = next;
                at = first;
                continue;
            }
            case Op::Exit:
                // Leaving the outermost level is the one way to a true result, and the one place
                // where counted_out is set. From an inner level, the caller's frame lies size
                // slots below, with its parameters and temporaries untouched.
                if (level == 0) {
                    counted_out = counted;
                    return true;
                }
                f -= size;
                at = first + returns[--level];
                continue;
        }
        // Reached by the instructions that fall through; Jump, Call, Exit and a failed test have
        // set at themselves.
        ++at;
    }
}

}  // namespace velto::core

// Compiling a routine body of IF and RETURN statements into register code over the call's
// frame, and running it.
#include "veltocore/eval/code/frame_code.hpp"

#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "veltocore/eval/code/body_code.hpp"
#include "veltocore/eval/code/statement_start.hpp"
#include "veltocore/eval/code/value_registers.hpp"
#include "veltocore/eval/code/walker_entry.hpp"
#include "veltocore/eval/ops/numbers.hpp"

namespace velto::core {

using numbers::Number;

namespace {

// Whether evaluating the expression may run anything that changes a variable (a call, or a
// node left to the tree walker): a parameter read before it must then be read into a register
// first, as the tree walker reads a left operand before it evaluates the right one. Without
// `calls`, only a node left to the tree walker counts (a call's arguments are looked at).
bool may_run_code(const ast::Expr& expression, bool calls = true) {
    const auto& node = expression.node;
    switch (ast::expr_kind(node)) {
        case ast::ExprKind::Number:
        case ast::ExprKind::Variable:
            return false;
        case ast::ExprKind::Unary:
            return may_run_code(*std::get_if<ast::Unary>(&node)->operand, calls);
        case ast::ExprKind::Binary: {
            const auto& binary = *std::get_if<ast::Binary>(&node);
            return may_run_code(*binary.left, calls) || may_run_code(*binary.right, calls);
        }
        case ast::ExprKind::Call:
            if (calls) return true;
            for (const ast::Expr& argument : std::get_if<ast::Call>(&node)->args)
                if (may_run_code(argument, false)) return true;
            return false;
        default:
            return true;
    }
}

// Whether the expression is a text by its look: a text literal, a name ending in `$`, or an
// operation on one.
bool looks_textual(const ast::Expr& expression) {
    const auto& node = expression.node;
    switch (ast::expr_kind(node)) {
        case ast::ExprKind::String:
            return true;
        case ast::ExprKind::Variable:
            return std::get_if<ast::Variable>(&node)->name.view().ends_with('$');
        case ast::ExprKind::Call:
            return std::get_if<ast::Call>(&node)->name.view().ends_with('$');
        case ast::ExprKind::Binary: {
            const auto& binary = *std::get_if<ast::Binary>(&node);
            return looks_textual(*binary.left) || looks_textual(*binary.right);
        }
        default:
            return false;
    }
}

// Runs `work`; what went wrong when a value grew too large or memory ran out, as a call's guard
// would report it, or nothing.
template <class Work>
[[gnu::noinline]] std::optional<std::string> failure_of(Work&& work) {
    try {
        work();
    } catch (const ValueLimitError& error) {
        return std::string(error.what());
    } catch (const std::bad_alloc&) {
        return std::string("Out of memory");
    }
    return std::nullopt;
}

// The same with the failure reported at once; false then.
template <class Work>
[[gnu::always_inline]] inline bool shielded(Interpreter& interpreter, Work&& work) {
    const std::optional<std::string> failure = failure_of(std::forward<Work>(work));
    if (!failure) [[likely]]
        return true;
    report_value_limit(interpreter, *failure);
    return false;
}

// The most arguments a value-only builtin's call from here takes (no builtin has more).
constexpr std::size_t kBuiltinArguments = 4;

Value value_of(const Number& argument) {
    return argument.value();
}
Value value_of(double argument) {
    return Value::from_float(argument);
}

// A math builtin's call of one number, as its body computes it.
[[gnu::always_inline]] inline Number apply(const NumberFunction& function, Number argument) {
    return numbers::apply_function(function.function, function.absolute, function.rounding,
                                   argument);
}

// A value-only builtin called with arguments worked out here: numbers from the registers, or
// doubles from the slots of the stream over doubles.
template <class Argument>
[[gnu::noinline]] Value builtin_over(const Callable& routine, const Argument* arguments,
                                     std::size_t count, Interpreter& interpreter) {
    ValueRegisters<kBuiltinArguments> values(count);
    for (std::size_t i = 0; i < count; ++i) values.data()[i] = value_of(arguments[i]);
    return routine.direct(interpreter, std::span<Value>(values.data(), count));
}

}  // namespace

bool FrameCode::case_holds(const Instruction& test, std::span<const Number> constants, double x) {
    const double k = constants[test.b.index].as_f64();
    if (test.code == FrameCode::Code::CaseRange)
        return ops::case_between(x, k, constants[test.b.index + 1].as_f64());
    switch (test.op) {
        case ast::BinaryOp::Eq:
            return ops::case_equal(x, k);
        case ast::BinaryOp::Ne:
            return !ops::case_equal(x, k);
        case ast::BinaryOp::Lt:
            return x < k;
        case ast::BinaryOp::Le:
            return x <= k;
        case ast::BinaryOp::Gt:
            return x > k;
        default:
            return x >= k;
    }
}

class FrameCode::Builder {
  public:
    Builder(FrameCode& code) : code_(code) {}

    // `last`: nothing of the body runs after the block.
    bool add_block(const ast::Block& block, std::int32_t parent, bool last) {
        for (std::size_t i = 0; i < block.size(); ++i)
            if (!add_statement(block, static_cast<std::uint32_t>(i), parent,
                               last && i + 1 == block.size()))
                return false;
        return true;
    }

    bool finish() {
        Instruction end;
        end.code = Code::End;
        return push(end);
    }

  private:
    bool add_statement(const ast::Block& block, std::uint32_t index, std::int32_t parent,
                       bool last) {
        if (code_.statements_.size() >= kMaxStatements) return false;
        const ast::Statement& statement = block[index];
        const auto site = static_cast<std::int32_t>(code_.statements_.size());
        code_.statements_.push_back(StatementSite{
            &statement, &block, index, parent,
            Interpreter::position_word(statement.position.line, statement.position.column),
            statement.position.file.get()});
        Instruction start;
        start.code = Code::Statement;
        start.jump = static_cast<std::uint16_t>(site);
        if (!push(start)) return false;
        if (const auto* ret = statement.kind.get_if<ast::Return>()) {
            Instruction done;
            done.code = ret->value ? Code::Return : Code::ReturnNothing;
            if (ret->value && !operand(*ret->value, 0, done.a)) return false;
            return push(done);
        }
        // The routine's result assigned by name as the last thing the body does gives what a
        // RETURN of the value gives, while the store would make the call's own local of the
        // name (FrameCode::of checks that on each call).
        if (const auto* assignment = statement.kind.get_if<ast::Assignment>()) {
            const auto* target = std::get_if<ast::LValue::Variable>(&assignment->target.node);
            if (!last || !target || target->name.view() != code_.routine_.name ||
                parameter_index(target->name) >= 0)
                return false;
            Instruction done;
            done.code = Code::Return;
            done.site = kStoredResult;
            if (!operand(assignment->value, 0, done.a)) return false;
            code_.result_by_name_ = true;
            return push(done);
        }
        if (const auto* select = statement.kind.get_if<ast::SelectCase>())
            return add_select(*select, site, last);
        const auto* branch = statement.kind.get_if<ast::If>();
        if (!branch) return false;
        // Each ELSEIF's test stands where the ELSE branch of the test before it starts, as part
        // of the IF's statement; every branch then jumps past the rest.
        std::size_t test_at = 0;
        if (!add_test(branch->condition, test_at) || !add_block(branch->then_block, site, last))
            return false;
        std::vector<std::size_t> skips;
        for (const ast::ElseIfClause& clause : branch->elseif_clauses) {
            if (!add_skip(skips) || !land(test_at) || !add_test(clause.condition, test_at) ||
                !add_block(clause.block, site, last))
                return false;
        }
        if (branch->else_block) {
            if (!add_skip(skips) || !land(test_at) || !add_block(*branch->else_block, site, last))
                return false;
        } else {
            land(test_at);
        }
        for (const std::size_t skip : skips) land(skip);
        return true;
    }

    // A jump to be landed past the branches, its place kept in `skips`.
    bool add_skip(std::vector<std::size_t>& skips) {
        Instruction skip;
        skip.code = Code::Jump;
        skips.push_back(code_.instructions_.size());
        return push(skip);
    }

    // The test of an IF or ELSEIF condition, whose jump (at `test_at`) is landed where the
    // branch ends.
    bool add_test(const ast::Expr& condition, std::size_t& test_at) {
        Instruction test;
        test.code = Code::JumpUnless;
        const std::size_t before = code_.instructions_.size();
        if (!operand(condition, 0, test.a)) return false;
        // A condition that ends in an operation (N < 2) is tested in that instruction.
        if (code_.instructions_.size() > before && test.a.source == Source::Register &&
            code_.instructions_.back().code == Code::Combine &&
            code_.instructions_.back().target == test.a.index) {
            test = code_.instructions_.back();
            code_.instructions_.pop_back();
            test.code = Code::TestJump;
        }
        test_at = code_.instructions_.size();
        return push(test);
    }

    // SELECT CASE over CASE values, lists, TO ranges and IS tests of number literals: the
    // selector is evaluated once (into register 0 unless it is a literal or parameter), each
    // item is one test of it, the clause's last item jumping to the next clause unless it
    // holds, the others jumping into the clause's body when they hold.
    bool add_select(const ast::SelectCase& select, std::int32_t site, bool last) {
        Operand selector;
        if (!operand(select.selector, 0, selector)) return false;
        std::vector<std::size_t> skips;
        for (const ast::CaseClause& clause : select.cases) {
            if (clause.items.empty()) return false;
            std::vector<std::size_t> matches;
            std::size_t next_at = 0;
            for (std::size_t i = 0; i < clause.items.size(); ++i) {
                Instruction test;
                if (!case_test(clause.items[i], test)) return false;
                test.a = selector;
                const bool final = i + 1 == clause.items.size();
                test.site = final ? kUnlessMatch : kOnMatch;
                (final ? next_at : matches.emplace_back()) = code_.instructions_.size();
                if (!push(test)) return false;
            }
            for (const std::size_t match : matches) land(match);
            if (!add_block(clause.body, site, last) || !add_skip(skips)) return false;
            land(next_at);
        }
        if (select.case_else && !add_block(*select.case_else, site, last)) return false;
        for (const std::size_t skip : skips) land(skip);
        return true;
    }

    // The test of one CASE item whose operands are number literals.
    bool case_test(const ast::CaseItem& item, Instruction& test) {
        if (const auto* equal = std::get_if<ast::CaseItem::Equal>(&item.node)) {
            test.code = Code::Case;
            test.op = ast::BinaryOp::Eq;
            return literal(equal->value, test.b);
        }
        if (const auto* range = std::get_if<ast::CaseItem::Between>(&item.node)) {
            // The high end is the constant after the low one.
            Operand high;
            test.code = Code::CaseRange;
            return literal(range->low, test.b) && literal(range->high, high);
        }
        const auto& is = std::get<ast::CaseItem::Is>(item.node);
        switch (is.op) {
            case ast::BinaryOp::Eq:
            case ast::BinaryOp::Ne:
            case ast::BinaryOp::Lt:
            case ast::BinaryOp::Le:
            case ast::BinaryOp::Gt:
            case ast::BinaryOp::Ge:
                break;
            default:
                return false;
        }
        test.code = Code::Case;
        test.op = is.op;
        return literal(is.operand, test.b);
    }

    // A number literal, or a negated one, as a constant.
    bool literal(const ast::Expr& expression, Operand& out) {
        const std::optional<double> value = numbers::literal_of(expression);
        if (!value || code_.constants_.size() > 255) return false;
        out = Operand{Source::Constant, static_cast<std::uint8_t>(code_.constants_.size())};
        code_.constants_.push_back(Number::floating(*value));
        return true;
    }

    // The jump of the instruction at `at` goes to the next instruction made.
    bool land(std::size_t at) {
        code_.instructions_[at].jump = static_cast<std::uint16_t>(code_.instructions_.size());
        return true;
    }

    // The parameter of that name, or -1.
    int parameter_index(const ast::Name& name) const {
        const std::vector<Parameter>& params = code_.routine_.params;
        for (std::size_t i = 0; i < params.size(); ++i)
            if (params[i].name == name.view()) return static_cast<int>(i);
        return -1;
    }

    // A literal or a parameter as an operand read where it is used; anything else evaluated into
    // the register `free` first.
    bool operand(const ast::Expr& expression, std::uint8_t free, Operand& out) {
        if (direct(expression, out)) return true;
        out = Operand{Source::Register, free};
        return emit(expression, free);
    }

    bool direct(const ast::Expr& expression, Operand& out) {
        const auto& node = expression.node;
        if (const auto* number = std::get_if<ast::Number>(&node)) {
            if (code_.constants_.size() > 255) return false;
            out = Operand{Source::Constant, static_cast<std::uint8_t>(code_.constants_.size())};
            code_.constants_.push_back(Number::floating(number->value));
            return true;
        }
        if (const auto* variable = std::get_if<ast::Variable>(&node)) {
            const int index = parameter_index(variable->name);
            if (index < 0) return false;
            out = Operand{Source::Parameter, static_cast<std::uint8_t>(index)};
            return true;
        }
        return false;
    }

    bool use_register(std::uint8_t target) {
        if (target >= kMaxRegisters) return false;
        if (target + 1 > code_.registers_) code_.registers_ = static_cast<std::uint8_t>(target + 1);
        return true;
    }

    bool push(Instruction instruction) {
        if (code_.instructions_.size() >= kMaxInstructions) return false;
        code_.instructions_.push_back(instruction);
        return true;
    }

    // Evaluates the expression into the register `target`, with the registers above it as
    // scratch.
    bool emit(const ast::Expr& expression, std::uint8_t target) {
        if (!use_register(target)) return false;
        const auto& node = expression.node;
        Instruction instruction;
        instruction.target = target;
        if (direct(expression, instruction.a)) {
            instruction.code = Code::Move;
            return push(instruction);
        }
        switch (ast::expr_kind(node)) {
            case ast::ExprKind::Variable: {
                if (code_.names_.size() > 255) return false;
                instruction.code = Code::Load;
                instruction.site = static_cast<std::uint8_t>(code_.names_.size());
                code_.names_.push_back(&std::get_if<ast::Variable>(&node)->name);
                return push(instruction);
            }
            case ast::ExprKind::Unary: {
                const auto& unary = *std::get_if<ast::Unary>(&node);
                if (!operand(*unary.operand, target, instruction.a)) return false;
                instruction.code = unary.op == ast::UnaryOp::Neg ? Code::Negate : Code::Not;
                return push(instruction);
            }
            case ast::ExprKind::Binary: {
                const auto& binary = *std::get_if<ast::Binary>(&node);
                // A parameter on the left is read before the right operand runs anything.
                const bool left_direct =
                    !may_run_code(*binary.right) && direct(*binary.left, instruction.a);
                if (!left_direct) {
                    instruction.a = Operand{Source::Register, target};
                    if (!emit(*binary.left, target)) return false;
                }
                if (!operand(*binary.right, static_cast<std::uint8_t>(target + 1), instruction.b))
                    return false;
                instruction.code = Code::Combine;
                instruction.op = binary.op;
                return push(instruction);
            }
            case ast::ExprKind::Call:
                return emit_call(*std::get_if<ast::Call>(&node), target);
            default: {
                if (code_.trees_.size() > 255) return false;
                instruction.code = Code::Tree;
                instruction.site = static_cast<std::uint8_t>(code_.trees_.size());
                code_.trees_.push_back(&expression);
                return push(instruction);
            }
        }
    }

    // The parameter a call of one to three arguments takes first, when it names one by a text
    // name and no argument after it looks like a text or leaves a node to the tree walker: a
    // measure or slice of it (the routine is known when the call runs) reads it where it is
    // bound.
    std::int8_t text_parameter(const ast::Call& call) const {
        if (call.args.empty() || call.args.size() > 3) return -1;
        const auto* variable = std::get_if<ast::Variable>(&call.args[0].node);
        if (!variable || !variable->name.view().ends_with('$')) return -1;
        for (std::size_t i = 1; i < call.args.size(); ++i)
            if (looks_textual(call.args[i]) || may_run_code(call.args[i], false)) return -1;
        return static_cast<std::int8_t>(parameter_index(variable->name));
    }

    // Find, the arguments into the registers from `target` on, Call.
    bool emit_call(const ast::Call& call, std::uint8_t target) {
        if (code_.sites_.size() >= kMaxSites || call.args.size() > kMaxParameters) return false;
        const auto site = static_cast<std::uint8_t>(code_.sites_.size());
        bool texts = false;
        for (const ast::Expr& argument : call.args) texts = texts || looks_textual(argument);
        code_.sites_.push_back(Site{&call.name, call.args, target, texts, text_parameter(call)});
        Instruction find;
        // A text parameter's register is left unwritten: the CallText reads it where it is
        // bound.
        const bool text = code_.sites_.back().text_parameter >= 0;
        find.code = text ? Code::FindText : Code::Find;
        find.target = target;
        find.site = site;
        const std::size_t find_at = code_.instructions_.size();
        if (!push(find)) return false;
        for (std::size_t i = text ? 1 : 0; i < call.args.size(); ++i)
            if (!emit(call.args[i], static_cast<std::uint8_t>(target + i))) return false;
        code_.sites_[site].nested_end = static_cast<std::uint8_t>(code_.sites_.size());
        Instruction invoke;
        invoke.code = text ? Code::CallText : Code::Call;
        invoke.target = target;
        invoke.site = site;
        return push(invoke) && land(find_at);
    }

    FrameCode& code_;
};

bool FrameCode::result_store_is_own(const Callable& routine, Interpreter& interpreter) {
    const Symbol* symbol = routine.result_symbol;
    return symbol && !interpreter.has_namespace() && !interpreter.has_byref_aliases() &&
           !symbol->is_const.load(std::memory_order_acquire) &&
           !symbol->has_global.load(std::memory_order_acquire) &&
           !symbol->reserved.load(std::memory_order_acquire) &&
           !interpreter.registry().has_local(symbol);
}

const ast::EvalCache::Entry* FrameCode::compile(const Callable& routine, Interpreter& interpreter) {
    // Made where names mean what they mean outside a namespace.
    if (interpreter.has_namespace() || !routine.body || !routine.plain) return nullptr;
    std::unique_ptr<FrameCode> code = build(routine, interpreter);
    if (!code) return routine.frame_code.publish_nothing();
    code->parameters_ = static_cast<std::uint8_t>(routine.params.size());
    for (const StatementSite& site : code->statements_)
        code->one_file_ = code->one_file_ && site.file == code->statements_.front().file;
    if (code->one_file_) code->file_ = code->statements_.front().file;
    code->make_fast_form();
    code->make_typed_forms(interpreter);
    // A lone RETURN of arithmetic runs as fast on the tree walker once its scope is open, which
    // keeps a one-operation expression in the tree node itself; one over the parameters alone
    // is kept for the calls that need no scope (pure()).
    if (code->statements_.size() < 2 && code->sites_.empty() && !code->pure())
        return routine.frame_code.publish_nothing();
    return routine.frame_code.publish(std::move(code));
}

bool FrameCode::fits(const Callable& routine) {
    if (routine.body->empty() || routine.params.size() > kMaxParameters ||
        routine.param_symbols.size() != routine.params.size())
        return false;
    // A parameter bound twice has one binding: reading by number would miss.
    for (std::size_t i = 0; i < routine.param_symbols.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (routine.param_symbols[i] == routine.param_symbols[j]) return false;
    return true;
}

std::unique_ptr<FrameCode> FrameCode::build(const Callable& routine, Interpreter& interpreter) {
    auto code = std::unique_ptr<FrameCode>(new FrameCode(interpreter.registry().uid(), routine));
    Builder builder(*code);
    if (!fits(routine) || !builder.add_block(*routine.body, -1, true) || !builder.finish())
        return nullptr;
    return code;
}

void FrameCode::make_fast_form() {
    if (registers_ > kMaxFastRegisters) return;
    // The operators with a form over doubles: comparisons only as an IF's test (as a value
    // they give an Integer), arithmetic whose result on two Floats is a Float.
    struct FastOperator {
        ast::BinaryOp op;
        Fast plain;
        Fast constant;  // the right operand a constant
    };
    using Op = ast::BinaryOp;
    static constexpr FastOperator kTests[] = {
        {Op::Eq, Fast::TestEq, Fast::TestEqK}, {Op::Ne, Fast::TestNe, Fast::TestNeK},
        {Op::Lt, Fast::TestLt, Fast::TestLtK}, {Op::Le, Fast::TestLe, Fast::TestLeK},
        {Op::Gt, Fast::TestGt, Fast::TestGtK}, {Op::Ge, Fast::TestGe, Fast::TestGeK}};
    static constexpr FastOperator kArithmetic[] = {{Op::Add, Fast::Add, Fast::AddK},
                                                   {Op::Sub, Fast::Sub, Fast::SubK},
                                                   {Op::Mul, Fast::Mul, Fast::MulK},
                                                   {Op::Div, Fast::Div, Fast::DivK}};
    const auto form = [](std::span<const FastOperator> table, Op op, bool constant) {
        for (const FastOperator& row : table)
            if (row.op == op) return constant ? row.constant : row.plain;
        return Fast::Other;
    };
    const auto constant = [](Operand operand) { return operand.source == Source::Constant; };
    const auto case_form = [](Op op) {
        switch (op) {
            case Op::Eq:
                return Fast::CaseEq;
            case Op::Ne:
                return Fast::CaseNe;
            case Op::Lt:
                return Fast::CaseLt;
            case Op::Le:
                return Fast::CaseLe;
            case Op::Gt:
                return Fast::CaseGt;
            case Op::Ge:
                return Fast::CaseGe;
            default:
                return Fast::Other;
        }
    };
    // Each instruction's code; whether any reads a constant from a slot.
    std::vector<Fast> codes;
    bool constant_slots = false;
    for (const Instruction& from : instructions_) {
        Fast code = Fast::Other;
        switch (from.code) {
            case Code::Statement:
                code = one_file_ ? Fast::Statement : Fast::StatementFiles;
                break;
            case Code::JumpUnless:
                code = Fast::JumpUnless;
                constant_slots |= constant(from.a);
                break;
            case Code::TestJump:
                code = form(kTests, from.op, constant(from.b));
                constant_slots |= code != Fast::Other && constant(from.a);
                break;
            case Code::Jump:
                code = Fast::Jump;
                break;
            case Code::Return:
                // A constant's value is given from the instruction.
                code = constant(from.a) ? Fast::ReturnK : Fast::Return;
                break;
            case Code::ReturnNothing:
            case Code::End:
                code = Fast::End;
                break;
            case Code::Move:
                code = Fast::Move;
                constant_slots |= constant(from.a);
                break;
            case Code::Combine:
                code = form(kArithmetic, from.op, constant(from.b));
                constant_slots |= code != Fast::Other && constant(from.a);
                // A typed form reads both operands of `\` and MOD from their slots.
                if (from.op == ast::BinaryOp::Mod || from.op == ast::BinaryOp::IntDiv)
                    constant_slots |= constant(from.a) || constant(from.b);
                break;
            case Code::Find:
                code = Fast::Find;
                break;
            case Code::Call:
                code = Fast::Call;
                break;
            case Code::Case:
                code = case_form(from.op);
                break;
            case Code::CaseRange:
                code = Fast::CaseRange;
                break;
            case Code::Negate:
                // A constant is read from its slot.
                code = Fast::Negate;
                constant_slots |= constant(from.a);
                break;
            default:
                break;
        }
        // A text parameter site reads its parameter with no operand of its own.
        if (from.code == Code::FindText)
            compared_only_ &= ~(std::uint32_t{1} << sites_[from.site].text_parameter);
        codes.push_back(code);
        // A parameter that only a comparison of the stream over doubles reads compares the same
        // as the double of an Integer below 2^53.
        const bool compares = (code >= Fast::JumpUnless && code <= Fast::TestGeK) ||
                              (code >= Fast::CaseEq && code <= Fast::CaseRange);
        for (const Operand operand : {from.a, from.b})
            if (operand.source == Source::Parameter && !compares)
                compared_only_ &= ~(std::uint32_t{1} << operand.index);
    }
    const std::size_t parameters = routine_.params.size();
    const std::size_t registers_from = parameters + (constant_slots ? constants_.size() : 0);
    if (registers_from + kMaxFastRegisters > kMaxFastSlots) return;
    const auto slot = [&](Operand operand) {
        std::size_t at = operand.index;
        if (operand.source == Source::Constant) at += parameters;
        if (operand.source == Source::Register) at += registers_from;
        return static_cast<std::uint8_t>(at);
    };
    if (constant_slots)
        for (const Number& value : constants_) fast_constants_.push_back(value.as_f64());
    constant_slots_ = static_cast<std::uint8_t>(fast_constants_.size());
    fast_registers_from_ = static_cast<std::uint8_t>(registers_from);
    fast_.reserve(instructions_.size());
    for (std::size_t i = 0; i < instructions_.size(); ++i) {
        const Instruction& from = instructions_[i];
        FastInstruction to;
        to.code = codes[i];
        to.a = slot(from.a);
        to.b = slot(from.b);
        if (constant(from.b)) to.k = constants_[from.b.index].as_f64();
        if (to.code == Fast::ReturnK) to.k = constants_[from.a.index].as_f64();
        if (to.code == Fast::Statement) to.word = statements_[from.jump].position;
        to.target = slot(Operand{Source::Register, from.target});
        to.site = from.site;
        to.jump = from.jump;
        if (to.code == Fast::Call) to.a = slot(Operand{Source::Register, sites_[from.site].first});
        // A range's high end is the constant after its low one.
        if (to.code == Fast::CaseRange) {
            to.target = static_cast<std::uint8_t>(case_highs_.size());
            case_highs_.push_back(constants_[from.b.index + 1].as_f64());
        }
        fast_.push_back(to);
    }
    find_purity();
}

struct FrameCode::Run {
    Run(Interpreter& interpreter, const FrameCode& code, const VariableRegistry::CallScope* scope,
        Value& result, Run* caller = nullptr, const Number* arguments = nullptr,
        const double* float_arguments = nullptr, std::uint8_t float_kinds = 0)
        : interpreter(interpreter),
          code(code),
          scope(scope),
          result(result),
          caller(caller),
          arguments(arguments),
          float_arguments(float_arguments),
          float_kinds(float_kinds) {}
    Interpreter& interpreter;
    const FrameCode& code;
    // The call's scope; null while the parameters are only the numbers at `arguments`.
    const VariableRegistry::CallScope* scope;
    Value& result;
    // The run whose code made this call, when this one has no scope yet.
    Run* caller;
    const Number* arguments;
    // In place of `arguments` when the caller ran over doubles; `float_kinds` has the bits of
    // those that hold Integers (a typed form's).
    const double* float_arguments;
    std::uint8_t float_kinds;
    // The scope made for a deferred run, dropped when its call ends (also when an error
    // unwinds it); `next` links the runs down the chain while their scopes are made.
    std::optional<VariableRegistry::CallScope> own;
    Run* next = nullptr;
    // The number a RETURN gave (Flow::ReturnedNumber).
    Number number;
    // The routine each Find found, for its Call; set before it is read.
    const Callable* routines[kMaxSites];
};

Value FrameCode::parameter(std::size_t index, const Run& run) const {
    return run.interpreter.get_variable(routine_.params[index].name);
}

const Value* FrameCode::bound_text(std::size_t index, const Run& run) const {
    if (!run.scope || run.interpreter.has_namespace() ||
        routine_.param_symbols[index]->reserved.load(std::memory_order_relaxed))
        return nullptr;
    const Value& bound = run.scope->parameter(index);
    return bound.is_string() ? &bound : nullptr;
}

bool FrameCode::text_site_result(const Callable& routine, const Value& text,
                                 const std::int64_t* counts, Number& measured, Value& sliced) {
    if (routine.params.size() == 1) {
        measured = Number::integer(routine.text_measure(text.as_text(), text.text_is_ascii()));
        return true;
    }
    const std::string_view part = routine.text_slice(text.as_text(), text.text_is_ascii(), counts);
    // The whole text is shared, as the builtin hands its argument back.
    sliced = part.size() == text.as_text().size() ? text : Value::from_text(part);
    return false;
}

// A parameter's number where it is bound, while reading it is a plain read; None otherwise
// (then it is read the general way).
inline Number FrameCode::parameter_number(std::size_t index, const Run& run) const {
    if (run.interpreter.has_namespace() ||
        routine_.param_symbols[index]->reserved.load(std::memory_order_relaxed)) [[unlikely]]
        return {};
    if (run.scope) return numbers::number_in(&run.scope->parameter(index));
    if (run.float_arguments) [[likely]] {
        const double value = run.float_arguments[index];
        return run.float_kinds >> index & 1 ? Number::integer(static_cast<std::int64_t>(value))
                                            : Number::floating(value);
    }
    return run.arguments[index];
}

inline const Callable* FrameCode::find_routine(std::size_t site, Interpreter& interpreter) const {
    const FoundRoutine& found = found_[site];
    if (found.generation.load(std::memory_order_acquire) == interpreter.functions().generation() &&
        !interpreter.has_namespace()) [[likely]]
        return found.routine.load(std::memory_order_relaxed);
    return find_routine_slow(site, interpreter);
}

inline const Callable* FrameCode::found_routine(std::size_t site, Interpreter& interpreter) const {
    const FoundRoutine& found = found_[site];
    if (found.generation.load(std::memory_order_acquire) == interpreter.functions().generation() &&
        !interpreter.has_namespace()) [[likely]]
        return found.routine.load(std::memory_order_relaxed);
    return nullptr;
}

bool FrameCode::text_site_takes(std::size_t at, const Callable& routine,
                                Interpreter& interpreter) const {
    const Site& site = sites_[at];
    if (routine.is_builtin &&
        (routine.variadic ||
         (site.args.size() == 1 ? routine.text_measure == nullptr : routine.text_slice == nullptr)))
        return false;
    // The calls among the other arguments find what they find under the same generation of
    // the table, so what is looked at here holds while this look-up does.
    for (std::size_t k = at + 1; k < site.nested_end; ++k) {
        const Callable* nested = find_routine_slow(k, interpreter);
        if (!nested || !nested->is_builtin) return false;
    }
    return true;
}

const Callable* FrameCode::find_routine_slow(std::size_t at, Interpreter& interpreter) const {
    const Site& site = sites_[at];
    // The generation read before the look-up: a change while it runs makes the next one look
    // again.
    const std::uint64_t generation = interpreter.functions().generation();
    const Callable* routine = nullptr;
    if (interpreter.has_namespace() || !interpreter.cached_routine(*site.name, routine))
        routine = lookup_routine(*site.name, interpreter);
    // The tree walker checks the count before it evaluates any argument; arrays and builtins
    // take their arguments their own way, but for value-only builtins given no text (the
    // general call reads a text where it lies, which beats a copy into a register), and a
    // measure or slice builtin at a text parameter site (its first register is never written:
    // the Call reads the parameter where it is bound).
    if (!routine || site.args.size() != routine->params.size())
        routine = nullptr;
    else if (site.text_parameter >= 0)
        routine = text_site_takes(at, *routine, interpreter) ? routine : nullptr;
    else if (routine->is_builtin && (!routine->value_only || routine->variadic || site.texts ||
                                     site.args.size() > kBuiltinArguments))
        routine = nullptr;
    if (!interpreter.has_namespace()) {
        found_[at].routine.store(routine, std::memory_order_relaxed);
        found_[at].generation.store(generation, std::memory_order_release);
    }
    return routine;
}

namespace {
// Opens a call scope in place (the scope can be neither copied nor moved).
struct ScopeOpener {
    VariableRegistry& registry;
    operator VariableRegistry::CallScope() const { return registry.open_call_scope(); }
};
}  // namespace

void FrameCode::make_scope(Run& run) {
    if (run.scope) [[likely]]
        return;
    // The outermost run without a scope; the runs between are linked downwards on the way.
    Run* top = &run;
    while (top->caller && !top->caller->scope) {
        top->caller->next = top;
        top = top->caller;
    }
    for (Run* at = top; at;) {
        const std::vector<Symbol*>& symbols = at->code.routine_.param_symbols;
        // The call-stack entry comes with the scope: only the debugger and the trace read the
        // call stack, and both run on the tree walker, which needs the scopes first.
        at->interpreter.push_call_frame(at->code.routine_);
        at->own.emplace(ScopeOpener{at->interpreter.registry()});
        at->own->bind_each(symbols.data(), symbols.size(), [&](std::size_t i) {
            if (!at->float_arguments) return at->arguments[i].value();
            const double value = at->float_arguments[i];
            return at->float_kinds >> i & 1 ? Value::from_int(static_cast<std::int64_t>(value))
                                            : Value::from_float(value);
        });
        at->scope = &*at->own;
        Run* const below = at == &run ? nullptr : at->next;
        at->next = nullptr;
        at = below;
    }
}

void FrameCode::hand_over(std::size_t index, Interpreter& interpreter) const {
    // The rest of the statement's block goes to the tree walker, then the rest of each block
    // around it, as the IF statements holding them would go on.
    const StatementSite& site = statements_[index];
    resume_block(*site.block, interpreter, site.index, site.block == routine_.body);
    for (std::int32_t up = site.parent; up >= 0; up = statements_[up].parent) {
        const StatementSite& outer = statements_[up];
        resume_block(*outer.block, interpreter, outer.index + 1, outer.block == routine_.body);
    }
}

FrameCode::Flow FrameCode::hand_over_run(std::size_t index, Run& run) const {
    const bool done = shielded(run.interpreter, [&] {
        make_scope(run);
        hand_over(index, run.interpreter);
    });
    return done ? Flow::HandedOver : Flow::NoValue;
}

inline bool FrameCode::enter_statement(std::size_t index, Run& run, Flow& flow,
                                       bool& settled) const {
    Interpreter& interpreter = run.interpreter;
    const StatementSite& site = statements_[index];
    if (!settled) {
        // A stop and the end raise the unusual flag first (it is never lowered), so of
        // should_stop_block only this context's own control bits are left to test.
        if (interpreter.anything_unusual() || interpreter.return_or_exit_requested()) [[unlikely]] {
            flow = hand_over_run(index, run);
            return false;
        }
        settled = true;
        // Only code that ran since the last start can have recorded another file.
        if (one_file_ && site.file && site.file != interpreter.recorded_file) [[unlikely]]
            interpreter.set_current_file(site.statement->position.file);
    }
    // record_position with the position made when the code was.
    interpreter.set_position_word(site.position);
    if (!one_file_ && site.file && site.file != interpreter.recorded_file) [[unlikely]]
        interpreter.set_current_file(site.statement->position.file);
    if (interpreter.count_statement() > kStatementBudget) [[unlikely]] {
        // Where the budget starts again (another context waits) the tree walker goes on from
        // here: the run's loop keeps none of its state across the call.
        flow = interpreter.budget_starts_again() ? hand_over_run(index, run) : Flow::NoValue;
        return false;
    }
    return true;
}

inline FrameCode::Flow FrameCode::guarded(Run& run) const {
    Flow flow = Flow::NoValue;
    shielded(run.interpreter, [&] { flow = fast_.empty() ? run_numbers(run) : run_fast(run); });
    return flow;
}

inline Number FrameCode::run_deferred(Run& caller, const Number* arguments,
                                      const double* float_arguments, Value& other,
                                      std::uint8_t float_kinds) const {
    Interpreter& interpreter = caller.interpreter;
    if (!interpreter.enter_call()) [[unlikely]]
        return {};
    // The caller's statement goes on at its own position when the call ends.
    const Interpreter::KeptPosition position(interpreter);
    Run run(interpreter, *this, nullptr, other, &caller, arguments, float_arguments, float_kinds);
    // The scope and the call-stack entry, if they were made, then the call level go when the
    // call ends.
    struct Leave {
        Run& run;
        ~Leave() {
            if (run.own) {
                run.own.reset();
                run.interpreter.pop_call_frame();
            }
            run.interpreter.leave_call();
        }
    } leave{run};
    const Flow flow = guarded(run);
    if (flow == Flow::ReturnedNumber) [[likely]]
        return run.number;
    if (flow != Flow::Returned) finish_without_number(run, flow);
    return {};
}

FrameCode::Flow FrameCode::run_numbers(Run& run) const {
    alignas(Number) unsigned char storage[kMaxRegisters * sizeof(Number)];
    Number* const registers = reinterpret_cast<Number*>(storage);
    for (std::size_t i = 0; i < registers_; ++i) new (registers + i) Number();
    return run_numbers_from(run, instructions_.data(), registers, false);
}

FrameCode::Flow FrameCode::run_numbers_from(Run& run, const Instruction* at, Number* registers,
                                            bool settled) const {
    Interpreter& interpreter = run.interpreter;
    const auto number = [&] [[gnu::always_inline]] (Operand from) -> Number {
        if (from.source == Source::Register) return registers[from.index];
        if (from.source == Source::Constant) return constants_[from.index];
        return parameter_number(from.index, run);
    };
    const Instruction* const code = instructions_.data();
    // Threaded: each instruction jumps straight to the next one's code.
    static const void* const kLabels[] = {
#define VELTO_LABEL(name) &&numbers_##name,
        VELTO_FRAME_CODES(VELTO_LABEL)
#undef VELTO_LABEL
    };
#define VELTO_NUMBERS_NEXT goto* kLabels[static_cast<std::size_t>(at->code)]
    VELTO_NUMBERS_NEXT;
numbers_Statement : {
    Flow flow;
    if (!enter_statement(at->jump, run, flow, settled)) [[unlikely]]
        return flow;
    ++at;
    VELTO_NUMBERS_NEXT;
}
numbers_JumpUnless : {
    const Number condition = number(at->a);
    if (!condition.valid()) [[unlikely]]
        return run_values(run, at, registers, -1, Value());
    at = condition.truthy() ? at + 1 : code + at->jump;
    VELTO_NUMBERS_NEXT;
}
numbers_TestJump : {
    const Number a = number(at->a);
    const Number b = number(at->b);
    if (a.valid() && b.valid()) [[likely]] {
        if (const Number condition = numbers::combine(at->op, a, b); condition.valid()) [[likely]] {
            at = condition.truthy() ? at + 1 : code + at->jump;
            VELTO_NUMBERS_NEXT;
        }
    }
    return run_values(run, at, registers, -1, Value());
}
numbers_Jump:
    at = code + at->jump;
    VELTO_NUMBERS_NEXT;
numbers_Return : {
    const Number value = number(at->a);
    if (!value.valid()) [[unlikely]]
        return run_values(run, at, registers, -1, Value());
    run.number = value;
    return Flow::ReturnedNumber;
}
numbers_ReturnNothing:
numbers_End:
    return Flow::NoValue;
numbers_Move : {
    const Number value = number(at->a);
    if (!value.valid()) [[unlikely]]
        return run_values(run, at, registers, -1, Value());
    registers[at->target] = value;
    ++at;
    VELTO_NUMBERS_NEXT;
}
numbers_Combine : {
    const Number a = number(at->a);
    const Number b = number(at->b);
    if (a.valid() && b.valid()) [[likely]] {
        if (const Number result = numbers::combine(at->op, a, b); result.valid()) [[likely]] {
            registers[at->target] = result;
            ++at;
            VELTO_NUMBERS_NEXT;
        }
    }
    return run_values(run, at, registers, -1, Value());
}
numbers_Find:
numbers_FindText : {
    const Site& site = sites_[at->site];
    if (const Callable* routine = find_routine(at->site, interpreter)) [[likely]] {
        run.routines[at->site] = routine;
        ++at;
        VELTO_NUMBERS_NEXT;
    }
    make_scope(run);
    Value result = call_routine(*site.name, site.args, interpreter);
    settled = false;
    const int target = at->target;
    at = code + at->jump;
    registers[target] = numbers::number_in(&result);
    if (!registers[target].valid())
        return run_values(run, at, registers, target, std::move(result));
    VELTO_NUMBERS_NEXT;
}
numbers_CallText : {
    const Site& site = sites_[at->site];
    const Callable& routine = *run.routines[at->site];
    const auto parameter = static_cast<std::size_t>(site.text_parameter);
    if (routine.is_builtin) {
        const Value* text = bound_text(parameter, run);
        if (!text) return run_values(run, at, registers, -1, Value());
        settled = false;
        std::int64_t counts[2];
        for (std::size_t i = 1; i < site.args.size(); ++i)
            counts[i - 1] = registers[site.first + i].as_i64();
        Number measured;
        Value sliced;
        const int target = at->target;
        ++at;
        if (text_site_result(routine, *text, counts, measured, sliced)) {
            registers[target] = measured;
            VELTO_NUMBERS_NEXT;
        }
        return run_values(run, at, registers, target, std::move(sliced));
    }
    registers[site.first] = parameter_number(parameter, run);
    if (!registers[site.first].valid()) return run_values(run, at, registers, -1, Value());
}
    // On to the Call, the parameter in its register.
numbers_Call : {
    const Site& site = sites_[at->site];
    const Callable& routine = *run.routines[at->site];
    Value result;
    const Number* arguments = registers + site.first;
    const int target = at->target;
    settled = false;
    if (routine.is_builtin) {
        if (routine.number_function.function) {
            registers[target] = apply(routine.number_function, arguments[0]);
            ++at;
            VELTO_NUMBERS_NEXT;
        }
        result = builtin_over(routine, arguments, site.args.size(), interpreter);
    } else if (!routine.plain || interpreter.has_byref_aliases()) [[unlikely]] {
        make_scope(run);
        ValueRegisters<kMaxParameters> values(site.args.size());
        for (std::size_t i = 0; i < site.args.size(); ++i) values.data()[i] = arguments[i].value();
        result = call_with_arguments(
            routine, site.args, std::span<Value>(values.data(), site.args.size()), interpreter);
    } else if (const FrameCode* callee = for_frame_call(routine, interpreter)) [[likely]] {
        const Number got = callee->run_deferred(run, arguments, nullptr, result);
        if (got.valid()) [[likely]] {
            registers[target] = got;
            ++at;
            VELTO_NUMBERS_NEXT;
        }
    } else {
        make_scope(run);
        result = call_plain_numbers(routine, arguments, interpreter);
    }
    ++at;
    registers[target] = numbers::number_in(&result);
    if (!registers[target].valid()) [[unlikely]]
        return run_values(run, at, registers, target, std::move(result));
    VELTO_NUMBERS_NEXT;
}
numbers_Case:
numbers_CaseRange : {
    const Number selector = number(at->a);
    if (!selector.valid()) [[unlikely]]
        return run_values(run, at, registers, -1, Value());
    const bool holds = case_holds(*at, constants_, selector.as_f64());
    at = holds == (at->site == kOnMatch) ? code + at->jump : at + 1;
    VELTO_NUMBERS_NEXT;
}
numbers_Negate : {
    const Number value = number(at->a);
    if (value.kind == numbers::NumberKind::Integer)
        registers[at->target] = Number::integer(ops::neg(value.i));
    else if (value.kind == numbers::NumberKind::Float)
        registers[at->target] = Number::floating(ops::neg(value.f));
    else
        return run_values(run, at, registers, -1, Value());
    ++at;
    VELTO_NUMBERS_NEXT;
}
numbers_Not : {
    const Number value = number(at->a);
    if (!value.valid()) return run_values(run, at, registers, -1, Value());
    registers[at->target] = Number::boolean(!value.truthy());
    ++at;
    VELTO_NUMBERS_NEXT;
}
numbers_Load:
numbers_Tree:
    return run_values(run, at, registers, -1, Value());
#undef VELTO_NUMBERS_NEXT
}

bool FrameCode::load_parameters(const Run& run, double* slots, std::uint8_t& kinds) const {
    kinds = 0;
    for (std::size_t i = 0; i < routine_.params.size(); ++i) {
        const Number value = parameter_number(i, run);
        if (value.kind == numbers::NumberKind::Float) [[likely]] {
            slots[i] = value.f;
            continue;
        }
        if (value.kind != numbers::NumberKind::Integer ||
            !(__builtin_fabs(static_cast<double>(value.i)) < ops::kExactDouble))
            return false;
        slots[i] = static_cast<double>(value.i);
        // Compared only, the Integer gives what its double gives; else a typed form takes it.
        if (compared_only_ >> i & 1) continue;
        if (typed_.empty()) return false;
        kinds = static_cast<std::uint8_t>(kinds | 1u << i);
    }
    return true;
}

// A call of this code from its own stream over doubles, kept on the frame stack rather than the
// native one: what the native call keeps (its run, its Value result, the caller's position) and
// its slots, and where the caller goes on.
struct FrameCode::Frame {
    Frame* caller_frame = nullptr;  // null when the caller is the run on the native stack
    double* caller_slots = nullptr;
    const FastInstruction* resume = nullptr;  // the caller's Call
    Value other;                              // the run's `result`
    alignas(Run) unsigned char run_bytes[sizeof(Run)];
    alignas(Interpreter::KeptPosition) unsigned char kept_bytes[sizeof(Interpreter::KeptPosition)];
    // Registers are written before they are read; a frame's hold what its last call left.
    double slots[kMaxFastSlots] = {};

    Run& run() noexcept { return *std::launder(reinterpret_cast<Run*>(run_bytes)); }
    // The call ends as run_deferred ends one: the scope and call-stack entry if they were made,
    // the call level, then the caller's position.
    void leave() noexcept {
        Run& ended = run();
        Interpreter& interpreter = ended.interpreter;
        if (ended.own) {
            ended.own.reset();
            interpreter.pop_call_frame();
        }
        interpreter.leave_call();
        ended.~Run();
        std::launder(reinterpret_cast<Interpreter::KeptPosition*>(kept_bytes))->~KeptPosition();
    }
};

// The frames of the recursions running on this thread, in one block allocated on first use and
// made ready as deep as they were used (runs point into their callers' slots, so frames never
// move). A run of frame code started from inside another's call pushes its frames above that
// one's. Deeper recursions go on on the native stack, where the call depth is checked against
// the room left.
class FrameCode::FrameStack {
  public:
    FrameStack() = default;
    FrameStack(const FrameStack&) = delete;
    FrameStack& operator=(const FrameStack&) = delete;
    ~FrameStack() {
        for (Frame* frame = begin_; frame != ready_; ++frame) frame->~Frame();
        if (begin_) ::operator delete(begin_, std::align_val_t(alignof(Frame)));
    }
    // Room for one more frame; null when the block is full or there is no memory for it.
    [[gnu::always_inline]] Frame* push() noexcept {
        if (top_ == ready_) [[unlikely]]
            if (!make_ready()) return nullptr;
        return top_++;
    }
    void pop() noexcept { --top_; }

  private:
    static constexpr std::size_t kFrames = 2048;
    bool make_ready() noexcept {
        if (!begin_) {
            void* const block = ::operator new(kFrames * sizeof(Frame),
                                               std::align_val_t(alignof(Frame)), std::nothrow);
            if (!block) return false;
            begin_ = top_ = ready_ = static_cast<Frame*>(block);
        }
        if (ready_ == begin_ + kFrames) return false;
        new (ready_) Frame();
        ++ready_;
        return true;
    }
    Frame* begin_ = nullptr;
    Frame* top_ = nullptr;
    Frame* ready_ = nullptr;  // frames below are constructed
};

FrameCode::FrameStack& FrameCode::frame_stack() {
    static thread_local FrameStack stack;
    return stack;
}

inline void FrameCode::copy_parameters(const double* from, double* slots) const {
    switch (parameters_) {
        case 2:
            slots[1] = from[1];
            [[fallthrough]];
        case 1:
            slots[0] = from[0];
            [[fallthrough]];
        case 0:
            break;
        default:
            for (std::size_t i = 0; i < parameters_; ++i) slots[i] = from[i];
    }
}

inline void FrameCode::prepare_slots(double* slots) const {
    for (std::size_t i = 0; i < constant_slots_; ++i) slots[parameters_ + i] = fast_constants_[i];
}

void FrameCode::finish_without_number(Run& run, Flow flow) const {
    // The implicit result reads the routine's locals, and a RETURN left by the tree walker its
    // value.
    make_scope(run);
    Interpreter& interpreter = run.interpreter;
    if (flow == Flow::HandedOver && interpreter.end_return())
        run.result = interpreter.returned_value();
    else
        run.result = implicit_result(routine_, interpreter);
}

FrameCode::OtherCall FrameCode::call_other(Run& run, const Callable& routine,
                                           const double* arguments, Number& got,
                                           Value& other) const {
    // As on the native stack: what goes wrong in the callee's code beyond its own guard (making
    // its code, its implicit result) ends this call's run.
    OtherCall made = OtherCall::Failed;
    shielded(run.interpreter, [&] {
        if (routine.is_builtin) {
            if (routine.number_function.function) {
                got = apply(routine.number_function, Number::floating(arguments[0]));
                made = OtherCall::Called;
                return;
            }
            other = builtin_over(routine, arguments, routine.params.size(), run.interpreter);
            got = numbers::number_in(&other);
            made = OtherCall::Called;
            return;
        }
        const FrameCode* callee = nullptr;
        if (routine.plain && !run.interpreter.has_byref_aliases())
            callee = for_frame_call(routine, run.interpreter);
        if (!callee) {
            made = OtherCall::General;
            return;
        }
        got = callee->run_deferred(run, nullptr, arguments, other);
        made = OtherCall::Called;
    });
    return made;
}

FrameCode::Flow FrameCode::run_fast(Run& first) const {
    return run_form<false>(first, nullptr, 0);
}

template <bool kTyped>
FrameCode::Flow FrameCode::run_form(Run& first, double* typed_slots, std::uint8_t kinds) const {
    double own_slots[kTyped ? 1 : kMaxFastSlots];
    double* const first_slots = kTyped ? typed_slots : own_slots;
    if constexpr (!kTyped) {
        // A recursion made on the native stack takes its parameters from the caller's run of
        // this code, which read its own the plain way (and reads them again when a callee made
        // the scopes). The Integer parameters, by bit: the run goes on the typed form of
        // those, if any.
        if (first.float_arguments && &first.caller->code == this) {
            copy_parameters(first.float_arguments, first_slots);
            kinds = first.float_kinds;
        } else if (!load_parameters(first, first_slots, kinds)) {
            return run_numbers(first);
        }
        prepare_slots(first_slots);
        // Every register is handed over when the run goes on over numbers. The registers never
        // reach past the slots (make_fast_form keeps room for all of them).
        std::memset(first_slots + fast_registers_from_, 0, kMaxFastRegisters * sizeof(double));
        if (kinds) return run_form<true>(first, first_slots, kinds);
    }
    // Each instruction's kinds, none in the stream over Floats.
#define VELTO_KINDS(at) (kTyped ? (at)->kinds : std::uint8_t{0})
    // The Integer parameters of every call this run makes on the frame stack.
    const std::uint8_t run_kinds = kTyped ? kinds : 0;
    const TypedForm* const typed = kTyped ? &typed_[kinds - 1] : nullptr;
    const std::uint8_t* const whole = kTyped ? typed->whole_registers.data() : nullptr;
    Interpreter& interpreter = first.interpreter;
    // Code from one file records it once: a call that runs code elsewhere puts it back when it
    // ends.
    if (file_ && file_ != interpreter.recorded_file) [[unlikely]]
        interpreter.set_current_file(statements_.front().statement->position.file);
    // The call whose code runs: `first`, or the innermost frame of a recursion on the frame
    // stack.
    Run* run = &first;
    double* slots = first_slots;
    Frame* frame = nullptr;
    FrameStack* stack = nullptr;
    // Frames still open when something unwinds the run end as their calls would.
    struct Unwind {
        FrameStack*& stack;
        Frame*& frame;
        ~Unwind() {
            if (!stack) return;
            while (frame) {
                Frame* const done = frame;
                frame = done->caller_frame;
                done->leave();
                stack->pop();
            }
        }
    } unwind{stack, frame};
    const FastInstruction* const code = kTyped ? typed->code.data() : fast_.data();
    const FastInstruction* at = code;
    bool settled = false;
    Flow flow = Flow::NoValue;
    // What a call gave: a number, or when that is not valid, the Value in `returned`.
    Number got;
    Value returned;
    std::optional<std::string> failure;
    // The statement counter while it is counted here: a statement that would pass
    // `budget_end` is counted by count_within_budget. While a context runs frame code it holds
    // the run's turn, which it gives only where the unusual flag is looked at (a waiter raises
    // it first, and each call's first statement looks at it): nothing else counts meanwhile,
    // so the counter is read and written plainly. Only code run outside this stream (a call
    // that is no recursion on the frame stack) may yield.
    std::atomic<std::uint64_t>& counter = interpreter.shared().statement_counter;
    std::uint64_t budget_end = 0;
    const auto refresh_budget = [&] {
        budget_end =
            interpreter.shared().yield_mark.load(std::memory_order_relaxed) + kStatementBudget;
    };
    refresh_budget();
    // The end of the call on top of the frame stack; the run goes on in its caller at the Call.
    const auto pop_frame = [&] {
        Frame* const done = frame;
        frame = done->caller_frame;
        slots = done->caller_slots;
        at = done->resume;
        run = frame ? &frame->run() : &first;
        done->leave();
        stack->pop();
    };
    // Threaded: each instruction jumps straight to the next one's code.
    static const void* const kLabels[] = {
#define VELTO_FRAME_FAST_LABEL(name) &&fast_##name,
        VELTO_FRAME_FAST_CODES(VELTO_FRAME_FAST_LABEL)
#undef VELTO_FRAME_FAST_LABEL
    };
#define VELTO_NEXT goto* kLabels[static_cast<std::size_t>(at->code)]
#define VELTO_FINISH(result) \
    do {                     \
        flow = (result);     \
        goto finished;       \
    } while (false)
#define VELTO_LEAVE                                                                               \
    VELTO_FINISH(leave_fast(*run, static_cast<std::size_t>(at - code), slots, whole, settled, -1, \
                            {}, nullptr))
    // After a call: on over numbers from the instruction after the Call at `at`, its result
    // `number` in its register (else `returned`).
#define VELTO_LEAVE_AFTER_CALL(number)                                                          \
    VELTO_FINISH(leave_fast(*run, static_cast<std::size_t>(at + 1 - code), slots, whole, false, \
                            instructions_[static_cast<std::size_t>(at - code)].target, number,  \
                            &returned))
    // The number a slot's value stands for, an Integer where `whole` (a typed form's kind).
#define VELTO_NUMBER(value, whole) \
    ((whole) ? Number::integer(static_cast<std::int64_t>(value)) : Number::floating(value))
#define VELTO_TEST(name, holds)                            \
    fast_##name : at = (holds) ? at + 1 : code + at->jump; \
    VELTO_NEXT;
#define VELTO_ARITHMETIC(name, value)          \
    fast_##name : slots[at->target] = (value); \
    ++at;                                      \
    VELTO_NEXT;
    VELTO_NEXT;
fast_Statement:
    // enter_statement for code from one file, with the budget's end known.
    if (!settled) [[unlikely]] {
        if (interpreter.anything_unusual() || interpreter.return_or_exit_requested()) [[unlikely]]
            VELTO_FINISH(hand_over_run(at->jump, *run));
        settled = true;
    }
    interpreter.set_position_word(at->word);
    if (const std::uint64_t now = counter.load(std::memory_order_relaxed) + 1; now <= budget_end)
        [[likely]] {
        counter.store(now, std::memory_order_relaxed);
    } else if (counter.store(now, std::memory_order_relaxed);
               interpreter.statements_since_yield() > kStatementBudget) {
        // Past the budget: the report, or where it starts again (another context waits), the
        // tree walker from here.
        VELTO_FINISH(interpreter.budget_starts_again() ? hand_over_run(at->jump, *run)
                                                       : Flow::NoValue);
    } else {
        refresh_budget();  // the mark moved
    }
    ++at;
    VELTO_NEXT;
fast_StatementFiles:
    if (!enter_statement(at->jump, *run, flow, settled)) [[unlikely]]
        goto finished;
    ++at;
    VELTO_NEXT;
fast_JumpUnless : {
    const double condition = slots[at->a];
    at = ops::truthy(condition) ? at + 1 : code + at->jump;
    VELTO_NEXT;
}
    VELTO_FRAME_FAST_TESTS(VELTO_TEST)
#define VELTO_CASE(name, holds)                                                      \
    fast_##name : at = (holds) == (at->site == kOnMatch) ? code + at->jump : at + 1; \
    VELTO_NEXT;
    VELTO_FRAME_FAST_CASES(VELTO_CASE)
#undef VELTO_CASE
fast_Jump:
    at = code + at->jump;
    VELTO_NEXT;
fast_Return:
    if (!frame) [[unlikely]] {
        first.number = VELTO_NUMBER(slots[at->a], VELTO_KINDS(at) & kLeftWhole);
        return Flow::ReturnedNumber;
    }
    {
        const double value = slots[at->a];
        const bool integer = (VELTO_KINDS(at) & kLeftWhole) != 0;
        pop_frame();
        // The caller takes the result as the kind its form has there; another goes on over
        // numbers.
        if (integer != ((VELTO_KINDS(at) & kResultWhole) != 0)) [[unlikely]]
            VELTO_LEAVE_AFTER_CALL(VELTO_NUMBER(value, integer));
        slots[at->target] = value;
        goto resumed;
    }
fast_ReturnK:
    if (!frame) [[unlikely]] {
        first.number = Number::floating(at->k);
        return Flow::ReturnedNumber;
    }
    {
        const double value = at->k;
        pop_frame();
        if (VELTO_KINDS(at) & kResultWhole) [[unlikely]]
            VELTO_LEAVE_AFTER_CALL(Number::floating(value));
        slots[at->target] = value;
        goto resumed;
    }
fast_End:
    VELTO_FINISH(Flow::NoValue);
fast_Move:
    slots[at->target] = slots[at->a];
    ++at;
    VELTO_NEXT;
fast_Negate:
    // (Of a typed form's Integer too: its double is below 2^53.)
    slots[at->target] = ops::neg(slots[at->a]);
    ++at;
    VELTO_NEXT;
    VELTO_FRAME_FAST_ARITHMETIC(VELTO_ARITHMETIC)
fast_Div:
    // A zero divisor is reported over numbers.
    if (!ops::div_defined(slots[at->b])) [[unlikely]]
        VELTO_LEAVE;
    slots[at->target] = ops::div(slots[at->a], slots[at->b]);
    ++at;
    VELTO_NEXT;
fast_DivK:
    if (!ops::div_defined(at->k)) [[unlikely]]
        VELTO_LEAVE;
    slots[at->target] = ops::div(slots[at->a], at->k);
    ++at;
    VELTO_NEXT;
    // + - * of two Integers while the result stays below 2^53, where the double is exact and
    // Integer arithmetic does not wrap; `\` and MOD of the operands as whole numbers.
#define VELTO_WHOLE(name, value)                                        \
    fast_##name : {                                                     \
        const double result = (value);                                  \
        if (!(__builtin_fabs(result) < ops::kExactDouble)) [[unlikely]] \
            VELTO_LEAVE;                                                \
        slots[at->target] = result;                                     \
        ++at;                                                           \
        VELTO_NEXT;                                                     \
    }
    VELTO_WHOLE(AddWhole, ops::add(slots[at->a], slots[at->b]))
    VELTO_WHOLE(SubWhole, ops::sub(slots[at->a], slots[at->b]))
    VELTO_WHOLE(MulWhole, ops::mul(slots[at->a], slots[at->b]))
#undef VELTO_WHOLE
fast_ModWhole:
fast_IntDivWhole : {
    // The operator as the stream over numbers computes it; a zero divisor (and the one
    // overflowing quotient) is reported there.
    const Number result =
        numbers::combine(at->code == Fast::ModWhole ? ast::BinaryOp::Mod : ast::BinaryOp::IntDiv,
                         VELTO_NUMBER(slots[at->a], VELTO_KINDS(at) & kLeftWhole),
                         VELTO_NUMBER(slots[at->b], VELTO_KINDS(at) & kRightWhole));
    if (!result.valid() || !(__builtin_fabs(static_cast<double>(result.i)) < ops::kExactDouble))
        [[unlikely]]
        VELTO_LEAVE;
    slots[at->target] = static_cast<double>(result.i);
    ++at;
    VELTO_NEXT;
}
fast_Find : {
    // Over numbers the look-up is made afresh and a call that is not a user routine's made the
    // general way.
    const Callable* const routine = found_routine(at->site, interpreter);
    if (!routine) [[unlikely]]
        VELTO_LEAVE;
    run->routines[at->site] = routine;
    ++at;
    VELTO_NEXT;
}
fast_Call : {
    const Callable& routine = *run->routines[at->site];
    // A recursion is this code again, under the checks its first call passed (no BYREF alias
    // is active while frame code runs: none is when it starts, and a callee's go with it). It
    // runs on the frame stack, as run_deferred would run it.
    if (&routine == &routine_) [[likely]] {
        // A recursion given other kinds than this run's runs its own form over numbers.
        if ((VELTO_KINDS(at) & ~kResultWhole) != run_kinds) [[unlikely]]
            VELTO_LEAVE;
        if (!stack) stack = &frame_stack();
        if (Frame* const next = stack->push()) [[likely]] {
            if (!interpreter.enter_call_off_stack()) [[unlikely]] {
                stack->pop();
                got = {};
                returned = Value();
                goto called;
            }
            new (next->kept_bytes) Interpreter::KeptPosition(interpreter);
            new (next->run_bytes) Run(interpreter, *this, nullptr, next->other, run, nullptr,
                                      slots + at->a, run_kinds);
            next->caller_frame = frame;
            next->caller_slots = slots;
            next->resume = at;
            copy_parameters(slots + at->a, next->slots);
            prepare_slots(next->slots);
            frame = next;
            run = &next->run();
            slots = next->slots;
            settled = false;
            at = code;
            VELTO_NEXT;
        }
        got = run_deferred(*run, nullptr, slots + at->a, returned, run_kinds);
        goto called;
    }
    // A math builtin that gives a Float of a Float (SQR, ABS, SIN ...) is its function; one
    // that gives an Integer (a rounding builtin, ABS of an Integer) gives it as a number.
    if (const NumberFunction function = routine.number_function; function.function) {
        const bool integer = (VELTO_KINDS(at) & kLeftWhole) != 0;
        if (!function.rounding && !(function.absolute && integer) &&
            !(VELTO_KINDS(at) & kResultWhole)) [[likely]] {
            slots[at->target] = function.function(slots[at->a]);
            ++at;
            VELTO_NEXT;
        }
        got = apply(function, VELTO_NUMBER(slots[at->a], integer));
        goto called;
    }
    // Other callees take their arguments as Floats.
    if (VELTO_KINDS(at) & ~kResultWhole) [[unlikely]]
        VELTO_LEAVE;
    switch (call_other(*run, routine, slots + at->a, got, returned)) {
        case OtherCall::Called:
            goto called;
        case OtherCall::General:
            // Over numbers the call is made the general way.
            VELTO_LEAVE;
        case OtherCall::Failed:
            break;
    }
    VELTO_FINISH(Flow::NoValue);
}
fast_Other:
    VELTO_LEAVE;

// The end of the current call's run with `flow`: the run's own end, or the end of a call on the
// frame stack as run_deferred ends it.
finished:
    if (!frame) return flow;
    if (flow == Flow::ReturnedNumber) {
        got = run->number;
    } else {
        got = {};
        if (flow != Flow::Returned)
            failure = failure_of([&] { finish_without_number(*run, flow); });
    }
    returned = std::move(frame->other);
    pop_frame();
    // What went wrong after the callee's run ends the caller's, as the caller's guard would end
    // it, at the caller's position.
    if (failure) [[unlikely]] {
        report_value_limit(interpreter, *failure);
        failure.reset();
        VELTO_FINISH(Flow::NoValue);
    }
called:
    // Code outside this stream ran.
    refresh_budget();
    settled = false;
    // A result that is no number (a RETURN left to the tree walker, the implicit result) may
    // still be a Float.
    if (!got.valid()) [[unlikely]]
        got = numbers::number_in(&returned);
    // The result as the kind the form takes there; another goes on over numbers.
    if (got.kind == numbers::NumberKind::Float && !(VELTO_KINDS(at) & kResultWhole)) [[likely]] {
        slots[at->target] = got.f;
    } else if (got.kind == numbers::NumberKind::Integer && (VELTO_KINDS(at) & kResultWhole) &&
               __builtin_fabs(static_cast<double>(got.i)) < ops::kExactDouble) {
        slots[at->target] = static_cast<double>(got.i);
    } else {
        VELTO_LEAVE_AFTER_CALL(got);
    }
resumed:
    settled = false;
    ++at;
    // A callee that made the scopes of the chain may have written a parameter.
    if (run->scope) [[unlikely]] {
        std::uint8_t now = 0;
        if (!load_parameters(*run, slots, now) || now != run_kinds) VELTO_LEAVE;
    }
    VELTO_NEXT;
#undef VELTO_NUMBER
#undef VELTO_LEAVE_AFTER_CALL
#undef VELTO_KINDS
#undef VELTO_ARITHMETIC
#undef VELTO_TEST
#undef VELTO_LEAVE
#undef VELTO_FINISH
#undef VELTO_NEXT
}

FrameCode::Flow FrameCode::leave_fast(Run& run, std::size_t at, const double* slots,
                                      const std::uint8_t* whole, bool settled, int pending,
                                      Number got, Value* other) const {
    Flow flow = Flow::NoValue;
    shielded(run.interpreter,
             [&] { flow = over_numbers(run, at, slots, whole, settled, pending, got, other); });
    return flow;
}

FrameCode::Flow FrameCode::over_numbers(Run& run, std::size_t at, const double* slots,
                                        const std::uint8_t* whole, bool settled, int pending,
                                        Number got, Value* other) const {
    alignas(Number) unsigned char storage[kMaxRegisters * sizeof(Number)];
    Number* const registers = reinterpret_cast<Number*>(storage);
    const double* const values = slots + routine_.params.size() + fast_constants_.size();
    const std::uint32_t integers = whole ? whole[at] : 0;
    for (std::size_t i = 0; i < registers_; ++i)
        new (registers + i)
            Number(integers >> i & 1 ? Number::integer(static_cast<std::int64_t>(values[i]))
                                     : Number::floating(values[i]));
    const Instruction* const from = instructions_.data() + at;
    if (pending >= 0) {
        registers[pending] = got;
        if (!got.valid()) return run_values(run, from, registers, pending, std::move(*other));
    }
    return run_numbers_from(run, from, registers, settled);
}

FrameCode::Flow FrameCode::run_values(Run& run, const Instruction* from, const Number* numbers,
                                      int pending_register, Value pending) const {
    Interpreter& interpreter = run.interpreter;
    make_scope(run);
    ValueRegisters<kMaxRegisters> storage(registers_);
    Value* const registers = storage.data();
    for (std::size_t i = 0; i < registers_; ++i)
        if (numbers[i].valid()) registers[i] = numbers[i].value();
    if (pending_register >= 0) registers[pending_register] = std::move(pending);
    // An operand where it is: a parameter from its binding while that is what a read gives.
    Value spare_a;
    Value spare_b;
    const auto fetch = [&] [[gnu::always_inline]] (Operand operand, auto& spare) -> const Value& {
        switch (operand.source) {
            case Source::Register:
                return registers[operand.index];
            case Source::Parameter: {
                const Value& bound = run.scope->parameter(operand.index);
                if (!interpreter.has_namespace() && !bound.is_mutation() &&
                    !routine_.param_symbols[operand.index]->reserved.load(
                        std::memory_order_relaxed))
                    return bound;
                spare = parameter(operand.index, run);
                return spare;
            }
            case Source::Constant:
                spare = constants_[operand.index].value();
                return spare;
        }
        return spare;
    };
    const Instruction* const code = instructions_.data();
    const Instruction* at = from;
    // Threaded: each instruction jumps straight to the next one's code.
    static const void* const kLabels[] = {
#define VELTO_LABEL(name) &&values_##name,
        VELTO_FRAME_CODES(VELTO_LABEL)
#undef VELTO_LABEL
    };
    Value* target = registers + at->target;
#define VELTO_VALUES_NEXT                                  \
    do {                                                   \
        target = registers + at->target;                   \
        goto* kLabels[static_cast<std::size_t>(at->code)]; \
    } while (false)
    VELTO_VALUES_NEXT;
values_Statement : {
    Flow flow;
    bool settled = false;
    if (!enter_statement(at->jump, run, flow, settled)) return flow;
    ++at;
    VELTO_VALUES_NEXT;
}
values_JumpUnless:
    at = fetch(at->a, spare_a).is_truthy() ? at + 1 : code + at->jump;
    VELTO_VALUES_NEXT;
values_TestJump : {
    const Value& a = fetch(at->a, spare_a);
    const Value& b = fetch(at->b, spare_b);
    at = combine_values(at->op, a, b, interpreter).is_truthy() ? at + 1 : code + at->jump;
    VELTO_VALUES_NEXT;
}
values_Jump:
    at = code + at->jump;
    VELTO_VALUES_NEXT;
values_Return:
    if (at->a.source == Source::Register)
        run.result = std::move(registers[at->a.index]);
    else
        run.result = fetch(at->a, spare_a);
    // A mutation stored under a name is registered there: the result assigned by
    // name is then stored, and read back as the implicit result.
    if (at->site == kStoredResult && run.result.is_mutation()) [[unlikely]] {
        make_scope(run);
        run.interpreter.assign_variable(std::string_view(routine_.name), std::move(run.result));
        return Flow::NoValue;
    }
    return Flow::Returned;
values_ReturnNothing:
values_End:
    return Flow::NoValue;
values_Move:
    *target = fetch(at->a, spare_a);
    ++at;
    VELTO_VALUES_NEXT;
values_Negate:
    *target = Value::neg(fetch(at->a, spare_a));
    ++at;
    VELTO_VALUES_NEXT;
values_Not:
    *target = Value::logical_not(fetch(at->a, spare_a));
    ++at;
    VELTO_VALUES_NEXT;
values_Combine : {
    const Value& b = fetch(at->b, spare_b);
    // A text joined onto the left operand's register, which the result replaces:
    // its text grows where it lies (`REV$(...) + LEFT$(S$, 1)` up a recursion
    // copies nothing but the tail), and too large a text is the addition's to report.
    if (at->op == ast::BinaryOp::Add && at->a.source == Source::Register &&
        at->a.index == at->target && target->is_string() && b.is_string() &&
        target->as_text().size() + b.as_text().size() <= kMaxTextBytes &&
        target->append_in_place(b.as_text(), b.text_is_ascii())) {
        ++at;
        VELTO_VALUES_NEXT;
    }
    const Value& a = fetch(at->a, spare_a);
    *target = combine_values(at->op, a, b, interpreter);
    ++at;
    VELTO_VALUES_NEXT;
}
values_Load:
    *target = interpreter.get_variable(*names_[at->site]);
    ++at;
    VELTO_VALUES_NEXT;
values_Tree:
    *target = evaluate_expression(*trees_[at->site], interpreter);
    ++at;
    VELTO_VALUES_NEXT;
values_Find:
values_FindText : {
    if (const Callable* routine = find_routine(at->site, interpreter)) {
        run.routines[at->site] = routine;
        ++at;
        VELTO_VALUES_NEXT;
    }
    const Site& site = sites_[at->site];
    *target = call_routine(*site.name, site.args, interpreter);
    at = code + at->jump;
    VELTO_VALUES_NEXT;
}
values_Case:
values_CaseRange : {
    // A selector that is no number equals no number (a text is no CASE value of
    // this code), and is compared as its double otherwise, as on the tree walker.
    const Value& selector = fetch(at->a, spare_a);
    const bool number = selector.is_float() || selector.is_integer();
    const bool holds = !number && at->code == Code::Case &&
                               (at->op == ast::BinaryOp::Eq || at->op == ast::BinaryOp::Ne)
                           ? at->op == ast::BinaryOp::Ne
                           : case_holds(*at, constants_, selector.to_f64());
    at = holds == (at->site == kOnMatch) ? code + at->jump : at + 1;
    VELTO_VALUES_NEXT;
}
values_CallText : {
    const Site& site = sites_[at->site];
    const Callable& routine = *run.routines[at->site];
    const auto parameter = static_cast<std::size_t>(site.text_parameter);
    Value* const arguments = registers + site.first;
    if (routine.is_builtin) {
        std::int64_t counts[2];
        bool numbers = true;
        for (std::size_t i = 1; i < site.args.size(); ++i) {
            numbers = numbers && (arguments[i].is_float() || arguments[i].is_integer());
            counts[i - 1] = numbers ? arguments[i].to_i64() : 0;
        }
        if (const Value* text = bound_text(parameter, run); text && numbers) {
            Number measured;
            Value sliced;
            if (text_site_result(routine, *text, counts, measured, sliced))
                *target = measured.value();
            else
                *target = std::move(sliced);
            ++at;
            VELTO_VALUES_NEXT;
        }
    }
    // Read as the tree walker reads the argument; no code ran since the FindText.
    arguments[0] = fetch(Operand{Source::Parameter, static_cast<std::uint8_t>(parameter)}, spare_a);
}
    // On to the Call, the parameter in its register.
values_Call : {
    const Site& site = sites_[at->site];
    const Callable& routine = *run.routines[at->site];
    const std::span<Value> arguments(registers + site.first, site.args.size());
    *target = routine.is_builtin ? routine.direct(interpreter, arguments)
                                 : call_with_arguments(routine, site.args, arguments, interpreter);
    ++at;
    VELTO_VALUES_NEXT;
}
#undef VELTO_VALUES_NEXT
}

bool FrameCode::run(Interpreter& interpreter, const VariableRegistry::CallScope& scope,
                    Value& result) const {
    Run run(interpreter, *this, &scope, result);
    const Flow flow = guarded(run);
    if (flow == Flow::ReturnedNumber) {
        result = run.number.value();
        return true;
    }
    if (flow == Flow::Returned) return true;
    if (flow == Flow::HandedOver && interpreter.end_return()) {
        result = interpreter.returned_value();
        return true;
    }
    return false;
}

}  // namespace velto::core

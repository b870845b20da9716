// Slot code for routine bodies with FOR and WHILE loops: a FUNCTION that sums or searches with
// a loop over its parameters and locals of its own (`S = 0: FOR K = 1 TO N: S = S + K * K:
// NEXT: SUMTO = S`) runs on doubles without a scope, as the bodies over parameters alone run on
// number slots (slot_call.cpp).
//
// A name the body uses that is neither a parameter nor the routine's own name is a local of the
// call when the call starts with no variable of that name anywhere the tree walker would look
// (no constant, pseudo-variable, global or visible local of a caller): the walker's first store
// makes the call's own local then, which nothing outside the call can see while a body that
// calls nothing runs, and which goes when the call ends. Any other case (a global or a caller's
// local of the name) takes the general call, which finds the variable where dynamic scoping
// says. Every local is assigned before it is read on every way through the body (found when
// the code is made). Its run is over doubles where the arithmetic is + - * / over Floats (every
// argument and input a Float), so that every value is a Float, as on the walker; comparisons
// appear only as tests.
//
// A body with MOD or `\` (whose results are Integers), or a call given an Integer argument or
// input, runs the same instructions over numbers instead: each value an Integer or a Float as
// the walker's operators make it (numbers::combine), so that a local holds the kind the
// walker's store would give it, whatever way through the body stored it, and the result keeps
// its kind. A FOR works on doubles there too, as the walker's does: its start, end and step
// taken as doubles, its variable a Float.
//
// A FOR runs as the walker's FOR does: the end and step taken once, the variable given the
// start and stepped from its value after each pass. The statements are counted as they run (a
// FOR or WHILE once, its body's each pass), and the run gives way to the general call, with
// nothing done outside its doubles, when they would pass the statement budget, at a zero
// divisor, or when anything unusual (a stop, a pause, another context waiting for the turn)
// comes up at the end of a pass.
#include <algorithm>
#include <iterator>
#include <memory>
#include <type_traits>
#include <vector>

#include "veltocore/eval/code/frame_code.hpp"
#include "veltocore/eval/code/slot_call.hpp"

namespace velto::core {

class SlotLoops {
  public:
    static constexpr std::size_t kMaxValues = 64;  // parameters, result, locals, temporaries
    static constexpr std::size_t kMaxInstructions = 1024;

    // Each instruction counts `counts` statements (1 on the first of a statement). Over the
    // doubles: Move, Negate, Add, Sub, Mul, Div, IntDiv and Mod store into `target` (the
    // divisions give way at a zero divisor; IntDiv and Mod are run over numbers only); Unless* go
    // on at `jump` when the comparison of `a` and `b` does not hold (Unless: when `a` is 0);
    // ForStart gives the FOR variable `target` the start `a` and goes on at `jump` when it is past
    // the end at `b` (the step after it); ForNext steps it and goes back to `jump` unless past the
    // end; Back goes back to `jump` (each of these two looking at the budget and anything unusual
    // first); Result sets the result to `a`, Return ends.
    enum class Code : std::uint8_t {
        Move,
        Negate,
        Add,
        Sub,
        Mul,
        Div,
        IntDiv,
        Mod,
        UnlessLt,
        UnlessLe,
        UnlessGt,
        UnlessGe,
        UnlessEq,
        UnlessNe,
        Unless,
        Jump,
        ForStart,
        ForNext,
        ForNextUp,  // ForNext for a step known not to be below 0 (none, or such a literal)
        Back,
        Result,
        Return
    };
    struct Instruction {
        Code code = Code::Move;
        std::uint8_t counts = 0;   // 0 or 1
        std::uint8_t handler = 0;  // the executor's entry: 2 * code + counts
        std::uint8_t target = 0;
        std::uint8_t a = 0;
        std::uint8_t b = 0;
        std::uint16_t jump = 0;
    };

    std::vector<Instruction> instructions;
    std::vector<double> constants;  // loaded from constants_at on
    std::vector<Symbol*> locals;
    // Names the body only reads: each loaded when the call starts from where the walker's read
    // finds it (a caller's local, a global), at its place.
    std::vector<std::pair<Symbol*, std::uint8_t>> inputs;
    std::uint8_t parameters = 0;
    std::uint8_t constants_at = 0;
    bool result_by_name = false;  // the body assigns or RETURNs the routine's result
    bool whole = false;           // MOD or `\`: every run is over numbers

    // Whether each local, and the result, would be the call's own: no variable of the name
    // anywhere a read looks from here. Looked at on each call; and on the first, before the
    // code is made, so that a routine whose names are globals keeps the general call alone.
    [[nodiscard]] bool names_are_new(const Callable& routine, Interpreter& interpreter) const {
        const VariableRegistry::Locals visible = interpreter.registry().locals();
        const auto is_new = [&](const Symbol* symbol) {
            return !symbol->is_const.load(std::memory_order_acquire) &&
                   !symbol->reserved.load(std::memory_order_acquire) &&
                   !symbol->has_global.load(std::memory_order_acquire) && !visible.find(symbol);
        };
        for (const Symbol* symbol : locals)
            if (!is_new(symbol)) return false;
        return !result_by_name || (routine.result_symbol && is_new(routine.result_symbol));
    }
};

void SlotLoopsDeleter::operator()(const SlotLoops* loops) const noexcept {
    delete loops;
}

namespace {

using Code = SlotLoops::Code;
using Instruction = SlotLoops::Instruction;

class LoopBuilder {
  public:
    LoopBuilder(SlotLoops& code, const Callable& routine, Interpreter& interpreter)
        : code_(code), routine_(routine), interpreter_(interpreter) {}

    bool build(const ast::Block& body) {
        code_.parameters = static_cast<std::uint8_t>(routine_.params.size());
        collect_stored(body);
        // Parameters, then the result, then the locals as they are met.
        assigned_.assign(code_.parameters + 1u, true);
        assigned_[code_.parameters] = false;
        if (!add_block(body) || !any_loop_ || !emit(of_code(Code::Return)) ||
            temporaries_ + free_base() > 255)
            return false;
        // The temporaries follow the locals, the constants the temporaries.
        const std::size_t base = free_base();
        for (Instruction& instruction : code_.instructions) {
            relocate(instruction, base);
            instruction.handler = static_cast<std::uint8_t>(2 * static_cast<int>(instruction.code) +
                                                            instruction.counts);
        }
        code_.constants_at = static_cast<std::uint8_t>(base + temporaries_);
        return code_.constants_at + code_.constants.size() <= SlotLoops::kMaxValues;
    }

  private:
    // While the body is lowered, temporaries and constants have places of their own numbering
    // (kTemporary + n, kConstant + n), moved behind the locals once their number is known.
    static constexpr std::uint8_t kTemporary = 128;
    static constexpr std::uint8_t kConstant = 192;

    [[nodiscard]] std::size_t free_base() const { return named_at(); }
    [[nodiscard]] std::size_t named_at() const {
        return code_.parameters + 1u + code_.locals.size() + code_.inputs.size();
    }
    // The names the body stores into anywhere (assignments, FOR variables).
    void collect_stored(const ast::Block& block) {
        for (const ast::Statement& statement : block) {
            if (const auto* assignment = statement.kind.get_if<ast::Assignment>()) {
                if (const auto* target =
                        std::get_if<ast::LValue::Variable>(&assignment->target.node))
                    stored_.push_back(target->name.view());
            } else if (const auto* choice = statement.kind.get_if<ast::If>()) {
                collect_stored(choice->then_block);
                for (const ast::ElseIfClause& clause : choice->elseif_clauses)
                    collect_stored(clause.block);
                if (choice->else_block) collect_stored(*choice->else_block);
            } else if (const auto* loop = statement.kind.get_if<ast::For>()) {
                stored_.push_back(loop->variable.view());
                collect_stored(loop->body);
            } else if (const auto* loop = statement.kind.get_if<ast::While>()) {
                collect_stored(loop->body);
            }
        }
    }
    // After the places stored on a way were set back or met: a place per name, and the inputs
    // (loaded when the call starts) stored on every way.
    void settle_assigned() {
        assigned_.resize(named_at(), false);
        for (const auto& input : code_.inputs) assigned_[input.second] = true;
    }
    [[nodiscard]] bool is_stored(std::string_view name) const {
        return std::find(stored_.begin(), stored_.end(), name) != stored_.end();
    }
    void relocate(Instruction& instruction, std::size_t base) const {
        const auto move = [&](std::uint8_t& place) {
            if (place >= kConstant)
                place = static_cast<std::uint8_t>(base + temporaries_ + (place - kConstant));
            else if (place >= kTemporary)
                place = static_cast<std::uint8_t>(base + (place - kTemporary));
        };
        move(instruction.target);
        move(instruction.a);
        move(instruction.b);
    }

    // The place of a name: a parameter, or a local (made at its first store); -1 when the
    // code cannot take it. The routine's own name is the result, which is only stored.
    int place_of(const ast::Name& name, bool store) {
        for (std::size_t i = 0; i < routine_.params.size(); ++i)
            if (routine_.params[i].name == name.view()) {
                // A BYREF parameter stored would have to be written back: the general call's.
                if (store && routine_.params[i].by_ref) return -1;
                return static_cast<int>(i);
            }
        if (name.view() == routine_.name) return -1;
        if (name.view().find('.') != std::string_view::npos) return -1;
        Symbol* symbol = interpreter_.symbol(name, true);
        if (!symbol || symbol->dotted) return -1;
        for (std::size_t i = 0; i < code_.locals.size(); ++i)
            if (code_.locals[i] == symbol) return local_places_[i];
        for (const auto& [input, place] : code_.inputs)
            if (input == symbol) return place;
        if (named_at() >= kTemporary) return -1;
        const auto place = static_cast<std::uint8_t>(named_at());
        assigned_.resize(place + 1u, false);
        if (store) {
            code_.locals.push_back(symbol);
            local_places_.push_back(place);
        } else {
            // Read before any store: a name the body never stores is an input, loaded when the
            // call starts; one it stores later would be read before that store.
            if (is_stored(name.view())) return -1;
            code_.inputs.emplace_back(symbol, place);
            assigned_[place] = true;
        }
        return place;
    }
    bool emit(Instruction instruction) {
        if (code_.instructions.size() == SlotLoops::kMaxInstructions) return false;
        instruction.counts = pending_count_;
        pending_count_ = 0;
        code_.instructions.push_back(instruction);
        return true;
    }
    // Whether the instruction stores a value computed from its operands (an operator's).
    static bool computes(const Instruction& instruction) {
        switch (instruction.code) {
            case Code::Negate:
            case Code::Add:
            case Code::Sub:
            case Code::Mul:
            case Code::Div:
            case Code::IntDiv:
            case Code::Mod:
                return true;
            default:
                return false;
        }
    }
    static Instruction of_code(Code code) {
        Instruction instruction;
        instruction.code = code;
        return instruction;
    }
    [[nodiscard]] std::uint16_t here() const {
        return static_cast<std::uint16_t>(code_.instructions.size());
    }
    std::uint8_t temporary(std::size_t n) {
        temporaries_ = std::max(temporaries_, n + 1);
        return static_cast<std::uint8_t>(kTemporary + n);
    }

    // The place of an arithmetic expression's value, with temporaries from `free` on.
    bool add_value(const ast::Expr& expression, std::size_t free, std::uint8_t& out) {
        if (free >= kConstant - kTemporary - 1) return false;
        const auto& node = expression.node;
        switch (ast::expr_kind(node)) {
            case ast::ExprKind::Number:
                return add_constant(std::get_if<ast::Number>(&node)->value, out);
            case ast::ExprKind::Variable: {
                const int place = place_of(std::get_if<ast::Variable>(&node)->name, false);
                // Read only where every way here has stored it.
                if (place < 0 || !assigned_[static_cast<std::size_t>(place)]) return false;
                out = static_cast<std::uint8_t>(place);
                return true;
            }
            case ast::ExprKind::Unary: {
                const auto& unary = *std::get_if<ast::Unary>(&node);
                if (unary.op != ast::UnaryOp::Neg) return false;
                Instruction negate = of_code(Code::Negate);
                if (!add_value(*unary.operand, free, negate.a)) return false;
                negate.target = out = temporary(free);
                return emit(negate);
            }
            case ast::ExprKind::Binary: {
                const auto& binary = *std::get_if<ast::Binary>(&node);
                Instruction combine;
                switch (binary.op) {
                    case ast::BinaryOp::Add:
                        combine.code = Code::Add;
                        break;
                    case ast::BinaryOp::Sub:
                        combine.code = Code::Sub;
                        break;
                    case ast::BinaryOp::Mul:
                        combine.code = Code::Mul;
                        break;
                    case ast::BinaryOp::Div:
                        combine.code = Code::Div;
                        break;
                    case ast::BinaryOp::IntDiv:
                        combine.code = Code::IntDiv;
                        code_.whole = true;
                        break;
                    case ast::BinaryOp::Mod:
                        combine.code = Code::Mod;
                        code_.whole = true;
                        break;
                    default:
                        return false;
                }
                if (!add_value(*binary.left, free, combine.a) ||
                    !add_value(*binary.right, free + 1, combine.b))
                    return false;
                combine.target = out = temporary(free);
                return emit(combine);
            }
            default:
                return false;
        }
    }
    // A test that goes on at a jump (patched by the caller) when it does not hold.
    bool add_test(const ast::Expr& condition, std::size_t& at) {
        Instruction test = of_code(Code::Unless);
        if (const auto* binary = std::get_if<ast::Binary>(&condition.node)) {
            switch (binary->op) {
                case ast::BinaryOp::Lt:
                    test.code = Code::UnlessLt;
                    break;
                case ast::BinaryOp::Le:
                    test.code = Code::UnlessLe;
                    break;
                case ast::BinaryOp::Gt:
                    test.code = Code::UnlessGt;
                    break;
                case ast::BinaryOp::Ge:
                    test.code = Code::UnlessGe;
                    break;
                case ast::BinaryOp::Eq:
                    test.code = Code::UnlessEq;
                    break;
                case ast::BinaryOp::Ne:
                    test.code = Code::UnlessNe;
                    break;
                default:
                    break;
            }
            if (test.code != Code::Unless) {
                if (!add_value(*binary->left, loop_temporaries_, test.a) ||
                    !add_value(*binary->right, loop_temporaries_ + 1, test.b))
                    return false;
                at = code_.instructions.size();
                return emit(test);
            }
        }
        if (!add_value(condition, loop_temporaries_, test.a)) return false;
        at = code_.instructions.size();
        return emit(test);
    }

    bool add_block(const ast::Block& block) {
        for (const ast::Statement& statement : block)
            if (!add_statement(statement)) return false;
        return true;
    }
    bool add_statement(const ast::Statement& statement) {
        pending_count_ = 1;
        if (const auto* assignment = statement.kind.get_if<ast::Assignment>()) {
            const auto* target = std::get_if<ast::LValue::Variable>(&assignment->target.node);
            if (!target) return false;
            Instruction store = of_code(Code::Move);
            if (!add_value(assignment->value, loop_temporaries_, store.a)) return false;
            if (target->name.view() == routine_.name) {
                code_.result_by_name = true;
                store.code = Code::Result;
                return emit(store);
            }
            const int place = place_of(target->name, true);
            if (place < 0) return false;
            assigned_[static_cast<std::size_t>(place)] = true;
            store.target = static_cast<std::uint8_t>(place);
            // The value's last operation stores into the variable itself.
            if (store.a >= kTemporary && store.a < kConstant && !code_.instructions.empty() &&
                code_.instructions.back().target == store.a &&
                computes(code_.instructions.back())) {
                code_.instructions.back().target = store.target;
                return true;
            }
            return emit(store);
        }
        if (const auto* choice = statement.kind.get_if<ast::If>()) return add_if(*choice);
        if (const auto* loop = statement.kind.get_if<ast::For>()) return add_for(*loop);
        if (const auto* loop = statement.kind.get_if<ast::While>()) return add_while(*loop);
        if (const auto* ret = statement.kind.get_if<ast::Return>()) {
            // The result goes where a store of the name would: the call's own local.
            code_.result_by_name = true;
            if (ret->value) {
                Instruction result = of_code(Code::Result);
                if (!add_value(*ret->value, loop_temporaries_, result.a) || !emit(result))
                    return false;
            }
            return emit(of_code(Code::Return));
        }
        return false;
    }
    // Tests and jumps, each taken branch jumping to the end; after it, a local counts as
    // stored where every branch (or the way past them) stored it.
    bool add_if(const ast::If& choice) {
        std::vector<std::size_t> to_end;
        const std::vector<bool> before = assigned_;
        std::vector<bool> after;
        const auto meet = [&]() {
            if (after.empty()) {
                after = assigned_;
                return;
            }
            for (std::size_t i = 0; i < after.size(); ++i)
                after[i] = after[i] && i < assigned_.size() && assigned_[i];
        };
        const auto add_branch = [&](const ast::Expr& condition, const ast::Block& block,
                                    bool last) {
            std::size_t skip = 0;
            if (!add_test(condition, skip)) return false;
            assigned_ = before;
            assigned_.resize(
                std::max(assigned_.size(), code_.locals.size() + code_.parameters + 1u));
            if (!add_block(block)) return false;
            meet();
            if (!last) {
                to_end.push_back(code_.instructions.size());
                if (!emit(of_code(Code::Jump))) return false;
            }
            code_.instructions[skip].jump = here();
            return true;
        };
        const std::size_t branches = 1 + choice.elseif_clauses.size();
        const bool ends_open = !choice.else_block;
        if (!add_branch(choice.condition, choice.then_block, ends_open && branches == 1))
            return false;
        for (std::size_t i = 0; i < choice.elseif_clauses.size(); ++i)
            if (!add_branch(choice.elseif_clauses[i].condition, choice.elseif_clauses[i].block,
                            ends_open && i + 2 == branches))
                return false;
        assigned_ = before;
        settle_assigned();
        if (choice.else_block && !add_block(*choice.else_block)) return false;
        meet();
        for (const std::size_t at : to_end) code_.instructions[at].jump = here();
        assigned_ = after;
        settle_assigned();
        return true;
    }
    // FOR: the start, end and step computed first, into places of their own, then the variable
    // given the start; what the body stores may not have been stored after it (no pass).
    bool add_for(const ast::For& loop) {
        // Each pass counts a statement at least, so that the count reaches the pass ends' look.
        if (loop.body.empty()) return false;
        any_loop_ = true;
        Instruction start = of_code(Code::ForStart);
        std::uint8_t end = 0;
        std::uint8_t step = 0;
        // Kept in temporaries of their own for the whole loop (the body's start above them).
        const std::size_t base = loop_temporaries_;
        loop_temporaries_ += 3;
        // The start stays where it is (a temporary, or a place nothing here stores into).
        if (!add_value(loop.start, base, start.a) || !add_value(loop.end, base + 1, end) ||
            !keep(end, base + 1))
            return false;
        if (loop.step ? !add_value(*loop.step, base + 2, step) : !add_constant(1.0, step))
            return false;
        if (!keep(step, base + 2)) return false;
        const int place = place_of(loop.variable, true);
        if (place < 0) return false;
        start.target = static_cast<std::uint8_t>(place);
        start.b = temporary(base + 1);
        const std::size_t start_at = code_.instructions.size();
        if (!emit(start)) return false;
        assigned_[static_cast<std::size_t>(place)] = true;
        const std::vector<bool> before = assigned_;
        const std::uint16_t body_at = here();
        if (!add_block(loop.body)) return false;
        const auto* literal = loop.step ? std::get_if<ast::Number>(&loop.step->node) : nullptr;
        Instruction next = of_code(!loop.step || (literal && literal->value >= 0) ? Code::ForNextUp
                                                                                  : Code::ForNext);
        next.target = start.target;
        next.b = start.b;
        next.jump = body_at;
        if (!emit(next)) return false;
        code_.instructions[start_at].jump = here();
        assigned_ = before;
        settle_assigned();
        loop_temporaries_ = base;
        return true;
    }
    bool add_constant(double value, std::uint8_t& out) {
        if (code_.constants.size() == 255 - kConstant) return false;
        out = static_cast<std::uint8_t>(kConstant + code_.constants.size());
        code_.constants.push_back(value);
        return true;
    }
    // The value at `place` copied into the temporary `n` (for the end and step, the one after
    // the end's), unless it is there already.
    bool keep(std::uint8_t place, std::size_t n) {
        const std::uint8_t kept = temporary(n);
        if (place == kept) return true;
        Instruction move = of_code(Code::Move);
        move.target = kept;
        move.a = place;
        return emit(move);
    }
    bool add_while(const ast::While& loop) {
        if (loop.body.empty()) return false;  // as a FOR's
        any_loop_ = true;
        // The WHILE counts once; its test runs before each pass.
        if (pending_count_ && !emit(of_code(Code::Jump))) return false;
        code_.instructions.back().jump = here();
        const std::uint16_t test_at = here();
        std::size_t skip = 0;
        if (!add_test(loop.condition, skip)) return false;
        const std::vector<bool> before = assigned_;
        if (!add_block(loop.body)) return false;
        Instruction back = of_code(Code::Back);
        back.jump = test_at;
        if (!emit(back)) return false;
        code_.instructions[skip].jump = here();
        assigned_ = before;
        settle_assigned();
        return true;
    }

    SlotLoops& code_;
    const Callable& routine_;
    Interpreter& interpreter_;
    std::vector<bool> assigned_;  // per place: stored on every way here
    std::vector<std::string_view> stored_;
    std::vector<std::uint8_t> local_places_;  // per local, its place
    std::uint8_t pending_count_ = 0;
    std::size_t temporaries_ = 0;
    std::size_t loop_temporaries_ = 0;
    bool any_loop_ = false;
};

// Threaded: each instruction goes to the next one's handler itself (the code ends with Return).
// The first instruction of a statement counts it: its handler's second entry, which counts and
// goes on into the first.
#define VELTO_SLOT_HANDLERS(name) &&name, &&name##_counted
#define VELTO_SLOT_TABLE                                                                  \
    {                                                                                     \
        VELTO_SLOT_HANDLERS(move), VELTO_SLOT_HANDLERS(negate), VELTO_SLOT_HANDLERS(add), \
            VELTO_SLOT_HANDLERS(sub), VELTO_SLOT_HANDLERS(mul), VELTO_SLOT_HANDLERS(div), \
            VELTO_SLOT_HANDLERS(int_div), VELTO_SLOT_HANDLERS(mod),                       \
            VELTO_SLOT_HANDLERS(unless_lt), VELTO_SLOT_HANDLERS(unless_le),               \
            VELTO_SLOT_HANDLERS(unless_gt), VELTO_SLOT_HANDLERS(unless_ge),               \
            VELTO_SLOT_HANDLERS(unless_eq), VELTO_SLOT_HANDLERS(unless_ne),               \
            VELTO_SLOT_HANDLERS(unless), VELTO_SLOT_HANDLERS(jump),                       \
            VELTO_SLOT_HANDLERS(for_start), VELTO_SLOT_HANDLERS(for_next),                \
            VELTO_SLOT_HANDLERS(for_next_up), VELTO_SLOT_HANDLERS(back),                  \
            VELTO_SLOT_HANDLERS(result), VELTO_SLOT_HANDLERS(finish)                      \
    }
#define VELTO_SLOT_DISPATCH() goto* kHandlers[at->handler]
#define VELTO_SLOT_CASE(name)   \
    name##_counted : ++counted; \
    name:
#define VELTO_SLOT_NEXT()      \
    do {                       \
        ++at;                  \
        VELTO_SLOT_DISPATCH(); \
    } while (0)
#define VELTO_SLOT_JUMP()      \
    do {                       \
        at = first + at->jump; \
        VELTO_SLOT_DISPATCH(); \
    } while (0)

// The ends of passes look at the budget and for anything unusual once the count passes
// `watch`: at most every kWatch statements, and where the budget's room ends.
constexpr std::uint64_t kWatch = 256;

// The body's run over `v` (its parameters and constants loaded): false where the general call
// must run it (a zero divisor, more statements than `room`, anything unusual at a pass's end).
// Without an interpreter (a call from loop code, whose own passes look for anything unusual
// around a room of a few hundred statements) only the room is looked at.
[[gnu::noinline]] bool run_body(const SlotLoops& code, double* v, std::uint64_t room,
                                Interpreter* interpreter, std::uint64_t& counted_out,
                                bool& has_result) {
    static constexpr const void* kHandlers[] = VELTO_SLOT_TABLE;
    static_assert(std::size(kHandlers) == 2 * (static_cast<std::size_t>(Code::Return) + 1));
    const Instruction* const first = code.instructions.data();
    const Instruction* at = first;
    std::uint64_t counted = 0;
    std::uint64_t watch = std::min(room, kWatch);
    const auto looks_fine = [&]() {
        if (counted > room || (interpreter && interpreter->anything_unusual())) return false;
        watch = std::min(room, counted + kWatch);
        return true;
    };
    VELTO_SLOT_DISPATCH();
    VELTO_SLOT_CASE(move)
    v[at->target] = v[at->a];
    VELTO_SLOT_NEXT();
    VELTO_SLOT_CASE(negate)
    v[at->target] = ops::neg(v[at->a]);
    VELTO_SLOT_NEXT();
    VELTO_SLOT_CASE(add)
    v[at->target] = ops::add(v[at->a], v[at->b]);
    VELTO_SLOT_NEXT();
    VELTO_SLOT_CASE(sub)
    v[at->target] = ops::sub(v[at->a], v[at->b]);
    VELTO_SLOT_NEXT();
    VELTO_SLOT_CASE(mul)
    v[at->target] = ops::mul(v[at->a], v[at->b]);
    VELTO_SLOT_NEXT();
    VELTO_SLOT_CASE(div)
    if (!ops::div_defined(v[at->b])) [[unlikely]]
        return false;
    v[at->target] = ops::div(v[at->a], v[at->b]);
    VELTO_SLOT_NEXT();
    // Integers are made over numbers only (the code is whole).
    VELTO_SLOT_CASE(int_div)
    VELTO_SLOT_CASE(mod)
    return false;
#define VELTO_SLOT_TEST(label, kernel)                       \
    VELTO_SLOT_CASE(label)                                   \
    if (!ops::kernel(v[at->a], v[at->b])) VELTO_SLOT_JUMP(); \
    VELTO_SLOT_NEXT();
    VELTO_SLOT_TEST(unless_lt, lt)
    VELTO_SLOT_TEST(unless_le, le)
    VELTO_SLOT_TEST(unless_gt, gt)
    VELTO_SLOT_TEST(unless_ge, ge)
    VELTO_SLOT_TEST(unless_eq, eq)
    VELTO_SLOT_TEST(unless_ne, ne)
#undef VELTO_SLOT_TEST
    VELTO_SLOT_CASE(unless)
    if (!ops::truthy(v[at->a])) VELTO_SLOT_JUMP();
    VELTO_SLOT_NEXT();
    VELTO_SLOT_CASE(jump)
    VELTO_SLOT_JUMP();
    VELTO_SLOT_CASE(for_start) {
        // As the walker's FOR: past the end going up, or down for a step below 0. A NaN step,
        // which never ends the walker's loop, is left to it.
        const double value = v[at->target] = v[at->a];
        const double until = v[at->b];
        const double by = v[at->b + 1];
        if (by != by) [[unlikely]]
            return false;
        if (by >= 0 ? value > until : value < until) VELTO_SLOT_JUMP();
        VELTO_SLOT_NEXT();
    }
    VELTO_SLOT_CASE(for_next) {
        if (counted > watch && !looks_fine()) [[unlikely]]
            return false;
        const double until = v[at->b];
        const double by = v[at->b + 1];
        const double value = v[at->target] = v[at->target] + by;
        if (!(by >= 0 ? value > until : value < until)) VELTO_SLOT_JUMP();
        VELTO_SLOT_NEXT();
    }
    VELTO_SLOT_CASE(for_next_up) {
        if (counted > watch && !looks_fine()) [[unlikely]]
            return false;
        const double until = v[at->b];
        const double value = v[at->target] = v[at->target] + v[at->b + 1];
        if (!(value > until)) VELTO_SLOT_JUMP();
        VELTO_SLOT_NEXT();
    }
    VELTO_SLOT_CASE(back)
    if (counted > watch && !looks_fine()) [[unlikely]]
        return false;
    VELTO_SLOT_JUMP();
    VELTO_SLOT_CASE(result)
    v[code.parameters] = v[at->a];
    has_result = true;
    VELTO_SLOT_NEXT();
    VELTO_SLOT_CASE(finish)
    counted_out = counted;
    return true;
}

using numbers::Number;
using numbers::NumberKind;

// The same run over numbers, each an Integer or a Float as the walker's operators give it.
[[gnu::noinline]] bool run_body_numbers(const SlotLoops& code, Number* v, std::uint64_t room,
                                        Interpreter* interpreter, std::uint64_t& counted_out,
                                        bool& has_result) {
    using Op = ast::BinaryOp;
    static constexpr const void* kHandlers[] = VELTO_SLOT_TABLE;
    static_assert(std::size(kHandlers) == 2 * (static_cast<std::size_t>(Code::Return) + 1));
    const Instruction* const first = code.instructions.data();
    const Instruction* at = first;
    std::uint64_t counted = 0;
    std::uint64_t watch = std::min(room, kWatch);
    const auto looks_fine = [&]() {
        if (counted > room || (interpreter && interpreter->anything_unusual())) return false;
        watch = std::min(room, counted + kWatch);
        return true;
    };
    // A zero divisor (and `\`'s one quotient that does not fit) gives None: the walker reports.
    const auto store = [&](Number value) {
        if (!value.valid()) [[unlikely]]
            return false;
        v[at->target] = value;
        return true;
    };
    VELTO_SLOT_DISPATCH();
    VELTO_SLOT_CASE(move)
    numbers::copy_number(v[at->target], v[at->a]);
    VELTO_SLOT_NEXT();
    VELTO_SLOT_CASE(negate) {
        const Number& value = v[at->a];
        v[at->target] = value.kind == NumberKind::Integer ? Number::integer(ops::neg(value.i))
                                                          : Number::floating(ops::neg(value.f));
        VELTO_SLOT_NEXT();
    }
#define VELTO_SLOT_COMBINE(label, op)                                  \
    VELTO_SLOT_CASE(label)                                             \
    if (!store(numbers::combine(op, v[at->a], v[at->b]))) [[unlikely]] \
        return false;                                                  \
    VELTO_SLOT_NEXT();
    VELTO_SLOT_COMBINE(add, Op::Add)
    VELTO_SLOT_COMBINE(sub, Op::Sub)
    VELTO_SLOT_COMBINE(mul, Op::Mul)
    VELTO_SLOT_COMBINE(div, Op::Div)
    VELTO_SLOT_COMBINE(int_div, Op::IntDiv)
    VELTO_SLOT_COMBINE(mod, Op::Mod)
#undef VELTO_SLOT_COMBINE
#define VELTO_SLOT_TEST(label, op)                                                   \
    VELTO_SLOT_CASE(label)                                                           \
    if (!ops::truthy(numbers::combine(op, v[at->a], v[at->b]).i)) VELTO_SLOT_JUMP(); \
    VELTO_SLOT_NEXT();
    VELTO_SLOT_TEST(unless_lt, Op::Lt)
    VELTO_SLOT_TEST(unless_le, Op::Le)
    VELTO_SLOT_TEST(unless_gt, Op::Gt)
    VELTO_SLOT_TEST(unless_ge, Op::Ge)
    VELTO_SLOT_TEST(unless_eq, Op::Eq)
    VELTO_SLOT_TEST(unless_ne, Op::Ne)
#undef VELTO_SLOT_TEST
    VELTO_SLOT_CASE(unless)
    if (!v[at->a].truthy()) VELTO_SLOT_JUMP();
    VELTO_SLOT_NEXT();
    VELTO_SLOT_CASE(jump)
    VELTO_SLOT_JUMP();
    VELTO_SLOT_CASE(for_start) {
        // The walker's FOR takes its start, end and step as doubles and gives its variable
        // Floats; the end and step stay in the loop's own temporaries, kept as Floats here.
        const double value = v[at->a].as_f64();
        const double until = v[at->b].as_f64();
        const double by = v[at->b + 1].as_f64();
        if (by != by) [[unlikely]]
            return false;
        v[at->target] = Number::floating(value);
        v[at->b] = Number::floating(until);
        v[at->b + 1] = Number::floating(by);
        if (by >= 0 ? value > until : value < until) VELTO_SLOT_JUMP();
        VELTO_SLOT_NEXT();
    }
    VELTO_SLOT_CASE(for_next) {
        if (counted > watch && !looks_fine()) [[unlikely]]
            return false;
        const double until = v[at->b].f;
        const double by = v[at->b + 1].f;
        // The body may have stored an Integer into the variable.
        const double value = v[at->target].as_f64() + by;
        v[at->target] = Number::floating(value);
        if (!(by >= 0 ? value > until : value < until)) VELTO_SLOT_JUMP();
        VELTO_SLOT_NEXT();
    }
    VELTO_SLOT_CASE(for_next_up) {
        if (counted > watch && !looks_fine()) [[unlikely]]
            return false;
        const double until = v[at->b].f;
        const double value = v[at->target].as_f64() + v[at->b + 1].f;
        v[at->target] = Number::floating(value);
        if (!(value > until)) VELTO_SLOT_JUMP();
        VELTO_SLOT_NEXT();
    }
    VELTO_SLOT_CASE(back)
    if (counted > watch && !looks_fine()) [[unlikely]]
        return false;
    VELTO_SLOT_JUMP();
    VELTO_SLOT_CASE(result)
    numbers::copy_number(v[code.parameters], v[at->a]);
    has_result = true;
    VELTO_SLOT_NEXT();
    VELTO_SLOT_CASE(finish)
    counted_out = counted;
    return true;
}

#undef VELTO_SLOT_JUMP
#undef VELTO_SLOT_NEXT
#undef VELTO_SLOT_CASE
#undef VELTO_SLOT_DISPATCH
#undef VELTO_SLOT_TABLE
#undef VELTO_SLOT_HANDLERS

// The values a run starts from, and its result, as doubles or as numbers.
[[gnu::always_inline]] inline bool load(const Value& value, double& slot) {
    if (!value.is_float()) return false;
    slot = value.as_float();
    return true;
}
[[gnu::always_inline]] inline bool load(const Value& value, Number& slot) {
    slot = numbers::number_in(&value);
    return slot.valid();
}
[[gnu::always_inline]] inline void set_constant(double value, double& slot) {
    slot = value;
}
[[gnu::always_inline]] inline void set_constant(double value, Number& slot) {
    slot = Number::floating(value);
}
[[gnu::always_inline]] inline Value value_of(double slot) {
    return Value::from_float(slot);
}
[[gnu::always_inline]] inline Value value_of(const Number& slot) {
    return slot.value();
}
[[gnu::always_inline]] inline bool run_over(const SlotLoops& code, double* v, std::uint64_t room,
                                            Interpreter& interpreter, std::uint64_t& counted,
                                            bool& has_result) {
    return run_body(code, v, room, &interpreter, counted, has_result);
}
[[gnu::always_inline]] inline bool run_over(const SlotLoops& code, Number* v, std::uint64_t room,
                                            Interpreter& interpreter, std::uint64_t& counted,
                                            bool& has_result) {
    return run_body_numbers(code, v, room, &interpreter, counted, has_result);
}

bool run_from_floats(const SlotLoops& code, const Callable& routine, const double* arguments,
                     Interpreter& interpreter, Value* result);

// A run's values, left uninitialised: each is written before it is read.
template <typename Slot>
union RunSlots {
    RunSlots() {}
    Slot at[SlotLoops::kMaxValues];
};

// The parameters, given as the run's slots or as the doubles of Floats, and the constants, in
// their places.
template <typename Slot, typename Given>
[[gnu::always_inline]] inline void load_given(const SlotLoops& code, const Given* arguments,
                                              Slot* v) {
    for (std::size_t i = 0; i < code.parameters; ++i) {
        if constexpr (std::is_same_v<Slot, Given>)
            v[i] = arguments[i];
        else
            v[i] = Number::floating(arguments[i]);
    }
    for (std::size_t i = 0; i < code.constants.size(); ++i)
        set_constant(code.constants[i], v[code.constants_at + i]);
}

// A call's run over doubles (every argument a Float) or numbers (`Slot`), its arguments given
// as such slots or as doubles.
template <typename Given, typename Slot = Given>
[[gnu::always_inline]] inline bool run_call(const SlotLoops& code, const Callable& routine,
                                            const Given* arguments, Interpreter& interpreter,
                                            Value* result) {
    // Anything that could look at the call's scope or stop it midway takes the general call.
    if (!interpreter.plain_statement_start() || interpreter.shared().trace ||
        interpreter.has_namespace() || interpreter.has_byref_aliases() ||
        interpreter.has_pending_goto()) [[unlikely]]
        return false;
    const std::uint64_t since = interpreter.statements_since_yield();
    if (since >= kStatementBudget) [[unlikely]]
        return false;
    for (const Symbol* own : routine.param_symbols)
        if (own->is_const.load(std::memory_order_acquire) ||
            own->reserved.load(std::memory_order_acquire)) [[unlikely]]
            return false;
    if (!code.names_are_new(routine, interpreter)) [[unlikely]]
        return false;

    // The parameters, constants and inputs here, the rest by the code.
    RunSlots<Slot> storage;
    Slot* const v = storage.at;
    load_given(code, arguments, v);
    for (const auto& [symbol, place] : code.inputs) {
        // Where the walker's read finds it; not a number of the run's kind: the general way.
        const Value* value = interpreter.registry().peek(symbol);
        if (!value || !load(*value, v[place])) [[unlikely]] {
            // An Integer where the doubles wanted a Float: the run over numbers, from the start.
            if constexpr (std::is_same_v<Slot, double>)
                if (value && value->is_integer())
                    return run_from_floats(code, routine, arguments, interpreter, result);
            return false;
        }
    }
    bool has_result = false;
    const std::uint64_t room = kStatementBudget - since;
    std::uint64_t counted = 0;
    if (!run_over(code, v, room, interpreter, counted, has_result)) [[unlikely]]
        return false;
    if (counted > room) [[unlikely]]
        return false;
    // The call's depth is checked as the general call checks it, which then runs nothing.
    if (!interpreter.enter_call()) [[unlikely]] {
        if (result) *result = Value();
        return true;
    }
    interpreter.count_statements(counted);  // they fit in the budget
    if (!result) {
    } else if (code.result_by_name) {
        // Not assigned, the name reads as nothing: Value(), as implicit_result gives then.
        *result = has_result ? value_of(v[code.parameters]) : Value();
    } else {
        *result = implicit_result(routine, interpreter);
    }
    interpreter.leave_call();
    return true;
}

// Out of line, so that the run over doubles keeps only its call.
[[gnu::noinline]] bool run_from_floats(const SlotLoops& code, const Callable& routine,
                                       const double* arguments, Interpreter& interpreter,
                                       Value* result) {
    return run_call<double, Number>(code, routine, arguments, interpreter, result);
}

// A FUNCTION's call from loop code, over doubles or numbers: no scope, and room for
// kLoopCallStatements statements; a call that would run more than the loop's pass made room for
// gives way, and the statement goes the general way, whose call finds its own room.
template <typename Given, typename Slot>
[[gnu::always_inline]] inline bool call_in_loop(const SlotLoops& code, const Given* arguments,
                                                Slot& result, std::uint32_t& ran,
                                                Interpreter* interpreter) {
    constexpr std::uint64_t room = SlotCall::kLoopCallStatements;
    RunSlots<Slot> storage;
    Slot* const v = storage.at;
    load_given(code, arguments, v);
    bool has_result = false;
    std::uint64_t counted = 0;
    bool finished;
    if constexpr (std::is_same_v<Slot, double>)
        finished = run_body(code, v, room, interpreter, counted, has_result);
    else
        finished = run_body_numbers(code, v, room, interpreter, counted, has_result);
    if (!finished || !has_result || counted > room) [[unlikely]]
        return false;
    result = v[code.parameters];
    ran = static_cast<std::uint32_t>(counted);
    return true;
}

}  // namespace

std::unique_ptr<const SlotLoops, SlotLoopsDeleter> SlotCall::compile_loops(const Callable& routine,
                                                                           Interpreter& interpreter,
                                                                           bool& whole) {
    std::unique_ptr<SlotLoops, SlotLoopsDeleter> code(new SlotLoops());
    LoopBuilder builder(*code, routine, interpreter);
    if (!builder.build(*routine.body) || !code->names_are_new(routine, interpreter)) return nullptr;
    whole = code->whole;
    return code;
}

// Flattened: the interpreter's small accessors in line, as in a run of its own; the bodies' runs
// stay out of line.
[[gnu::flatten]] bool SlotCall::run_loops(const Callable& routine, const double* arguments,
                                          Interpreter& interpreter, Value* result) const {
    return run_call(*loops_, routine, arguments, interpreter, result);
}

[[gnu::flatten]] bool SlotCall::run_loops_whole(const Callable& routine, const Number* arguments,
                                                Interpreter& interpreter, Value* result) const {
    return run_call(*loops_, routine, arguments, interpreter, result);
}

bool SlotCall::loops_result() const noexcept {
    return loops_->result_by_name;
}

bool SlotCall::loops_may_run_in_loop(const Callable& routine, Interpreter& interpreter) const {
    const SlotLoops& code = *loops_;
    // A name only read is loaded where the walker's read finds it, which a pass could change.
    // (A body that makes Integers runs over numbers: loop code's passes give its statement to
    // the per-statement way, which calls it through run_function_numbers.)
    if (!code.result_by_name || !code.inputs.empty() || interpreter.call_depth() >= kMaxCallDepth)
        return false;
    for (const Symbol* own : routine.param_symbols)
        if (own->is_const.load(std::memory_order_acquire) ||
            own->reserved.load(std::memory_order_acquire))
            return false;
    // The loop finds its slots again after any statement the walker ran, which alone could
    // make a variable of a local's name.
    return code.names_are_new(routine, interpreter);
}

bool SlotCall::run_loops_in_loop(const double* arguments, double& result,
                                 std::uint32_t& ran) const {
    return call_in_loop(*loops_, arguments, result, ran, nullptr);
}

bool SlotCall::run_whole_in_loop(const double* arguments, double& result, std::uint32_t& ran,
                                 bool integer_result) const {
    // Over numbers, the arguments the Floats they are; an Integer result only where the caller
    // takes it as its double.
    Number value;
    if (!call_in_loop(*loops_, arguments, value, ran, nullptr) ||
        (value.kind == NumberKind::Integer && !integer_result))
        return false;
    result = value.as_f64();
    return true;
}

bool SlotCall::run_loops_numbers_in_loop(const Number* arguments, Number& result,
                                         std::uint32_t& ran, Interpreter* interpreter) const {
    return call_in_loop(*loops_, arguments, result, ran, interpreter);
}

}  // namespace velto::core

// The lowering pass over the program tree.
#include "veltocore/eval/code/lower.hpp"

#include <unordered_map>

#include "veltocore/eval/ops/numbers.hpp"

namespace velto::core::code {

namespace {

// An expression that may be evaluated before the routine or array its call names is looked
// up: nothing in it runs code, changes a variable or reports an error (no call, no division,
// no member, no pseudo-variable read).
bool effect_free(const ast::Expr& expression, VariableRegistry& registry) {
    switch (ast::expr_kind(expression)) {
        case ast::ExprKind::Number:
        case ast::ExprKind::String:
            return true;
        // A name the registry has no symbol for passes, since it can't be a reserved one. The
        // lookup uses find_symbol rather than intern, so asking the question adds nothing to the
        // registry. A reserved symbol fails, because reading it may do more than fetch a stored
        // value.
        case ast::ExprKind::Variable: {
            const Symbol* symbol =
                registry.find_symbol(std::get<ast::Variable>(expression.node).name.view());
            return !symbol || !symbol->reserved.load(std::memory_order_acquire);
        }
        case ast::ExprKind::Unary:
            return effect_free(*std::get<ast::Unary>(expression.node).operand, registry);
        // Both division families are refused whatever the operands are, so A / 2 counts as having
        // an effect even though its divisor is a plain literal. Other operators depend on their
        // two sides: A + 2 passes, A + F(1) does not.
        case ast::ExprKind::Binary: {
            const auto& binary = std::get<ast::Binary>(expression.node);
            if (ops::family(binary.op) == ops::Family::Division ||
                ops::family(binary.op) == ops::Family::WholeDivision)
                return false;
            return effect_free(*binary.left, registry) && effect_free(*binary.right, registry);
        }
        // Kinds not named above, calls and member reads among them, are refused. A new expression
        // kind therefore starts on the careful path until it gets its own case.
        default:
            return false;
    }
}

// True for an empty argument list, so a call without arguments takes the short form in lower_call.
bool all_effect_free(std::span<const ast::Expr> args, VariableRegistry& registry) {
    for (const ast::Expr& arg : args)
        if (!effect_free(arg, registry)) return false;
    return true;
}

bool is_comparison(ast::BinaryOp op) {
    return ops::family(op) == ops::Family::Comparison;
}

// Walks a tree once and appends instructions to a Code as it goes. Registers are handed out like a
// stack, and forward jumps are emitted with x unset, their indices kept, and x filled in when the
// target's position is known. An object serves one lower() call, because its registers, loops and
// pending GOTOs build up in its fields.
class Lowering {
  public:
    Lowering(Code& code, Interpreter& interpreter)
        : code_(code), registry_(interpreter.registry()) {
        // Ties the code to the registry whose Symbol pointers it holds; they mean nothing in
        // another registry.
        code_.registry_uid = registry_.uid();
    }

    void lower(const ast::Block& root) {
        // Parameters own registers 0 to n-1 in their declared order. A repeated name maps to its
        // last position: for parameters A, B, A, the name A resolves to register 2 and
        // params_distinct becomes false. A reserved name clears the flag too.
        for (std::size_t i = 0; i < code_.params.size(); ++i) {
            const Symbol* symbol = code_.params[i];
            if (params_.count(symbol) || symbol->reserved.load(std::memory_order_acquire))
                code_.params_distinct = false;
            params_[symbol] = static_cast<Reg>(i);
        }
        next_ = static_cast<Reg>(code_.params.size());
        most_ = next_;
        // The flags reach just the statements directly in the root block. Nested blocks are
        // lowered with 0, so a statement inside an IF is not marked as a top one.
        const std::uint8_t flags = code_.way == Way::Program ? kProgramTop
                                   : code_.way == Way::Body  ? kBodyTop
                                                             : 0;
        std::vector<std::uint32_t> starts;
        lower_block(root, flags, starts);
        // End is emitted after the root list so that its index can serve as the place where that
        // list goes when it stops early. It is also what mark_result_stores compares against.
        const std::uint32_t end = emit({.op = Op::End});
        for (const std::uint32_t at : starts) code_.instructions[at].x = end;
        // GOTOs come before result stores, because mark_result_stores follows the x of Jump
        // instructions and a GOTO's x is unset until here. A GOTO without a label has by then
        // become GotoMissing, which ends that search.
        resolve_gotos();
        mark_result_stores(end);
        // At least one register is reported, even for a block that takes none, such as an empty
        // one.
        code_.registers = std::max<Reg>(most_, 1);
    }

  private:
    // ---- emitting

    std::uint32_t pc() const { return static_cast<std::uint32_t>(code_.instructions.size()); }

    // The owner list grows in step with the instructions, so owner[i] is the statement site that
    // instruction i came from. Pushing an instruction without its owner would shift the mapping
    // for those after it. The returned index is what callers keep for patching.
    std::uint32_t emit(Instruction instruction) {
        code_.instructions.push_back(instruction);
        code_.owner.push_back(statement_);
        return pc() - 1;
    }

    // next_ is the top of the register stack and most_ its highest point so far; the latter sizes
    // the register file, so it is not lowered when registers are given back.
    Reg take() {
        const Reg at = next_++;
        if (next_ > most_) most_ = next_;
        return at;
    }
    // `count` registers in a row.
    Reg take(std::size_t count) {
        const Reg at = next_;
        for (std::size_t i = 0; i < count; ++i) (void)take();
        return at;
    }
    // Frees the register `to` and those above it at once. Callers save next_ before taking
    // temporaries and pass that mark here; a value still needed must lie below the mark.
    void give_back(Reg to) { next_ = to; }

    // Literals are not merged: two uses of 1 get two entries. The index goes into an instruction's
    // y.
    std::uint32_t number(double value) {
        code_.numbers.push_back(value);
        return static_cast<std::uint32_t>(code_.numbers.size() - 1);
    }
    std::uint32_t constant(Value value) {
        code_.constants.push_back(std::move(value));
        return static_cast<std::uint32_t>(code_.constants.size() - 1);
    }
    // Interning creates the symbol if the name is new, so the instruction can refer to it before
    // the program has made the variable. The site also points at the Name in the tree, which must
    // therefore outlive the code.
    std::uint32_t name_site(const ast::Name& name) {
        code_.names.push_back(NameSite{&name, registry_.intern(name.view())});
        return static_cast<std::uint32_t>(code_.names.size() - 1);
    }
    std::uint32_t call_site(const ast::Name& name, std::span<const ast::Expr> args) {
        code_.calls.push_back(CallSite{&name, args});
        return static_cast<std::uint32_t>(code_.calls.size() - 1);
    }
    // A member named `shown` (as written) or `key` (upper-cased already); `base` and `flat`
    // for NAME.KEY.
    std::uint32_t member_site(std::string_view shown, const ast::Name* base,
                              const ast::Name* flat) {
        // The site is held by pointer, so its address stays the same while the list of sites
        // grows.
        auto site = std::make_unique<MemberSite>();
        site->key = is_upper_name(shown) ? std::string(shown) : upper_name(shown);
        // The hash is taken from the upper-cased key, not from the spelling in the source, so P.x
        // and P.X give the same hash.
        site->hash = std::hash<std::string_view>{}(site->key);
        site->shown = std::string(shown);
        if (base) {
            site->base_name = base;
            site->base = registry_.intern(base->view());
            // The tree's own flat name is used when it has one; otherwise it is built here. Base P
            // with member x gives P.X, which is then interned like a variable's name.
            site->flat = flat && !flat->empty() ? *flat : ast::Name(base->text() + "." + site->key);
            (void)registry_.intern(site->flat.view());
        }
        code_.members.push_back(std::move(site));
        return static_cast<std::uint32_t>(code_.members.size() - 1);
    }
    // Keeps a pointer to the expression, not a copy, so the tree has to stay alive and in place as
    // long as the code does.
    std::uint32_t tree(const ast::Expr& expression) {
        code_.trees.push_back(&expression);
        return static_cast<std::uint32_t>(code_.trees.size() - 1);
    }

    // The parameter slot of a name, or none.
    std::optional<Reg> param(const ast::Name& name) {
        // Without parameters the answer is known at once, and the name is not interned for
        // nothing. Otherwise the search goes by Symbol, so two spellings that intern to one symbol
        // find the same slot.
        if (params_.empty()) return std::nullopt;
        const auto it = params_.find(registry_.intern(name.view()));
        if (it == params_.end()) return std::nullopt;
        return it->second;
    }

    // ---- blocks and statements

    // A statement list; the Starts of its own statements are added to `starts`, whose end the
    // caller knows (where the list goes when it ends before a statement).
    std::uint32_t lower_block(const ast::Block& block, std::uint8_t flags,
                              std::vector<std::uint32_t>& starts) {
        // The block's number is its position before the push, and its site records the enclosing
        // block as parent. The two are linked so that a GOTO can later be resolved from the block
        // it stands in. An empty block still gets a site.
        const auto id = static_cast<std::uint32_t>(code_.blocks.size());
        code_.blocks.push_back(BlockSite{block_, {}});
        const std::uint32_t outer = block_;
        block_ = id;
        for (const ast::Statement& statement : block) lower_statement(statement, flags, starts);
        // Back to the enclosing block, so that labels following the nested list are recorded in
        // the right one.
        block_ = outer;
        return id;
    }

    void lower_statement(const ast::Statement& statement, std::uint8_t flags,
                         std::vector<std::uint32_t>& starts) {
        const auto site = static_cast<std::uint32_t>(code_.statements.size());
        // The site's next position is given as 0 here and filled in once the statement's work has
        // been emitted, since its length is not known yet.
        code_.statements.push_back(StatementSite{
            &statement,
            Interpreter::position_word(statement.position.line, statement.position.column),
            statement.position.file.get(), 0, block_});
        const std::uint32_t outer = statement_;
        // Set before Start is emitted, so that Start already belongs to this statement. The outer
        // value is restored below, which is why a loop's closing instructions belong to the loop
        // and not to the last statement of its body.
        statement_ = site;
        const Reg stops = (flags & kProgramTop) ? Interpreter::kEnded : Interpreter::kBlockStops;
        // Start's x is left open: the caller of the block collects these indices and points them
        // at the end of the list. Its c holds the set of stop conditions, which is wider or
        // narrower depending on whether the statement is at the top of the program.
        starts.push_back(emit({.op = Op::Start, .n = flags, .c = stops, .y = site}));
        const Reg mark = next_;
        lower_work(statement, site);
        // Temporaries end with their statement. Registers a FOR or SELECT holds stay taken while
        // its body is lowered, because this runs after the nested statements are done.
        give_back(mark);
        code_.statements[site].next = pc();
        statement_ = outer;
    }

    // Cases that return have emitted what the statement needs. A case that breaks out of the
    // switch reaches the Walk at the bottom, which names the statement's site, so a kind with no
    // lowering here still has an instruction.
    void lower_work(const ast::Statement& statement, std::uint32_t site) {
        const bool body = code_.way == Way::Body;
        switch (statement.kind_number()) {
            case ast::Kind::Assignment:
                lower_assignment(statement.kind.get<ast::Assignment>());
                return;
            case ast::Kind::If:
                lower_if(statement.kind.get<ast::If>());
                return;
            case ast::Kind::SelectCase:
                lower_select(statement.kind.get<ast::SelectCase>());
                return;
            case ast::Kind::For:
                lower_for(statement.kind.get<ast::For>());
                return;
            case ast::Kind::While:
                lower_while(statement.kind.get<ast::While>());
                return;
            case ast::Kind::DoLoop:
                lower_do(statement.kind.get<ast::DoLoop>());
                return;
            case ast::Kind::CallBasic: {
                const auto& call = statement.kind.get<ast::CallBasic>();
                // The call needs somewhere to put its result; this register is released with the
                // statement and nothing reads it.
                lower_call(call.name, call.args, take());
                return;
            }
            case ast::Kind::Return:
                // RETURN is lowered just for body code. In other code it falls through to Walk, as
                // do EXIT SUB and EXIT FUNCTION below.
                if (!body) break;
                if (const auto& value = statement.kind.get<ast::Return>().value) {
                    const Reg result = take();
                    lower_expr(*value, result);
                    emit({.op = Op::Return, .b = result});
                } else {
                    emit({.op = Op::ReturnNothing});
                }
                return;
            case ast::Kind::ExitSub:
            case ast::Kind::ExitFunction:
                if (!body) break;
                emit({.op = Op::ReturnNothing});
                return;
            case ast::Kind::ExitFor:
            case ast::Kind::ExitDo:
            case ast::Kind::ExitWhile:
                // When no loop of the right kind has been lowered around the statement, as with an
                // EXIT for the very loop whose body is the root block, there is no place to jump
                // to and the statement goes to Walk.
                if (lower_exit(statement.kind_number())) return;
                break;
            case ast::Kind::Goto:
                // The label may come later in the text, so the jump is noted with the block it
                // stands in and settled by resolve_gotos after the whole walk.
                gotos_.push_back({emit({.op = Op::Jump, .y = site}), block_,
                                  &statement.kind.get<ast::Goto>().label});
                return;
            case ast::Kind::Label:
                // The last instruction emitted is this label statement's own Start, so pc() - 1
                // makes a GOTO land on that Start and not past it.
                code_.blocks[block_].labels.emplace_back(&statement.kind.get<ast::Label>().name,
                                                         pc() - 1);
                return;
            // These have no work at this point in the run; their Start alone is emitted, which
            // keeps the statement's position in the code.
            case ast::Kind::Comment:
            case ast::Kind::TypeDef:
            case ast::Kind::DefineFunction:
            case ast::Kind::DefineSub:
                return;
            default:
                break;
        }
        emit({.op = Op::Walk, .y = site});
    }

    // EXIT FOR, DO or WHILE of a loop lowered around it here: a jump to the loop's end.
    bool lower_exit(ast::Kind kind) {
        const std::uint8_t bit = kind == ast::Kind::ExitFor  ? Interpreter::kExitFor
                                 : kind == ast::Kind::ExitDo ? Interpreter::kExitDo
                                                             : Interpreter::kExitWhile;
        // Searched from the innermost loop outwards, skipping loops of another kind: EXIT FOR
        // inside a WHILE inside a FOR leaves the FOR, and with it the WHILE.
        for (auto it = loops_.rbegin(); it != loops_.rend(); ++it) {
            if (it->bit != bit) continue;
            it->exits.push_back(emit({.op = Op::ExitLoop}));
            return true;
        }
        return false;
    }

    // A nested block whose early end goes to `end` (patched later through `starts`).
    void nested(const ast::Block& block, std::vector<std::uint32_t>& starts) {
        (void)lower_block(block, 0, starts);
    }
    void patch(const std::vector<std::uint32_t>& at, std::uint32_t target) {
        for (const std::uint32_t i : at) code_.instructions[i].x = target;
    }

    // A jump to a place not known yet, when `condition` is false.
    std::uint32_t jump_unless(const ast::Expr& condition) {
        // A comparison at the top of a condition is fused with the jump, so no truth value is put
        // in a register. For A < 10, A is loaded and the jump carries the index of 10 in y; for A
        // < B both sides get registers. A literal on the left, as in 10 > A, is loaded like
        // another operand. The caller sets x and gives the registers back.
        if (const auto* binary = std::get_if<ast::Binary>(&condition.node);
            binary && is_comparison(binary->op)) {
            const Reg left = take();
            lower_expr(*binary->left, left);
            if (const auto* literal = std::get_if<ast::Number>(&binary->right->node))
                return emit(
                    {.op = jump_op(binary->op, true), .b = left, .y = number(literal->value)});
            const Reg right = take();
            lower_expr(*binary->right, right);
            return emit({.op = jump_op(binary->op, false), .b = left, .c = right});
        }
        const Reg value = take();
        lower_expr(condition, value);
        return emit({.op = Op::JumpIfNot, .b = value});
    }
    // Here a comparison is not fused: its value is computed into a register and then tested.
    // do_leave uses this for UNTIL.
    std::uint32_t jump_if(const ast::Expr& condition) {
        const Reg value = take();
        lower_expr(condition, value);
        return emit({.op = Op::JumpIf, .b = value});
    }

    // Lays out test, block, jump to the end, next test, and so on. If the THEN block's last
    // instruction is at 15 and an ELSE follows, the Jump is at 16, the failed test goes to 17, and
    // the Jump goes to wherever the ELSE ends. A plain IF without other branches needs no such
    // Jump.
    void lower_if(const ast::If& statement) {
        std::vector<std::uint32_t> to_end;
        std::vector<std::uint32_t> starts;
        const Reg mark = next_;
        std::uint32_t skip = jump_unless(statement.condition);
        give_back(mark);
        nested(statement.then_block, starts);
        const bool more = !statement.elseif_clauses.empty() || statement.else_block;
        if (more) to_end.push_back(emit({.op = Op::Jump}));
        // The failed test lands after the Jump just emitted. Setting this before that Jump would
        // send a false condition straight to the end, past the other branches.
        code_.instructions[skip].x = pc();
        for (std::size_t i = 0; i < statement.elseif_clauses.size(); ++i) {
            const ast::ElseIfClause& clause = statement.elseif_clauses[i];
            skip = jump_unless(clause.condition);
            give_back(mark);
            nested(clause.block, starts);
            to_end.push_back(emit({.op = Op::Jump}));
            code_.instructions[skip].x = pc();
        }
        if (statement.else_block) nested(*statement.else_block, starts);
        patch(to_end, pc());
        // A nested block that stops early leaves the whole IF, whichever branch it was in.
        patch(starts, pc());
    }

    void lower_select(const ast::SelectCase& statement) {
        // Evaluated once and kept in its register throughout the tests, which put their operands
        // above it and release them after each item.
        const Reg selector = take();
        lower_expr(statement.selector, selector);
        // The tests of every clause first, each jumping to its clause's body.
        std::vector<std::vector<std::uint32_t>> to_body(statement.cases.size());
        // Tests are emitted in source order, so the first match wins: with CASE 1 TO 5 before CASE
        // 3, a selector of 3 runs the first body. Operands after the match are not evaluated, as
        // the jump leaves the test sequence.
        for (std::size_t k = 0; k < statement.cases.size(); ++k) {
            for (const ast::CaseItem& item : statement.cases[k].items) {
                const Reg mark = next_;
                if (const auto* equal = std::get_if<ast::CaseItem::Equal>(&item.node)) {
                    const Reg value = take();
                    lower_expr(equal->value, value);
                    to_body[k].push_back(emit({.op = Op::CaseEq, .a = selector, .b = value}));
                } else if (const auto* range = std::get_if<ast::CaseItem::Between>(&item.node)) {
                    const Reg low = take();
                    lower_expr(range->low, low);
                    const Reg high = take();
                    lower_expr(range->high, high);
                    to_body[k].push_back(
                        emit({.op = Op::CaseBetween, .a = selector, .b = low, .c = high}));
                } else {
                    const auto& test = std::get<ast::CaseItem::Is>(item.node);
                    const Reg value = take();
                    lower_expr(test.operand, value);
                    // Equality and inequality have instructions of their own; the other operators
                    // share CaseCompare, which needs the operator carried in n.
                    const Op op = test.op == ast::BinaryOp::Eq   ? Op::CaseEq
                                  : test.op == ast::BinaryOp::Ne ? Op::CaseNe
                                                                 : Op::CaseCompare;
                    to_body[k].push_back(emit({.op = op,
                                               .n = static_cast<std::uint8_t>(test.op),
                                               .a = selector,
                                               .b = value}));
                }
                give_back(mark);
            }
        }
        std::vector<std::uint32_t> to_end;
        std::vector<std::uint32_t> starts;
        // Reached when no test jumped. It skips the bodies that follow and goes to CASE ELSE, or
        // to the end when there is none.
        const std::uint32_t no_match = emit({.op = Op::Jump});
        for (std::size_t k = 0; k < statement.cases.size(); ++k) {
            patch(to_body[k], pc());
            nested(statement.cases[k].body, starts);
            // Keeps a finished body from running on into the next clause.
            to_end.push_back(emit({.op = Op::Jump}));
        }
        code_.instructions[no_match].x = pc();
        if (statement.case_else) nested(*statement.case_else, starts);
        patch(to_end, pc());
        patch(starts, pc());
    }

    // The body of a loop: its early end goes to the loop's pass end.
    void loop_body(const ast::Block& body, std::uint8_t bit, std::uint32_t& pass_end,
                   std::vector<std::uint32_t>& exits) {
        std::vector<std::uint32_t> starts;
        // Pushed before the body is lowered, so an EXIT in it can find the loop. Inner loops pop
        // their own entries, so after the body back() is this loop again, and its collected exits
        // are moved out before the pop.
        loops_.push_back(Loop{bit, {}});
        nested(body, starts);
        exits = std::move(loops_.back().exits);
        loops_.pop_back();
        // This is the index of the next instruction, so the caller must emit its PassEnd straight
        // after this returns; a body that stops early is sent there.
        pass_end = pc();
        patch(starts, pass_end);
    }

    void lower_for(const ast::For& statement) {
        // Four registers in a row: start, limit, step, and a fourth that the lowering itself
        // leaves unwritten. With loop at 5, the limit is in 6 and the step in 7. They stay
        // reserved during the body, and the three expressions are evaluated once, before the first
        // pass.
        const Reg loop = take(4);
        lower_expr(statement.start, loop);
        lower_expr(statement.end, static_cast<Reg>(loop + 1));
        if (statement.step)
            lower_expr(*statement.step, static_cast<Reg>(loop + 2));
        else
            emit({.op = Op::LoadNumber, .a = static_cast<Reg>(loop + 2), .y = number(1.0)});
        const std::uint32_t variable = name_site(statement.variable);
        emit({.op = Op::ForEnter, .a = loop, .y = variable});
        // Guard and ForEnter lie before ForTest, the place ForStep goes back to, so they run once
        // per loop and not once per pass.
        const std::uint32_t guard = emit({.op = Op::LoopGuard, .n = Interpreter::kExitFor});
        const std::uint32_t test = emit({.op = Op::ForTest, .a = loop, .y = variable});
        std::uint32_t pass_end = 0;
        std::vector<std::uint32_t> exits;
        loop_body(statement.body, Interpreter::kExitFor, pass_end, exits);
        const std::uint32_t ends = emit({.op = Op::PassEnd});
        emit({.op = Op::ForStep, .a = loop, .x = test, .y = variable});
        // The ways out meet here: the guard, a failed test, a pass that ends the loop, and an EXIT
        // FOR. Code added for leaving the loop should come through this instruction as well.
        const std::uint32_t done = emit({.op = Op::LoopDone, .n = Interpreter::kExitFor});
        code_.instructions[guard].x = done;
        code_.instructions[test].x = done;
        code_.instructions[ends].x = done;
        patch(exits, done);
        (void)pass_end;
    }

    void lower_while(const ast::While& statement) {
        const std::uint32_t guard = emit({.op = Op::LoopGuard, .n = Interpreter::kExitWhile});
        // Taken after the guard, so the jump back evaluates the condition again without repeating
        // the guard.
        const std::uint32_t top = pc();
        const Reg mark = next_;
        const std::uint32_t leave = jump_unless(statement.condition);
        give_back(mark);
        std::uint32_t pass_end = 0;
        std::vector<std::uint32_t> exits;
        loop_body(statement.body, Interpreter::kExitWhile, pass_end, exits);
        const std::uint32_t ends = emit({.op = Op::PassEnd});
        emit({.op = Op::Jump, .x = top});
        const std::uint32_t done = emit({.op = Op::LoopDone, .n = Interpreter::kExitWhile});
        code_.instructions[guard].x = done;
        code_.instructions[leave].x = done;
        code_.instructions[ends].x = done;
        patch(exits, done);
    }

    // The jump out of a DO when its condition says so (WHILE false, UNTIL true).
    std::uint32_t do_leave(const ast::LoopCondition& condition) {
        // The condition's registers are free again as soon as the jump is emitted, since the jump
        // has read them by the time the body runs.
        const Reg mark = next_;
        const std::uint32_t at = condition.test == ast::LoopTest::TestWhile
                                     ? jump_unless(condition.condition)
                                     : jump_if(condition.condition);
        give_back(mark);
        return at;
    }

    // A DO may have a test before the body, after it, both or neither. With neither, it is left
    // through PassEnd or an EXIT DO. A test at the bottom comes after PassEnd, so a pass that ends
    // the loop does not evaluate it.
    void lower_do(const ast::DoLoop& statement) {
        std::vector<std::uint32_t> leaves;
        const std::uint32_t top = pc();
        if (statement.pre_test) leaves.push_back(do_leave(*statement.pre_test));
        std::uint32_t pass_end = 0;
        std::vector<std::uint32_t> exits;
        loop_body(statement.body, Interpreter::kExitDo, pass_end, exits);
        leaves.push_back(emit({.op = Op::PassEnd}));
        if (statement.post_test) leaves.push_back(do_leave(*statement.post_test));
        emit({.op = Op::Jump, .x = top});
        const std::uint32_t done = emit({.op = Op::LoopDone, .n = Interpreter::kExitDo});
        patch(leaves, done);
        patch(exits, done);
    }

    void lower_assignment(const ast::Assignment& statement) {
        const ast::LValue& target = statement.target;
        if (const auto* variable = std::get_if<ast::LValue::Variable>(&target.node)) {
            if (const auto* binary = std::get_if<ast::Binary>(&statement.value.node)) {
                const auto* left = std::get_if<ast::Variable>(&binary->left->node);
                // Matches just when the variable is the direct left operand of the outermost +. In
                // S = (S + A) + B the left operand is itself a sum, so that statement takes the
                // ordinary path below.
                if (binary->op == ast::BinaryOp::Add && left && left->name == variable->name) {
                    // NAME = NAME + X: a text grows where it is.
                    const Reg old = take();
                    lower_variable(left->name, old);
                    const Reg tail = take();
                    lower_expr(*binary->right, tail);
                    emit({.op = Op::AppendText,
                          .b = old,
                          .c = tail,
                          .y = name_site(variable->name)});
                    return;
                }
            }
            const Reg value = take();
            lower_expr(statement.value, value);
            if (const std::optional<Reg> slot = param(variable->name))
                emit({.op = Op::SetParam, .a = value, .y = *slot});
            else
                emit({.op = Op::SetVar, .a = value, .y = name_site(variable->name)});
            return;
        }
        // The value is computed before the subscripts of the target, so in A(F(1)) = G(2) the call
        // to G comes first. Swapping the two would change the order of side effects a program can
        // see.
        const Reg value = take();
        lower_expr(statement.value, value);
        if (const auto* cell = std::get_if<ast::LValue::Subscript>(&target.node)) {
            if (const auto* base = std::get_if<ast::LValue::Variable>(&cell->base->node)) {
                const Reg indices = arguments(cell->indices);
                emit({.op = Op::SetCell,
                      .n = static_cast<std::uint8_t>(cell->indices.size()),
                      .a = value,
                      .b = indices,
                      .y = name_site(base->name)});
                return;
            }
        }
        if (const auto* member = std::get_if<ast::LValue::Member>(&target.node)) {
            if (const auto* base = std::get_if<ast::LValue::Variable>(&member->base->node)) {
                emit({.op = Op::SetVarMember,
                      .a = value,
                      .y = member_site(member->member.view(), &base->name, &member->flat.get())});
                return;
            }
            if (const auto* cell = std::get_if<ast::LValue::Subscript>(&member->base->node)) {
                if (const auto* base = std::get_if<ast::LValue::Variable>(&cell->base->node)) {
                    const Reg indices = arguments(cell->indices);
                    // No flat name is handed over here, so member_site builds one from the array's
                    // name and the key.
                    emit({.op = Op::SetCellMember,
                          .n = static_cast<std::uint8_t>(cell->indices.size()),
                          .a = value,
                          .b = indices,
                          .y = member_site(member->member.view(), &base->name, nullptr)});
                    return;
                }
            }
        }
        // Targets of other shapes, such as a member of a member, are kept as a pointer into the
        // tree; the value is already in its register.
        code_.targets.push_back(&target);
        emit({.op = Op::SetTarget,
              .a = value,
              .y = static_cast<std::uint32_t>(code_.targets.size() - 1)});
    }

    // ---- expressions

    void lower_variable(const ast::Name& name, Reg into) {
        if (const std::optional<Reg> slot = param(name))
            emit({.op = Op::GetParam, .a = into, .y = *slot});
        else
            emit({.op = Op::GetVar, .a = into, .y = name_site(name)});
    }

    // The values of `args` in registers in a row; their first.
    Reg arguments(std::span<const ast::Expr> args) {
        // The whole row is reserved before the first argument is lowered, so temporaries land
        // above it. With three arguments from register 4, the values go to 4, 5 and 6 and
        // temporaries start at 7. An empty list reserves nothing, and the returned register is
        // then not the caller's to use.
        const Reg first = take(args.size());
        for (std::size_t i = 0; i < args.size(); ++i)
            lower_expr(args[i], static_cast<Reg>(first + i));
        return first;
    }

    void lower_call(const ast::Name& name, std::span<const ast::Expr> args, Reg into) {
        const std::uint32_t site = call_site(name, args);
        const Reg mark = next_;
        // When evaluating the arguments can't affect what the name refers to, lookup and call are
        // one instruction placed after them: F(1, A + 2) becomes CallNow. F(G(1)) needs CallFind
        // first, because G may run code before F is called.
        if (args.size() <= 255 && all_effect_free(args, registry_)) {
            const Reg first = arguments(args);
            emit({.op = Op::CallNow,
                  .n = static_cast<std::uint8_t>(args.size()),
                  .a = into,
                  .b = first,
                  .y = site});
        } else {
            const std::uint32_t find = emit({.op = Op::CallFind, .a = into, .y = site});
            const Reg first = arguments(args);
            emit({.op = Op::Call,
                  .n = static_cast<std::uint8_t>(args.size()),
                  .a = into,
                  .b = first,
                  .y = site});
            // CallFind gets the position after the Call, so it can pass over both the arguments
            // and the call.
            code_.instructions[find].x = pc();
        }
        give_back(mark);
    }

    // Leaves the value in `into`, which the caller must have taken already; otherwise a temporary
    // taken here could be the same register. Other registers used on the way are given back at the
    // end.
    void lower_expr(const ast::Expr& expression, Reg into) {
        const Reg mark = next_;
        switch (ast::expr_kind(expression)) {
            case ast::ExprKind::Number:
                emit({.op = Op::LoadNumber,
                      .a = into,
                      .y = number(std::get<ast::Number>(expression.node).value)});
                break;
            case ast::ExprKind::String:
                emit(
                    {.op = Op::LoadConstant,
                     .a = into,
                     .y = constant(Value::from_text(std::get<ast::String>(expression.node).text))});
                break;
            case ast::ExprKind::Variable:
                lower_variable(std::get<ast::Variable>(expression.node).name, into);
                break;
            case ast::ExprKind::Binary:
                lower_binary(std::get<ast::Binary>(expression.node), into);
                break;
            case ast::ExprKind::Unary: {
                const auto& unary = std::get<ast::Unary>(expression.node);
                const auto* literal = std::get_if<ast::Number>(&unary.operand->node);
                // A negated literal is folded to one load: -5 becomes LoadNumber of -5, with no
                // Neg at run time.
                if (literal && unary.op == ast::UnaryOp::Neg) {
                    emit({.op = Op::LoadNumber, .a = into, .y = number(ops::neg(literal->value))});
                    break;
                }
                // The operand is computed into the result register and changed in place, so no
                // extra register is taken.
                lower_expr(*unary.operand, into);
                emit({.op = unary.op == ast::UnaryOp::Neg ? Op::Neg : Op::Not,
                      .a = into,
                      .b = into});
                break;
            }
            case ast::ExprKind::Call: {
                const auto& call = std::get<ast::Call>(expression.node);
                lower_call(call.name, call.args, into);
                break;
            }
            case ast::ExprKind::MemberAccess:
                lower_member(std::get<ast::MemberAccess>(expression.node), into);
                break;
            default:
                emit({.op = Op::Eval, .a = into, .y = tree(expression)});
                break;
        }
        give_back(mark);
    }

    void lower_binary(const ast::Binary& binary, Reg into) {
        const auto* left_number = std::get_if<ast::Number>(&binary.left->node);
        const auto* right_number = std::get_if<ast::Number>(&binary.right->node);
        // Folding looks at direct literals. In (1 + 2) + 3 the inner sum becomes a load of 3, but
        // the outer left operand is still a Binary node, so the outer addition stays a run-time
        // instruction with 3 as its literal.
        if (left_number && right_number) {
            // Two literals: the operator's value now, unless it would report an error then.
            const numbers::Number folded =
                numbers::combine(binary.op, numbers::Number::floating(left_number->value),
                                 numbers::Number::floating(right_number->value));
            // An invalid result emits nothing here and falls through to the ordinary instructions,
            // so the error appears if and when the expression is run.
            if (folded.valid()) {
                if (folded.kind == numbers::NumberKind::Float)
                    emit({.op = Op::LoadNumber, .a = into, .y = number(folded.f)});
                else
                    emit({.op = Op::LoadConstant, .a = into, .y = constant(folded.value())});
                return;
            }
        }
        // The left side is evaluated first and stays in `into` while the right side works in
        // registers above it. For A - 1 no second register is needed: the literal goes in y.
        lower_expr(*binary.left, into);
        if (right_number) {
            emit({.op = binary_op(binary.op, true),
                  .a = into,
                  .b = into,
                  .y = number(right_number->value)});
            return;
        }
        const Reg right = take();
        lower_expr(*binary.right, right);
        emit({.op = binary_op(binary.op, false), .a = into, .b = into, .c = right});
    }

    void lower_member(const ast::MemberAccess& access, Reg into) {
        const std::string_view shown = access.member;
        const std::string_view key = access.key.empty() ? shown : access.key.view();
        if (const auto* base = std::get_if<ast::Variable>(&access.object->node)) {
            emit({.op = Op::GetVarMember,
                  .a = into,
                  .y = member_site(key, &base->name, &access.flat.get())});
            // member_site was given the key and recorded it as the shown text too; this puts the
            // source spelling back. It relies on back() being the site just made, so no other
            // member site may be added in between.
            code_.members.back()->shown = std::string(shown);
            return;
        }
        // A member of a call result, such as F(1).X, is fetched by one instruction, provided the
        // arguments may be evaluated before the name is looked up. Otherwise the object goes
        // through lower_expr, where lower_call picks the order, and GetMember reads the member
        // from the register.
        if (const auto* call = std::get_if<ast::Call>(&access.object->node);
            call && call->args.size() <= 255 && all_effect_free(call->args, registry_)) {
            const std::uint32_t site = call_site(call->name, call->args);
            const Reg first = arguments(call->args);
            const std::uint32_t member = member_site(key, nullptr, nullptr);
            code_.members.back()->shown = std::string(shown);
            emit({.op = Op::CallMember,
                  .n = static_cast<std::uint8_t>(call->args.size()),
                  .a = into,
                  .b = first,
                  .c = static_cast<Reg>(member),
                  .y = site});
            return;
        }
        lower_expr(*access.object, into);
        const std::uint32_t member = member_site(key, nullptr, nullptr);
        code_.members.back()->shown = std::string(shown);
        emit({.op = Op::GetMember, .a = into, .b = into, .y = member});
    }

    // ---- after the walk

    void resolve_gotos() {
        // Run after the walk, when the blocks have their full label lists and forward jumps can be
        // found. A label that isn't found changes the instruction to GotoMissing, whose y still
        // names the GOTO's statement.
        for (const PendingGoto& jump : gotos_) {
            Instruction& instruction = code_.instructions[jump.at];
            if (const std::optional<std::uint32_t> target =
                    code_.find_label(jump.block, jump.label->view()))
                instruction.x = *target;
            else
                instruction.op = Op::GotoMissing;
        }
    }

    // The store into a FUNCTION's own name that is the last thing its body does.
    void mark_result_stores(std::uint32_t end) {
        const Callable* routine = code_.routine;
        // Code lowered from a bare block has no routine, and a routine may have no result symbol;
        // in both cases there is nothing to mark.
        if (!routine || !routine->result_symbol) return;
        for (Instruction& instruction : code_.instructions) {
            if (instruction.op != Op::SetVar ||
                code_.names[instruction.y].symbol != routine->result_symbol)
                continue;
            std::uint32_t next = static_cast<std::uint32_t>(&instruction - code_.begin()) + 1;
            // Follows plain jumps from the store. A store closing the THEN block of a final IF
            // with an ELSE is followed by a Jump to End, so it qualifies; a further statement
            // begins with Start, so it does not. The limit of 64 hops keeps a ring of jumps from
            // holding the search forever. End is the last instruction, so there is one after a
            // store.
            for (int hops = 0; hops < 64 && code_.instructions[next].op == Op::Jump; ++hops)
                next = code_.instructions[next].x;
            if (next != end) continue;
            instruction.op = Op::StoreResultAndEnd;
            // The value's register is copied to b, where Return carries its value as well.
            instruction.b = instruction.a;
        }
    }

    // A loop being lowered around the current place: its EXIT bit and the exit jumps waiting for
    // the loop's end.
    struct Loop {
        std::uint8_t bit;
        std::vector<std::uint32_t> exits;
    };
    struct PendingGoto {
        std::uint32_t at;
        std::uint32_t block;
        const ast::Name* label;
    };

    Code& code_;
    VariableRegistry& registry_;
    std::unordered_map<const Symbol*, Reg> params_;
    Reg next_ = 0;
    Reg most_ = 0;
    // The block being lowered; kNone outside the root, which makes the root's parent none.
    std::uint32_t block_ = BlockSite::kNone;
    std::uint32_t statement_ = 0;
    std::vector<Loop> loops_;
    std::vector<PendingGoto> gotos_;
};

}  // namespace

// The routine's body must be set, since it is dereferenced here. The code keeps the routine's
// address and pointers into its tree, so it must not outlive the routine.
std::unique_ptr<Code> lower_routine(const Callable& routine, Interpreter& interpreter) {
    auto code = std::make_unique<Code>();
    code->way = Way::Body;
    code->routine = &routine;
    code->params = routine.param_symbols;
    Lowering(*code, interpreter).lower(*routine.body);
    return code;
}

// No routine and no parameters are set, so names in the block are reached as variables and not
// through parameter slots. `way` decides the flags of the top statements and whether RETURN is
// lowered or walked.
std::unique_ptr<Code> lower_block(const ast::Block& block, Way way, Interpreter& interpreter) {
    auto code = std::make_unique<Code>();
    code->way = way;
    Lowering(*code, interpreter).lower(block);
    return code;
}

}  // namespace velto::core::code

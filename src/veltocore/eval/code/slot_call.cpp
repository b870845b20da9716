// Routine bodies over their parameters only, compiled to instructions over number slots and run
// without a scope.
#include "veltocore/eval/code/slot_call.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <type_traits>

#include "veltocore/eval/code/frame_code.hpp"
#include "veltocore/eval/code/grid_cells.hpp"
#include "veltocore/eval/code/number_program.hpp"
#include "veltocore/eval/code/walker_entry.hpp"

namespace velto::core {

using numbers::Number;
using numbers::NumberKind;

namespace {
// The variable the walker's read of a name finds: the innermost visible local, else the
// global; null for a name with neither.
[[gnu::always_inline]] inline const Value* variable_of(const VariableRegistry::Locals& visible,
                                                       const Symbol* symbol) {
    if (const Value* local = visible.find(symbol)) return local;
    return symbol->has_global.load(std::memory_order_acquire) ? &symbol->global : nullptr;
}
}  // namespace

class SlotCall::Builder {
  public:
    Builder(SlotCall& code, const Callable& routine, Interpreter& interpreter)
        : code_(code), routine_(routine), interpreter_(interpreter) {}

    // The body, its locals (names it stores into that are neither parameters nor the result)
    // given slots behind the result's, in the order met.
    bool add_body(const ast::Block& body) {
        collect_locals(body);
        // Then the locals of the SUBs it works out in place, whose names none of its own has.
        own_locals_ = locals_;
        into_subs_ = true;
        collect_locals(body);
        if (!take_stored_outers()) return false;
        for (const ast::Name* local : locals_)
            sub_local_.push_back(std::none_of(
                own_locals_.begin(), own_locals_.end(),
                [local](const ast::Name* own) { return own->view() == local->view(); }));
        if (locals_.size() > kMaxLocals) return false;
        if (!collect_outers(body)) return false;
        stored_.assign(locals_.size(), false);
        // (Every statement lowers to an instruction at least, which counts it.)
        return add_block(body) && starting_ == 0;
    }
    // The locals' names, by slot (from parameters + 1 on).
    [[nodiscard]] const std::vector<const ast::Name*>& locals() const noexcept { return locals_; }

    bool add_block(const ast::Block& block) {
        for (const ast::Statement& statement : block)
            if (!add_statement(statement)) return false;
        return true;
    }

  private:
    static Instruction of_code(Code code) {
        Instruction instruction;
        instruction.code = code;
        return instruction;
    }
    bool emit(const Instruction& instruction) {
        if (code_.instructions_.size() == kMaxInstructions) return false;
        code_.instructions_.push_back(instruction);
        code_.instructions_.back().statements = starting_;
        starting_ = 0;
        return true;
    }
    [[nodiscard]] std::uint16_t here() const {
        return static_cast<std::uint16_t>(code_.instructions_.size());
    }

    // Temporaries follow the parameters, the result's slot, the locals and the names read from
    // outside.
    // Inside a SUB worked out in place, above its arguments' slots.
    [[nodiscard]] std::uint8_t first_temporary() const {
        return std::max(static_cast<std::uint8_t>(code_.parameters_ + 1 + locals_.size() +
                                                  code_.outer_names_.size()),
                        temporaries_from_);
    }

    // The names the body stores into that have a variable when it is made (a global's
    // `SCORE = SCORE + 1`): not the call's own but outside it, each in a slot read when the
    // call starts, as a name read from outside is, and stored into its variable when the call
    // ends. The others stay locals, which must be new on every call.
    bool take_stored_outers() {
        const VariableRegistry::Locals visible = interpreter_.registry().locals();
        for (std::size_t i = 0; i < locals_.size();) {
            const Symbol* symbol = interpreter_.registry().intern(locals_[i]->view());
            const bool outside = !symbol->is_const.load(std::memory_order_acquire) &&
                                 !symbol->reserved.load(std::memory_order_acquire) &&
                                 variable_of(visible, symbol);
            if (!outside) {
                ++i;
                continue;
            }
            if (locals_[i]->view().find('.') != std::string_view::npos ||
                code_.outer_names_.size() == kMaxOuters)
                return false;
            code_.stored_outers_ |= std::uint8_t(1u << code_.outer_names_.size());
            code_.outer_names_.push_back(locals_[i]);
            locals_.erase(locals_.begin() + static_cast<std::ptrdiff_t>(i));
        }
        return true;
    }

    // The names the body reads but neither is given nor stores into (a global's `W` in
    // `IF X(I) > W`), each in a slot after the locals' that the call fills when it starts: the
    // body cannot change them. False past kMaxOuters of them.
    bool collect_outers(const ast::Block& block) {
        for (const ast::Statement& statement : block) {
            if (const auto* assignment = statement.kind.get_if<ast::Assignment>()) {
                if (!outers_of(assignment->value)) return false;
                const ast::LValue* target = &assignment->target;
                if (const auto* member = std::get_if<ast::LValue::Member>(&target->node))
                    target = &*member->base;
                if (const auto* cell = std::get_if<ast::LValue::Subscript>(&target->node))
                    for (const ast::Expr& index : cell->indices)
                        if (!outers_of(index)) return false;
            } else if (const auto* choice = statement.kind.get_if<ast::If>()) {
                if (!outers_of(choice->condition) || !collect_outers(choice->then_block))
                    return false;
                for (const auto& clause : choice->elseif_clauses)
                    if (!outers_of(clause.condition) || !collect_outers(clause.block)) return false;
                if (choice->else_block && !collect_outers(*choice->else_block)) return false;
            } else if (const auto* select = statement.kind.get_if<ast::SelectCase>()) {
                if (!outers_of(select->selector)) return false;
                for (const ast::CaseClause& clause : select->cases)
                    if (!collect_outers(clause.body)) return false;
                if (select->case_else && !collect_outers(*select->case_else)) return false;
            } else if (const auto* call = statement.kind.get_if<ast::CallBasic>()) {
                for (const ast::Expr& arg : call->args)
                    if (!outers_of(arg)) return false;
                if (const Callable* callee = sub_in_place(*call)) {
                    subs_.push_back(callee);
                    const bool collected = collect_outers(*callee->body);
                    subs_.pop_back();
                    if (!collected) return false;
                }
            }
        }
        return true;
    }
    bool outers_of(const ast::Expr& expression) {
        const auto& node = expression.node;
        switch (ast::expr_kind(node)) {
            case ast::ExprKind::Variable: {
                const ast::Name& name = std::get_if<ast::Variable>(&node)->name;
                if (parameter_of(name) >= 0 || local_of(name) >= 0 ||
                    name.view() == routine_.name || outer_of(name) >= 0 || sub_parameter(name))
                    return true;
                if (name.view().find('.') != std::string_view::npos ||
                    code_.outer_names_.size() == kMaxOuters)
                    return false;
                code_.outer_names_.push_back(&name);
                return true;
            }
            case ast::ExprKind::Unary:
                return outers_of(*std::get_if<ast::Unary>(&node)->operand);
            case ast::ExprKind::Binary: {
                const auto& binary = *std::get_if<ast::Binary>(&node);
                return outers_of(*binary.left) && outers_of(*binary.right);
            }
            case ast::ExprKind::Call: {
                for (const ast::Expr& arg : std::get_if<ast::Call>(&node)->args)
                    if (!outers_of(arg)) return false;
                return true;
            }
            case ast::ExprKind::MemberAccess:
                return outers_of(*std::get_if<ast::MemberAccess>(&node)->object);
            default:
                return true;  // (the body's lowering refuses what it does not take)
        }
    }
    // The name read from outside a name is, or -1.
    int outer_of(const ast::Name& name) const {
        for (std::size_t i = 0; i < code_.outer_names_.size(); ++i)
            if (code_.outer_names_[i]->view() == name.view()) return static_cast<int>(i);
        return -1;
    }

    // The local a name is, or -1.
    int local_of(const ast::Name& name) const {
        for (std::size_t i = 0; i < locals_.size(); ++i)
            if (locals_[i]->view() == name.view()) return static_cast<int>(i);
        return -1;
    }
    // The names stored that are not parameters (of the SUB worked out in place, inside one) nor
    // the result, in the order met; with into_subs_, those of the SUBs worked out in place too.
    void collect_locals(const ast::Block& block) {
        for (const ast::Statement& statement : block) {
            if (const auto* assignment = statement.kind.get_if<ast::Assignment>()) {
                const auto* target = std::get_if<ast::LValue::Variable>(&assignment->target.node);
                if (target && parameter_of(target->name) < 0 && !sub_parameter(target->name) &&
                    target->name.view() != routine_.name && local_of(target->name) < 0)
                    locals_.push_back(&target->name);
            } else if (const auto* choice = statement.kind.get_if<ast::If>()) {
                collect_locals(choice->then_block);
                for (const auto& clause : choice->elseif_clauses) collect_locals(clause.block);
                if (choice->else_block) collect_locals(*choice->else_block);
            } else if (const auto* select = statement.kind.get_if<ast::SelectCase>()) {
                for (const ast::CaseClause& clause : select->cases) collect_locals(clause.body);
                if (select->case_else) collect_locals(*select->case_else);
            } else if (const auto* call = statement.kind.get_if<ast::CallBasic>()) {
                if (!into_subs_) continue;
                if (const Callable* callee = sub_in_place(*call)) {
                    subs_.push_back(callee);
                    collect_locals(*callee->body);
                    subs_.pop_back();
                }
            }
        }
    }

    // The array a name's cells are read or stored from, taken in on first sight; -1 for a name
    // the body has otherwise (a parameter, a local, its own), a dotted one or a routine's.
    int array_of(const ast::Name& name) {
        if (parameter_of(name) >= 0 || local_of(name) >= 0 || name.view() == routine_.name ||
            sub_parameter(name) || name.view().find('.') != std::string_view::npos ||
            interpreter_.find_routine(name))
            return -1;
        for (std::size_t i = 0; i < code_.array_names_.size(); ++i)
            if (code_.array_names_[i]->view() == name.view()) return static_cast<int>(i);
        if (code_.array_names_.size() == kMaxArrays) return -1;
        code_.array_names_.push_back(&name);
        return static_cast<int>(code_.array_names_.size() - 1);
    }

    // NAME(index) = value: the index, then the value above it.
    bool add_cell_store(const ast::LValue::Subscript& cell, const ast::Expr& value) {
        const auto* base = std::get_if<ast::LValue::Variable>(&cell.base->node);
        if (!base || cell.indices.size() != 1 || cell_stores_ == kMaxCellStores) return false;
        const int array = array_of(base->name);
        if (array < 0) return false;
        Instruction store = of_code(Code::StoreCell);
        store.jump = static_cast<std::uint16_t>(array);
        return add_store(cell.indices[0], value, store);
    }
    // A store's index (into `b`), then its value above it (into `a`), then the store.
    bool add_store(const ast::Expr& index, const ast::Expr& value, Instruction& store) {
        const std::uint8_t free = first_temporary();
        if (!add_value(index, free, store.b)) return false;
        const bool held = !store.b.constant && store.b.index == free;
        if (held && free + 1u >= kMaxSlots) return false;
        if (!add_value(value, static_cast<std::uint8_t>(held ? free + 1 : free), store.a))
            return false;
        ++cell_stores_;
        return emit(store);
    }

    // A member key, taken in on first sight; -1 past 256 keys.
    int key_of(const ast::Name& key) {
        if (key.view().empty()) return -1;
        for (std::size_t i = 0; i < code_.keys_.size(); ++i)
            if (code_.keys_[i].text == key.view()) return static_cast<int>(i);
        if (code_.keys_.size() == 256) return -1;
        code_.keys_.push_back(HashedKey{key.view(), key.hash()});
        return static_cast<int>(code_.keys_.size() - 1);
    }

    // NAME(index).KEY = value: as a cell's store, into the member of the object it holds.
    bool add_member_store(const ast::LValue::Member& member, const ast::Expr& value) {
        const auto* cell = std::get_if<ast::LValue::Subscript>(&member.base->node);
        const auto* base = cell ? std::get_if<ast::LValue::Variable>(&cell->base->node) : nullptr;
        if (!base || cell->indices.size() != 1 || cell_stores_ == kMaxCellStores) return false;
        const int array = array_of(base->name);
        const int key = key_of(member.member);
        if (array < 0 || key < 0) return false;
        Instruction store = of_code(Code::StoreCellMember);
        store.jump = static_cast<std::uint16_t>(array);
        store.target = static_cast<std::uint8_t>(key);
        return add_store(cell->indices[0], value, store);
    }

    // The parameter a name is, or -1.
    int parameter_of(const ast::Name& name) const {
        return parameter_of_text(routine_, name.view());
    }

    bool add_statement(const ast::Statement& statement) {
        // Counted by the statement's first instruction (a jump to it counts it too).
        ++code_.statements_;
        if (starting_ == 0xff) return false;
        ++starting_;
        if (const auto* assignment = statement.kind.get_if<ast::Assignment>()) {
            const auto* target = std::get_if<ast::LValue::Variable>(&assignment->target.node);
            if (const auto* cell = std::get_if<ast::LValue::Subscript>(&assignment->target.node))
                return add_cell_store(*cell, assignment->value);
            if (const auto* member = std::get_if<ast::LValue::Member>(&assignment->target.node))
                return add_member_store(*member, assignment->value);
            // (A SUB worked out in place stores into no parameter of its own.)
            if (!target || sub_parameter(target->name)) return false;
            // A parameter, or the routine's result under its own name (its slot follows the
            // parameters').
            int parameter = parameter_of(target->name);
            if (parameter < 0 && target->name.view() == routine_.name) {
                parameter = code_.parameters_;
                code_.result_by_name_ = true;
            }
            const int local = parameter < 0 ? local_of(target->name) : -1;
            if (local >= 0) parameter = code_.parameters_ + 1 + local;
            if (const int outer = parameter < 0 ? outer_of(target->name) : -1;
                outer >= 0 && (code_.stored_outers_ >> outer & 1u))
                parameter = static_cast<int>(code_.parameters_ + 1 + locals_.size()) + outer;
            if (parameter < 0) return false;
            Operand value;
            const std::size_t before = code_.instructions_.size();
            if (!add_value(assignment->value, first_temporary(), value)) return false;
            // Read from here on: every way to a later statement of this block passes the store.
            if (local >= 0) stored_[static_cast<std::size_t>(local)] = true;
            // A value worked out by this statement goes straight into a local's or the
            // result's slot, whose stores no one asks after (a parameter's and a name's stored
            // outside are written back only when stored: Move marks them).
            if ((local >= 0 || parameter == code_.parameters_) && !value.constant &&
                value.index == first_temporary() && code_.instructions_.size() > before &&
                code_.instructions_.back().target == value.index) {
                code_.instructions_.back().target = static_cast<std::uint8_t>(parameter);
                return true;
            }
            Instruction move = of_code(Code::Move);
            move.target = static_cast<std::uint8_t>(parameter);
            move.a = value;
            return emit(move);
        }
        if (const auto* choice = statement.kind.get_if<ast::If>()) return add_if(*choice);
        if (const auto* select = statement.kind.get_if<ast::SelectCase>())
            return add_select(*select);
        if (const auto* call = statement.kind.get_if<ast::CallBasic>()) return add_sub_call(*call);
        return false;
    }

    // The locals stored on every way through a statement of branches (IF, SELECT CASE): each
    // branch starts from what was stored before the statement; what every branch stored, the
    // way past them all included, is stored after it.
    class Branches {
      public:
        explicit Branches(std::vector<bool>& stored)
            : stored_(stored), before_(stored), after_(stored.size(), true) {}
        void branch_ends() {
            for (std::size_t i = 0; i < after_.size(); ++i) after_[i] = after_[i] && stored_[i];
            stored_ = before_;
        }
        void done() { stored_ = std::move(after_); }

      private:
        std::vector<bool>& stored_;
        const std::vector<bool> before_;
        std::vector<bool> after_;
    };

    // SELECT CASE s: the selector once, then each CASE's tests, its block taken at the first
    // that holds and jumping to the end. Every test comes before any block runs, so a
    // selector in a temporary stays there. Each CASE item must be a literal (a literal range):
    // the walker compares a number selector with those in doubles.
    bool add_select(const ast::SelectCase& select) {
        Operand selector;
        if (!add_value(select.selector, first_temporary(), selector)) return false;
        std::vector<std::size_t> to_end;
        Branches branches_met(stored_);
        for (std::size_t c = 0; c < select.cases.size(); ++c) {
            const ast::CaseClause& clause = select.cases[c];
            if (clause.items.empty()) return false;
            std::vector<std::size_t> to_body;
            std::size_t skip = 0;
            for (std::size_t i = 0; i < clause.items.size(); ++i) {
                const bool last = i + 1 == clause.items.size();
                Instruction test = of_code(last ? Code::JumpUnlessCase : Code::JumpIfCase);
                test.a = selector;
                if (!case_test(clause.items[i], test)) return false;
                (last ? skip : to_body.emplace_back()) = code_.instructions_.size();
                if (!emit(test)) return false;
            }
            for (const std::size_t at : to_body) code_.instructions_[at].jump = here();
            if (!add_block(clause.body)) return false;
            branches_met.branch_ends();
            const bool open_end = !select.case_else && c + 1 == select.cases.size();
            if (!open_end) {
                to_end.push_back(code_.instructions_.size());
                if (!emit(of_code(Code::Jump))) return false;
            }
            code_.instructions_[skip].jump = here();
        }
        if (select.case_else && !add_block(*select.case_else)) return false;
        branches_met.branch_ends();  // without a CASE ELSE, the way past every CASE stores nothing
        branches_met.done();
        for (const std::size_t at : to_end) code_.instructions_[at].jump = here();
        return true;
    }
    // A CASE item's test and its literals, taken into the constants.
    bool case_test(const ast::CaseItem& item, Instruction& test) {
        // A number literal, or its negation (whose Float the walker compares the same way).
        const auto literal = [&](const ast::Expr& expression) {
            const std::optional<double> value = numbers::literal_of(expression);
            if (!value || code_.constants_.size() == 256) return false;
            code_.constants_.push_back(Number::floating(*value));
            return true;
        };
        test.b = Operand{true, static_cast<std::uint8_t>(code_.constants_.size())};
        if (const auto* equal = std::get_if<ast::CaseItem::Equal>(&item.node)) {
            test.target = static_cast<std::uint8_t>(CaseTest::Eq);
            return literal(equal->value);
        }
        if (const auto* range = std::get_if<ast::CaseItem::Between>(&item.node)) {
            test.target = static_cast<std::uint8_t>(CaseTest::Between);
            return literal(range->low) && literal(range->high);
        }
        const auto& is = std::get<ast::CaseItem::Is>(item.node);
        if (is.op < ast::BinaryOp::Eq || is.op > ast::BinaryOp::Ge) return false;
        test.target = static_cast<std::uint8_t>(
            static_cast<int>(CaseTest::Eq) +
            (static_cast<int>(is.op) - static_cast<int>(ast::BinaryOp::Eq)));
        return literal(is.operand);
    }

    // IF c THEN a ELSEIF d THEN b ELSE e as tests and jumps, each taken block jumping to the end.
    // A local is stored after the IF when every branch stores it, ELSE included.
    bool add_if(const ast::If& choice) {
        std::vector<std::size_t> to_end;
        Branches branches_met(stored_);
        // The last branch without an ELSE after it goes on at the end by itself.
        const auto add_branch = [&](const ast::Expr& condition, const ast::Block& block,
                                    bool last) {
            Operand test;
            const std::size_t before = code_.instructions_.size();
            if (!add_value(condition, first_temporary(), test)) return false;
            std::size_t skip = code_.instructions_.size();
            if (skip > before && !test.constant &&
                code_.instructions_.back().code == Code::Combine &&
                code_.instructions_.back().target == test.index &&
                code_.instructions_.back().op >= ast::BinaryOp::Eq &&
                code_.instructions_.back().op <= ast::BinaryOp::Ge) {
                // A comparison decides the branch itself.
                code_.instructions_.back().code =
                    static_cast<Code>(static_cast<int>(Code::JumpUnlessEq) +
                                      (static_cast<int>(code_.instructions_.back().op) -
                                       static_cast<int>(ast::BinaryOp::Eq)));
                --skip;
            } else {
                Instruction jump = of_code(Code::JumpUnless);
                jump.a = test;
                if (!emit(jump)) return false;
            }
            if (!add_block(block)) return false;
            branches_met.branch_ends();
            if (!last) {
                to_end.push_back(code_.instructions_.size());
                if (!emit(of_code(Code::Jump))) return false;
            }
            code_.instructions_[skip].jump = here();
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
        if (choice.else_block && !add_block(*choice.else_block)) return false;
        branches_met.branch_ends();  // without an ELSE, the way past every branch stores nothing
        branches_met.done();
        for (const std::size_t at : to_end) code_.instructions_[at].jump = here();
        return true;
    }

    // The value of `expression` as an operand; temporaries from slot `free` on.
    bool add_value(const ast::Expr& expression, std::uint8_t free, Operand& out) {
        const auto& node = expression.node;
        switch (ast::expr_kind(node)) {
            case ast::ExprKind::Number: {
                if (code_.constants_.size() == 256) return false;
                out = Operand{true, static_cast<std::uint8_t>(code_.constants_.size())};
                code_.constants_.push_back(
                    Number::floating(std::get_if<ast::Number>(&node)->value));
                return true;
            }
            case ast::ExprKind::Variable: {
                const ast::Name& name = std::get_if<ast::Variable>(&node)->name;
                if (in_place_ && in_place_->argument(name, out)) return true;
                // A FUNCTION worked out in place reads its parameters alone; a SUB's other
                // names are the body's (none of its own has their names).
                if (in_place_ && !in_place_->sub) return false;
                int parameter = parameter_of(name);
                if (const int local = parameter < 0 ? local_of(name) : -1; local >= 0) {
                    // A local read before every way here stores it is left to the general call.
                    if (!stored_[static_cast<std::size_t>(local)]) return false;
                    parameter = code_.parameters_ + 1 + local;
                } else if (const int outer = parameter < 0 ? outer_of(name) : -1; outer >= 0) {
                    parameter = static_cast<int>(code_.parameters_ + 1 + locals_.size()) + outer;
                }
                if (parameter < 0) return false;
                out = Operand{false, static_cast<std::uint8_t>(parameter)};
                return true;
            }
            case ast::ExprKind::Unary: {
                const auto& unary = *std::get_if<ast::Unary>(&node);
                if (unary.op != ast::UnaryOp::Neg || free >= kMaxSlots) return false;
                Instruction negate = of_code(Code::Negate);
                if (!add_value(*unary.operand, free, negate.a)) return false;
                negate.target = free;
                out = Operand{false, free};
                return emit(negate);
            }
            case ast::ExprKind::Binary: {
                const auto& binary = *std::get_if<ast::Binary>(&node);
                if (free + 1u >= kMaxSlots) return false;
                Instruction combine = of_code(Code::Combine);
                combine.op = binary.op;
                if (!add_value(*binary.left, free, combine.a) ||
                    !add_value(*binary.right, static_cast<std::uint8_t>(free + 1), combine.b))
                    return false;
                combine.target = free;
                out = Operand{false, free};
                return emit(combine);
            }
            case ast::ExprKind::MemberAccess: {
                // NAME(index).KEY: a member of the object in a cell.
                const auto& member = *std::get_if<ast::MemberAccess>(&node);
                const auto* call = std::get_if<ast::Call>(&member.object->node);
                if (in_function() || !call || call->args.size() != 1 || free >= kMaxSlots)
                    return false;
                const int array = array_of(call->name);
                const int key = key_of(member.key);
                if (array < 0 || key < 0) return false;
                Instruction read = of_code(Code::CellMember);
                if (!add_value(call->args[0], free, read.a)) return false;
                read.target = free;
                read.jump = static_cast<std::uint16_t>(array);
                read.b.index = static_cast<std::uint8_t>(key);
                out = Operand{false, free};
                return emit(read);
            }
            case ast::ExprKind::Call: {
                const auto& call = *std::get_if<ast::Call>(&node);
                if (const Callable* callee = interpreter_.find_routine(call.name)) {
                    if (callee->is_builtin) return add_builtin_call(*callee, call, free, out);
                    return callee->one_line_value ? add_call_in_place(*callee, call, free, out)
                                                  : add_nested_call(*callee, call, free, out);
                }
                // NAME(index) of a name that is no routine: a cell of its array (one of this
                // body's, not of a FUNCTION worked out in place).
                if (in_function() || call.args.size() != 1 || free >= kMaxSlots) return false;
                const int array = array_of(call.name);
                if (array < 0) return false;
                Instruction cell = of_code(Code::Cell);
                if (!add_value(call.args[0], free, cell.a)) return false;
                cell.target = free;
                cell.jump = static_cast<std::uint16_t>(array);
                out = Operand{false, free};
                return emit(cell);
            }
            default:
                return false;
        }
    }

    // A one-line FUNCTION (`SQ = X * X` over its parameters alone) called by the body, worked
    // out in place: each argument into an operand of its own, then the FUNCTION's expression
    // with each parameter read from its argument's operand. Its statement is counted by the
    // first instruction it lowers to. The call gives what the general call would while the
    // name finds that routine, the store of its result would make the call's own local and
    // its parameters are plain locals, which each run looks at (inlined_may_run); a name of
    // this body's or of an enclosing FUNCTION's that the store would find instead is refused
    // here.
    bool add_call_in_place(const Callable& callee, const ast::Call& call, std::uint8_t free,
                           Operand& out) {
        if (!worked_out_in_place(callee) || call.args.size() != callee.params.size() ||
            code_.inlined_.size() == kMaxInlined || depth_ == kMaxInlineDepth)
            return false;
        InPlace frame{&callee, {}, in_place_, false};
        std::uint8_t next = free;
        for (std::size_t i = 0; i < call.args.size(); ++i) {
            if (next >= kMaxSlots || !add_value(call.args[i], next, frame.arguments[i]))
                return false;
            if (!frame.arguments[i].constant && frame.arguments[i].index == next) ++next;
        }
        if (next >= kMaxSlots || starting_ == 0xff) return false;
        ++starting_;
        ++code_.statements_;
        code_.inlined_.push_back(Inlined{&callee, &call.name});
        const InPlace* const outer = std::exchange(in_place_, &frame);
        ++depth_;
        code_.inline_depth_ = std::max(code_.inline_depth_, depth_);
        const std::size_t before = code_.instructions_.size();
        bool done = add_value(*callee.one_line_value, next, out);
        // The value goes where the caller looks for it, `free` (the arguments' temporaries and
        // the expression's sit above it, where the caller's next operand goes); a value that
        // needs no instruction (a parameter, a literal) is moved too, so that the statement has
        // an instruction to count it.
        if (done && (code_.instructions_.size() == before || (!out.constant && out.index > free))) {
            Instruction move = of_code(Code::Move);
            move.target = free;
            move.a = out;
            out = Operand{false, free};
            done = emit(move);
        }
        --depth_;
        in_place_ = outer;
        return done;
    }
    // A FUNCTION of IFs and RETURNs over its parameters (a clamp), which may call math
    // builtins and other such FUNCTIONs: its arguments in slots of their own from `free` on,
    // then a run of its nested form over them (FrameCode::nested_of), the value it RETURNs
    // into `free`. Its statements are counted as it runs them; a run takes place while the
    // form still gives what the general call would (inlined_may_run).
    bool add_nested_call(const Callable& callee, const ast::Call& call, std::uint8_t free,
                         Operand& out) {
        if (in_place_ || !callee.plain || callee.dotted || &callee == &routine_ ||
            call.args.size() != callee.params.size() || call.args.size() > kMaxParameters ||
            free + call.args.size() + 1 > kMaxSlots || code_.inlined_.size() == kMaxInlined ||
            !frame_code_enabled(interpreter_))
            return false;
        const FrameCode* form = FrameCode::nested_of(callee, interpreter_);
        if (!form || names_a_routine()) return false;
        for (std::size_t i = 0; i < call.args.size(); ++i) {
            const auto at = static_cast<std::uint8_t>(free + i);
            Operand argument;
            if (!add_value(call.args[i], at, argument)) return false;
            if (!argument.constant && argument.index == at) continue;
            Instruction move = of_code(Code::Move);
            move.target = at;
            move.a = argument;
            if (!emit(move)) return false;
        }
        Instruction run = of_code(Code::CallNested);
        run.target = free;
        run.a = Operand{false, free};
        run.b.index = static_cast<std::uint8_t>(call.args.size());
        run.jump = static_cast<std::uint16_t>(code_.inlined_.size());
        code_.inlined_.push_back(Inlined{&callee, &call.name, form});
        code_.inline_depth_ = std::max<std::uint8_t>(
            code_.inline_depth_, static_cast<std::uint8_t>(1 + form->nested_depth()));
        code_.statements_ += form->nested_statements();
        out = Operand{false, free};
        return emit(run);
    }
    // A math builtin of one number (ABS, SQR, INT ...), computed as its body computes it while
    // the name still finds it.
    bool add_builtin_call(const Callable& builtin, const ast::Call& call, std::uint8_t free,
                          Operand& out) {
        if (call.args.size() != 1 || builtin.variadic || builtin.params.size() != 1 ||
            free >= kMaxSlots || code_.inlined_.size() == kMaxInlined)
            return false;
        const NumberFunction function = builtin.number_function;
        if (!function.function) return false;
        Inlined entry{&builtin, &call.name};
        entry.function = function;
        Instruction apply = of_code(Code::Apply);
        if (!add_value(call.args[0], free, apply.a)) return false;
        apply.target = free;
        apply.jump = static_cast<std::uint16_t>(code_.inlined_.size());
        code_.inlined_.push_back(entry);
        out = Operand{false, free};
        return emit(apply);
    }
    // Whether a name of this body (a parameter, a local, one read from outside) is a
    // routine's: a nested form stores its FUNCTIONs' results under their names, which the
    // general call would store into this body's variable of the name.
    bool names_a_routine() const {
        for (const Parameter& parameter : routine_.params)
            if (interpreter_.find_routine(parameter.name)) return true;
        for (const ast::Name* name : locals_)
            if (interpreter_.find_routine(*name)) return true;
        for (const ast::Name* name : code_.outer_names_)
            if (interpreter_.find_routine(*name)) return true;
        return false;
    }
    // A one-line user FUNCTION (`NAME = expression` or `RETURN expression`), with plain
    // parameters by value none of which has the result's name, whose result's name no name of
    // this body and no parameter of an enclosing FUNCTION worked out in place has.
    bool worked_out_in_place(const Callable& callee) const {
        if (callee.is_builtin || !callee.body || !callee.one_line_value || callee.dotted ||
            &callee == &routine_ || !callee.result_symbol ||
            callee.params.size() > kMaxParameters ||
            callee.param_symbols.size() != callee.params.size())
            return false;
        for (std::size_t i = 0; i < callee.params.size(); ++i) {
            if (callee.params[i].by_ref || callee.params[i].name == callee.name) return false;
            for (std::size_t j = 0; j < i; ++j)
                if (callee.param_symbols[i] == callee.param_symbols[j]) return false;
        }
        const std::string_view result = callee.name;
        const auto named = [result](const ast::Name* name) { return name->view() == result; };
        if (result == routine_.name || parameter_of_text(routine_, result) >= 0 ||
            std::any_of(locals_.begin(), locals_.end(), named) ||
            std::any_of(code_.outer_names_.begin(), code_.outer_names_.end(), named))
            return false;
        for (const InPlace* frame = in_place_; frame; frame = frame->outer)
            if (parameter_of_text(*frame->routine, result) >= 0 || frame->routine == &callee)
                return false;
        return true;
    }
    // ---- SUBs worked out in place
    //
    // A CALL of a SUB whose statements this body could hold itself (`CALL WALK(I)` in a
    // state machine's SELECT CASE) is worked out in place: each argument into a slot of its
    // own (a literal stays a constant), then the SUB's statements, its parameters read from
    // those slots. The SUB's other names then mean what they mean in this body, since none of
    // them is a name of this body's own (a parameter, its result, a local it stores) or of a
    // SUB it is worked out inside: its arrays and the names it reads or stores outside are
    // this body's, and the names it stores that have no variable are locals of this body's
    // code, stored before they are read inside the SUB on every call. Its parameters are
    // never stored into (a BYREF one the SUB never assigns is bound to a value, as the
    // general call binds it). Each statement is counted as the general call would count it;
    // a run takes place while the name still finds that SUB, its parameters are plain locals
    // and the call depth has room for it (inlined_may_run).

    // Whether a FUNCTION's expression is being worked out in place (it reads its parameters
    // alone).
    [[nodiscard]] bool in_function() const { return in_place_ && !in_place_->sub; }
    // Whether a name is a parameter of the SUB being worked out in place (or looked into).
    [[nodiscard]] bool sub_parameter(const ast::Name& name) const {
        return !subs_.empty() && parameter_of_text(*subs_.back(), name.view()) >= 0;
    }
    // The SUB a CALL runs, where it can be worked out in place here; null otherwise.
    [[nodiscard]] const Callable* sub_in_place(const ast::CallBasic& call) const {
        const Callable* callee = interpreter_.find_routine(call.name);
        if (!callee || callee->is_builtin || !callee->body || callee->body->empty() ||
            callee->dotted || callee == &routine_ || subs_.size() == kMaxInlineDepth ||
            callee->params.size() != call.args.size() || callee->params.size() > kMaxParameters ||
            callee->param_symbols.size() != callee->params.size() ||
            std::find(subs_.begin(), subs_.end(), callee) != subs_.end())
            return nullptr;
        for (std::size_t i = 0; i < callee->params.size(); ++i) {
            if (callee->params[i].name == callee->name ||
                (callee->params[i].by_ref && !written_back_unchanged(i, *callee, call.args[i])))
                return nullptr;
            for (std::size_t j = 0; j < i; ++j)
                if (callee->param_symbols[i] == callee->param_symbols[j]) return nullptr;
        }
        return names_clear(*callee->body, *callee) ? callee : nullptr;
    }
    // Whether a BYREF parameter of `callee` given `argument` is as one by value in place: the
    // SUB never assigns it, and the general call's write-back of it when the call ends would
    // leave what is there (a variable given is one that nothing inside can store into: a
    // parameter of this body's or of the SUB the call is worked out inside).
    [[nodiscard]] bool written_back_unchanged(std::size_t parameter, const Callable& callee,
                                              const ast::Expr& argument) const {
        if (callee.byref_assigned >> parameter & 1u) return false;
        const auto* variable = std::get_if<ast::Variable>(&argument.node);
        return !variable || parameter_of(variable->name) >= 0 || sub_parameter(variable->name);
    }
    // Whether a name the SUB `callee` uses means there what it means in this body.
    [[nodiscard]] bool name_clear(std::string_view name, const Callable& callee) const {
        if (parameter_of_text(callee, name) >= 0) return true;  // the SUB's own
        if (name == callee.name || name == routine_.name || parameter_of_text(routine_, name) >= 0)
            return false;
        for (const ast::Name* own : own_locals_)
            if (own->view() == name) return false;
        for (const Callable* around : subs_)
            if (name == around->name || parameter_of_text(*around, name) >= 0) return false;
        return true;
    }
    [[nodiscard]] bool names_clear(const ast::Expr& expression, const Callable& callee) const {
        const auto& node = expression.node;
        switch (ast::expr_kind(node)) {
            case ast::ExprKind::Variable:
                return name_clear(std::get_if<ast::Variable>(&node)->name.view(), callee);
            case ast::ExprKind::Unary:
                return names_clear(*std::get_if<ast::Unary>(&node)->operand, callee);
            case ast::ExprKind::Binary: {
                const auto& binary = *std::get_if<ast::Binary>(&node);
                return names_clear(*binary.left, callee) && names_clear(*binary.right, callee);
            }
            case ast::ExprKind::Call: {
                const auto& call = *std::get_if<ast::Call>(&node);
                // A routine's name is looked up among the routines; an array's among names.
                if (!interpreter_.find_routine(call.name) && !name_clear(call.name.view(), callee))
                    return false;
                for (const ast::Expr& arg : call.args)
                    if (!names_clear(arg, callee)) return false;
                return true;
            }
            case ast::ExprKind::MemberAccess:
                return names_clear(*std::get_if<ast::MemberAccess>(&node)->object, callee);
            default:
                return true;  // (the body's lowering refuses what it does not take)
        }
    }
    [[nodiscard]] bool names_clear(const ast::LValue& target, const Callable& callee) const {
        if (const auto* variable = std::get_if<ast::LValue::Variable>(&target.node))
            return name_clear(variable->name.view(), callee);
        if (const auto* cell = std::get_if<ast::LValue::Subscript>(&target.node)) {
            for (const ast::Expr& index : cell->indices)
                if (!names_clear(index, callee)) return false;
            return names_clear(*cell->base, callee);
        }
        if (const auto* member = std::get_if<ast::LValue::Member>(&target.node))
            return names_clear(*member->base, callee);
        return false;
    }
    [[nodiscard]] bool names_clear(const ast::Block& block, const Callable& callee) const {
        for (const ast::Statement& statement : block) {
            if (const auto* assignment = statement.kind.get_if<ast::Assignment>()) {
                if (!names_clear(assignment->target, callee) ||
                    !names_clear(assignment->value, callee))
                    return false;
            } else if (const auto* choice = statement.kind.get_if<ast::If>()) {
                if (!names_clear(choice->condition, callee) ||
                    !names_clear(choice->then_block, callee))
                    return false;
                for (const auto& clause : choice->elseif_clauses)
                    if (!names_clear(clause.condition, callee) ||
                        !names_clear(clause.block, callee))
                        return false;
                if (choice->else_block && !names_clear(*choice->else_block, callee)) return false;
            } else if (const auto* select = statement.kind.get_if<ast::SelectCase>()) {
                if (!names_clear(select->selector, callee)) return false;
                for (const ast::CaseClause& clause : select->cases)
                    if (!names_clear(clause.body, callee)) return false;
                if (select->case_else && !names_clear(*select->case_else, callee)) return false;
            } else if (const auto* call = statement.kind.get_if<ast::CallBasic>()) {
                // (A SUB it calls is looked into when that call is worked out in place.)
                for (const ast::Expr& arg : call->args)
                    if (!names_clear(arg, callee)) return false;
            }
        }
        return true;
    }
    // CALL NAME(arguments) of a SUB worked out in place (above).
    bool add_sub_call(const ast::CallBasic& call) {
        const Callable* callee = in_function() ? nullptr : sub_in_place(call);
        if (!callee || code_.inlined_.size() == kMaxInlined) return false;
        InPlace frame{callee, {}, in_place_, true};
        // Each argument in a slot of its own where the SUB could store into what it reads (a
        // local, a name read from outside): a parameter keeps the value it was given.
        const std::size_t named_to =
            code_.parameters_ + 1 + locals_.size() + code_.outer_names_.size();
        std::uint8_t next = first_temporary();
        for (std::size_t i = 0; i < call.args.size(); ++i) {
            Operand& argument = frame.arguments[i];
            if (next >= kMaxSlots || !add_value(call.args[i], next, argument)) return false;
            if (argument.constant) continue;
            if (argument.index != next && argument.index >= code_.parameters_ &&
                argument.index < named_to) {
                Instruction move = of_code(Code::Move);
                move.target = next;
                move.a = argument;
                if (!emit(move)) return false;
                argument = Operand{false, next};
            }
            if (argument.index == next) ++next;
        }
        if (next >= kMaxSlots) return false;
        Inlined entry{callee, &call.name};
        entry.sub = true;
        code_.inlined_.push_back(entry);
        subs_.push_back(callee);
        const std::uint8_t temporaries_before = std::exchange(temporaries_from_, next);
        const InPlace* const outer = std::exchange(in_place_, &frame);
        ++depth_;
        code_.inline_depth_ = std::max(code_.inline_depth_, depth_);
        // The SUB's locals are new on each call: read only after its own stores.
        const std::vector<bool> stored_before = stored_;
        for (std::size_t i = 0; i < stored_.size(); ++i)
            if (sub_local_[i]) stored_[i] = false;
        const bool done = add_block(*callee->body);
        stored_ = stored_before;
        --depth_;
        in_place_ = outer;
        temporaries_from_ = temporaries_before;
        subs_.pop_back();
        return done;
    }

    static int parameter_of_text(const Callable& routine, std::string_view name) {
        for (std::size_t i = 0; i < routine.params.size(); ++i)
            if (routine.params[i].name == name) return static_cast<int>(i);
        return -1;
    }
    // The FUNCTION being worked out in place, whose expression reads its parameters alone.
    struct InPlace {
        const Callable* routine;
        std::array<Operand, kMaxParameters> arguments;
        const InPlace* outer = nullptr;
        bool sub = false;  // a SUB's statements, not a FUNCTION's expression
        bool argument(const ast::Name& name, Operand& out) const {
            const int parameter = parameter_of_text(*routine, name.view());
            if (parameter < 0) return false;
            out = arguments[static_cast<std::size_t>(parameter)];
            return true;
        }
    };
    static constexpr std::uint8_t kMaxInlineDepth = 4;
    static constexpr std::size_t kMaxInlined = 16;

    static constexpr std::size_t kMaxLocals = 8;
    // The statements that start with the next instruction emitted.
    std::uint8_t starting_ = 0;
    std::size_t cell_stores_ = 0;  // each runs once at most: a run's record of them is this long
    SlotCall& code_;
    const Callable& routine_;
    Interpreter& interpreter_;
    std::vector<const ast::Name*> locals_;
    std::vector<bool> stored_;  // by local: stored on every way to the point being lowered
    const InPlace* in_place_ = nullptr;
    std::uint8_t depth_ = 0;  // FUNCTIONs and SUBs being worked out in place, one inside another
    // The SUBs being worked out in place (or looked into for their names), innermost last.
    std::vector<const Callable*> subs_;
    std::vector<const ast::Name*> own_locals_;  // the body's locals, before any SUB's
    std::vector<bool> sub_local_;               // by local: a SUB's worked out in place
    bool into_subs_ = false;                    // collect_locals looks into them
    std::uint8_t temporaries_from_ = 0;         // the first temporary inside the SUB
};

const ast::EvalCache::Entry* SlotCall::compile(const Callable& routine, Interpreter& interpreter) {
    // Names mean here what they mean outside a namespace; a parameter bound twice, a result
    // read from a parameter or a dotted name would each need the general call.
    bool fits = !interpreter.has_namespace() && routine.body && !routine.body->empty() &&
                !routine.is_builtin && !routine.dotted && routine.params.size() <= kMaxParameters &&
                routine.param_symbols.size() == routine.params.size();
    for (std::size_t i = 0; fits && i < routine.params.size(); ++i) {
        fits = routine.params[i].name != routine.name;
        for (std::size_t j = 0; fits && j < i; ++j)
            fits = routine.param_symbols[i] != routine.param_symbols[j];
    }
    if (interpreter.has_namespace()) return nullptr;
    // A one-line FUNCTION is handed its result by the quick call or worked out in place where
    // those can take it, which costs less; its slot code serves the others (one that reads
    // members of objects in cells, `NEAR = ABS(P(A).X - P(B).X) < 20`).
    if (!fits) return routine.slot_code.publish_nothing();
    auto code = std::unique_ptr<SlotCall>(new SlotCall());
    code->parameters_ = static_cast<std::uint8_t>(routine.params.size());
    Builder builder(*code, routine, interpreter);
    bool built = builder.add_body(*routine.body);
    for (const ast::Name* name : builder.locals())
        code->locals_.push_back(interpreter.registry().intern(name->view()));
    for (const ast::Name* name : code->array_names_)
        code->arrays_.push_back(interpreter.registry().intern(name->view()));
    for (const ast::Name* name : code->outer_names_)
        code->outers_.push_back(interpreter.registry().intern(name->view()));
    code->outers_at_ = static_cast<std::uint8_t>(code->parameters_ + 1 + code->locals_.size());
    code->member_hints_ = std::make_unique<std::atomic<std::uint32_t>[]>(code->keys_.size());
    code->table_ = &interpreter.functions();
    code->inlined_checked_at_.store(interpreter.functions().generation(),
                                    std::memory_order_relaxed);
    code->cells_ = !code->arrays_.empty() || !code->outers_.empty();
    code->finds_names_ = code->cells_ || !code->locals_.empty();
    if (built && !code->locals_.empty() && !code->locals_are_new(interpreter)) built = false;
    if (built) code->name_operators();
    if (!built) {
        // A body with loops over its own locals has code of its own kind (slot_loops.cpp).
        bool whole = false;
        auto loops = compile_loops(routine, interpreter, whole);
        if (!loops) return routine.slot_code.publish_nothing();
        code = std::unique_ptr<SlotCall>(new SlotCall());
        code->parameters_ = static_cast<std::uint8_t>(routine.params.size());
        code->loops_ = std::move(loops);
        code->loops_whole_ = whole;
        code->statements_ = kStatementBudget + 1;  // no bound: see run_numbers
    }
    return routine.slot_code.publish(std::move(code));
}

void SlotCall::name_operators() {
    using Op = ast::BinaryOp;
    for (Instruction& at : instructions_) {
        if (at.code != Code::Combine) continue;
        switch (at.op) {
            case Op::Add:
                at.code = Code::CombineAdd;
                break;
            case Op::Sub:
                at.code = Code::CombineSub;
                break;
            case Op::Mul:
                at.code = Code::CombineMul;
                break;
            case Op::Eq:
            case Op::Ne:
            case Op::Lt:
            case Op::Le:
            case Op::Gt:
            case Op::Ge:
                at.code = static_cast<Code>(static_cast<int>(Code::CombineEq) +
                                            (static_cast<int>(at.op) - static_cast<int>(Op::Eq)));
                break;
            default:
                break;
        }
    }
}

bool SlotCall::locals_are_new(Interpreter& interpreter) const {
    const VariableRegistry::Locals visible = interpreter.registry().locals();
    for (const Symbol* symbol : locals_)
        if (symbol->is_const.load(std::memory_order_acquire) ||
            symbol->reserved.load(std::memory_order_acquire) || variable_of(visible, symbol))
            return false;
    return true;
}

bool SlotCall::inlined_may_run(Interpreter& interpreter) const {
    // The general call would make a call of its own for each, inside this one.
    if (interpreter.call_depth() + 1 + inline_depth_ > kMaxCallDepth) return false;
    // A later definition of a name replaces its routine: looked at again whenever the table
    // of routines has changed since the last look.
    const FunctionTable& table = interpreter.functions();
    const std::uint64_t generation = table.generation();
    if (generation != inlined_checked_at_.load(std::memory_order_relaxed) || &table != table_)
        [[unlikely]] {
        for (const Inlined& callee : inlined_)
            if (interpreter.find_routine(*callee.name) != callee.routine) return false;
        if (&table == table_) inlined_checked_at_.store(generation, std::memory_order_relaxed);
    }
    for (const Inlined& callee : inlined_) {
        if (callee.function.function) continue;  // a builtin, which its name still finds
        if (callee.sub) {
            // Its parameters are plain locals, as the body's slots hold them.
            if (!plain_parameters(*callee.routine)) return false;
            continue;
        }
        if (callee.nested ? !callee.nested->nested_may_run(*callee.routine, interpreter)
                          : !in_place_call(*callee.routine, inline_depth_, interpreter))
            return false;
    }
    return true;
}

bool SlotCall::run(const Callable& routine, std::span<const ast::Expr> args,
                   std::span<const Value> values, Interpreter& interpreter, Value* result) const {
    if (values.size() != parameters_) return false;
    if (loops_) [[unlikely]] {
        double floats[kMaxParameters];
        bool all_floats = !loops_whole_;
        for (std::size_t i = 0; all_floats && i < parameters_; ++i)
            if ((all_floats = values[i].is_float())) floats[i] = values[i].as_float();
        if (all_floats) return run_loops(routine, floats, interpreter, result);
    }
    Number arguments[kMaxParameters];
    for (std::size_t i = 0; i < parameters_; ++i) {
        arguments[i] = numbers::number_in(&values[i]);
        if (!arguments[i].valid()) return false;
    }
    if (loops_) [[unlikely]]
        return run_loops_whole(routine, arguments, interpreter, result);
    return run_numbers(routine, args, arguments, interpreter, result);
}

// The arrays of one call of a body with cells, and each cell it stored into with the number
// that cell held before, so that a run that gives way leaves them as they were.
// Left unset when made (every call of the other bodies makes one): find_arrays sets it.
struct SlotCall::Cells {
    Cells() {}
    Value* first[kMaxArrays];
    std::uint64_t size[kMaxArrays];
    Value* stored[kMaxCellStores];
    const Value* outer[kMaxOuters];  // where each name read from outside was found
    union {
        Number kept[kMaxCellStores];
    };
    std::size_t stores;

    // The cell that `index` names (a Float truncated toward zero, as the general way takes
    // it), or null for the general way to decide.
    [[nodiscard, gnu::always_inline]] Value* at(std::uint16_t array, const Number& index) const {
        const auto place = static_cast<std::uint64_t>(
            index.kind == NumberKind::Integer ? index.i : index_of(index.f));
        return place < size[array] ? first[array] + place : nullptr;
    }
    // Stores `value` into `place` (a cell or a member) where that holds a number, which has
    // nothing to let go, keeping the number it held; false for anything else.
    [[nodiscard, gnu::always_inline]] bool store(Value* place, const Number& value) noexcept {
        if (!place || (!place->is_float() && !place->is_integer())) return false;
        stored[stores] = place;
        kept[stores++] = numbers::number_in(place);
        std::construct_at(place, value.value());
        return true;
    }
    // Puts back every cell stored into, the last first (a cell stored twice ends as it began).
    void undo() noexcept {
        while (stores != 0) {
            --stores;
            std::construct_at(stored[stores], kept[stores].value());  // a number: nothing to drop
        }
    }
};

// The member `key` of the object in the cell `index` of the array `array`, or null.
[[gnu::always_inline]] inline const Value* SlotCall::member_of(const Cells& cells,
                                                               std::uint16_t array,
                                                               const Number& index,
                                                               std::uint8_t key) const {
    const Value* cell = cells.at(array, index);
    if (!cell || !cell->is_object()) return nullptr;
    std::atomic<std::uint32_t>& kept = member_hints_[key];
    const std::uint32_t before = kept.load(std::memory_order_relaxed);
    std::uint32_t hint = before;
    const Value* member = cell->peek_member_unshared_at(keys_[key], hint);
    if (hint != before) [[unlikely]]
        kept.store(hint, std::memory_order_relaxed);
    return member;
}

// The names read from outside, into their slots (find_arrays).
bool SlotCall::find_outers(const VariableRegistry::Locals& visible, Cells& cells,
                           Number* slots) const {
    for (std::size_t i = 0; i < outers_.size(); ++i) {
        const Symbol* symbol = outers_[i];
        if (symbol->reserved.load(std::memory_order_acquire)) return false;
        // A constant is read, not stored into: the walker reports such a store.
        if ((stored_outers_ >> i & 1u) && symbol->is_const.load(std::memory_order_acquire))
            return false;
        const Value* holder = variable_of(visible, symbol);
        if (!holder) return false;
        slots[outers_at_ + i] = numbers::number_in(holder);
        if (!slots[outers_at_ + i].valid()) return false;
        cells.outer[i] = holder;
    }
    return true;
}

void SlotCall::store_outers(const Cells& cells, const Number* slots, std::uint32_t written) const {
    for (std::size_t i = 0; i < outers_.size(); ++i)
        if ((stored_outers_ >> i & 1u) && (written >> (outers_at_ + i) & 1u))
            // A number where a number was, which has nothing to let go; no other context
            // reaches the variable (find_arrays).
            std::construct_at(const_cast<Value*>(cells.outer[i]), slots[outers_at_ + i].value());
}

bool SlotCall::store_outers_from_loop(Cells& cells, const Number* slots,
                                      std::uint32_t written) const {
    // The loop may keep a variable that holds a Float as a Float (its FOR variable): a store
    // that would give one another kind takes the general call, which the loop looks at
    // afterwards.
    for (std::size_t i = 0; i < outers_.size(); ++i)
        if ((stored_outers_ >> i & 1u) && (written >> (outers_at_ + i) & 1u) &&
            cells.outer[i]->is_float() && slots[outers_at_ + i].kind != NumberKind::Float) {
            cells.undo();
            return false;
        }
    store_outers(cells, slots, written);
    return true;
}

bool SlotCall::find_arrays(Interpreter& interpreter, Cells& cells, Number* slots) const {
    // Only this context reaches the arrays while the call runs.
    if (!interpreter.sole_context()) return false;
    const VariableRegistry::Locals visible = interpreter.registry().locals();
    if (!outers_.empty() && !find_outers(visible, cells, slots)) return false;
    // A routine of an array's name makes its cells calls: looked at again when the table of
    // routines has changed since the last look (a generation of the table this body was made
    // under; 0 is the empty table's, which has no routines to look at).
    const FunctionTable& table = interpreter.functions();
    const std::uint64_t generation = table.generation();
    if (generation != arrays_checked_at_.load(std::memory_order_relaxed) || &table != table_)
        [[unlikely]] {
        for (const ast::Name* name : array_names_)
            if (interpreter.find_routine(*name)) return false;
        if (&table == table_) arrays_checked_at_.store(generation, std::memory_order_relaxed);
    }
    for (std::size_t i = 0; i < arrays_.size(); ++i) {
        const Symbol* symbol = arrays_[i];
        if (symbol->reserved.load(std::memory_order_acquire) ||
            symbol->is_const.load(std::memory_order_acquire))
            return false;
        const Value* holder = variable_of(visible, symbol);
        if (!holder || !holder->is_array() ||
            !holder->peek_cells_unshared(cells.first[i], cells.size[i]))
            return false;
    }
    cells.stores = 0;
    return true;
}

// A math builtin's or a FUNCTION's nested form's instruction (out of line: the bodies without
// them keep their code as it is without them).
std::uint32_t SlotCall::run_callee(const Instruction& at, Number* slots) const {
    const Inlined& callee = inlined_[at.jump];
    const Number& argument = at.a.constant ? constants_[at.a.index] : slots[at.a.index];
    if (at.code == Code::Apply) {
        slots[at.target] = numbers::apply_function(callee.function.function,
                                                   callee.function.absolute,
                                                   callee.function.rounding, argument);
        return 0;
    }
    // The nested form over its arguments' slots, its statements counted.
    Number value;
    std::uint32_t ran = 0;
    if (!callee.nested->run_nested(slots + at.a.index, value, ran)) return kGaveWay;
    slots[at.target] = value;
    return ran;
}

template <bool kCells>
[[gnu::always_inline]] inline bool SlotCall::execute(Number* slots, std::uint32_t& counted,
                                                     std::uint32_t& written, Cells* cells) const {
    const auto read = [&](Operand from) -> const Number& {
        return from.constant ? constants_[from.index] : slots[from.index];
    };
    // What the general operators would report, or a cell the general way must find: the cells
    // stored so far are put back.
    const auto give_way = [cells] {
        if constexpr (kCells) cells->undo();
        return false;
    };
    // A cell's or member's number into `slot`; false where it holds none (or is none).
    const auto load = [](const Value* place, Number& slot) {
        const Number value = place ? numbers::number_in(place) : Number();
        slot = value;
        return value.valid();
    };
    const Instruction* const first = instructions_.data();
    const Instruction* const end = first + instructions_.size();
    for (const Instruction* at = first; at != end;) {
        counted += at->statements;
        switch (at->code) {
            case Code::Combine: {
                const Number value = numbers::combine(at->op, read(at->a), read(at->b));
                if (!value.valid()) [[unlikely]]
                    return give_way();
                slots[at->target] = value;
                break;
            }
#define VELTO_COMBINE_OF(name)                                                               \
    case Code::Combine##name:                                                                \
        slots[at->target] = numbers::combine(ast::BinaryOp::name, read(at->a), read(at->b)); \
        break;
                VELTO_COMBINE_OF(Add)
                VELTO_COMBINE_OF(Sub)
                VELTO_COMBINE_OF(Mul)
                VELTO_COMBINE_OF(Eq)
                VELTO_COMBINE_OF(Ne)
                VELTO_COMBINE_OF(Lt)
                VELTO_COMBINE_OF(Le)
                VELTO_COMBINE_OF(Gt)
                VELTO_COMBINE_OF(Ge)
#undef VELTO_COMBINE_OF
            case Code::Cell:
                if constexpr (!kCells) return false;  // (no such instruction in such a body)
                if (!load(cells->at(at->jump, read(at->a)), slots[at->target])) [[unlikely]]
                    return give_way();
                break;
            case Code::CellMember:
                if constexpr (!kCells) return false;
                if (!load(member_of(*cells, at->jump, read(at->a), at->b.index), slots[at->target]))
                    [[unlikely]]
                    return give_way();
                break;
            case Code::StoreCell:
                if constexpr (!kCells) return false;
                if (!cells->store(cells->at(at->jump, read(at->b)), read(at->a))) [[unlikely]]
                    return give_way();
                break;
            case Code::StoreCellMember:
                if constexpr (!kCells) return false;
                // Members live in the object's own storage, which the handle shares, not owns.
                if (!cells->store(
                        const_cast<Value*>(member_of(*cells, at->jump, read(at->b), at->target)),
                        read(at->a))) [[unlikely]]
                    return give_way();
                break;
            case Code::Apply:
            case Code::CallNested: {
                // (The count of the callee's statements comes back by value: `counted` stays in
                // a register.)
                const std::uint32_t ran = run_callee(*at, slots);
                if (ran == kGaveWay) [[unlikely]]
                    return give_way();
                counted += ran;
                break;
            }
            case Code::Negate: {
                const Number& value = read(at->a);
                slots[at->target] = value.kind == NumberKind::Integer
                                        ? Number::integer(ops::neg(value.i))
                                        : Number::floating(ops::neg(value.f));
                break;
            }
            case Code::Move:
                numbers::copy_number(slots[at->target], read(at->a));
                written |= std::uint32_t{1} << at->target;
                break;
            case Code::JumpUnless:
                if (!read(at->a).truthy()) {
                    at = first + at->jump;
                    continue;
                }
                break;
#define VELTO_JUMP_UNLESS(name)                                                       \
    case Code::JumpUnless##name:                                                      \
        if (numbers::combine(ast::BinaryOp::name, read(at->a), read(at->b)).i == 0) { \
            at = first + at->jump;                                                    \
            continue;                                                                 \
        }                                                                             \
        break;
                VELTO_JUMP_UNLESS(Eq)
                VELTO_JUMP_UNLESS(Ne)
                VELTO_JUMP_UNLESS(Lt)
                VELTO_JUMP_UNLESS(Le)
                VELTO_JUMP_UNLESS(Gt)
                VELTO_JUMP_UNLESS(Ge)
#undef VELTO_JUMP_UNLESS
            case Code::Jump:
                at = first + at->jump;
                continue;
            case Code::JumpIfCase:
            case Code::JumpUnlessCase: {
                const double x = read(at->a).as_f64();
                const double* literal = &constants_[at->b.index].f;
                bool holds;
                switch (static_cast<CaseTest>(at->target)) {
                    case CaseTest::Eq:
                        holds = ops::case_equal(x, literal[0]);
                        break;
                    case CaseTest::Ne:
                        holds = !ops::case_equal(x, literal[0]);
                        break;
                    case CaseTest::Lt:
                        holds = x < literal[0];
                        break;
                    case CaseTest::Le:
                        holds = x <= literal[0];
                        break;
                    case CaseTest::Gt:
                        holds = x > literal[0];
                        break;
                    case CaseTest::Ge:
                        holds = x >= literal[0];
                        break;
                    default:
                        holds = ops::case_between(x, literal[0], constants_[at->b.index + 1u].f);
                }
                if (holds == (at->code == Code::JumpIfCase)) {
                    at = first + at->jump;
                    continue;
                }
                break;
            }
        }
        ++at;
    }
    return true;
}

namespace {
// Other contexts (a BASIC thread, a timer, an event handler) run beside this one, and nothing
// else is unusual: they cannot see this call's slots, and the write-back stores the way a
// second context asks for.
[[gnu::noinline]] bool only_other_contexts(Interpreter& interpreter) {
    const SharedComponents& shared = interpreter.shared();
    return shared.unusual.load(std::memory_order_acquire) == kUnusualContexts &&
           !shared.pause.load(std::memory_order_relaxed) && !interpreter.should_stop_block();
}
}  // namespace

template <bool kCells>
[[gnu::always_inline]] inline bool SlotCall::run_numbers_with(const Callable& routine,
                                                              std::span<const ast::Expr> args,
                                                              const Number* arguments,
                                                              Interpreter& interpreter,
                                                              Value* result) const {
    // Anything that could look at the call's scope or stop it midway takes the general call.
    // So does a body with loops, whose statements_ no budget holds, from here: its own run.
    if ((!interpreter.plain_statement_start() && !only_other_contexts(interpreter)) ||
        interpreter.shared().trace || interpreter.has_namespace() ||
        interpreter.has_byref_aliases() || interpreter.has_pending_goto() ||
        interpreter.statements_since_yield() + statements_ > kStatementBudget) [[unlikely]]
        return loops_ && run_loops_numbers(routine, arguments, interpreter, result);
    if (!locals_.empty() && !locals_are_new(interpreter)) [[unlikely]]
        return false;
    if (!inlined_.empty() && !inlined_may_run(interpreter)) [[unlikely]]
        return false;
    // Slots are written before they are read: the parameters here, temporaries by the code.
    union Slots {
        Slots() {}
        Number at[kMaxSlots];
    } storage;
    Number* const slots = storage.at;
    Symbol* outer[kMaxParameters] = {};
    for (std::size_t i = 0; i < parameters_; ++i) {
        numbers::copy_number(slots[i], arguments[i]);
        // A parameter named like a constant or a pseudo-variable is read or stored the
        // general way.
        const Symbol* own = routine.param_symbols[i];
        if (own->is_const.load(std::memory_order_acquire) ||
            own->reserved.load(std::memory_order_acquire)) [[unlikely]]
            return false;
        if (!routine.params[i].by_ref || i >= args.size()) continue;
        const auto* variable = std::get_if<ast::Variable>(&args[i].node);
        if (!variable) continue;
        // The variable written back: one a plain store reaches, and not the one the implicit
        // result is read from (the general call writes it before that read).
        Symbol* symbol = interpreter.symbol(variable->name, true);
        if (!symbol || symbol->dotted || symbol == routine.result_symbol ||
            symbol->is_const.load(std::memory_order_acquire) ||
            symbol->reserved.load(std::memory_order_acquire)) [[unlikely]]
            return false;
        outer[i] = symbol;
    }
    // The result stored under the routine's name would be the call's own local, read back
    // as its result: no constant, global, pseudo-variable or visible local of the name.
    if (result_by_name_) {
        const Symbol* own = routine.result_symbol;
        if (!own || own->is_const.load(std::memory_order_acquire) ||
            own->has_global.load(std::memory_order_acquire) ||
            own->reserved.load(std::memory_order_acquire) || interpreter.registry().has_local(own))
            [[unlikely]]
            return false;
        slots[parameters_] = Number();
    }
    Cells cells;
    if constexpr (kCells) {
        if (!find_arrays(interpreter, cells, slots)) return false;
        // A name read from outside that a BYREF parameter is given: the general call's alias
        // would show it the parameter's stores at once.
        for (std::size_t i = 0; !outers_.empty() && i < parameters_; ++i)
            if (outer[i] && std::find(outers_.begin(), outers_.end(), outer[i]) != outers_.end())
                return false;
    }
    std::uint32_t counted = 0;
    std::uint32_t written = 0;
    if (!execute<kCells>(slots, counted, written, &cells)) [[unlikely]]
        return false;
    // The call's depth is checked as the general call checks it, which then runs nothing.
    if (!interpreter.enter_call()) [[unlikely]] {
        if constexpr (kCells) cells.undo();
        if (result) *result = Value();
        return true;
    }
    for (std::uint32_t i = 0; i < counted; ++i) (void)interpreter.count_statement();
    if (!result) {
    } else if (result_by_name_) {
        // Not assigned, the name reads as nothing: Value(), as implicit_result gives then.
        *result = slots[parameters_].valid() ? slots[parameters_].value() : Value();
    } else {
        *result = implicit_result(routine, interpreter);
    }
    interpreter.leave_call();
    if constexpr (kCells) {
        if (stored_outers_ != 0) store_outers(cells, slots, written);
    }
    for (std::size_t i = 0; i < parameters_; ++i)
        if (outer[i]) {
            // In place where no other thread looks, else as the general call stores it.
            if (Value* place = interpreter.registry().store_slot(outer[i]))
                *place = slots[i].value();
            else
                (void)interpreter.registry().set(outer[i], slots[i].value());
        }
    return true;
}

bool SlotCall::run_numbers(const Callable& routine, std::span<const ast::Expr> args,
                           const Number* arguments, Interpreter& interpreter, Value* result) const {
    if (cells_) [[unlikely]]
        return run_cells(routine, args, arguments, interpreter, result);
    return run_numbers_with<false>(routine, args, arguments, interpreter, result);
}

bool SlotCall::run_cells(const Callable& routine, std::span<const ast::Expr> args,
                         const Number* arguments, Interpreter& interpreter, Value* result) const {
    return run_numbers_with<true>(routine, args, arguments, interpreter, result);
}

bool SlotCall::run_loops_numbers(const Callable& routine, const Number* arguments,
                                 Interpreter& interpreter, Value* result) const {
    if (loops_whole_) return run_loops_whole(routine, arguments, interpreter, result);
    double floats[kMaxParameters];
    for (std::size_t i = 0; i < parameters_; ++i) {
        if (arguments[i].kind != NumberKind::Float)
            return run_loops_whole(routine, arguments, interpreter, result);
        floats[i] = arguments[i].f;
    }
    return run_loops(routine, floats, interpreter, result);
}

bool SlotCall::may_run_in_loop(const Callable& routine, Interpreter& interpreter) const {
    // A body with loops has no bound on its statements that a CALL's pass could make room for
    // (so run_in_loop never runs one); a FUNCTION's call from loop code runs with a bound.
    if (loops_) return loops_may_run_in_loop(routine, interpreter);
    if (interpreter.call_depth() >= kMaxCallDepth) return false;
    // The loop finds its slots again after any statement the walker ran, which alone could
    // make a variable of a local's name.
    if (!locals_.empty() && !locals_are_new(interpreter)) return false;
    if (!inlined_.empty() && !inlined_may_run(interpreter)) return false;
    for (const Symbol* own : routine.param_symbols)
        if (own->is_const.load(std::memory_order_acquire) ||
            own->reserved.load(std::memory_order_acquire))
            return false;
    if (!result_by_name_) return true;
    const Symbol* own = routine.result_symbol;
    return own && !own->is_const.load(std::memory_order_acquire) &&
           !own->has_global.load(std::memory_order_acquire) &&
           !own->reserved.load(std::memory_order_acquire) && !interpreter.registry().has_local(own);
}

bool SlotCall::run_in_loop(const BodyCode::SlotCallSite& site, const Number* constants,
                           const Value* const* read, Value* const* write, Interpreter& interpreter,
                           std::uint64_t* counted_out) const {
    if (site.computes) [[unlikely]]
        return run_computing_in_loop(site, constants, read, write, interpreter, counted_out);
    if (cells_) [[unlikely]]
        return run_cells_in_loop(site, constants, read, write, interpreter, counted_out);
    return run_in_loop_with<false>(site, constants, read, write, interpreter, counted_out);
}

bool SlotCall::run_cells_in_loop(const BodyCode::SlotCallSite& site, const Number* constants,
                                 const Value* const* read, Value* const* write,
                                 Interpreter& interpreter, std::uint64_t* counted_out) const {
    return run_in_loop_with<true>(site, constants, read, write, interpreter, counted_out);
}

// A site with arguments of arithmetic, whose runs work them out first: the calls given slots
// and constants alone pass this by.
bool SlotCall::run_computing_in_loop(const BodyCode::SlotCallSite& site, const Number* constants,
                                     const Value* const* read, Value* const* write,
                                     Interpreter& interpreter, std::uint64_t* counted_out) const {
    if (cells_) return run_in_loop_with<true, true>(site, constants, read, write, interpreter,
                                                    counted_out);
    return run_in_loop_with<false, true>(site, constants, read, write, interpreter, counted_out);
}

// (Out of line, and made after the entry above: a body without cells gains no instruction.)
template <bool kCells, bool kComputes>
bool SlotCall::run_in_loop_with(const BodyCode::SlotCallSite& site, const Number* constants,
                                const Value* const* read, Value* const* write,
                                Interpreter& interpreter, std::uint64_t* counted_out) const {
    if (!counted_out && interpreter.statements_since_yield() + statements_ > kStatementBudget)
        [[unlikely]]
        return false;
    union Slots {
        Slots() {}
        Number at[kMaxSlots];
    } storage;
    Number* const slots = storage.at;
    // The arguments are read straight into the parameters' slots.
    for (std::size_t i = 0; i < parameters_; ++i) {
        const BodyCode::Operand from = site.arguments[i];
        if (from.source == BodyCode::Source::Constant) {
            slots[i] = constants[from.index];
            continue;
        }
        if constexpr (kComputes) {
            if (from.source == BodyCode::Source::Register) {
                // Arithmetic, which reads without effects: what its compiled form cannot say
                // goes the general way.
                slots[i] = NumberProgram::evaluate(*site.computed[i], interpreter);
                if (!slots[i].valid()) return false;
                continue;
            }
        }
        slots[i] = numbers::number_in(read[from.index]);
        if (!slots[i].valid()) [[unlikely]]
            return false;
    }
    if (result_by_name_) slots[parameters_] = Number();
    Cells cells;
    if constexpr (kCells) {
        if (!find_arrays(interpreter, cells, slots)) return false;
        // As in run_numbers: a name read from outside that a BYREF parameter is given.
        for (std::size_t i = 0; !outers_.empty() && i < parameters_; ++i)
            if (site.passing[i] != BodyCode::Passing::Value)
                for (std::size_t k = 0; k < outers_.size(); ++k)
                    if (cells.outer[k] == write[site.arguments[i].index]) return false;
    }
    std::uint32_t counted = 0;
    std::uint32_t written = 0;
    if (!execute<kCells>(slots, counted, written, &cells)) [[unlikely]]
        return false;
    if constexpr (kCells) {
        if (stored_outers_ != 0 && !store_outers_from_loop(cells, slots, written)) [[unlikely]]
            return false;
    }
    // Counted at once: they fit in the budget.
    if (counted_out)
        *counted_out += counted;
    else
        interpreter.count_statements(counted);
    for (std::size_t i = 0; i < parameters_; ++i) {
        // A parameter the run did not store into holds what its variable holds.
        const BodyCode::Passing passing = site.passing[i];
        if (passing == BodyCode::Passing::Value ||
            (passing == BodyCode::Passing::Reference && (written >> i & 1) == 0))
            continue;
        Value* place = write[site.arguments[i].index];
        if (!place) continue;
        if (slots[i].kind == NumberKind::Float && place->is_float())
            place->overwrite_float(slots[i].f);
        else if (place->is_integer() || place->is_float())
            std::construct_at(place, slots[i].value());  // a number holds nothing to let go
        else
            *place = slots[i].value();
    }
    return true;
}

// The stand-ins of a FUNCTION's nested form, one per set of arguments given as Integers: slot
// code's, beside its other calls (the nested forms know nothing of slot code).
const SlotCall* FrameCode::for_loop_call(std::uint32_t integers) const {
    const std::lock_guard<std::mutex> hold(loop_calls_lock_);
    for (const std::shared_ptr<const SlotCall>& call : loop_calls_)
        if (call->integers() == integers) return call.get();
    loop_calls_.push_back(SlotCall::for_nested(*this, integers));
    return loop_calls_.back().get();
}

bool SlotCall::run_function(const double* arguments, double& result, std::uint32_t& ran,
                            bool integer_result) const {
    if (nested_) return nested_->run_given(arguments, integers_, result, ran);
    if (!result_by_name_)
        return loops_ && (loops_whole_ ? run_whole_in_loop(arguments, result, ran, integer_result)
                                       : run_loops_in_loop(arguments, result, ran));
    return run_slot_function(arguments, result, ran);
}

std::shared_ptr<const SlotCall> SlotCall::for_nested(const FrameCode& form,
                                                     std::uint32_t integers) {
    auto call = std::shared_ptr<SlotCall>(new SlotCall());
    call->nested_ = &form;
    call->integers_ = integers;
    return call;
}

// A run of a body over its parameters alone, the arguments given as numbers or as the doubles
// of Floats: true with the result it assigned, whatever its kind.
template <typename Given>
[[gnu::always_inline]] inline bool SlotCall::run_slots(const Given* arguments, Number& result,
                                                       std::uint32_t& ran) const {
    union Slots {
        Slots() {}
        Number at[kMaxSlots];
    } storage;
    Number* const slots = storage.at;
    if (finds_names_) return false;  // run_finding_names finds them
    for (std::size_t i = 0; i < parameters_; ++i) {
        if constexpr (std::is_same_v<Given, Number>)
            numbers::copy_number(slots[i], arguments[i]);
        else
            slots[i] = Number::floating(arguments[i]);
    }
    slots[parameters_] = Number();
    std::uint32_t counted = 0;
    std::uint32_t written = 0;
    if (!execute<false>(slots, counted, written, nullptr) || !slots[parameters_].valid())
        [[unlikely]]
        return false;
    result = slots[parameters_];
    ran = counted;
    return true;
}

bool SlotCall::run_slot_function(const double* arguments, double& result,
                                 std::uint32_t& ran) const {
    Number value;
    if (!run_slots(arguments, value, ran) || value.kind != NumberKind::Float) return false;
    result = value.f;
    return true;
}

bool SlotCall::run_function_numbers(const Number* arguments, Number& result, std::uint32_t& ran,
                                    Interpreter& interpreter) const {
    // A stand-in runs its nested form over the numbers as they are (the loop's start found
    // that it may, as for its float form).
    if (nested_) return nested_->run_nested(arguments, result, ran);
    if (loops_) return run_loops_numbers_in_loop(arguments, result, ran, &interpreter);
    if (finds_names_) [[unlikely]]
        return result_by_name_ && run_finding_names(arguments, result, ran, interpreter);
    return result_by_name_ && run_slots(arguments, result, ran);
}

bool SlotCall::run_finding_names(const Number* arguments, Number& result, std::uint32_t& ran,
                                 Interpreter& interpreter) const {
    // The loop's start found that the call may run (may_run_in_loop: its locals new, its
    // result the call's own); what each call finds is found here.
    if (interpreter.has_byref_aliases()) return false;
    union Slots {
        Slots() {}
        Number at[kMaxSlots];
    } storage;
    Number* const slots = storage.at;
    for (std::size_t i = 0; i < parameters_; ++i) slots[i] = arguments[i];
    slots[parameters_] = Number();
    Cells cells;
    std::uint32_t counted = 0;
    std::uint32_t written = 0;
    if (!cells_) {
        if (!execute<false>(slots, counted, written, nullptr) || !slots[parameters_].valid())
            return false;
    } else {
        if (!find_arrays(interpreter, cells, slots) ||
            !execute<true>(slots, counted, written, &cells))
            return false;
        if (!slots[parameters_].valid()) {
            cells.undo();
            return false;
        }
        if (stored_outers_ != 0 && !store_outers_from_loop(cells, slots, written)) return false;
    }
    result = slots[parameters_];
    ran = counted;
    return true;
}

}  // namespace velto::core

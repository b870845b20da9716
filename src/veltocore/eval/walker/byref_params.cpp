/*
 * Walks a routine's statement tree to tell the call code when a BYREF parameter can do without an
 * alias. One walk collects, as a bit mask, the parameters the body may store to; call.cpp runs it
 * once, when the routine is defined, and keeps the mask on the routine. The other asks whether one
 * particular caller's variable stays out of sight while the body runs; it is repeated per call,
 * because the answer depends on that variable's name and on the routines defined at that moment.
 * Both fall back to keeping the alias for whatever they do not recognise.
 */
#include "veltocore/eval/walker/byref_params.hpp"

#include <cctype>
#include <string_view>

#include "veltocore/ast/program.hpp"
#include "veltocore/ast/statement_walk.hpp"
#include "veltocore/eval/code/walker_entry.hpp"

namespace velto::core {

namespace {

constexpr std::uint64_t kEvery = ~std::uint64_t{0};

// Compares without regard to case, so callers need not agree on the spelling. The casts matter:
// toupper is undefined for a negative char.
bool same_name(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::uint64_t parameters_named(std::string_view name, const std::vector<Parameter>& params) {
    std::uint64_t bits = 0;
    // No early exit, so duplicate names all count: "a" against parameters A, B, A sets bits 0 and
    // 2, giving 5. An index of 64 or more has no bit of its own, and shifting that far would be
    // undefined, so it sets the whole mask.
    for (std::size_t i = 0; i < params.size(); ++i)
        if (same_name(name, params[i].name)) bits |= i < 64 ? std::uint64_t{1} << i : kEvery;
    return bits;
}

// The parameters an assignment to `target` may store through an alias: the one it names, or
// for a cell or member the one its base names; every one for a name computed when it runs.
std::uint64_t assigned_by(const ast::LValue& target, const std::vector<Parameter>& params) {
    const ast::LValue* base = &target;
    // Climbs from the outermost part of the target to its base: a member of a cell of A goes
    // Member, Subscript, Variable, and yields A's bits. Indices passed on the way are only read,
    // so they add nothing.
    for (;;) {
        switch (base->kind()) {
            case ast::LValue::Kind::Variable:
                return parameters_named(std::get<ast::LValue::Variable>(base->node).name.view(),
                                        params);
            case ast::LValue::Kind::Subscript:
                base = &*std::get<ast::LValue::Subscript>(base->node).base;
                break;
            case ast::LValue::Kind::Member:
                base = &*std::get<ast::LValue::Member>(base->node).base;
                break;
            case ast::LValue::Kind::Deref:
                return kEvery;
        }
    }
}

// The look of byref_alias_unseen over a body: false at the first thing that could see the
// caller's variable, or that this does not know.
class UnseenOuter {
  public:
    // Holds a view and a reference, so both must outlive the object; byref_alias_unseen uses it
    // within a single expression.
    UnseenOuter(std::string_view outer, Interpreter& interpreter)
        : outer_(outer), interpreter_(interpreter) {}

    bool block(const ast::Block& block) {
        for (const ast::Statement& statement : block)
            if (!this->statement(statement)) return false;
        return true;
    }

  private:
    // True means the name is harmless, that is, different from the outer one.
    bool name(std::string_view name) const { return !same_name(name, outer_); }
    bool all(const std::vector<ast::Expr>& expressions) {
        for (const ast::Expr& expression : expressions)
            if (!expr(expression)) return false;
        return true;
    }
    bool expr(const ast::Expr& expression) {
        const auto& node = expression.node;
        switch (ast::expr_kind(node)) {
            case ast::ExprKind::Number:
            case ast::ExprKind::String:
                return true;
            case ast::ExprKind::Variable:
                return name(std::get_if<ast::Variable>(&node)->name.view());
            case ast::ExprKind::Unary:
                return expr(*std::get_if<ast::Unary>(&node)->operand);
            case ast::ExprKind::Binary: {
                const auto& binary = *std::get_if<ast::Binary>(&node);
                return expr(*binary.left) && expr(*binary.right);
            }
            case ast::ExprKind::Call: {
                // An array's cell, not a routine's call.
                const auto& call = *std::get_if<ast::Call>(&node);
                // The syntax does not tell a cell from a call, so the routine table decides. A
                // routine could read the caller's variable itself, which this walk would not
                // notice. The indices are checked too, since they may name it.
                return name(call.name.view()) && !lookup_routine(call.name, interpreter_) &&
                       all(call.args);
            }
            default:
                return false;
        }
    }
    // Accepts a plain variable or a cell directly on one. With X as the outer name, A(I) = 1
    // passes but A(X) = 1 does not, because its index reads X. A cell of a member, or a computed
    // name, is refused.
    bool target(const ast::LValue& target) {
        if (const auto* variable = std::get_if<ast::LValue::Variable>(&target.node))
            return name(variable->name.view());
        if (const auto* cell = std::get_if<ast::LValue::Subscript>(&target.node)) {
            const auto* base = std::get_if<ast::LValue::Variable>(&cell->base->node);
            return base && name(base->name.view()) && all(cell->indices);
        }
        return false;
    }
    bool statement(const ast::Statement& statement) {
        const auto& kind = statement.kind;
        if (const auto* assignment = kind.get_if<ast::Assignment>())
            return target(assignment->target) && expr(assignment->value);
        if (const auto* choice = kind.get_if<ast::If>()) {
            if (!expr(choice->condition) || !block(choice->then_block)) return false;
            for (const ast::ElseIfClause& clause : choice->elseif_clauses)
                if (!expr(clause.condition) || !block(clause.block)) return false;
            return !choice->else_block || block(*choice->else_block);
        }
        // The loop variable is stored to by the loop itself, so it is checked like an assignment's
        // target.
        if (const auto* loop = kind.get_if<ast::For>())
            return name(loop->variable.view()) && expr(loop->start) && expr(loop->end) &&
                   (!loop->step || expr(*loop->step)) && block(loop->body);
        if (const auto* loop = kind.get_if<ast::While>())
            return expr(loop->condition) && block(loop->body);
        if (const auto* loop = kind.get_if<ast::DoLoop>())
            return (!loop->pre_test || expr(loop->pre_test->condition)) &&
                   (!loop->post_test || expr(loop->post_test->condition)) && block(loop->body);
        // These touch no variable. A kind not handled here, RETURN included, gives false.
        return kind.get_if<ast::Comment>() || kind.get_if<ast::ExitFor>() ||
               kind.get_if<ast::ExitWhile>() || kind.get_if<ast::ExitDo>() ||
               kind.get_if<ast::ExitSub>();
    }

    std::string_view outer_;
    Interpreter& interpreter_;
};

}  // namespace

// A routine without a body gives false. So does a parameter spelled like the caller's variable
// once the body mentions it: the names alone cannot tell the two apart, and the alias stays.
bool byref_alias_unseen(const Callable& routine, std::string_view outer, Interpreter& interpreter) {
    return routine.body && UnseenOuter(outer, interpreter).block(*routine.body);
}

std::uint64_t byref_parameters_assigned(const std::vector<ast::Statement>& body,
                                        const std::vector<Parameter>& params) {
    std::uint64_t bits = 0;
    ast::for_each_statement(body, [&](const ast::Statement& statement) {
        if (const auto* assignment = statement.kind.get_if<ast::Assignment>()) {
            bits |= assigned_by(assignment->target, params);
            return;
        }
        if (const auto* loop = statement.kind.get_if<ast::For>()) {
            bits |= parameters_named(loop->variable.view(), params);
            return;
        }
        // Kinds that store no variable of this call themselves (their nested statements are
        // visited on their own); any other kind may, so every parameter keeps its alias.
        if (statement.kind.get_if<ast::If>() || statement.kind.get_if<ast::While>() ||
            statement.kind.get_if<ast::DoLoop>() || statement.kind.get_if<ast::SelectCase>() ||
            statement.kind.get_if<ast::CallBasic>() || statement.kind.get_if<ast::Print>() ||
            statement.kind.get_if<ast::Return>() || statement.kind.get_if<ast::Goto>() ||
            statement.kind.get_if<ast::Label>() || statement.kind.get_if<ast::Comment>() ||
            statement.kind.get_if<ast::ExitSub>() || statement.kind.get_if<ast::ExitFunction>() ||
            statement.kind.get_if<ast::ExitFor>() || statement.kind.get_if<ast::ExitWhile>() ||
            statement.kind.get_if<ast::ExitDo>())
            return;
        // Later statements can only OR bits in, so once the mask is full it stays full.
        bits = kEvery;
    });
    return bits;
}

}  // namespace velto::core

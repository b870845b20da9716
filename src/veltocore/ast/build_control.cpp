// Builders of the conditional and jump statements: block and single-line IF with the inline
// statements, SELECT CASE, GOTO, labels and SET STATE.
#include <string>
#include <utility>
#include <vector>

#include "veltocore/ast/core_builders.hpp"

namespace velto::ast {

namespace {

using core::Pair;
using core::Rule;

// Names the offending rule in the text, so a stopped build tells which pair the builder did not
// expect.
std::string named(std::string_view what, const Pair& pair) {
    return std::string(what) + std::string(core::rule_name(pair.rule));
}

// Looks the child up by rule, so keywords beside it do not matter. The dereference relies on
// ctx.unreachable() not returning, as do the other null and size checks in this code.
Expr expression_child(const BuildContext& ctx, const Pair& pair) {
    const Pair* expression = find_child(pair, Rule::expression);
    if (expression == nullptr) ctx.unreachable();
    return build_expression(ctx, *expression);
}

Block block_child(const BuildContext& ctx, const Pair& pair) {
    const Pair* block = find_child(pair, Rule::block);
    if (block == nullptr) ctx.unreachable();
    return build_block(ctx, *block);
}

// Reads its children by position: 0 is the condition, 1 the THEN block, and from 2 on come the
// ELSEIF and ELSE clauses.
If build_multiline_if(const BuildContext& ctx, const Pair& pair) {
    if (pair.inner.size() < 2) ctx.unreachable();
    If result;
    result.condition = build_expression(ctx, pair.inner[0]);
    result.then_block = build_block(ctx, pair.inner[1]);
    // ELSEIF clauses keep their source order, which decides the condition that is tried first.
    // With four children, such as condition, block, elseif_clause and else_clause, the loop runs
    // for 2 and 3. Children of another rule are skipped.
    for (std::size_t i = 2; i < pair.inner.size(); ++i) {
        const Pair& clause = pair.inner[i];
        if (clause.rule == Rule::elseif_clause) {
            result.elseif_clauses.push_back(
                ElseIfClause{expression_child(ctx, clause), block_child(ctx, clause)});
        } else if (clause.rule == Rule::else_clause) {
            result.else_block = block_child(ctx, clause);
        }
    }
    return result;
}

// The statements of a single-line IF stand where the IF stands: a runtime error inside one
// then names a real line.
If build_singleline_if(const BuildContext& ctx, const Pair& pair, TextPlace at) {
    if (pair.inner.size() < 2) ctx.unreachable();
    // Both branches get this one position, built from the place of the IF that the caller handed
    // in.
    const SourcePosition position{nullptr, at.line, at.column};
    If result;
    result.condition = build_expression(ctx, pair.inner[0]);
    // The THEN branch becomes a block of exactly one statement, so both IF forms give the same If
    // node.
    result.then_block.push_back(
        Statement{build_inline_statement(ctx, pair.inner[1], at), position});
    // The third child is the ELSE statement. With just two children else_block keeps its initial
    // value, which differs from an ELSE with a block.
    if (pair.inner.size() > 2) {
        Block else_block;
        else_block.push_back(Statement{build_inline_statement(ctx, pair.inner[2], at), position});
        result.else_block = std::move(else_block);
    }
    return result;
}

// Compares the whole text, so the order of the tests does not matter. "=" has no test of its own:
// it reaches the last line and gives Eq, as does any text not listed.
BinaryOp case_operator(std::string_view text) {
    if (text == "<>") return BinaryOp::Ne;
    if (text == "<=") return BinaryOp::Le;
    if (text == ">=") return BinaryOp::Ge;
    if (text == "<") return BinaryOp::Lt;
    if (text == ">") return BinaryOp::Gt;
    return BinaryOp::Eq;
}

// The rule of the single child picks the form: a plain expression tests equality, a case_range
// gives two bounds, and a case_is gives an operator with an operand.
CaseItem build_case_item(const BuildContext& ctx, const Pair& case_expr) {
    const Pair& item = first_child(ctx, case_expr);
    switch (item.rule) {
        case Rule::expression:
            return CaseItem{CaseItem::Equal{build_expression(ctx, item)}};
        case Rule::case_range: {
            std::vector<Expr> bounds = build_expression_list(ctx, item);
            if (bounds.size() < 2) ctx.unreachable();
            // Takes the last two expressions as lower and upper bound: with two, last is 1 and
            // items 0 and 1 are used. The check above keeps last - 1 from wrapping below zero.
            const std::size_t last = bounds.size() - 1;
            return CaseItem{
                CaseItem::Between{std::move(bounds[last - 1]), std::move(bounds[last])}};
        }
        case Rule::case_is: {
            CaseItem::Is is;
            // Operator and operand are told apart by rule, not by position, so other tokens in the
            // clause are passed over.
            for (const Pair& child : item.inner) {
                if (child.rule == Rule::compare_op) {
                    is.op = case_operator(ctx.trimmed(child));
                } else if (child.rule == Rule::expression) {
                    is.operand = build_expression(ctx, child);
                }
            }
            return CaseItem{std::move(is)};
        }
        default:
            ctx.unreachable(named("Unexpected case_expr child: ", item));
    }
}

// One clause can carry several items, kept in source order, that share one body. A clause without
// a block keeps the initial body.
CaseClause build_case_clause(const BuildContext& ctx, const Pair& pair) {
    CaseClause clause;
    for (const Pair& child : pair.inner) {
        if (child.rule == Rule::block) {
            clause.body = build_block(ctx, child);
        } else if (child.rule == Rule::case_expr_list) {
            for (const Pair& item : child.inner) {
                if (item.rule == Rule::case_expr)
                    clause.items.push_back(build_case_item(ctx, item));
            }
        }
    }
    return clause;
}

}  // namespace

// The place is passed on just for the single-line form; the block form has statements on lines of
// their own, which build_block handles.
StatementKind build_if(const BuildContext& ctx, const Pair& pair, TextPlace at) {
    const Pair& form = first_child(ctx, pair);
    if (form.rule == Rule::if_multiline) return build_multiline_if(ctx, form);
    if (form.rule == Rule::if_singleline) return build_singleline_if(ctx, form, at);
    ctx.unreachable(named("Unexpected if variant: ", form));
}

// Works in mutual recursion with build_singleline_if: an IF nested in a single-line IF receives
// the same place, so every statement down the chain reports the position of the outermost IF.
StatementKind build_inline_statement(const BuildContext& ctx, const Pair& pair, TextPlace at) {
    const Pair& inner = first_child(ctx, pair);
    switch (inner.rule) {
        case Rule::call_basic_stmt:
            return build_call_basic(ctx, inner, at);
        case Rule::if_singleline:
            return build_singleline_if(ctx, inner, at);
        // The dispatcher returns a whole statement, but just its kind is taken:
        // build_singleline_if wraps it in a Statement with its own position.
        default:
            // Every other branch is a rule a statement line can hold.
            return std::move(dispatch_statement_rule(ctx, inner, at).kind);
    }
}

StatementKind build_select_case(const BuildContext& ctx, const Pair& pair, TextPlace) {
    SelectCase select;
    for (const Pair& child : pair.inner) {
        switch (child.rule) {
            case Rule::expression:
                select.selector = build_expression(ctx, child);
                break;
            case Rule::case_clause:
                select.cases.push_back(build_case_clause(ctx, child));
                break;
            // CASE ELSE is held apart from the list of cases, so its place among the clauses is
            // not recorded.
            case Rule::case_else_clause:
                select.case_else = block_child(ctx, child);
                break;
            default:
                break;
        }
    }
    return select;
}

// A GOTO without an identifier yields a default Name instead of stopping the build, unlike
// build_label below, which requires one.
StatementKind build_goto(const BuildContext& ctx, const Pair& pair, TextPlace) {
    const Pair* label = find_child(pair, Rule::ident);
    return Goto{label == nullptr ? Name() : ctx.name(*label)};
}

StatementKind build_label(const BuildContext& ctx, const Pair& pair, TextPlace) {
    const Pair* name = find_child(pair, Rule::ident);
    if (name == nullptr) ctx.unreachable();
    return Label{ctx.name(*name), {}};
}

// Without an expression the state becomes a default String literal, so later stages find an
// expression in the node either way.
StatementKind build_set_state(const BuildContext& ctx, const Pair& pair, TextPlace) {
    const Pair* state = find_child(pair, Rule::expression);
    return SetState{state == nullptr ? Expr(String{}) : build_expression(ctx, *state)};
}

}  // namespace velto::ast

// The expression builder: one function per precedence level of the grammar, each reading the
// pair of its level and folding binary operators to the left.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "veltocore/ast/builder_support.hpp"

namespace velto::ast {

namespace {

using core::Pair;
using core::Rule;

std::string unexpected(std::string_view what, const Pair& pair) {
    std::string detail(what);
    detail += core::rule_name(pair.rule);
    return detail;
}

// Makes the operator node for every binary level. Callers pass the tree built so far as the left
// side, which gives left association: a - b - c becomes (a - b) - c.
Expr fold(BinaryOp op, Expr left, Expr right) {
    return Binary{op, std::move(left), std::move(right), {}};
}

// Declared ahead because each level calls the next tighter one before its definition. The chain
// closes into a loop when build_primary calls build_expression for a nested expression.
Expr build_not_level(const BuildContext& ctx, const Pair& pair);
Expr build_additive(const BuildContext& ctx, const Pair& pair);
Expr build_multiplicative(const BuildContext& ctx, const Pair& pair);
Expr build_unary(const BuildContext& ctx, const Pair& pair);
Expr build_postfix(const BuildContext& ctx, const Pair& pair);

// The first operand is built before the loop. With no AND after it, the result is returned as it
// is, without a node for this level.
Expr build_and_level(const BuildContext& ctx, const Pair& pair) {
    Expr result = build_not_level(ctx, first_child(ctx, pair));
    for (std::size_t i = 1; i < pair.inner.size(); ++i) {
        const Pair& child = pair.inner[i];
        // The keyword pairs carry no information here, so each remaining child is an operand: a,
        // kw_and, b, kw_and, c gives And(And(a, b), c).
        if (child.rule == Rule::kw_and) continue;
        result = fold(BinaryOp::And, std::move(result), build_not_level(ctx, child));
    }
    return result;
}

// Matches the exact trimmed text. Unlike case_operator, "=" has its own test, and a text that fits
// none of them stops the build.
BinaryOp comparison_operator(const BuildContext& ctx, const Pair& op) {
    const std::string_view text = ctx.trimmed(op);
    if (text == "<>") return BinaryOp::Ne;
    if (text == "<=") return BinaryOp::Le;
    if (text == ">=") return BinaryOp::Ge;
    if (text == "=") return BinaryOp::Eq;
    if (text == "<") return BinaryOp::Lt;
    if (text == ">") return BinaryOp::Gt;
    ctx.unreachable("Unknown comparison op: " + std::string(text));
}

Expr build_not_level(const BuildContext& ctx, const Pair& pair) {
    const Pair& first = first_child(ctx, pair);
    if (first.rule == Rule::kw_not) {
        if (pair.inner.size() < 2) ctx.unreachable();
        // NOT recurses into its own level, so it can be repeated: NOT NOT a gives Not(Not(a)). As
        // the comparison is built below this level, NOT a = b negates the result of a = b and not
        // just a.
        return Unary{UnaryOp::Not, build_not_level(ctx, pair.inner[1])};
    }
    if (first.rule != Rule::comparison_expr) {
        ctx.unreachable(unexpected("Unexpected not_expr child: ", first));
    }
    const std::vector<Pair>& parts = first.inner;
    if (parts.empty()) ctx.unreachable();
    Expr left = build_additive(ctx, parts[0]);
    // Parts 0, 1 and 2 are left side, operator and right side. With fewer than three there is no
    // comparison and the left side passes through. Comparisons do not fold in a loop as the other
    // levels do.
    if (parts.size() < 3) return left;
    const BinaryOp op = comparison_operator(ctx, parts[1]);
    return fold(op, std::move(left), build_additive(ctx, parts[2]));
}

// Folding to the left keeps the usual meaning of mixed signs: 10 - 4 + 3 becomes (10 - 4) + 3,
// which is 9; grouping to the right would give 3.
Expr build_additive(const BuildContext& ctx, const Pair& pair) {
    Expr result = build_multiplicative(ctx, first_child(ctx, pair));
    for (std::size_t i = 1; i < pair.inner.size(); ++i) {
        const Pair& op = pair.inner[i];
        const std::string_view text = ctx.trimmed(op);
        // The size test has to come before text[0] is read, as the trimmed text could be empty.
        if (op.rule != Rule::add_op || text.size() != 1 || (text[0] != '+' && text[0] != '-')) {
            ctx.unreachable(unexpected("Unexpected in additive: ", op));
        }
        // Steps from the operator to its operand; the increment of the loop then moves on to the
        // next operator. An operator at the end without an operand stops the build here, before
        // the index is used.
        if (++i >= pair.inner.size()) ctx.unreachable();
        result = fold(text[0] == '+' ? BinaryOp::Add : BinaryOp::Sub, std::move(result),
                      build_multiplicative(ctx, pair.inner[i]));
    }
    return result;
}

// The text is upper-cased so that MOD is found in any case, such as mod or Mod; the symbols are
// not changed by it.
BinaryOp multiplicative_operator(const BuildContext& ctx, const Pair& op) {
    const std::string text = ctx.upper(op);
    if (text == "*") return BinaryOp::Mul;
    if (text == "/") return BinaryOp::Div;
    if (text == "\\") return BinaryOp::IntDiv;
    if (text == "MOD") return BinaryOp::Mod;
    ctx.unreachable("Unexpected mul_op: " + text);
}

// Same operator and operand walk as build_additive, one level tighter: 20 / 2 * 5 becomes (20 / 2)
// * 5, which is 50.
Expr build_multiplicative(const BuildContext& ctx, const Pair& pair) {
    Expr result = build_unary(ctx, first_child(ctx, pair));
    for (std::size_t i = 1; i < pair.inner.size(); ++i) {
        const Pair& op = pair.inner[i];
        if (op.rule != Rule::mul_op) {
            ctx.unreachable(unexpected("Unexpected in multiplicative: ", op));
        }
        const BinaryOp kind = multiplicative_operator(ctx, op);
        if (++i >= pair.inner.size()) ctx.unreachable();
        result = fold(kind, std::move(result), build_unary(ctx, pair.inner[i]));
    }
    return result;
}

// Negation sits between multiplication and the postfix parts: -a * b gives Mul(Neg(a), b), while a
// minus before a name with a subscript negates the subscripted value. Two signs in a row nest as
// Neg(Neg(x)).
Expr build_unary(const BuildContext& ctx, const Pair& pair) {
    const Pair& child = first_child(ctx, pair);
    // The minus sign leaves no pair: a unary_expr inside a unary_expr is a negation.
    if (child.rule == Rule::unary_expr) return Unary{UnaryOp::Neg, build_unary(ctx, child)};
    if (child.rule == Rule::postfix_expr) return build_postfix(ctx, child);
    ctx.unreachable(unexpected("Unexpected unary_expr child: ", child));
}

// Takes every child of the point as an expression, without a filter by rule or a check of the
// count.
std::vector<Expr> point_components(const BuildContext& ctx, const Pair& point) {
    std::vector<Expr> components;
    components.reserve(point.inner.size());
    for (const Pair& part : point.inner) components.push_back(build_expression(ctx, part));
    return components;
}

// Entries keep their source order, and a key that occurs twice gives two entries; nothing is
// merged here.
Expr build_object(const BuildContext& ctx, const Pair& literal) {
    ObjectLiteral object;
    object.entries.reserve(literal.inner.size());
    for (const Pair& entry : literal.inner) {
        if (entry.rule != Rule::object_pair) continue;
        const Pair* key = find_child(entry, Rule::object_key);
        const Pair* value = find_child(entry, Rule::expression);
        if (key == nullptr || value == nullptr) ctx.unreachable();
        const Pair& key_token = first_child(ctx, *key);
        // A bare key is stored in upper case, so name becomes NAME, while a quoted key keeps its
        // case. The two spellings can therefore give different keys.
        std::string key_text =
            key_token.rule == Rule::string ? ctx.unquoted(key_token) : ctx.upper(key_token);
        object.entries.push_back(ObjectEntry{std::move(key_text), build_expression(ctx, *value)});
    }
    return object;
}

Expr build_mutation(const BuildContext& ctx, const Pair& literal) {
    MutationLiteral mutation;
    // Points sit two levels down, in lists within the literal. All lists feed one sequence of
    // points, and each point needs at least two children, read by position.
    for (const Pair& list : literal.inner) {
        if (list.rule != Rule::mutation_point_list) continue;
        for (const Pair& point : list.inner) {
            if (point.rule != Rule::mutation_point) continue;
            if (point.inner.size() < 2) ctx.unreachable();
            mutation.points.push_back(MutationPoint{build_expression(ctx, point.inner[0]),
                                                    build_expression(ctx, point.inner[1])});
        }
    }
    return mutation;
}

Expr build_primary(const BuildContext& ctx, const Pair& primary) {
    const Pair& child = first_child(ctx, primary);
    switch (child.rule) {
        // TRUE and FALSE become the numbers 1 and 0, so the tree has no boolean literal and later
        // stages cannot tell TRUE from 1.
        case Rule::true_lit:
            return Number{1.0};
        case Rule::false_lit:
            return Number{0.0};
        case Rule::ident:
            return Variable{ctx.name(child)};
        case Rule::number:
            return Number{number_value(ctx.trimmed(child))};
        case Rule::string:
            return String{ctx.unquoted(child)};
        // A nested expression is returned without a node for the parentheses; the shape of the
        // tree alone holds the grouping.
        case Rule::expression:
            return build_expression(ctx, child);
        case Rule::deref_expr:
            return Deref{Expr(Variable{ctx.name(first_child(ctx, child))})};
        case Rule::object_literal:
            return build_object(ctx, child);
        case Rule::array_literal:
            return ArrayLiteral{build_expression_list(ctx, child)};
        case Rule::mutation_literal:
            return build_mutation(ctx, child);
        case Rule::coord_literal:
            return CoordLiteral{build_expression_list(ctx, child)};
        case Rule::range_literal:
            if (child.inner.size() < 2) ctx.unreachable();
            return RangeLiteral{point_components(ctx, child.inner[0]),
                                point_components(ctx, child.inner[1])};
        default:
            ctx.unreachable(unexpected("Unexpected primary child: ", child));
    }
}

// A subscript without an arg_list is valid and gives no arguments, as in a call with empty
// parentheses.
std::vector<Expr> subscript_arguments(const BuildContext& ctx, const Pair& subscript) {
    const Pair* args = find_child(subscript, Rule::arg_list);
    return args == nullptr ? std::vector<Expr>{} : build_expression_list(ctx, *args);
}

// Applies the postfix parts from left to right, each wrapping the result so far. For a name with
// two subscripts in a row, the first turns the Variable into a Call, and the second, which now
// finds a Call, wraps it in a Subscript.
Expr build_postfix(const BuildContext& ctx, const Pair& pair) {
    const Pair& primary = first_child(ctx, pair);
    if (primary.rule != Rule::primary) {
        ctx.unreachable(unexpected("Unexpected postfix_expr child: ", primary));
    }
    Expr result = build_primary(ctx, primary);
    for (std::size_t i = 1; i < pair.inner.size(); ++i) {
        const Pair& postfix = pair.inner[i];
        if (postfix.rule != Rule::postfix_op) {
            ctx.unreachable(unexpected("Unexpected postfix_expr child: ", postfix));
        }
        const Pair& op = first_child(ctx, postfix);
        if (op.rule == Rule::member_access) {
            // Member names keep the case they were written in.
            std::string member(ctx.trimmed(first_child(ctx, op)));
            result = make_member_access(std::move(result), std::move(member));
        } else if (op.rule == Rule::subscript) {
            std::vector<Expr> args = subscript_arguments(ctx, op);
            // A subscript on a bare variable becomes a Call, whether the name means an array or a
            // function; this stage does not tell them apart. A variable in parentheses ends up
            // here too, as the grouping leaves no node.
            if (Variable* callee = std::get_if<Variable>(&result.node)) {
                // The callee points into result, so its name must be moved out before result is
                // assigned the new node.
                Name name = std::move(callee->name);
                result = Call{std::move(name), std::move(args)};
            } else {
                result = Subscript{std::move(result), std::move(args)};
            }
        } else {
            ctx.unreachable(unexpected("Unexpected postfix_op child: ", op));
        }
    }
    return result;
}

}  // namespace

// Entry point and loosest level. The pair passed in must wrap an OR level whose children are AND
// levels, since two levels are stepped through without a look at their rules. a OR b AND c gives
// Or(a, And(b, c)), and a lone operand comes back without extra nodes.
Expr build_expression(const BuildContext& ctx, const Pair& pair) {
    const Pair& or_expr = first_child(ctx, pair);
    Expr result = build_and_level(ctx, first_child(ctx, or_expr));
    for (std::size_t i = 1; i < or_expr.inner.size(); ++i) {
        const Pair& child = or_expr.inner[i];
        if (child.rule == Rule::kw_or) continue;
        result = fold(BinaryOp::Or, std::move(result), build_and_level(ctx, child));
    }
    return result;
}

}  // namespace velto::ast

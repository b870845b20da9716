// Builders of the loops: WHILE, DO ... LOOP, FOR, FOR EACH, and the loops over sprites,
// collisions and tile-map cells.
#include <optional>
#include <utility>
#include <vector>

#include "veltocore/ast/core_builders.hpp"

namespace velto::ast {

namespace {

using core::Pair;
using core::Rule;

// What every loop reads the same way: its names, its expressions and its body.
struct LoopParts {
    // Source order is kept, since the builders tell the names apart by index: in FOR EACH index 0
    // is the key when two are given.
    std::vector<Name> names;
    // Also in source order. FOR reads index 0 as start, 1 as end and 2 as step, while the loops
    // with one operand take the last entry.
    std::vector<Expr> expressions;
    Block body;
};

// Walks the direct children and nothing deeper, so names and expressions inside the body or inside
// a nested clause do not shift the indexes the builders rely on. Rules it does not know are
// skipped. It checks no counts; each builder decides which parts must be there.
LoopParts loop_parts(const BuildContext& ctx, const Pair& pair) {
    LoopParts parts;
    for (const Pair& child : pair.inner) {
        switch (child.rule) {
            case Rule::ident:
                parts.names.push_back(ctx.name(child));
                break;
            case Rule::expression:
                parts.expressions.push_back(build_expression(ctx, child));
                break;
            case Rule::block:
                parts.body = build_block(ctx, child);
                break;
            default:
                break;
        }
    }
    return parts;
}

// Moves the name out, so ask for each index once. An index past the end gives an empty Name
// instead of an error.
Name name_at(std::vector<Name>& names, std::size_t index) {
    return index < names.size() ? std::move(names[index]) : Name();
}

// Like name_at, but a missing name stays distinct from an empty one: the result is nullopt.
std::optional<Name> optional_name_at(std::vector<Name>& names, std::size_t index) {
    if (index < names.size()) return std::move(names[index]);
    return std::nullopt;
}

// Serves all four condition clauses of DO ... LOOP; the caller passes WHILE or UNTIL as the test
// and picks the side of the loop. The null check has to come before the expression is
// dereferenced.
LoopCondition loop_condition(const BuildContext& ctx, const Pair& pair, LoopTest test) {
    const Pair* condition = find_child(pair, Rule::expression);
    if (condition == nullptr) ctx.unreachable();
    return LoopCondition{test, build_expression(ctx, *condition)};
}

}  // namespace

// The condition is the first expression among the direct children. One must exist before front()
// is called, as front() on an empty vector is undefined. A missing block leaves the default body.
StatementKind build_while(const BuildContext& ctx, const Pair& pair, TextPlace) {
    LoopParts parts = loop_parts(ctx, pair);
    if (parts.expressions.empty()) ctx.unreachable();
    return While{std::move(parts.expressions.front()), std::move(parts.body)};
}

// Does not use loop_parts, because the conditions sit in clauses of their own and the rule of the
// clause says both where and how to test. A clause after DO fills pre_test, one after LOOP fills
// post_test. With neither, both keep their initial state.
StatementKind build_do_loop(const BuildContext& ctx, const Pair& pair, TextPlace) {
    DoLoop loop;
    for (const Pair& child : pair.inner) {
        switch (child.rule) {
            case Rule::do_while_cond:
                loop.pre_test = loop_condition(ctx, child, LoopTest::TestWhile);
                break;
            case Rule::do_until_cond:
                loop.pre_test = loop_condition(ctx, child, LoopTest::TestUntil);
                break;
            case Rule::loop_while_cond:
                loop.post_test = loop_condition(ctx, child, LoopTest::TestWhile);
                break;
            case Rule::loop_until_cond:
                loop.post_test = loop_condition(ctx, child, LoopTest::TestUntil);
                break;
            case Rule::block:
                loop.body = build_block(ctx, child);
                break;
            default:
                break;
        }
    }
    return loop;
}

StatementKind build_for(const BuildContext& ctx, const Pair& pair, TextPlace) {
    // The name after NEXT, if any, is the second ident and is not compared with the first.
    LoopParts parts = loop_parts(ctx, pair);
    // Guards front() and the indexes 0 and 1 below; the step is optional and so not counted here.
    if (parts.names.empty() || parts.expressions.size() < 2) ctx.unreachable();
    For loop;
    loop.variable = std::move(parts.names.front());
    loop.start = std::move(parts.expressions[0]);
    loop.end = std::move(parts.expressions[1]);
    // Expressions 1, 9 and 2 give start 1, end 9 and step 2. With just 1 and 9 the step is left as
    // For initialises it, and no value of 1 is filled in here.
    if (parts.expressions.size() > 2) loop.step = std::move(parts.expressions[2]);
    loop.body = std::move(parts.body);
    return loop;
}

StatementKind build_for_each(const BuildContext& ctx, const Pair& pair, TextPlace) {
    LoopParts parts = loop_parts(ctx, pair);
    if (parts.expressions.empty()) ctx.unreachable("FOR EACH requires array expression");
    ForEach loop;
    // Two names mean key first, value second: K and V give key_variable K and variable V. A single
    // name is the value, and key_variable is left untouched.
    if (parts.names.size() >= 2) {
        loop.key_variable = std::move(parts.names[0]);
        loop.variable = std::move(parts.names[1]);
    } else {
        loop.variable = name_at(parts.names, 0);
    }
    loop.array = std::move(parts.expressions.back());
    loop.body = std::move(parts.body);
    return loop;
}

StatementKind build_for_sprites(const BuildContext& ctx, const Pair& pair, TextPlace) {
    LoopParts parts = loop_parts(ctx, pair);
    ForSprites loop;
    loop.variable = name_at(parts.names, 0);
    // Without an expression the tag becomes an empty string literal, so later stages find an
    // expression here in either case.
    loop.tag = parts.expressions.empty() ? Expr(String{}) : std::move(parts.expressions.back());
    loop.body = std::move(parts.body);
    return loop;
}

StatementKind build_for_collisions(const BuildContext& ctx, const Pair& pair, TextPlace) {
    LoopParts parts = loop_parts(ctx, pair);
    ForCollisions loop;
    loop.sprite_var = name_at(parts.names, 0);
    loop.other_var = name_at(parts.names, 1);
    // The names are positional, so a side can be given only after a name. A, B and C yield sprite
    // A, other B, name C and no side.
    loop.name_var = optional_name_at(parts.names, 2);
    loop.side_var = optional_name_at(parts.names, 3);
    loop.body = std::move(parts.body);
    return loop;
}

StatementKind build_for_mapdata(const BuildContext& ctx, const Pair& pair, TextPlace) {
    LoopParts parts = loop_parts(ctx, pair);
    ForMapData loop;
    // The layer has a clause of its own, so its identifier is not among parts.names and x_var
    // still starts at index 0. A number becomes a literal; another rule is read as a variable's
    // name. Without the clause the layer is not set.
    if (const Pair* layer = find_child(pair, Rule::for_mapdata_layer)) {
        const Pair& which = first_child(ctx, *layer);
        if (which.rule == Rule::number) {
            loop.layer = Expr(Number{number_value(ctx.trimmed(which))});
        } else {
            loop.layer = Expr(Variable{ctx.name(which)});
        }
    }
    if (!parts.expressions.empty()) loop.range = std::move(parts.expressions.back());
    loop.x_var = name_at(parts.names, 0);
    loop.y_var = name_at(parts.names, 1);
    // The first three names fall back to an empty Name, while the tile name may be absent. X, Y
    // and M give x_var, y_var and meta_var, with tile_var as nullopt.
    loop.meta_var = name_at(parts.names, 2);
    loop.tile_var = optional_name_at(parts.names, 3);
    loop.body = std::move(parts.body);
    return loop;
}

}  // namespace velto::ast

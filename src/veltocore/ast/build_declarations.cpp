// Builders of assignments and declarations: targets, DIM and REDIM with bounds and types,
// CONST, ERASE, SWAP, PUSH, QUEUE, TYPE and NAMESPACE.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "veltobase/unicode_case.hpp"
#include "veltocore/ast/core_builders.hpp"

namespace velto::ast {

namespace {

using core::Pair;
using core::Rule;

// Builds the target from the inside out. A name followed by a subscript and then a member starts
// as Variable, is wrapped in a Subscript, and ends as a member node that holds both; the last
// postfix is the outermost node.
LValue build_lvalue(const BuildContext& ctx, const Pair& lvalue) {
    LValue target;
    std::size_t next = 0;
    const Pair& first = first_child(ctx, lvalue);
    if (first.rule == Rule::lvalue_deref) {
        // In the dereference form child 0 is the marker and child 1 the name, so the postfix parts
        // start at index 2 instead of 1.
        if (lvalue.inner.size() < 2) ctx.unreachable();
        target.node = LValue::Deref{Expr(Variable{ctx.name(lvalue.inner[1])})};
        next = 2;
    } else {
        target.node = LValue::Variable{ctx.name(first)};
        next = 1;
    }
    // Each postfix part wraps the target built so far.
    for (; next < lvalue.inner.size(); ++next) {
        const Pair& postfix = lvalue.inner[next];
        if (postfix.rule != Rule::lvalue_postfix) continue;
        const Pair& part = first_child(ctx, postfix);
        if (part.rule == Rule::lvalue_member) {
            // The name is read before the target is moved. The new node takes over the old target
            // and is then assigned back, so the target variable holds the whole chain after each
            // turn.
            Name member = ctx.name(first_child(ctx, part));
            target = LValue{make_lvalue_member(std::move(target), std::move(member))};
        } else if (part.rule == Rule::lvalue_subscript) {
            // The indices of every arg_list in the part go into one flat list, in order. A
            // subscript without arguments gives an empty list, not an error.
            std::vector<Expr> indices;
            for (const Pair& args : part.inner) {
                if (args.rule != Rule::arg_list) continue;
                for (Expr& index : build_expression_list(ctx, args)) {
                    indices.push_back(std::move(index));
                }
            }
            target = LValue{LValue::Subscript{std::move(target), std::move(indices)}};
        }
    }
    return target;
}

// The number of expressions picks the form: two give a Range from the first to the second, one
// gives a Size, and any other count gives a Size of 0. So 1 and 10 become Range{1, 10}, while 10
// alone becomes Size{10}.
BoundSpec build_bound_spec(const BuildContext& ctx, const Pair& pair) {
    std::vector<Expr> parts = build_expression_list(ctx, pair);
    if (parts.size() == 2)
        return BoundSpec{BoundSpec::Range{std::move(parts[0]), std::move(parts[1])}};
    if (parts.size() == 1) return BoundSpec{BoundSpec::Size{std::move(parts[0])}};
    return BoundSpec{BoundSpec::Size{Number{0.0}}};
}

// Children are matched by rule, so the type may stand before or after the bounds. What is missing
// keeps the default of DimDecl: no array_bounds leaves bounds as it was made, no type_name leaves
// declared_type.
DimDecl build_dim_decl(const BuildContext& ctx, const Pair& pair) {
    DimDecl decl;
    for (const Pair& child : pair.inner) {
        switch (child.rule) {
            case Rule::ident:
                decl.name = ctx.name(child);
                break;
            case Rule::array_bounds:
                // Bounds are collected from scratch, so a second array_bounds child would replace
                // the first and not add dimensions to it. Each bound_spec adds one dimension, in
                // source order.
                decl.bounds.clear();
                for (const Pair& bound : child.inner) {
                    if (bound.rule == Rule::bound_spec) {
                        decl.bounds.push_back(build_bound_spec(ctx, bound));
                    }
                }
                break;
            case Rule::type_name:
                // The text has to be trimmed here because parse_declared_type compares whole
                // words.
                decl.declared_type = parse_declared_type(ctx.trimmed(child));
                break;
            default:
                break;
        }
    }
    return decl;
}

// Shared by DIM and REDIM, which differ just in the node that holds the list. Several declarations
// in one statement stay in source order.
std::vector<DimDecl> build_dim_decls(const BuildContext& ctx, const Pair& pair) {
    std::vector<DimDecl> decls;
    for (const Pair& child : pair.inner) {
        if (child.rule == Rule::dim_decl) decls.push_back(build_dim_decl(ctx, child));
    }
    return decls;
}

// The first child names the array, the second is the value.
template <typename Kind>
Kind build_array_value(const BuildContext& ctx, const Pair& pair) {
    // Kind has to be an aggregate or have a constructor that takes a name and then a value, in
    // this order; Push and Queue both go through here.
    if (pair.inner.size() < 2) ctx.unreachable();
    return Kind{ctx.name(pair.inner[0]), build_expression(ctx, pair.inner[1])};
}

// A missing identifier gives a default Name, so TYPE and NAMESPACE do not stop the build for it.
Name first_ident(const BuildContext& ctx, const Pair& pair) {
    const Pair* ident = find_child(pair, Rule::ident);
    return ident == nullptr ? Name() : ctx.name(*ident);
}

}  // namespace

// Case is ignored, but spaces are not: "Boolean" gives Bool, while a word with a leading blank
// matches nothing. An unknown word is no error here; it gives Object, which is how the name of a
// user type comes out.
DeclaredType parse_declared_type(std::string_view text) {
    struct TypeWord {
        std::string_view word;
        DeclaredType type;
    };
    // The words must be in lower case, since they are compared with the lowered text; an entry
    // with a capital would not match. Two words may map to one type, as bool and boolean do.
    static constexpr TypeWord words[] = {
        {"integer", DeclaredType::Integer},   {"long", DeclaredType::Long},
        {"float", DeclaredType::Float},       {"double", DeclaredType::Double},
        {"single", DeclaredType::Single},     {"string", DeclaredType::String},
        {"bool", DeclaredType::Bool},         {"boolean", DeclaredType::Bool},
        {"mutation", DeclaredType::Mutation}, {"coord", DeclaredType::Coord},
        {"coordinate", DeclaredType::Coord}};
    const std::string lower = velto::unicode::to_lower(text);
    for (const TypeWord& entry : words) {
        if (entry.word == lower) return entry.type;
    }
    return DeclaredType::Object;
}

// Target and value are found by rule, so tokens between them have no effect.
StatementKind build_assignment(const BuildContext& ctx, const Pair& pair, TextPlace) {
    Assignment assignment;
    for (const Pair& child : pair.inner) {
        if (child.rule == Rule::lvalue) {
            assignment.target = build_lvalue(ctx, child);
        } else if (child.rule == Rule::expression) {
            assignment.value = build_expression(ctx, child);
        }
    }
    return assignment;
}

StatementKind build_dim(const BuildContext& ctx, const Pair& pair, TextPlace) {
    return Dim{build_dim_decls(ctx, pair)};
}

StatementKind build_redim(const BuildContext& ctx, const Pair& pair, TextPlace) {
    return Redim{build_dim_decls(ctx, pair)};
}

// Once the keyword is skipped, the first child left is the name and the second the value, whatever
// their rules. This works whether or not the grammar yields a pair for CONST; further children are
// ignored.
StatementKind build_const(const BuildContext& ctx, const Pair& pair, TextPlace) {
    const Pair* name = nullptr;
    const Pair* value = nullptr;
    for (const Pair& child : pair.inner) {
        if (child.rule == Rule::kw_const) continue;
        if (name == nullptr) {
            name = &child;
        } else if (value == nullptr) {
            value = &child;
        }
    }
    if (name == nullptr || value == nullptr) ctx.unreachable();
    return Const{ctx.name(*name), build_expression(ctx, *value)};
}

// Collects the identifiers in source order; children of another rule are skipped.
StatementKind build_erase(const BuildContext& ctx, const Pair& pair, TextPlace) {
    Erase erase;
    for (const Pair& child : pair.inner) {
        if (child.rule == Rule::ident) erase.names.push_back(ctx.name(child));
    }
    return erase;
}

// Both operands are read as plain names, not as targets with subscripts or members.
StatementKind build_swap(const BuildContext& ctx, const Pair& pair, TextPlace) {
    if (pair.inner.size() < 2) ctx.unreachable();
    return Swap{ctx.name(pair.inner[0]), ctx.name(pair.inner[1])};
}

StatementKind build_push(const BuildContext& ctx, const Pair& pair, TextPlace) {
    return build_array_value<Push>(ctx, pair);
}

StatementKind build_queue(const BuildContext& ctx, const Pair& pair, TextPlace) {
    return build_array_value<Queue>(ctx, pair);
}

// Just the name is kept; the other children of the pair do not reach the node.
StatementKind build_type_def(const BuildContext& ctx, const Pair& pair, TextPlace) {
    return TypeDef{first_ident(ctx, pair)};
}

StatementKind build_namespace(const BuildContext& ctx, const Pair& pair, TextPlace) {
    // The body starts empty and is filled when there is a block, so a namespace without one is
    // valid. Nested statements are built by build_block.
    Namespace space{first_ident(ctx, pair), {}};
    if (const Pair* body = find_child(pair, Rule::block)) space.body = build_block(ctx, *body);
    return space;
}

}  // namespace velto::ast

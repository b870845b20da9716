// Builder of SHADER blocks: the USE parameters with their defaults, the WHEN DRAWING statements
// and the shader expression trees, and the "@name = value" list after a shader's name.
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "veltocore/ast/media_builders.hpp"

namespace velto::ast {

namespace {

using core::Pair;
using core::Rule;

// The keyword of a built-in value or function is its enumerator's name, letter case and the
// underscore of SCREEN_SIZE aside.
bool same_word(std::string_view keyword, std::string_view enumerator) {
    // k walks the keyword while the loop walks the enumerator. Only underscores of the keyword are
    // skipped: in SCREEN_SIZE the one at index 6 is passed over, and the next S is compared with
    // the S of Size in ScreenSize.
    std::size_t k = 0;
    for (const char e : enumerator) {
        while (k < keyword.size() && keyword[k] == '_') ++k;
        // The keyword ended before the enumerator did. The test must come before keyword[k] is
        // read below, or the index would run past the end.
        if (k == keyword.size()) return false;
        // Letters are folded by hand for a to z only, so the result does not depend on the locale.
        const char a = keyword[k] >= 'a' && keyword[k] <= 'z' ? keyword[k] - 'a' + 'A' : keyword[k];
        const char b = e >= 'a' && e <= 'z' ? e - 'a' + 'A' : e;
        if (a != b) return false;
        ++k;
    }
    while (k < keyword.size() && keyword[k] == '_') ++k;
    // Leftover characters mean the keyword is longer than the enumerator. Without this test a
    // keyword that merely begins with an enumerator's name would match it.
    return k == keyword.size();
}

// The index of the matching name is cast straight to the enum. The name table must therefore list
// the enumerators in declaration order, with values running from 0 without gaps.
template <typename Enum, std::size_t N>
std::optional<Enum> enum_for_word(std::string_view keyword, const std::string_view (&names)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
        if (same_word(keyword, names[i])) return static_cast<Enum>(i);
    }
    // No match is reported to the caller, which decides what it means: build_shader_builtin falls
    // back to Image, build_shader_call treats it as unreachable.
    return std::nullopt;
}

// Declared early because calls, swizzles and terms recurse into full expressions, while the
// definition below needs those builders in turn.
ShaderExpr build_shader_expr(const BuildContext& ctx, const Pair& pair);

// Anything but the other five words is IMAGE.
ShaderExpr build_shader_builtin(const BuildContext& ctx, const Pair& pair) {
    const auto which = enum_for_word<ShaderBuiltin>(ctx.trimmed(pair), ShaderBuiltin_names);
    return ShaderExpr{ShaderExpr::Builtin{which.value_or(ShaderBuiltin::Image)}};
}

// Arguments are kept in source order and other children of the list are skipped. The number of
// arguments is not compared with what the function takes.
ShaderExpr build_shader_call(const BuildContext& ctx, const Pair& pair) {
    ShaderExpr::FuncCall call;
    for (const Pair& child : pair.inner) {
        if (child.rule == Rule::shader_func) {
            const auto func = enum_for_word<ShaderFunc>(ctx.trimmed(child), ShaderFunc_names);
            // The dereference below relies on unreachable not returning.
            if (!func) ctx.unreachable("Unknown shader function");
            call.func = *func;
        } else if (child.rule == Rule::shader_args) {
            for (const Pair& arg : child.inner) {
                if (arg.rule == Rule::shader_expr) call.args.push_back(build_shader_expr(ctx, arg));
            }
        }
    }
    return ShaderExpr{std::move(call)};
}

// The base may be a name, a built-in value or a whole expression, and the component letters come
// as a separate child. The letters are stored as written, with no check here of which or how many
// they are.
ShaderExpr build_shader_swizzle(const BuildContext& ctx, const Pair& pair) {
    std::optional<ShaderExpr> base;
    std::string components;
    for (const Pair& child : pair.inner) {
        switch (child.rule) {
            case Rule::ident:
                base = ShaderExpr{ShaderExpr::Ident{ctx.name(child)}};
                break;
            case Rule::shader_expr:
                base = build_shader_expr(ctx, child);
                break;
            case Rule::shader_builtin:
                base = build_shader_builtin(ctx, child);
                break;
            case Rule::shader_swizzle:
                components = std::string(ctx.trimmed(child));
                break;
            default:
                break;
        }
    }
    // The base is dereferenced below, so a pair without one must stop here. Missing components are
    // not caught: they would give an empty string.
    if (!base) ctx.unreachable();
    return ShaderExpr{
        ShaderExpr::Swizzle{Box<ShaderExpr>(std::move(*base)), std::move(components)}};
}

ShaderExpr build_shader_term(const BuildContext& ctx, const Pair& pair) {
    const Pair& child = first_child(ctx, pair);
    switch (child.rule) {
        case Rule::ident:
            return ShaderExpr{ShaderExpr::Ident{ctx.name(child)}};
        case Rule::number:
            return ShaderExpr{ShaderExpr::Const{number_value(ctx.trimmed(child))}};
        case Rule::shader_expr:
            // A nested expression returns its own tree with no node around it. Its grouping
            // survives in the shape of the tree, so (a + b) * c stays a Mul whose left side is an
            // Add.
            return build_shader_expr(ctx, child);
        case Rule::shader_swizzle_expr:
            return build_shader_swizzle(ctx, child);
        case Rule::shader_builtin:
            return build_shader_builtin(ctx, child);
        case Rule::shader_call:
            return build_shader_call(ctx, child);
        default:
            ctx.unreachable();
    }
}

// The grammar gives the negated form a "-" of its own before the inner operand.
ShaderExpr build_shader_unary(const BuildContext& ctx, const Pair& pair) {
    for (const Pair& child : pair.inner) {
        if (child.rule == Rule::shader_unary) {
            // Recursion handles stacked signs: each level tests the text of its own pair, so when
            // the outer and the inner pair both start with "-", the result is a Negate inside a
            // Negate.
            ShaderExpr operand = build_shader_unary(ctx, child);
            if (!ctx.trimmed(pair).starts_with('-')) return operand;
            return ShaderExpr{ShaderExpr::Negate{Box<ShaderExpr>(std::move(operand))}};
        }
        if (child.rule == Rule::shader_term) {
            ShaderExpr operand = build_shader_term(ctx, child);
            // The sign is not a child of its own that the loop looks for, so the text of the pair
            // is the only evidence of it. Without a leading "-" the operand passes through
            // unwrapped.
            if (!ctx.trimmed(pair).starts_with('-')) return operand;
            return ShaderExpr{ShaderExpr::Negate{Box<ShaderExpr>(std::move(operand))}};
        }
    }
    ctx.unreachable();
}

// Both "+" and any text not listed give Add, so a new operator must be added here and, if it binds
// tighter, in is_multiplicative too.
ShaderOp shader_op(std::string_view text) {
    if (text == "-") return ShaderOp::Sub;
    if (text == "*") return ShaderOp::Mul;
    if (text == "/") return ShaderOp::Div;
    return ShaderOp::Add;
}

// This decides the precedence in build_shader_expr: true extends the current term, false closes
// it.
bool is_multiplicative(ShaderOp op) {
    return op == ShaderOp::Mul || op == ShaderOp::Div;
}

// Takes its operands by value and boxes them, so the new node owns both subtrees.
ShaderExpr arith(ShaderOp op, ShaderExpr left, ShaderExpr right) {
    return ShaderExpr{
        ShaderExpr::Arith{op, Box<ShaderExpr>(std::move(left)), Box<ShaderExpr>(std::move(right))}};
}

// The operands come with one operator between each two. As in the language's own expressions,
// * and / bind tighter than + and -, and each level groups from the left: a + b * c is
// a + (b * c), a - b - c is (a - b) - c.
ShaderExpr build_shader_expr(const BuildContext& ctx, const Pair& pair) {
    // Trace of a + b * c - d: a becomes product; "+" moves a to sum and b becomes product; "*"
    // makes product b * c; "-" makes sum a + (b * c) and d becomes product; the end gives (a + (b
    // * c)) - d.
    std::optional<ShaderExpr> sum;      // the additive terms so far
    std::optional<ShaderOp> sum_op;     // the + or - before the current term
    std::optional<ShaderExpr> product;  // the current term
    std::optional<ShaderOp> pending;
    for (const Pair& child : pair.inner) {
        std::optional<ShaderExpr> operand;
        if (child.rule == Rule::shader_unary) {
            operand = build_shader_unary(ctx, child);
        } else if (child.rule == Rule::shader_term) {
            operand = build_shader_term(ctx, child);
        } else if (child.rule == Rule::shader_binop) {
            // The operator is only remembered here, since it cannot be applied until its right
            // operand has been built.
            pending = shader_op(ctx.trimmed(child));
            continue;
        } else {
            continue;
        }
        // The first operand starts the first term. An operator read before it would have no left
        // side and is discarded by the reset below.
        if (!product) {
            product = std::move(*operand);
        } else if (is_multiplicative(pending.value_or(ShaderOp::Add))) {
            // An empty pending counts as Add, which is not multiplicative, so pending is sure to
            // hold a value in this branch.
            product = arith(*pending, std::move(*product), std::move(*operand));
        } else {
            // The term before this + or - is complete.
            sum = sum ? arith(*sum_op, std::move(*sum), std::move(*product)) : std::move(*product);
            // Must follow the folding above, which still needs the previous operator. In a - b +
            // c, reaching "+" first builds a - b with the stored Sub, and only then is Add stored
            // for c.
            sum_op = pending.value_or(ShaderOp::Add);
            product = std::move(*operand);
        }
        // Each operator serves one operand. Without the reset, an operand with no operator before
        // it would reuse the last one instead of being added.
        pending.reset();
    }
    if (!product) ctx.unreachable();
    // With no sum there was a single term and no additive operator. The explicit move is needed
    // because the value inside an optional is not moved by a plain return. Past this line sum_op
    // is set, as sum and sum_op are assigned together.
    if (!sum) return std::move(*product);
    return arith(*sum_op, std::move(*sum), std::move(*product));
}

// Only direct children are looked at, and the numbers keep their source order, which build_default
// relies on to tell the channels apart.
std::vector<double> collect_number_literals(const BuildContext& ctx, const Pair& literal) {
    std::vector<double> numbers;
    for (const Pair& child : literal.inner) {
        if (child.rule == Rule::number) numbers.push_back(number_value(ctx.trimmed(child)));
    }
    return numbers;
}

// A colour literal written with RGBA keeps its fourth number; the RGB form has alpha 1.
ShaderDefault build_default(const BuildContext& ctx, const Pair& pair) {
    // The first number or colour literal decides the result and the rest is not read.
    for (const Pair& child : pair.inner) {
        if (child.rule == Rule::number) {
            return ShaderDefault{ShaderDefault::Number{number_value(ctx.trimmed(child))}};
        }
        if (child.rule == Rule::shader_color_literal) {
            const std::vector<double> n = collect_number_literals(ctx, child);
            const bool rgba = ctx.upper(child).starts_with("RGBA");
            // Both the keyword and the count are tested. RGB(10, 20, 30) gives 10, 20, 30, 1.0 and
            // RGBA(10, 20, 30, 0.5) keeps 0.5, while an RGBA literal with just three numbers falls
            // through to alpha 1.0.
            if (rgba && n.size() >= 4) {
                return ShaderDefault{ShaderDefault::Color{n[0], n[1], n[2], n[3]}};
            }
            if (n.size() >= 3) return ShaderDefault{ShaderDefault::Color{n[0], n[1], n[2], 1.0}};
            ctx.unreachable();
        }
    }
    // A pair with neither kind of child yields the value a ShaderDefault starts with.
    return ShaderDefault{};
}

// Where a line of the block stands: lines after the SHADER line (a ':' joins lines without
// starting a new one), and its column.
struct BlockPlace {
    std::uint32_t line_offset = 0;
    std::uint32_t column = 0;
};

BlockPlace place_in_block(const BuildContext& ctx, const Pair& pair, TextPlace header) {
    const TextPlace at = ctx.place(pair);
    return BlockPlace{at.line > header.line ? static_cast<std::uint32_t>(at.line - header.line) : 0,
                      static_cast<std::uint32_t>(at.column)};
}

ShaderParam build_shader_use(const BuildContext& ctx, const Pair& pair, TextPlace header) {
    ShaderParam param;
    const BlockPlace place = place_in_block(ctx, pair, header);
    param.line_offset = place.line_offset;
    param.column = place.column;
    for (const Pair& child : pair.inner) {
        switch (child.rule) {
            case Rule::ident:
                param.name = ctx.name(child);
                break;
            case Rule::shader_param_type: {
                const std::string type = ctx.upper(child);
                // A type word other than COLOR and IMAGE means Number. If the type is left out
                // altogether, this case never runs and kind keeps its initial value.
                param.kind = type == "COLOR"   ? ShaderParamType::Color
                             : type == "IMAGE" ? ShaderParamType::Image
                                               : ShaderParamType::Number;
                break;
            }
            case Rule::shader_default_value:
                param.default_value = build_default(ctx, child);
                break;
            default:
                break;
        }
    }
    return param;
}

// The position is taken from the line pair, while the kind of statement comes from its first
// child. Both kinds need a value expression, so that is checked before they are told apart.
ShaderStmt build_shader_line(const BuildContext& ctx, const Pair& line, TextPlace header) {
    const Pair& statement = first_child(ctx, line);
    const Pair* value = find_child(statement, Rule::shader_expr);
    if (value == nullptr) ctx.unreachable();
    const BlockPlace place = place_in_block(ctx, line, header);
    if (statement.rule == Rule::shader_set_color) {
        return ShaderStmt{ShaderStmt::SetColor{build_shader_expr(ctx, *value)}, place.line_offset,
                          place.column};
    }
    if (statement.rule != Rule::shader_assign) ctx.unreachable();
    // The first child of an assignment is the target name; the value was found by its rule, so its
    // index does not matter.
    return ShaderStmt{
        ShaderStmt::Assign{ctx.name(first_child(ctx, statement)), build_shader_expr(ctx, *value)},
        place.line_offset, place.column};
}

std::vector<ShaderStmt> build_drawing_block(const BuildContext& ctx, const Pair& when,
                                            TextPlace header) {
    std::vector<ShaderStmt> statements;
    for (const Pair& stmts : when.inner) {
        if (stmts.rule != Rule::shader_stmts) continue;
        for (const Pair& line : stmts.inner) {
            // Other children of the block are skipped. The statements stay in source order.
            if (line.rule == Rule::shader_stmt_line)
                statements.push_back(build_shader_line(ctx, line, header));
        }
    }
    return statements;
}

}  // namespace

// The position of the SHADER statement is handed down to each parameter and statement, so their
// line offsets count from that one header.
StatementKind build_shader_def(const BuildContext& ctx, const Pair& pair, TextPlace at) {
    ShaderDef def;
    for (const Pair& child : pair.inner) {
        if (child.rule == Rule::expression) {
            def.name = build_expression(ctx, child);
        } else if (child.rule == Rule::shader_body) {
            for (const Pair& part : child.inner) {
                if (part.rule == Rule::shader_use) {
                    def.params.push_back(build_shader_use(ctx, part, at));
                } else if (part.rule == Rule::shader_when) {
                    // This assigns where the parameters above are appended: a second WHEN part
                    // would replace the statements of the first, while USE lines accumulate.
                    def.statements = build_drawing_block(ctx, part, at);
                }
            }
        }
    }
    return def;
}

// Used for the parameters of a sprite's SHADER clause as well. Entries keep their order, and a
// name given twice yields two entries.
std::vector<ShaderParamValue> build_shader_param_list(const BuildContext& ctx, const Pair& pair) {
    std::vector<ShaderParamValue> params;
    for (const Pair& param : pair.inner) {
        if (param.rule != Rule::shader_param) continue;
        // The name is at index 0 and the value at index 1, so both must exist before they are
        // read.
        if (param.inner.size() < 2) ctx.unreachable();
        params.push_back(
            ShaderParamValue{ctx.name(param.inner[0]), build_expression(ctx, param.inner[1])});
    }
    return params;
}

}  // namespace velto::ast

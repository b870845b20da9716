// Builders of COLOR, LOCATE, WINDOW, GPRINT, LOADFONT, SETFONT (also spelled FONT) and PALETTE.
#include <utility>

#include "veltocore/ast/graphics_build_support.hpp"
#include "veltocore/ast/graphics_builders.hpp"

namespace velto::ast {

using core::Pair;
using core::Rule;
using graphics::optional;
using graphics::or_default;

// Operands are found by position among the expression children. A missing first operand becomes
// the number 4294967295, while a missing second one stays absent, so the record still shows that
// it was not written.
StatementKind build_gfx_color(const BuildContext& ctx, const Pair& pair, TextPlace) {
    std::vector<Expr> operands = build_expression_list(ctx, pair);
    return GfxColor{or_default(operands, 0, Number{4294967295.0}), optional(operands, 1)};
}

// Parts are recognised by the rule of each child, not by position, so a LOCATE with just a column
// leaves `row` as GfxLocate initialises it. If a rule occurred twice, the later child would win.
StatementKind build_gfx_locate(const BuildContext& ctx, const Pair& pair, TextPlace) {
    GfxLocate locate;
    for (const Pair& child : pair.inner) {
        switch (child.rule) {
            case Rule::locate_relative:
                locate.relative = true;
                break;
            case Rule::locate_row:
                locate.row = graphics::first_expression(ctx, child);
                break;
            case Rule::locate_col:
                locate.col = graphics::first_expression(ctx, child);
                break;
            // Both branches set x and y together, so the origin is not left half filled. A lone
            // expression also ends at 0, 0 and is dropped; expressions after the second are
            // ignored.
            case Rule::origin_mod: {
                std::vector<Expr> point = build_expression_list(ctx, child);
                // ORIGIN without its point places the origin at 0, 0.
                if (point.size() >= 2) {
                    locate.origin_x = std::move(point[0]);
                    locate.origin_y = std::move(point[1]);
                } else {
                    locate.origin_x = Expr{Number{0}};
                    locate.origin_y = Expr{Number{0}};
                }
                break;
            }
            default:  // the operand after the column is accepted and not kept
                break;
        }
    }
    return locate;
}

// The last expression wins: operands a, b, c give a window holding c, and a and b are built and
// then discarded. The empty test has to come first because back() on an empty vector is undefined.
StatementKind build_gfx_window(const BuildContext& ctx, const Pair& pair, TextPlace) {
    std::vector<Expr> operands = build_expression_list(ctx, pair);
    if (operands.empty()) return GfxWindow{};
    return GfxWindow{std::move(operands.back())};
}

StatementKind build_gfx_print(const BuildContext& ctx, const Pair& pair, TextPlace) {
    GfxPrint print;
    for (const Pair& child : pair.inner) {
        switch (child.rule) {
            case Rule::gfx_print_words:
                print.words = true;
                break;
            case Rule::gfx_print_rate:
                print.rate = graphics::first_expression(ctx, child);
                break;
            case Rule::gfx_print_list:
                for (const Pair& item : child.inner) {
                    if (item.rule == Rule::expression) {
                        print.items.push_back(build_expression(ctx, item));
                    }
                }
                // Only the last child of the list decides: value, separator, value gives false,
                // and value, separator gives true. The empty test guards back().
                print.trailing_separator =
                    !child.inner.empty() && child.inner.back().rule == Rule::gfx_print_sep;
                break;
            default:
                break;
        }
    }
    return print;
}

StatementKind build_loadfont(const BuildContext& ctx, const Pair& pair, TextPlace) {
    std::vector<Expr> operands = build_expression_list(ctx, pair);
    return LoadFont{or_default(operands, 0, String{}), or_default(operands, 1, String{})};
}

// The meaning of the first expression depends on the CURRENT keyword. Without it, two expressions
// are name then size; with it, the first expression is already the size and the name stays absent.
StatementKind build_setfont(const BuildContext& ctx, const Pair& pair, TextPlace) {
    bool current = false;
    OptExpr name;
    OptExpr size;
    for (const Pair& child : pair.inner) {
        if (child.rule == Rule::setfont_current_kw) {
            current = true;
        } else if (child.rule == Rule::expression) {
            // This relies on the keyword child coming before the expressions in source order,
            // since `current` is read as each expression arrives. Any further expression
            // overwrites the size.
            if (!current && !name) {
                name = build_expression(ctx, child);
            } else {
                size = build_expression(ctx, child);
            }
        }
    }
    // An absent size becomes the literal 14, so SetFont holds a size expression in either case,
    // while the name may be absent.
    return SetFont{std::move(name), size ? std::move(*size) : Expr{Number{14}}};
}

// The first operand is kept apart from the rest: 3, 10, 20, 30 gives 3 followed by the components
// 10, 20, 30. With no operands the first is 0 and the loop does not run.
StatementKind build_palette(const BuildContext& ctx, const Pair& pair, TextPlace) {
    std::vector<Expr> operands = build_expression_list(ctx, pair);
    Palette palette{or_default(operands, 0, Number{0}), {}};
    for (std::size_t i = 1; i < operands.size(); ++i) {
        palette.components.push_back(std::move(operands[i]));
    }
    return palette;
}

}  // namespace velto::ast

// Builders of SCREEN, SCREEN TEXT, CLS, PSET, PRESET, LINE and CIRCLE.
#include <utility>

#include "veltocore/ast/graphics_build_support.hpp"
#include "veltocore/ast/graphics_builders.hpp"

namespace velto::ast {

using core::Pair;
using core::Rule;
using graphics::optional;
using graphics::required;

// The operand count alone picks the form, because the pair yields one flat list. One operand is a
// mode, two are width and height, three add a title, and four or more put the two scale factors
// before the title. For example, the operands 640, 480, 2, 2, "Map" give width 640, height 480,
// both scales 2 and the title "Map".
StatementKind build_screen(const BuildContext& ctx, const Pair& pair, TextPlace) {
    Screen screen;
    // Only the native form has no kw_screen pair: the word NATIVE was written after SCREEN.
    screen.native = find_child(pair, Rule::kw_screen) == nullptr;
    std::vector<Expr> operands = build_expression_list(ctx, pair);
    const std::size_t n = operands.size();
    if (screen.native) {
        // In the native form operand 0 is the title, not a mode, so this test has to come before
        // the count is looked at. Mode, size and scale keep the values a new Screen has.
        screen.title = optional(operands, 0);
    } else if (n == 1) {
        screen.mode = std::move(operands[0]);
    } else {
        // An empty list also reaches this branch, so the lack of a width is left to required to
        // deal with.
        screen.width = required(ctx, operands, 0);
        screen.height = required(ctx, operands, 1);
        // The third operand changes meaning with the count: with exactly three it is the title,
        // from four on it is scale_x and the title moves to index 4.
        if (n == 3) {
            screen.title = std::move(operands[2]);
        } else if (n >= 4) {
            screen.scale_x = std::move(operands[2]);
            screen.scale_y = std::move(operands[3]);
            screen.title = optional(operands, 4);
        }
    }
    return screen;
}

StatementKind build_screen_text(const BuildContext& ctx, const Pair& pair, TextPlace) {
    std::vector<Expr> operands = build_expression_list(ctx, pair);
    // 80 and 25 are the fallbacks for the first two operands. The last member, modern, starts as
    // false and is changed only by the mode clause below.
    ScreenText text{graphics::or_default(operands, 0, Number{80}),
                    graphics::or_default(operands, 1, Number{25}), optional(operands, 2),
                    optional(operands, 3), false};
    if (const Pair* mode = find_child(pair, Rule::screen_text_mode)) {
        // The comparison is made on the upper-cased word, so letter case does not matter. A mode
        // word other than MODERN leaves modern false.
        text.modern = ctx.upper(*mode) == "MODERN";
    }
    return text;
}

namespace {

// Expects a word already in upper case, as read_cls_effect passes it. A word not listed here
// yields Fade, so a new effect needs its own line or it turns into a fade without any error.
ClsEffect builtin_effect(const std::string& word) {
    if (word == "DISSOLVE") return {ClsEffect::DissolveEffect{}};
    if (word == "BLOCK") return {ClsEffect::BlockEffect{}};
    if (word == "WIPEX") return {ClsEffect::WipeXEffect{}};
    if (word == "WIPEY") return {ClsEffect::WipeYEffect{}};
    if (word == "MELT") return {ClsEffect::MeltEffect{}};
    return {ClsEffect::FadeEffect{}};
}

// A string literal names a custom effect and a bare word a built-in one. A quoted "MELT" is
// therefore a CustomEffect, while the word MELT becomes MeltEffect.
ClsEffect read_cls_effect(const BuildContext& ctx, const Pair& clause) {
    const Pair* type = find_child(clause, Rule::cls_effect_type);
    if (type == nullptr) ctx.unreachable();
    const Pair& effect = first_child(ctx, *type);
    if (effect.rule == Rule::string) return {ClsEffect::CustomEffect{ctx.unquoted(effect)}};
    return builtin_effect(ctx.upper(effect));
}

}  // namespace

StatementKind build_cls(const BuildContext& ctx, const Pair& pair, TextPlace) {
    Cls cls;
    // Dispatching on each child's rule makes the clause order irrelevant. A clause that is absent
    // leaves its field at the value a new Cls has, and a repeated one would overwrite the earlier.
    for (const Pair& child : pair.inner) {
        switch (child.rule) {
            case Rule::cls_color:
                cls.color = graphics::first_expression(ctx, child);
                break;
            case Rule::cls_toimage:
                if (const Pair* name = find_child(child, Rule::string)) {
                    cls.toimage = ctx.unquoted(*name);
                }
                break;
            case Rule::cls_effect:
                cls.effect = read_cls_effect(ctx, child);
                break;
            case Rule::cls_speed:
                cls.speed = graphics::first_expression(ctx, child);
                break;
            default:  // cls_size: a Cls has no size; the clause is accepted and dropped
                break;
        }
    }
    return cls;
}

StatementKind build_pset(const BuildContext& ctx, const Pair& pair, TextPlace) {
    std::vector<Expr> operands = build_expression_list(ctx, pair);
    return Pset{required(ctx, operands, 0), optional(operands, 1)};
}

StatementKind build_preset(const BuildContext& ctx, const Pair& pair, TextPlace) {
    std::vector<Expr> operands = build_expression_list(ctx, pair);
    // Only operand 0 is used; unlike Pset, the node has no second operand.
    return Preset{required(ctx, operands, 0)};
}

// The range is the first operand and the colour the second, by position: a range written as the
// number 0 stays the range.
StatementKind build_line(const BuildContext& ctx, const Pair& pair, TextPlace) {
    std::vector<Expr> operands = build_expression_list(ctx, pair);
    Line line{required(ctx, operands, 0), optional(operands, 1), LineStyle::Plain};
    if (const Pair* style = find_child(pair, Rule::line_style)) {
        // The whole word is compared, so BF does not also match B. A missing or different word
        // keeps the style Plain.
        const std::string word = ctx.upper(*style);
        if (word == "B") line.style = LineStyle::Box;
        if (word == "BF") line.style = LineStyle::FilledBox;
    }
    return line;
}

StatementKind build_circle(const BuildContext& ctx, const Pair& pair, TextPlace) {
    std::vector<Expr> operands = build_expression_list(ctx, pair);
    // The operands are positional: the first two must be present, the third and fourth may be left
    // out.
    return Circle{required(ctx, operands, 0), required(ctx, operands, 1), optional(operands, 2),
                  optional(operands, 3)};
}

}  // namespace velto::ast

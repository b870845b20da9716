// The pairs that the sprite statements and the SET SPRITE forms and modifiers leave.
#include <gtest/gtest.h>

#include "grammar_case.hpp"

namespace {

using velto::testing::graphics_shape;

using velto::testing::expect_shapes;

// Most operands here are full expressions, so n + 1 is one operand. RESERVE SPRITE takes an ident
// instead, which is why the literal 3 fails there and no braces appear around hero.
TEST(GraphicsGrammarSprite, SingleOperandStatements) {
    expect_shapes({
        {"ENABLE SPRITE 0", "enable_sprite_stmt({0})"},
        {"DISABLE SPRITE s", "disable_sprite_stmt({s})"},
        {"hide sprite n + 1", "hide_sprite_stmt({n + 1})"},
        {"SHOW SPRITE 2", "show_sprite_stmt({2})"},
        {"SPRITE 4 RESET", "sprite_reset_stmt({4})"},
        {"MOVE SPRITE 0, px, py", "move_sprite_stmt({0} {px} {py})"},
        {"RESERVE SPRITE hero", "reserve_sprite_stmt(ident{hero})"},
        {"RESERVE SPRITE 3", "parse error"},
    });
}

// Two layouts share set_sprite_stmt. The main form has the sprite, three more operands and an
// optional fifth, followed by any modifiers; the modifier form has the sprite alone and needs at
// least one modifier. The number of leading expressions tells them apart: four or five against
// one. A comma before a modifier is optional in both.
TEST(GraphicsGrammarSprite, MainAndModifierForms) {
    expect_shapes({
        {"SET SPRITE 0, 100, 100, \"player\", 1",
         "set_sprite_stmt({0} {100} {100} {\"player\"} {1})"},
        {"SET SPRITE 1, x, y, \"enemy\" ALPHA(0.8) LAYER 2",
         "set_sprite_stmt({1} {x} {y} {\"enemy\"} sprite_modifier(alpha_mod({0.8})) "
         "sprite_modifier(sprite_layer_mod({2})))"},
        // A fourth operand that begins with a modifier keyword is the first modifier.
        {"SET SPRITE 1, x, y, \"enemy\", ALPHA(0.8)",
         "set_sprite_stmt({1} {x} {y} {\"enemy\"} sprite_modifier(alpha_mod({0.8})))"},
        {"SET SPRITE 1, x, y, img, 2, TAG \"t\"",
         "set_sprite_stmt({1} {x} {y} {img} {2} sprite_modifier(set_sprite_tag({\"t\"})))"},
        {"SET SPRITE 3 ALPHA(0.5) ROTATE(90)",
         "set_sprite_stmt({3} sprite_modifier(alpha_mod({0.5})) "
         "sprite_modifier(rotate_mod({90})))"},
        {"SET SPRITE 3, SCALE(2, 2)", "set_sprite_stmt({3} sprite_modifier(scale_mod({2} {2})))"},
        // Fewer than three operands and no modifier.
        {"SET SPRITE 1, x, y", "parse error"},
        {"SET SPRITE 1", "parse error"},
    });
}

// A clause that stands alone is a direct child of set_sprite_stmt, but the same clause followed by
// a modifier is wrapped in sprite_modifier. TAG t$ gives set_sprite_tag({t$}) and TAG t$
// ALPHA(0.5) gives sprite_modifier(set_sprite_tag({t$})), so code that reads a clause must accept
// both depths.
TEST(GraphicsGrammarSprite, SingleClauseForms) {
    // NONE leaves the clause pair without children. DELETE leaves no pair of its own either:
    // BEHAVIOR DELETE b$ and BEHAVIOR b$ both render as set_sprite_behavior({b$}), so the shape
    // alone does not separate removal from assignment. Parameter names lose their @ in the ident
    // pair, as @speed = 3 becomes ident{speed} {3}. PATTERN reuses behavior_params, while SHADER
    // has shader_params.
    expect_shapes({
        {"SET SPRITE 2 TAG t$", "set_sprite_stmt({2} set_sprite_tag({t$}))"},
        {"SET SPRITE 2 META \"hp\", 10", "set_sprite_stmt({2} set_sprite_meta({\"hp\"} {10}))"},
        {"SET SPRITE 2 PARENT NONE", "set_sprite_stmt({2} set_sprite_parent)"},
        {"SET SPRITE 2 PARENT (1)", "set_sprite_stmt({2} set_sprite_parent({1}))"},
        {"SET SPRITE 2 PARENT (noneLeft)", "set_sprite_stmt({2} set_sprite_parent({noneLeft}))"},
        {"SET SPRITE 2 BEHAVIOR b$, @speed = 3, @height = 40",
         "set_sprite_stmt({2} set_sprite_behavior({b$} behavior_params(behavior_param(ident{speed} "
         "{3}) behavior_param(ident{height} {40}))))"},
        {"SET SPRITE 2 BEHAVIOR DELETE b$", "set_sprite_stmt({2} set_sprite_behavior({b$}))"},
        {"SET SPRITE 2 behavior none", "set_sprite_stmt({2} set_sprite_behavior)"},
        // NONE and DELETE are whole words; names that begin with them are names.
        {"SET SPRITE 2 BEHAVIOR deleteMe$",
         "set_sprite_stmt({2} set_sprite_behavior({deleteMe$}))"},
        {"SET SPRITE 2 BEHAVIOR noneSuch", "set_sprite_stmt({2} set_sprite_behavior({noneSuch}))"},
        {"SET SPRITE 2 PATTERN DELETE", "set_sprite_stmt({2} set_sprite_pattern)"},
        {"SET SPRITE 2 PATTERN p$, @r = 1",
         "set_sprite_stmt({2} set_sprite_pattern({p$} behavior_params(behavior_param(ident{r} "
         "{1}))))"},
        {"SET SPRITE 2 SHADER \"glow\", @strength = 0.5",
         "set_sprite_stmt({2} set_sprite_shader({\"glow\"} shader_params(shader_param("
         "ident{strength} {0.5}))))"},
        {"SET SPRITE 2 SHADER NONE", "set_sprite_stmt({2} set_sprite_shader)"},
        // A single clause followed by a modifier keyword is the modifier form.
        {"SET SPRITE 2 TAG t$ ALPHA(0.5)",
         "set_sprite_stmt({2} sprite_modifier(set_sprite_tag({t$})) "
         "sprite_modifier(alpha_mod({0.5})))"},
        {"SET SPRITE 2 BEHAVIOR NONE LAYER 1",
         "set_sprite_stmt({2} sprite_modifier(set_sprite_behavior) "
         "sprite_modifier(sprite_layer_mod({1})))"},
        // The forms that name the sprite after the clause keyword are not this grammar's.
        {"SET SPRITE TAG 2, t$", "parse error"},
    });
}

// Modifiers may repeat, and each occurrence leaves its own pair in source order. Two MAXVELOCITY
// clauses in one statement give two sprite_maxvelocity_mod pairs; the parser neither merges them
// nor rejects the second, so that choice falls to whoever reads the tree.
TEST(GraphicsGrammarSprite, EveryModifier) {
    // SOLID has three distinct shapes: a list with operands, an empty sprite_solid_sprites for
    // SPRITES(), and no child at all for plain SOLID. An empty list therefore stays different from
    // an absent one. MAXACCELERATION NONE leaves an empty pair, whereas (noneX, 2) leaves two
    // operands because NONE needs a whole word.
    expect_shapes({
        {"SET SPRITE 1 SCALETO(8, 8) FLIPX FLIPY ZORDER 3 GHOST BBOX(2, 2, 12, 14)",
         "set_sprite_stmt({1} sprite_modifier(scaleto_mod({8} {8})) sprite_modifier(flipx_mod) "
         "sprite_modifier(flipy_mod) sprite_modifier(sprite_zorder_mod({3})) "
         "sprite_modifier(sprite_ghost_mod) sprite_modifier(sprite_bbox_mod({2} {2} {12} {14})))"},
        {"SET SPRITE 1 SOLID SPRITES(1, 2) SOLID SPRITES() SOLID",
         "set_sprite_stmt({1} sprite_modifier(sprite_solid_mod(sprite_solid_sprites({1} {2}))) "
         "sprite_modifier(sprite_solid_mod(sprite_solid_sprites)) "
         "sprite_modifier(sprite_solid_mod))"},
        {"SET SPRITE 1 LOCATION(5, 6) RESET PARENT (0) PATTERN NONE SHADER s$",
         "set_sprite_stmt({1} sprite_modifier(sprite_location_mod({5} {6})) "
         "sprite_modifier(sprite_reset_mod) sprite_modifier(set_sprite_parent({0})) "
         "sprite_modifier(set_sprite_pattern) sprite_modifier(set_sprite_shader({s$})))"},
        {"SET SPRITE 1 MAXVELOCITY(4, 6) MAXACCELERATION NONE MAXVELOCITY(noneX, 2)",
         "set_sprite_stmt({1} sprite_modifier(sprite_maxvelocity_mod({4} {6})) "
         "sprite_modifier(sprite_maxacceleration_mod) "
         "sprite_modifier(sprite_maxvelocity_mod({noneX} {2})))"},
        // SYNC and NOSYNC must stand alone; with a blank between they are two modifiers.
        {"SET SPRITE 1 SYNC NOSYNC",
         "set_sprite_stmt({1} sprite_modifier(sprite_sync_mod) "
         "sprite_modifier(sprite_nosync_mod))"},
        {"SET SPRITE 1 NOSYNC SYNC",
         "set_sprite_stmt({1} sprite_modifier(sprite_nosync_mod) "
         "sprite_modifier(sprite_sync_mod))"},
        {"SET SPRITE 1 SYNCX", "parse error"},
        // Modifiers take their operands in parentheses.
        {"SET SPRITE 3 ALPHA 0.5", "parse error"},
        {"SET SPRITE 1 SOLID SPRITES \"wall\"", "parse error"},
    });
}

}  // namespace

// The sprite statements, the eight SET SPRITE forms and the SET SPRITE modifiers, built.
#include <gtest/gtest.h>

#include "statement_cases.hpp"

namespace velto::ast {
namespace {

using testing::expect_trees;
using testing::TreeCase;

// The sprite operand is a full expression, so `n + 1` is kept whole as (N + 1), and sprite 0 is
// printed like any other number instead of being taken for a missing operand. RESERVE SPRITE
// differs: its operand is the name of a variable and fills the variable field, not sprite.
TEST(GraphicsBuildSprite, SingleOperandStatements) {
    const TreeCase cases[] = {
        {"ENABLE SPRITE 0", "EnableSprite{sprite=0}"},
        {"DISABLE SPRITE s", "DisableSprite{sprite=S}"},
        {"hide sprite n + 1", "HideSprite{sprite=(N + 1)}"},
        {"SHOW SPRITE 2", "ShowSprite{sprite=2}"},
        {"SPRITE 4 RESET", "SpriteReset{sprite=4}"},
        {"MOVE SPRITE 0, px, py", "MoveSprite{sprite=0, x=PX, y=PY}"},
        {"RESERVE SPRITE hero", "ReserveSprite{variable=HERO}"},
    };
    expect_trees(cases);
}

// What follows the sprite number picks the statement. With a position and a texture it is
// SetSprite; with modifiers alone it is SetSpriteModifiers. The comma before the modifiers is
// optional, so `"enemy", ALPHA(0.8)` must not read ALPHA as the frame, and frame stays unset
// there. Solidity is printed even when no clause sets it, as Keep{}, which is why that field
// appears in each of these trees.
TEST(GraphicsBuildSprite, MainAndModifierForms) {
    const TreeCase cases[] = {
        {"SET SPRITE 0, 100, 100, \"player\", 1",
         "SetSprite{sprite=0, x=100, y=100, texture=\"player\", frame=1, "
         "modifiers=SpriteModifiers{solidity=Keep{}}}"},
        {"SET SPRITE 1, x, y, \"enemy\" ALPHA(0.8) LAYER 2",
         "SetSprite{sprite=1, x=X, y=Y, texture=\"enemy\", modifiers=SpriteModifiers{alpha=0.8, "
         "layer=2, solidity=Keep{}}}"},
        {"SET SPRITE 1, x, y, \"enemy\", ALPHA(0.8)",
         "SetSprite{sprite=1, x=X, y=Y, texture=\"enemy\", modifiers=SpriteModifiers{alpha=0.8, "
         "solidity=Keep{}}}"},
        {"SET SPRITE 3 ALPHA(0.5) ROTATE(90)",
         "SetSpriteModifiers{sprite=3, modifiers=SpriteModifiers{alpha=0.5, rotate=Rotation{"
         "angle=90}, solidity=Keep{}}}"},
        {"SET SPRITE 3, SCALE(2, 2) SCALE(3, 3)",
         "SetSpriteModifiers{sprite=3, modifiers=SpriteModifiers{scale=ExprPair{first=3, "
         "second=3}, solidity=Keep{}}}"},
        // A clause followed by modifiers is one modifier among them.
        {"SET SPRITE 2 TAG t$ ALPHA(0.5)",
         "SetSpriteModifiers{sprite=2, modifiers=SpriteModifiers{alpha=0.5, solidity=Keep{}, "
         "tag=T$}}"},
    };
    expect_trees(cases);
}

// A statement with one of these clauses and nothing after it gets a statement type of its own, not
// SetSpriteModifiers. The forms differ in small ways that the cases pin down. BEHAVIOR DELETE
// names the behaviour to remove, while PATTERN DELETE takes no name. Parameters turn a behaviour
// or pattern action from Set into SetWithParams, but a shader action stays Set and just gains a
// params list.
TEST(GraphicsBuildSprite, SingleClauseForms) {
    // PARENT NONE is shown by the absence of the parent field, so `SetSpriteParent{sprite=2}`
    // means that the parent is cleared. The parenthesised `(noneLeft)` is an ordinary expression
    // and fills the field. Parameter names lose their @ and are put in upper case: `@speed = 3`
    // becomes name=SPEED, value=3.
    const TreeCase cases[] = {
        {"SET SPRITE 2 TAG t$", "SetSpriteTag{sprite=2, tag=T$}"},
        {"SET SPRITE 2 META \"hp\", 10", "SetSpriteMeta{sprite=2, key=\"hp\", value=10}"},
        {"SET SPRITE 2 PARENT NONE", "SetSpriteParent{sprite=2}"},
        {"SET SPRITE 2 PARENT (1)", "SetSpriteParent{sprite=2, parent=1}"},
        {"SET SPRITE 2 PARENT (noneLeft)", "SetSpriteParent{sprite=2, parent=NONELEFT}"},
        {"SET SPRITE 2 BEHAVIOR b$, @speed = 3",
         "SetSpriteBehavior{sprite=2, action=SetWithParams{name=B$, params=[BehaviorParam{"
         "name=SPEED, value=3}]}}"},
        {"SET SPRITE 2 BEHAVIOR b$", "SetSpriteBehavior{sprite=2, action=Set{name=B$}}"},
        {"SET SPRITE 2 BEHAVIOR DELETE b$", "SetSpriteBehavior{sprite=2, action=Delete{name=B$}}"},
        {"SET SPRITE 2 behavior none", "SetSpriteBehavior{sprite=2, action=Clear{}}"},
        {"SET SPRITE 2 PATTERN DELETE", "SetSpritePattern{sprite=2, action=Delete{}}"},
        {"SET SPRITE 2 PATTERN None", "SetSpritePattern{sprite=2, action=Clear{}}"},
        {"SET SPRITE 2 PATTERN \"walk\", @r = 1",
         "SetSpritePattern{sprite=2, action=SetWithParams{name=\"walk\", params=[BehaviorParam{"
         "name=R, value=1}]}}"},
        {"SET SPRITE 2 SHADER \"glow\", @strength = 0.5",
         "SetSpriteShader{sprite=2, action=Set{shader_name=\"glow\", params=[ShaderParamValue{"
         "name=STRENGTH, value=0.5}]}}"},
        {"SET SPRITE 2 SHADER \"glow\"",
         "SetSpriteShader{sprite=2, action=Set{shader_name=\"glow\"}}"},
        {"SET SPRITE 2 SHADER NONE", "SetSpriteShader{sprite=2, action=Clear{}}"},
    };
    expect_trees(cases);
}

// A search for the keyword anywhere in the clause text would fail here: `cannoneer$` holds NONE in
// its middle and `deleteMe$` starts with DELETE, so they would turn into Clear and Delete. The
// same goes for quoted words, which are plain names, and for `noneX` as a bound of MAXVELOCITY,
// which must give Set with a limit and not Clear.
TEST(GraphicsBuildSprite, ClauseKeywordsAreToldByTheWordWritten) {
    // Names, strings and identifiers that merely contain NONE or DELETE are operands.
    const TreeCase cases[] = {
        {"SET SPRITE 2 BEHAVIOR cannoneer$",
         "SetSpriteBehavior{sprite=2, action=Set{name=CANNONEER$}}"},
        {"SET SPRITE 2 BEHAVIOR deleteMe$",
         "SetSpriteBehavior{sprite=2, action=Set{name=DELETEME$}}"},
        {"SET SPRITE 2 BEHAVIOR \"DELETE\"",
         "SetSpriteBehavior{sprite=2, action=Set{name=\"DELETE\"}}"},
        {"SET SPRITE 2 PATTERN noneYet", "SetSpritePattern{sprite=2, action=Set{name=NONEYET}}"},
        {"SET SPRITE 2 SHADER \"none\"",
         "SetSpriteShader{sprite=2, action=Set{shader_name=\"none\"}}"},
        {"SET SPRITE 2 MAXVELOCITY(noneX, 2)",
         "SetSpriteModifiers{sprite=2, modifiers=SpriteModifiers{solidity=Keep{}, "
         "max_velocity=Set{limit=ExprPair{first=NONEX, second=2}}}}"},
    };
    expect_trees(cases);
}

// Clauses that write the same field override each other from left to right. SOLID, SOLID SPRITES
// and GHOST share solidity, so `SOLID GHOST` ends as Ghost and `GHOST SOLID` as Solid. SYNC and
// NOSYNC share sync in the same way. FLIPX is set and not toggled: writing it twice still gives
// flip_x=true.
TEST(GraphicsBuildSprite, ModifiersLastOfAKindWins) {
    // Several fields need a state for "not mentioned" next to their real values. NOSYNC prints
    // sync=false, while leaving both words out prints no sync at all. PARENT NONE among modifiers
    // is an explicit Clear{}, unlike the form that stands alone, where the field is just absent.
    // SOLID SPRITES() has its own type, SolidSpritesEmpty, so an empty list is not mistaken for
    // plain SOLID, which names no sprites either.
    const TreeCase cases[] = {
        {"SET SPRITE 1 ALPHA(0.5) ALPHA(0.7) FLIPX FLIPX ROTATE(45, 8, 8)",
         "SetSpriteModifiers{sprite=1, modifiers=SpriteModifiers{alpha=0.7, rotate=Rotation{"
         "angle=45, pivot=ExprPair{first=8, second=8}}, flip_x=true, solidity=Keep{}}}"},
        {"SET SPRITE 1 SOLID",
         "SetSpriteModifiers{sprite=1, modifiers=SpriteModifiers{solidity=Solid{}}}"},
        {"SET SPRITE 1 SOLID SPRITES(1, 2)",
         "SetSpriteModifiers{sprite=1, modifiers=SpriteModifiers{solidity=SolidSprites{sprites=[1, "
         "2]}}}"},
        {"SET SPRITE 1 SOLID SPRITES()",
         "SetSpriteModifiers{sprite=1, modifiers=SpriteModifiers{solidity=SolidSpritesEmpty{}}}"},
        {"SET SPRITE 1 SOLID GHOST",
         "SetSpriteModifiers{sprite=1, modifiers=SpriteModifiers{solidity=Ghost{}}}"},
        {"SET SPRITE 1 GHOST SOLID",
         "SetSpriteModifiers{sprite=1, modifiers=SpriteModifiers{solidity=Solid{}}}"},
        {"SET SPRITE 1 SYNC NOSYNC",
         "SetSpriteModifiers{sprite=1, modifiers=SpriteModifiers{solidity=Keep{}, sync=false}}"},
        {"SET SPRITE 1 NOSYNC SYNC",
         "SetSpriteModifiers{sprite=1, modifiers=SpriteModifiers{solidity=Keep{}, sync=true}}"},
        {"SET SPRITE 1 PARENT (1) PARENT NONE",
         "SetSpriteModifiers{sprite=1, modifiers=SpriteModifiers{solidity=Keep{}, "
         "parent=Clear{}}}"},
        {"SET SPRITE 1 MAXVELOCITY(4, 6) MAXACCELERATION NONE",
         "SetSpriteModifiers{sprite=1, modifiers=SpriteModifiers{solidity=Keep{}, "
         "max_velocity=Set{limit=ExprPair{first=4, second=6}}, max_acceleration=Clear{}}}"},
    };
    expect_trees(cases);
}

// One long statement checks that neighbouring clauses do not run into each other. The parameter
// list after `b$` takes both @speed and @height and stops at PATTERN, and the 4 after the texture
// is the frame even though modifiers follow it directly. In the second case RESET is written first
// but prints last, because the output follows the order of the fields. ALPHA, LAYER, ROTATE and
// FLIPX are covered by the tests above.
TEST(GraphicsBuildSprite, EveryModifierField) {
    const TreeCase cases[] = {
        {"SET SPRITE 1, 2, 3, \"i\", 4 SCALETO(8, 9) FLIPY ZORDER 3 BBOX(2, 2, 12, 14) TAG \"t\" "
         "BEHAVIOR b$, @speed = 3, @height = 40 PATTERN DELETE SHADER \"glow\" LOCATION(5, 6) "
         "RESET MAXACCELERATION(1, 2)",
         "SetSprite{sprite=1, x=2, y=3, texture=\"i\", frame=4, modifiers=SpriteModifiers{"
         "scale_to=ExprPair{first=8, second=9}, flip_y=true, zorder=3, solidity=Keep{}, "
         "bbox=[2, 2, 12, 14], tag=\"t\", behavior=SetWithParams{name=B$, params=[BehaviorParam{"
         "name=SPEED, value=3}, BehaviorParam{name=HEIGHT, value=40}]}, pattern=Delete{}, "
         "shader=Set{shader_name=\"glow\"}, location=ExprPair{first=5, second=6}, reset=true, "
         "max_acceleration=Set{limit=ExprPair{first=1, second=2}}}}"},
        {"SET SPRITE 1 RESET BEHAVIOR DELETE b$ PATTERN p$ SHADER NONE",
         "SetSpriteModifiers{sprite=1, modifiers=SpriteModifiers{solidity=Keep{}, "
         "behavior=Delete{name=B$}, pattern=Set{name=P$}, shader=Clear{}, reset=true}}"},
    };
    expect_trees(cases);
}

}  // namespace
}  // namespace velto::ast

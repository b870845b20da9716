// EMITPARTICLE, the boundary statements, SET MUTATION, SET MUTATIONPOINT and BEGIN SCENE, built.
#include <gtest/gtest.h>

#include "statement_cases.hpp"

namespace velto::ast {
namespace {

using testing::expect_trees;
using testing::TreeCase;

// The operand count tells whether the position is one operand or two. Up to the lifetime, five
// operands start with a ready coordinate, as in `p, i, t, q, 9`; six start with x and y apart, as
// in `x, y, i, t, q, 9`, which gives (X, Y). If the count were misread, each later field would
// shift by one. The params come last in the source but print first.
TEST(GraphicsBuildWorld, EmitParticleOperandForms) {
    const TreeCase cases[] = {
        {"EMITPARTICLE (10, 20), \"spark\", \"fx\", \"\", 30",
         "EmitParticle{position=(10, 20), image=\"spark\", tag=\"fx\", pattern=\"\", "
         "ticks_to_live=30}"},
        // x and y written apart become one coordinate.
        {"EMITPARTICLE 100, 50, \"spark\", \"fx\", \"\", 30",
         "EmitParticle{position=(100, 50), image=\"spark\", tag=\"fx\", pattern=\"\", "
         "ticks_to_live=30}"},
        {"EMITPARTICLE p, \"spark\", \"fx\", \"walk\", 30, @speed = 2 SOLID LAYER 2",
         "EmitParticle{params=[BehaviorParam{name=SPEED, value=2}], position=P, image=\"spark\", "
         "tag=\"fx\", pattern=\"walk\", ticks_to_live=30, layer=2, solid=true}"},
        {"EMITPARTICLE p, i, t, q, 9 LAYER 2",
         "EmitParticle{position=P, image=I, tag=T, pattern=Q, ticks_to_live=9, layer=2}"},
        {"EMITPARTICLE x, y, i, t, q, 9 solid",
         "EmitParticle{position=(X, Y), image=I, tag=T, pattern=Q, ticks_to_live=9, solid=true}"},
        // Operands that hold the words LAYER or SOLID do not count as the keywords.
        {"EMITPARTICLE p, \"player\", \"solid\", layerName$, 9",
         "EmitParticle{position=P, image=\"player\", tag=\"solid\", pattern=LAYERNAME$, "
         "ticks_to_live=9}"},
    };
    expect_trees(cases);
}

// Compass values are accepted in short and long form and in any letter case, so NE and NorthWest
// end up as the same kind of value. The layer is optional, a comma between modifiers changes
// nothing, and of two SLOPE clauses the later one stays: `se` then `nw` gives NorthWest.
TEST(GraphicsBuildWorld, Boundaries) {
    const TreeCase cases[] = {
        {"BOUNDARY ADD \"w\", (10, 20)-(30, 40), 3",
         "BoundaryAdd{tag=\"w\", area=(10, 20)-(30, 40), layer=3}"},
        {"BOUNDARY ADD \"w\", r SOLID SLOPE NE",
         "BoundaryAdd{tag=\"w\", area=R, slope=NorthEast, solid=true}"},
        {"BOUNDARY ADD \"w\", r, 2 SOLID, SLOPE NorthWest",
         "BoundaryAdd{tag=\"w\", area=R, layer=2, slope=NorthWest, solid=true}"},
        {"BOUNDARY ADD \"w\", r SLOPE southeast",
         "BoundaryAdd{tag=\"w\", area=R, slope=SouthEast}"},
        {"BOUNDARY ADD \"w\", r SLOPE SW", "BoundaryAdd{tag=\"w\", area=R, slope=SouthWest}"},
        {"BOUNDARY ADD \"w\", r SLOPE se SLOPE nw",
         "BoundaryAdd{tag=\"w\", area=R, slope=NorthWest}"},
        // Refused when the statement runs, not here.
        {"BOUNDARY ADD \"box\", r ENCLOSURE SLOPE NE",
         "BoundaryAdd{tag=\"box\", area=R, slope=NorthEast, enclosure=true}"},
        {"BOUNDARY DELETE \"W\"", "BoundaryDelete{tag=\"W\"}"},
        {"BOUNDARY CLEAR", "BoundaryClear{}"},
    };
    expect_trees(cases);
}

// NONE and DELETE are keywords just when they stand as bare words; `deleteMe$` and the quoted
// "delete" name a behaviour to set. The name sits in behavior_name here, not in name as in the
// sprite statements.
TEST(GraphicsBuildWorld, Mutations) {
    const TreeCase cases[] = {
        {"SET MUTATION m BEHAVIOR NONE", "SetMutation{name=M, behavior=Clear{}}"},
        {"SET MUTATION m BEHAVIOR DELETE b$",
         "SetMutation{name=M, behavior=Delete{behavior_name=B$}}"},
        {"set mutation m behavior \"spin\"",
         "SetMutation{name=M, behavior=Set{behavior_name=\"spin\"}}"},
        {"SET MUTATION m BEHAVIOR deleteMe$",
         "SetMutation{name=M, behavior=Set{behavior_name=DELETEME$}}"},
        {"SET MUTATION m BEHAVIOR \"delete\"",
         "SetMutation{name=M, behavior=Set{behavior_name=\"delete\"}}"},
        {"SET MUTATIONPOINT m, i + 1, 2, 3", "SetMutationPoint{name=M, index=(I + 1), x=2, y=3}"},
    };
    expect_trees(cases);
}

// The scene name is a whole expression, and a scene without statements prints no body field.
TEST(GraphicsBuildWorld, SceneBody) {
    const TreeCase cases[] = {
        {"BEGIN SCENE \"title\"\n  PSET (1, 1)\n  CLS\nEND SCENE",
         "Scene{name=\"title\", body=[Pset{point=(1, 1)}; Cls{}]}"},
        {"BEGIN SCENE n$ + \"2\"\nEND SCENE", "Scene{name=(N$ + \"2\")}"},
    };
    expect_trees(cases);
}

// Positions are line:column counted from 1 over the whole source, not from the start of the scene.
// The PSET on the third line after two spaces is therefore 3:3, and the CLS on the fourth line
// after four spaces is 4:5.
TEST(GraphicsBuildWorld, SceneBodyKeepsItsOwnPositions) {
    const std::string printed =
        testing::built("CLS\nBEGIN SCENE \"s\"\n  PSET (1, 1)\n    CLS 2\nEND SCENE\n",
                       PrintOptions{.positions = true});
    EXPECT_EQ(
        printed,
        "1:1 Cls{}\n2:1 Scene{name=\"s\", body=[3:3 Pset{point=(1, 1)}; 4:5 Cls{color=2}]}\n");
}

}  // namespace
}  // namespace velto::ast

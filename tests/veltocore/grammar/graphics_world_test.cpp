// The pairs that EMITPARTICLE, the boundary statements, SET MUTATION, SET MUTATIONPOINT and
// BEGIN SCENE leave.
#include <gtest/gtest.h>

#include "grammar_case.hpp"

namespace {

using velto::testing::graphics_shape;

using velto::testing::expect_shapes;

// The position is either one expression or two, which shifts the index of every later operand.
// SOLID leaves no pair, and the LAYER operand is a bare expression at the end. The x, y form and
// the p form with LAYER n both show six expressions, so counting them does not tell the forms
// apart.
TEST(GraphicsGrammarWorld, EmitParticle) {
    expect_shapes({
        {"EMITPARTICLE (10, 20), \"spark\", \"fx\", \"\", 30",
         "emit_particle_stmt({(10, 20)} {\"spark\"} {\"fx\"} {\"\"} {30})"},
        {"EMITPARTICLE 100, 50, \"spark\", \"fx\", \"\", 30",
         "emit_particle_stmt({100} {50} {\"spark\"} {\"fx\"} {\"\"} {30})"},
        {"EMITPARTICLE p, \"spark\", \"fx\", \"walk\", 30, @speed = 2 SOLID LAYER 2",
         "emit_particle_stmt({p} {\"spark\"} {\"fx\"} {\"walk\"} {30} "
         "behavior_params(behavior_param(ident{speed} {2})) {2})"},
        {"EMITPARTICLE p, i, t, q, 9 layer n", "emit_particle_stmt({p} {i} {t} {q} {9} {n})"},
        {"EMITPARTICLE \"x\", \"spark\"", "parse error"},
    });
}

// Modifiers are wrapped so that they cannot be confused with the optional third operand. SLOPE up
// fails because up is not one of the directions.
TEST(GraphicsGrammarWorld, Boundaries) {
    expect_shapes({
        {"BOUNDARY ADD \"w\", (10, 20)-(30, 40), 2 SOLID",
         "boundary_stmt(boundary_add_stmt({\"w\"} {(10, 20)-(30, 40)} {2} "
         "boundary_modifier(boundary_solid_mod)))"},
        {"BOUNDARY ADD \"box\", (0, 0)-(640, 480) SOLID ENCLOSURE SLOPE NE",
         "boundary_stmt(boundary_add_stmt({\"box\"} {(0, 0)-(640, 480)} "
         "boundary_modifier(boundary_solid_mod) boundary_modifier(boundary_enclosure_mod) "
         "boundary_modifier(boundary_slope_mod(slope_dir))))"},
        // Commas may separate the modifiers; the third operand may not begin with one.
        {"BOUNDARY ADD \"box\", r, SOLID, SLOPE NorthEast",
         "boundary_stmt(boundary_add_stmt({\"box\"} {r} boundary_modifier(boundary_solid_mod) "
         "boundary_modifier(boundary_slope_mod(slope_dir))))"},
        {"BOUNDARY ADD \"w\", r SLOPE up", "parse error"},
        {"BOUNDARY DELETE \"W\"", "boundary_stmt(boundary_delete_stmt({\"W\"}))"},
        {"BOUNDARY CLEAR", "boundary_stmt(boundary_clear_stmt)"},
    });
}

// The shape shows slope_dir by name only, so the direction itself has to be read from the tree.
TEST(GraphicsGrammarWorld, SlopeDirectionTextIsTheWholeWord) {
    for (const char* dir :
         {"northeast", "NorthWest", "SOUTHEAST", "southwest", "ne", "NW", "se", "Sw"}) {
        const std::string source = std::string("BOUNDARY ADD t, r SLOPE ") + dir;
        const auto result = velto::core::parse(velto::core::Rule::program, source);
        // The assertion leaves the test before std::get, which would throw if the result held a
        // ParseError.
        ASSERT_TRUE(std::holds_alternative<velto::core::ParseTree>(result)) << source;
        const auto& tree = std::get<velto::core::ParseTree>(result);
        // From the program pair the steps are statement, graphics_stmt, boundary_stmt and
        // boundary_add_stmt. The next line goes from the last modifier through boundary_slope_mod
        // to slope_dir.
        const auto& add = tree.pairs()[0].inner[0].inner[0].inner[0].inner[0];
        const auto& slope = add.inner.back().inner[0].inner[0];
        ASSERT_EQ(slope.rule, velto::core::Rule::slope_dir) << source;
        // The text keeps the case of the source, so Sw comes back as Sw and a reader has to fold
        // case itself.
        EXPECT_EQ(tree.text(slope), dir);
    }
}

// BEHAVIOR leaves no wrapper here: NONE leaves the ident alone, and DELETE b$ renders the same as
// b$.
TEST(GraphicsGrammarWorld, Mutations) {
    expect_shapes({
        {"SET MUTATION m BEHAVIOR NONE", "set_mutation_stmt(ident{m})"},
        {"SET MUTATION m BEHAVIOR DELETE b$", "set_mutation_stmt(ident{m} {b$})"},
        {"SET MUTATION m BEHAVIOR b$", "set_mutation_stmt(ident{m} {b$})"},
        {"SET MUTATION m BEHAVIOR deleteMe$", "set_mutation_stmt(ident{m} {deleteMe$})"},
        {"SET MUTATIONPOINT m, 1, 2, 3", "set_mutationpoint_stmt(ident{m} {1} {2} {3})"},
        {"SET MUTATION m NONE", "parse error"},
    });
}

// The block pair is present even when the scene is empty, and the comment after the title leaves
// nothing in the shape. In the nested row the first END SCENE closes scene 2 and the second closes
// scene 1.
TEST(GraphicsGrammarWorld, SceneBlock) {
    expect_shapes({
        {"BEGIN SCENE \"title\" ' intro\n  PSET (1, 1)\n  CLS\nEND SCENE",
         "scene_stmt({\"title\"} block(pset_stmt(kw_pset {(1, 1)}) cls_stmt) end_scene)"},
        {"BEGIN SCENE name$\nENDSCENE", "scene_stmt({name$} block end_scene)"},
        {"begin scene 1\n BEGIN SCENE 2\n END SCENE\nend scene",
         "scene_stmt({1} block(scene_stmt({2} block end_scene)) end_scene)"},
        // At most one space between the closing words.
        {"BEGIN SCENE \"t\"\nEND  SCENE", "parse error"},
        {"BEGIN SCENE \"t\"\nEND\tSCENE", "parse error"},
        {"BEGIN SCENE \"t\"", "parse error"},
    });
}

}  // namespace

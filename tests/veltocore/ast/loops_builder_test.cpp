// Loops: WHILE, DO ... LOOP, FOR, FOR EACH and the loops over sprites, collisions and map cells.
#include <gtest/gtest.h>

#include "statement_cases.hpp"

namespace velto::ast {
namespace {

using testing::expect_trees;
using testing::TreeCase;

// The name after NEXT does not reach the tree and is not checked against the loop: `FOR i ... NEXT
// j` still builds a loop over I. A missing STEP leaves step unset instead of filling in 1. DO can
// carry a test at the top, at the bottom, at both ends or at neither, so pre_test and post_test
// are separate fields, each with its own WHILE or UNTIL.
TEST(LoopsBuilder, CountingAndConditionLoops) {
    const TreeCase cases[] = {
        {"FOR i = 1 TO 10\nPRINT i\nNEXT i",
         "For{variable=I, start=1, end=10, body=[Print{items=[I]}]}"},
        {"FOR x = 10 TO 0 STEP -1\nNEXT", "For{variable=X, start=10, end=0, step=(-1)}"},
        {"FOR i = 1 TO 3\nNEXT j", "For{variable=I, start=1, end=3}"},
        {"WHILE lives > 0\nlives = lives - 1\nWEND",
         "While{condition=(LIVES > 0), body=[Assignment{target=Variable{name=LIVES}, "
         "value=(LIVES - 1)}]}"},
        {"DO\nYIELD\nLOOP", "DoLoop{body=[Yield{}]}"},
        {"DO WHILE playing\nLOOP",
         "DoLoop{pre_test=LoopCondition{test=TestWhile, condition=PLAYING}}"},
        {"DO\nLOOP UNTIL x > 0",
         "DoLoop{post_test=LoopCondition{test=TestUntil, condition=(X > 0)}}"},
        {"DO UNTIL a\nLOOP WHILE b",
         "DoLoop{pre_test=LoopCondition{test=TestUntil, condition=A}, "
         "post_test=LoopCondition{test=TestWhile, condition=B}}"},
    };
    expect_trees(cases);
}

// A second name shifts the meaning of the first: in `item` alone the name is the value, but in
// `key, value` the first becomes key_variable and the second becomes variable.
TEST(LoopsBuilder, ForEachTakesAKeyBeforeTheValue) {
    const TreeCase cases[] = {
        {"FOR EACH item IN arr\nNEXT", "ForEach{variable=ITEM, array=ARR}"},
        {"FOR EACH key, value IN myObj\nPRINT key\nNEXT",
         "ForEach{variable=VALUE, key_variable=KEY, array=MYOBJ, body=[Print{items=[KEY]}]}"},
    };
    expect_trees(cases);
}

// Loop variables are told apart by position, and the trailing ones are optional: the fourth name
// is side_var for collisions and tile_var for map cells. No comma separates a MAPDATA layer from
// the range, so `LAYER ground r` must split into layer GROUND and range R.
TEST(LoopsBuilder, WorldLoopsNameTheirVariables) {
    const TreeCase cases[] = {
        {"FOR SPRITES s, \"enemy\"\nNEXT SPRITE", "ForSprites{variable=S, tag=\"enemy\"}"},
        {"FOR COLLISIONS a, b\nNEXT COLLISION", "ForCollisions{sprite_var=A, other_var=B}"},
        {"FOR COLLISIONS a, b, n$\nNEXT COLLISION",
         "ForCollisions{sprite_var=A, other_var=B, name_var=N$}"},
        {"FOR COLLISIONS a, b, n$, side$\nNEXT COLLISION",
         "ForCollisions{sprite_var=A, other_var=B, name_var=N$, side_var=SIDE$}"},
        {"FOR MAPDATA (0, 0)-(9, 9) AS x, y, meta$\nNEXT MAPDATA",
         "ForMapData{range=(0, 0)-(9, 9), x_var=X, y_var=Y, meta_var=META$}"},
        {"FOR MAPDATA LAYER 2 r AS x, y, m$, tile\nNEXT MAPDATA",
         "ForMapData{layer=2, range=R, x_var=X, y_var=Y, meta_var=M$, tile_var=TILE}"},
        {"FOR MAPDATA LAYER ground r AS x, y, m$\nNEXT MAPDATA",
         "ForMapData{layer=GROUND, range=R, x_var=X, y_var=Y, meta_var=M$}"},
    };
    expect_trees(cases);
}

}  // namespace
}  // namespace velto::ast

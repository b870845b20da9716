// The five FOR forms: their closing words, optional parts and the order in which they are tried.
#include "grammar_case.hpp"

namespace velto::core::testing {
namespace {

// Rows start at Rule::program, so a loop that closes too early fails on what is left over: NEXT
// SPRITES matches as far as SPRITE, and 2:12 is the spare S. Failing rows pin the whole list of
// expected rules as well as the place, so a grammar change that lets another rule be tried there
// alters the text. In the layerCount row LAYER takes the first five letters, Count becomes the
// layer and AS the map expression, which puts the error on the x at column 27. An expression keeps
// the blank before TO or STEP, hence '1 ' beside '10'.
VELTO_GRAMMAR_TABLE(
    ForLoops, statement_style(),
    GrammarCase{Rule::program, "FOR i = 1 TO 10\nNEXT i",
                "program(statement(control_stmt(for_stmt(ident'i' expression'1 ' expression'10' "
                "block ident'i'))) EOI)"},
    // The grammar does not compare the name after NEXT with the loop variable.
    {Rule::program, "FOR i = 1 TO 10\nNEXT j",
     "program(statement(control_stmt(for_stmt(ident'i' expression'1 ' expression'10' block "
     "ident'j'))) EOI)"},
    {Rule::program, "FOR x = 10 TO 0 STEP -1\nNEXT",
     "program(statement(control_stmt(for_stmt(ident'x' expression'10 ' expression'0 ' "
     "expression'-1' block))) EOI)"},
    {Rule::program, "FOR x = 10 TO 0 STEP\nNEXT", "error 1:21 expected not_expr"},
    {Rule::program, "FOR i = 1 TO 2\nFOR j = 1 TO 2\nNEXT j, i",
     "error 3:6 expected lvalue_postfix"},
    {Rule::program, "FOR i = 1 TO 2\nFOR j = 1 TO 2\nNEXT\nNEXT",
     "program(statement(control_stmt(for_stmt(ident'i' expression'1 ' expression'2' "
     "block(statement(control_stmt(for_stmt(ident'j' expression'1 ' expression'2' block))))))) "
     "EOI)"},
    {Rule::program, "FOR i = 1 TO 3: PRINT i: NEXT",
     "program(statement(control_stmt(for_stmt(ident'i' expression'1 ' expression'3' "
     "block(statement(io_stmt(print_stmt(kw_print'PRINT' print_list(expression'i')))))))) EOI)"},
    {Rule::program, "FORI=1TO10\nNEXT",
     "program(statement(control_stmt(for_stmt(ident'I' expression'1' expression'10' block))) EOI)"},
    {Rule::program, "for i = 1 to 3\nnext",
     "program(statement(control_stmt(for_stmt(ident'i' expression'1 ' expression'3' block))) EOI)"},
    // A counting loop over a variable named EACH gets past the special form.
    {Rule::program, "FOR EACH = 1 TO 3\nNEXT",
     "program(statement(control_stmt(for_stmt(ident'EACH' expression'1 ' expression'3' block))) "
     "EOI)"},
    {Rule::program, "FOR EACH item IN arr\nNEXT",
     "program(statement(control_stmt(for_each_stmt(ident'item' expression'arr' block))) EOI)"},
    {Rule::program, "FOR EACH item IN arr\nNEXT item", "error 2:6 expected EOI or lvalue_postfix"},
    {Rule::program, "FOR EACH key, value IN myObj\nNEXT",
     "program(statement(control_stmt(for_each_stmt(ident'key' ident'value' expression'myObj' "
     "block))) EOI)"},
    {Rule::program, "FOR SPRITES s, 1\nNEXT SPRITE",
     "program(statement(control_stmt(for_sprites_stmt(ident's' expression'1' block))) EOI)"},
    {Rule::program, "FOR SPRITES s\nNEXT SPRITE", "error 1:5 expected lvalue_postfix"},
    {Rule::program, "FOR SPRITES s, 1\nNEXT", "error 2:5 expected lvalue_postfix"},
    {Rule::program, "FOR SPRITES s, 1\nNEXT SPRITES", "error 2:12 expected EOI"},
    {Rule::program, "FOR COLLISIONS a\nNEXT COLLISION", "error 1:5 expected lvalue_postfix"},
    {Rule::program, "FOR COLLISIONS a, b\nNEXT COLLISION",
     "program(statement(control_stmt(for_collisions_stmt(ident'a' ident'b' block))) EOI)"},
    {Rule::program, "FOR COLLISIONS a, b, c, d\nNEXTCOLLISION",
     "program(statement(control_stmt(for_collisions_stmt(ident'a' ident'b' ident'c' ident'd' "
     "block))) EOI)"},
    {Rule::program, "FOR COLLISIONS a, b, c, d, e\nNEXT COLLISION",
     "error 1:5 expected lvalue_postfix"},
    {Rule::program, "FOR MAPDATA m AS x, y, t\nNEXT MAPDATA",
     "program(statement(control_stmt(for_mapdata_stmt(expression'm ' ident'x' ident'y' ident't' "
     "block))) EOI)"},
    {Rule::program, "FOR MAPDATA LAYER 2 m AS x, y, t, f\nNEXT MAPDATA",
     "program(statement(control_stmt(for_mapdata_stmt(for_mapdata_layer(number'2') expression'm ' "
     "ident'x' ident'y' ident't' ident'f' block))) EOI)"},
    {Rule::program, "FOR MAPDATA LAYER bg m AS x, y, t\nNEXT MAPDATA",
     "program(statement(control_stmt(for_mapdata_stmt(for_mapdata_layer(ident'bg') expression'm ' "
     "ident'x' ident'y' ident't' block))) EOI)"},
    {Rule::program, "FOR MAPDATA m AS x, y\nNEXT MAPDATA",
     "error 1:15 expected kw_or, kw_and, kw_mod, comparison_op, add_op, or postfix_op"},
    {Rule::program, "FOR MAPDATA m x, y, t\nNEXT MAPDATA",
     "error 1:15 expected kw_or, kw_and, kw_mod, comparison_op, add_op, or postfix_op"},
    // Once LAYER has matched it is not given back.
    {Rule::program, "FOR MAPDATA layerCount AS x, y, t\nNEXT MAPDATA",
     "error 1:27 expected kw_or, kw_and, kw_mod, comparison_op, add_op, or postfix_op"});

}  // namespace
}  // namespace velto::core::testing

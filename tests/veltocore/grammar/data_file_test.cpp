// DATA blocks and the file statements: handles, modes, the required commas and what a block
// line may hold.
#include "grammar_case.hpp"

namespace velto::core::testing {
namespace {

VELTO_GRAMMAR_TABLE(DataBlocks, statement_style(),
                    GrammarCase{Rule::program, "DATA \"colors\"\n1, 2, 3\n4, 5, 6\nEND DATA",
                                "program(statement(data_stmt(data_block(string'\"colors\"' "
                                "data_lines(data_line(expression'1' expression'2' expression'3') "
                                "data_line(expression'4' expression'5' expression'6'))))) EOI)"},
                    {Rule::program, "DATA \"empty\"\nEND DATA",
                     "program(statement(data_stmt(data_block(string'\"empty\"' data_lines))) EOI)"},
                    // Every line of a block holds values; blank and comment lines end it too early.
                    {Rule::program, "DATA \"c\"\n1\n\n2\nEND DATA", "error 3:1 expected not_expr"},
                    {Rule::program, "DATA \"c\"\n1\n' c\nEND DATA", "error 3:1 expected not_expr"},
                    {Rule::program, "DATA \"c\" ' note\n1\nEND DATA",
                     "error 1:6 expected lvalue_postfix"},
                    {Rule::program, "DATA \"c\" \n  1 , 2  \nEND   DATA",
                     "program(statement(data_stmt(data_block(string'\"c\"' "
                     "data_lines(data_line(expression'1 ' expression'2  '))))) EOI)"},
                    {Rule::program, "data \"c\"\n1\nend data",
                     "program(statement(data_stmt(data_block(string'\"c\"' "
                     "data_lines(data_line(expression'1'))))) EOI)"},
                    // ENDDATA closes the block only as the last text: with a line break after it,
                    // it is read as a data line holding the name ENDDATA.
                    {Rule::program, "DATA \"c\"\n1\nENDDATA",
                     "program(statement(data_stmt(data_block(string'\"c\"' "
                     "data_lines(data_line(expression'1'))))) EOI)"},
                    {Rule::program, "DATA \"c\"\n1\nENDDATA\n", "error 4:1 expected not_expr"});

// A handle is a hash sign with its digits directly behind it: 1, "# 1" and #n are all refused at
// column 23, where the handle should start. OPEN DATA takes a quoted name and no mode, while
// opening a file takes an expression and a FOR mode. READ fills plain names, so a(1) stops at its
// bracket, column 11. CLOSE needs at least one handle, but RESTORE may stand alone. PRINT accepts
// no handle, and LINEINPUT is one word. PRINTER and OPENED stay ordinary names although they begin
// with keywords.
VELTO_GRAMMAR_TABLE(
    FileStatements, statement_style(),
    GrammarCase{Rule::program, "OPEN DATA \"colors\" AS #1",
                "program(statement(data_stmt(open_stmt(open_data_stmt(string'\"colors\"' "
                "file_handle'#1')))) EOI)"},
    {Rule::program, "OPEN \"scores.txt\" FOR append AS #2",
     "program(statement(data_stmt(open_stmt(open_file_stmt(expression'\"scores.txt\" ' "
     "file_mode'append' file_handle'#2')))) EOI)"},
    {Rule::program, "OPEN \"f\" FOR INPUT AS 1", "error 1:23 expected file_handle"},
    {Rule::program, "OPEN \"f\" FOR INPUT AS # 1", "error 1:23 expected file_handle"},
    {Rule::program, "OPEN \"f\" FOR INPUT AS #n", "error 1:23 expected file_handle"},
    {Rule::program, "READ #1, a, b, c",
     "program(statement(data_stmt(read_stmt(file_handle'#1' ident'a' ident'b' ident'c'))) EOI)"},
    {Rule::program, "READ #1, a(1)", "error 1:11 expected EOI"},
    {Rule::program, "READ a", "error 1:6 expected file_handle or lvalue_postfix"},
    {Rule::program, "LINEINPUT #1, s$",
     "program(statement(data_stmt(line_input_stmt(file_handle'#1' ident's$'))) EOI)"},
    {Rule::program, "PRINT #1 x",
     "error 1:7 expected EOI, not_expr, print_words, print_rate, or print_sep"},
    {Rule::program, "PRINT #1",
     "error 1:7 expected EOI, not_expr, print_words, print_rate, or print_sep"},
    {Rule::program, "CLOSE #1, #2",
     "program(statement(data_stmt(close_stmt(file_handle'#1' file_handle'#2'))) EOI)"},
    {Rule::program, "CLOSE", "error 1:6 expected file_handle or lvalue_postfix"},
    {Rule::program, "RESTORE", "program(statement(data_stmt(restore_stmt'RESTORE')) EOI)"},
    {Rule::program, "RESTORE #3",
     "program(statement(data_stmt(restore_stmt(file_handle'#3'))) EOI)"},
    {Rule::program, "SAVETEXT \"f.txt\", t$",
     "program(statement(data_stmt(savetext_stmt(expression'\"f.txt\"' expression't$'))) EOI)"},
    {Rule::program, "SAVEJSON \"f.json\", obj",
     "program(statement(data_stmt(savejson_stmt(expression'\"f.json\"' expression'obj'))) EOI)"},
    {Rule::program, "PRINTER = 1",
     "program(statement(assignment(lvalue(ident'PRINTER') expression'1')) EOI)"},
    {Rule::program, "OPENED = 1",
     "program(statement(assignment(lvalue(ident'OPENED') expression'1')) EOI)"});

}  // namespace
}  // namespace velto::core::testing

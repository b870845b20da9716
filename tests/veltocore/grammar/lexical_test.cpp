// Keywords with their boundary test, names, numbers, strings and the literals TRUE and FALSE.
#include "grammar_case.hpp"

namespace velto::core::testing {
namespace {

VELTO_GRAMMAR_TABLE(
    Keywords, statement_style(),
    // The keyword rules span the word alone and need a character outside the boundary set.
    GrammarCase{Rule::kw_print, "PRINT\"x\"", "kw_print'PRINT'"},
    {Rule::kw_print, "print(1)", "kw_print'print'"}, {Rule::kw_print, "PrInT", "kw_print'PrInT'"},
    {Rule::kw_print, "PRINTX", "error 1:1 expected kw_print"},
    {Rule::kw_print, "PRINT1", "error 1:1 expected kw_print"},
    {Rule::kw_print, "PRINT_X", "error 1:1 expected kw_print"},
    {Rule::kw_print, "PRINT$", "error 1:1 expected kw_print"},
    // Only ASCII letters fold: a dotless i is no I.
    {Rule::kw_print, "PR\xC4\xB1NT", "error 1:1 expected kw_print"},
    {Rule::program, "REMARK", "error 1:7 expected lvalue_postfix"},
    {Rule::program, "REM", "program(statement(comment_stmt(kw_rem'REM')) EOI)"},
    {Rule::program, "REM hello : x = 1\n", "program(statement(comment_stmt(kw_rem'REM')) EOI)"},
    // word_boundary succeeds at the end of the input.
    {Rule::program, "END", "program(statement(end_stmt(word_boundary)) EOI)"},
    {Rule::program, "x = TRUE",
     "program(statement(assignment(lvalue(ident'x') expression'TRUE')) EOI)"},
    // TRUEX reads TRUE and leaves X over; as a target it is a plain name.
    {Rule::program, "PRINT TRUEX",
     "error 1:11 expected EOI, kw_or, kw_and, kw_mod, comparison_op, add_op, postfix_op, or "
     "print_sep"},
    {Rule::program, "TRUEX = 1",
     "program(statement(assignment(lvalue(ident'TRUEX') expression'1')) EOI)"});

VELTO_GRAMMAR_TABLE(
    Tokens, expression_style(), GrammarCase{Rule::ident, "A", "ident'A'"},
    {Rule::ident, "Player_2", "ident'Player_2'"}, {Rule::ident, "NAME$", "ident'NAME$'"},
    {Rule::ident, "A$$", "ident'A$'"}, {Rule::ident, "A$B", "ident'A$'"},
    {Rule::ident, "_A", "error 1:1 expected ident"},
    {Rule::ident, "2A", "error 1:1 expected ident"}, {Rule::number, "007", "number'007'"},
    {Rule::number, "3.14", "number'3.14'"}, {Rule::number, ".5", "number'.5'"},
    {Rule::number, "5.", "number'5'"}, {Rule::number, "1e3", "number'1'"},
    {Rule::number, "1_000", "number'1'"}, {Rule::number, "-2", "error 1:1 expected number"},
    {Rule::number, ".", "error 1:1 expected number"}, {Rule::string, "\"\"", "string'\"\"'"},
    {Rule::string, "\"\"\"\"", "string'\"\"\"\"'"},
    {Rule::string, "\"a\"\"b\"", "string'\"a\"\"b\"'"},
    {Rule::string, "\"a\\b\"", "string'\"a\\\\b\"'"},
    {Rule::string, "\"\t':\xC3\xBC\xF0\x9F\x98\x80\"",
     "string'\"\\t\\':\xC3\xBC\xF0\x9F\x98\x80\"'"},
    // Two quotes at the end are an escaped quote, so the closing one is missing.
    {Rule::string, "\"abc\"\"", "error 1:1 expected string"},
    {Rule::string, "\"ab\ncd\"", "error 1:1 expected string"},
    {Rule::string, "\"ab\rcd\"", "error 1:1 expected string"},
    // TRUE and FALSE have no boundary test; primary tries them before names.
    {Rule::expression, "TrUe", "true_lit'TrUe'"}, {Rule::expression, "true$", "true_lit'true'"},
    {Rule::expression, "FALSE_COUNT", "false_lit'FALSE'"},
    {Rule::expression, "TRUTH", "ident'TRUTH'"});

}  // namespace
}  // namespace velto::core::testing

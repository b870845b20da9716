// Builders of the core statement families. Each takes the pair of its statement's own rule and
// returns the kind; statement_rules.hpp routes the rules to them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "veltocore/ast/builder_support.hpp"

namespace velto::ast {

// Assignments and declarations.
StatementKind build_assignment(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
// Dim holds a list, so one statement can declare several variables, each with its own bounds and
// type.
StatementKind build_dim(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
// Uses the same DimDecl records as DIM, so a change to that struct affects both builders.
StatementKind build_redim(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_const(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_erase(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
// Swap has room for two names and not for expressions, so an array element cannot be one of its
// sides.
StatementKind build_swap(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_push(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
// Push and Queue have the same two fields; the record type alone tells the two statements apart.
StatementKind build_queue(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_type_def(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_namespace(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
// A type word or type name (the text of a `type_name` pair); unknown words give Object.
[[nodiscard]] DeclaredType parse_declared_type(std::string_view text);

// Control flow.
StatementKind build_if(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_inline_statement(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
// An absent `case_else` and an empty block are different values in SelectCase, so a reader of the
// record can tell a missing CASE ELSE from one without statements.
StatementKind build_select_case(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
// Goto keeps the label as a name and holds no link to the Label statement, so the record does not
// show whether that label exists.
StatementKind build_goto(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_label(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_set_state(const BuildContext& ctx, const core::Pair& pair, TextPlace at);

// Console, file and DATA statements.
StatementKind build_print(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
// The prompt and the cursor are plain strings in the record, not expressions, so their text is
// fixed once the tree is built.
StatementKind build_input(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_data_block(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
// The block name is a std::string, as in Data, and not a Name. The two must be spelled under the
// same rule if they are to match.
StatementKind build_open_data(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
// The path is an expression evaluated later, but the handle is a number stored in one byte, so it
// is settled at build time and ranges from 0 to 255.
StatementKind build_open_file(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_read(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_line_input(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_print_file(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
// Close takes a list of handles, while the reading and writing records hold a single one.
StatementKind build_close(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_restore(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_savetext(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_savejson(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
// The number of a `file_handle` pair ("#7"); a number above 255 stops the build.
[[nodiscard]] std::uint8_t parse_file_handle(const BuildContext& ctx, const core::Pair& pair);

// Loops.
StatementKind build_while(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
// The tests before and after the body are separate optional parts of DoLoop; with both absent the
// loop has no condition of its own.
StatementKind build_do_loop(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_for(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_for_each(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_for_sprites(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_for_collisions(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
// The layer and the tile variable may be absent from ForMapData, but the range and the x, y and
// meta variables have no absent state.
StatementKind build_for_mapdata(const BuildContext& ctx, const core::Pair& pair, TextPlace at);

// Procedures and runtime statements.
StatementKind build_function_def(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_sub_def(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
// DefineFunction has parameters and an optional return type but no body; the body belongs to
// FunctionDef, which in turn records no return type.
StatementKind build_define_function(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_define_sub(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
// One Return record serves both forms: the value is absent when none is written.
StatementKind build_return(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_call(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_call_basic(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_event(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_stop_timer(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_stop_thread(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
// The stop records for timers, threads and renders have an optional id, so a missing id is
// distinct from an empty one.
StatementKind build_stop_render(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
StatementKind build_delay(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
// Cooldown is the one record of the core kinds with a place among its own fields, in addition to
// the position the dispatcher gives the statement.
StatementKind build_cooldown(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
// The seed may be absent, and that is kept in the record instead of being replaced by a default
// number.
StatementKind build_randomize(const BuildContext& ctx, const core::Pair& pair, TextPlace at);
// The `param` children of a `param_list` pair.
[[nodiscard]] std::vector<Param> build_param_list(const BuildContext& ctx, const core::Pair& pair);

}  // namespace velto::ast

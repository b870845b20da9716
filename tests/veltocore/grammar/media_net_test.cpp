// Multiplayer, gamepad and purchase statements: the VELTONET block and its data lists, the
// call registrations, the gamepad forms with their word boundaries, and FOR PURCHASE.
#include "grammar_case.hpp"

namespace velto::core::testing {
namespace {

// Checks that multiplayer, gamepad and purchase statements parse to the expected trees, and that
// malformed ones fail at the expected line and column. A word_boundary node in a tree marks a
// place where the keyword must end, so extra letters there turn the input into a failure. Several
// cases sit on the border to ordinary statements: CALL PLAYER(1) and FOR PURCHASE = 1 TO 3 start
// like the special forms but must fall back to a plain call and a plain loop. Moving or loosening
// a special form can therefore change how unrelated programs are read.
VELTO_GRAMMAR_TABLE(
    VeltonetBlocks, statement_style(),
    GrammarCase{Rule::program, "VELTONET\nMAX PLAYERS 4\nTICK RATE 30\nEND VELTONET",
                one_statement("net_stmt(veltonet_block(word_boundary veltonet_item("
                              "veltonet_max_players(number'4')) veltonet_item(veltonet_tick_rate("
                              "number'30')) end_veltonet'END VELTONET'))")},
    {Rule::program, "VELTONET : MAX PLAYERS 2 : PARTICLES : ENDVELTONET",
     one_statement("net_stmt(veltonet_block(word_boundary veltonet_item(veltonet_max_players("
                   "number'2')) veltonet_item(veltonet_particles(word_boundary)) "
                   "end_veltonet'ENDVELTONET'))")},
    {Rule::program, "veltonet ' room\n\n  MAXPLAYERS 4.5 ' at most\n\tTICK RATE20\nend veltonet",
     one_statement("net_stmt(veltonet_block(word_boundary veltonet_item(veltonet_max_players("
                   "number'4.5')) veltonet_item(veltonet_tick_rate(number'20')) "
                   "end_veltonet'end veltonet'))")},
    {Rule::program, "VELTONET\nEND VELTONET",
     one_statement("net_stmt(veltonet_block(word_boundary end_veltonet'END VELTONET'))")},
    // A field may be named END; the data lists close with three loose words.
    {Rule::program,
     "VELTONET\nPLAYER DATA\nscore AS INTEGER\nEND AS STRING\nENDPLAYERDATA\nHOST DATA\n"
     "END   HOST DATA\nEND VELTONET",
     one_statement("net_stmt(veltonet_block(word_boundary veltonet_item(veltonet_player_data("
                   "veltonet_data_field(ident'score' type_name(builtin_type'INTEGER')) "
                   "veltonet_data_field(ident'END' type_name(builtin_type'STRING')))) "
                   "veltonet_item(veltonet_host_data'HOST DATA\\nEND   HOST DATA') "
                   "end_veltonet'END VELTONET'))")});

VELTO_GRAMMAR_FAILS(VeltonetFailures, FailCase{"VELTONETS\nEND VELTONET", "1:10"},
                    {"VELTONET\nPARTICLES2\nEND VELTONET", "2:10"},
                    {"VELTONET\nEND  VELTONET", "2:1"}, {"VELTONET\nEND\tVELTONET", "2:1"},
                    {"VELTONET\nMAX PLAYERS n\nEND VELTONET", "2:13"},
                    {"VELTONET\nMAX PLAYERS -4\nEND VELTONET", "2:13"},
                    // No comment lines inside the block; a field needs AS and a whole type name.
                    {"VELTONET\nMAX PLAYERS 4\n' c\nTICK RATE 3\nEND VELTONET", "3:1"},
                    {"VELTONET\nPLAYER DATA\nscore\nEND PLAYER DATA\nEND VELTONET", "3:1"},
                    {"VELTONET\nPLAYER DATA\nx AS LONGITUDE\nEND PLAYER DATA\nEND VELTONET",
                     "3:1"});

// The routine's arguments appear as arg_list only when there are some; greet() leaves no such
// node. The name after AS is kept as written, so "a""b" still has its doubled quotes in the tree
// and is not yet reduced to one.
VELTO_GRAMMAR_TABLE(
    CallRegistrations, statement_style(),
    GrammarCase{Rule::program, "CALL PLAYER greet(1, 2) AS \"update\"",
                one_statement("net_stmt(call_player_stmt(ident'greet' arg_list(expression'1' "
                              "expression'2') string'\"update\"'))")},
    {Rule::program, "CALLHOST greet() AS \"a\"\"b\"",
     one_statement("net_stmt(call_host_stmt(ident'greet' string'\"a\"\"b\"'))")},
    // Without a routine name this is the ordinary call of a routine named PLAYER.
    {Rule::program, "CALL PLAYER(1)",
     one_statement("function_stmt(call_stmt(call_basic_stmt(call_target(ident'PLAYER') "
                   "arg_list(expression'1'))))")},
    {Rule::program, "STOP HOST \"update\"",
     one_statement("net_stmt(stop_host_stmt(string'\"update\"'))")},
    {Rule::program, "SYNC ' now\n", one_statement("net_stmt(sync_stmt(word_boundary))")});

// Parentheses are required even without arguments, and the routine must be a simple name; both
// slips are reported at HOST or PLAYER in column 6. The name after AS, like the one after STOP
// HOST, must be a string literal, so the bare word update fails in column 11.
VELTO_GRAMMAR_FAILS(CallFailures, FailCase{"CALL HOST greet AS \"update\"", "1:6"},
                    {"CALL HOST greet()", "1:17"}, {"CALL PLAYER a.b() AS \"update\"", "1:6"},
                    {"STOP HOST update", "1:11"}, {"SYNC X", "1:6"});

// Subcommands that end in a bare keyword, such as ON, OFF or RESET, close with a word_boundary,
// while those followed by an operand may run straight into it: MAPX, 1 maps X and ALPHA0.5 reads
// 0.5. After BUTTON and its expression, the next word picks one of three forms, ON, OFF or AT, and
// AT takes two coordinates.
VELTO_GRAMMAR_TABLE(
    GamepadStatements, statement_style(),
    GrammarCase{Rule::program, "gamepad off",
                one_statement("gamepad_stmt(gamepad_off(word_boundary))")},
    {Rule::program, "GAMEPADON", one_statement("gamepad_stmt(gamepad_on(word_boundary))")},
    {Rule::program, "GAMEPAD RESET ' all keys\n",
     one_statement("gamepad_stmt(gamepad_reset(word_boundary))")},
    {Rule::program, "GAMEPAD MAPX, 1",
     one_statement("gamepad_stmt(gamepad_map(expression'X' expression'1'))")},
    {Rule::program, "GAMEPAD SETIMAGE \"A\", img",
     one_statement("gamepad_stmt(gamepad_setimage(expression'\"A\"' expression'img'))")},
    {Rule::program, "GAMEPAD ALPHA0.5",
     one_statement("gamepad_stmt(gamepad_alpha(expression'0.5'))")},
    {Rule::program, "GAMEPAD PHYSICAL OFF",
     one_statement("gamepad_stmt(gamepad_physical_off(word_boundary))")},
    {Rule::program, "GAMEPAD DPAD BUTTONS",
     one_statement("gamepad_stmt(gamepad_dpad_buttons(word_boundary))")},
    {Rule::program, "GAMEPAD DPAD drag",
     one_statement("gamepad_stmt(gamepad_dpad_drag(word_boundary))")},
    {Rule::program, "GAMEPAD BUTTON \"A\" OFF",
     one_statement("gamepad_stmt(gamepad_button_off(expression'\"A\" ' word_boundary))")},
    // BUTTON needs no boundary, so BUTTONS ON is the button S.
    {Rule::program, "GAMEPAD BUTTONS ON",
     one_statement("gamepad_stmt(gamepad_button_on(expression'S ' word_boundary))")},
    {Rule::program, "GAMEPAD BUTTON \"A\" AT 0.1, 0.8",
     one_statement("gamepad_stmt(gamepad_button_at(expression'\"A\" ' expression'0.1' "
                   "expression'0.8'))")},
    // A single-line IF may govern it, as any statement that opens no block.
    {Rule::program, "IF ready THEN GAMEPAD ON",
     one_statement("control_stmt(if_stmt(if_singleline(expression'ready ' "
                   "inline_statement(gamepad_stmt(gamepad_on(word_boundary))))))")});

// How far a form got decides the place. PHYSICAL without OFF and DPAD BUTTON are reported at the
// subcommand, column 9, but DRAGGING fails in column 18, right after DRAG, and ONCE in column 20,
// right after ON. Missing operands fail one past the end, as after AT 0.1 in column 26.
VELTO_GRAMMAR_FAILS(GamepadFailures, FailCase{"GAMEPAD MAP \"A\"", "1:16"},
                    {"GAMEPAD ALPHA", "1:14"}, {"GAMEPAD PHYSICAL", "1:9"},
                    {"GAMEPAD DPAD BUTTON", "1:9"}, {"GAMEPAD DPAD DRAGGING", "1:18"},
                    {"GAMEPAD BUTTON 1 ONCE", "1:20"}, {"GAMEPAD BUTTON \"A\" AT 0.1", "1:26"},
                    {"GAMEPAD ONLINE", "1:11"}, {"GAMEPAD ON X", "1:12"});

// The loop body is a block node, printed bare when empty, and NEXT PURCHASE leaves no node. In the
// nested case the first NEXT PURCHASE closes the inner loop and the second the outer one. After
// THEN the purchase statement stands directly under inline_statement, without the purchase_stmt
// wrapper it has at the top level.
VELTO_GRAMMAR_TABLE(
    PurchaseStatements, statement_style(),
    GrammarCase{Rule::program, "FOR PURCHASE\nPRINT 1\nNEXT PURCHASE",
                one_statement("purchase_stmt(for_purchase_stmt(block(statement(io_stmt(print_stmt("
                              "kw_print'PRINT' print_list(expression'1')))))))")},
    {Rule::program, "FORPURCHASE ' each\nNEXTPURCHASE",
     one_statement("purchase_stmt(for_purchase_stmt(block))")},
    {Rule::program, "FOR PURCHASE : BEEP : NEXT PURCHASE",
     one_statement("purchase_stmt(for_purchase_stmt(block(statement(audio_stmt(beep_stmt("
                   "word_boundary))))))")},
    {Rule::program, "FOR PURCHASE\nFOR PURCHASE\nNEXT PURCHASE\nNEXT PURCHASE",
     one_statement("purchase_stmt(for_purchase_stmt(block(statement(purchase_stmt("
                   "for_purchase_stmt(block))))))")},
    // An ordinary FOR over a variable named PURCHASE is no purchase loop.
    {Rule::program, "FOR PURCHASE = 1 TO 3\nNEXT",
     one_statement("control_stmt(for_stmt(ident'PURCHASE' expression'1 ' expression'3' block))")},
    {Rule::program, "PURCHASE NEWITEM",
     one_statement("purchase_stmt(purchase_new_stmt(expression'ITEM'))")},
    {Rule::program, "purchase restore",
     one_statement("purchase_stmt(purchase_restore_stmt'purchase restore')")},
    {Rule::program, "PURCHASE LOGIN",
     one_statement("purchase_stmt(purchase_login_stmt'PURCHASE LOGIN')")},
    {Rule::program, "PURCHASE LOGOUT",
     one_statement("purchase_stmt(purchase_logout_stmt'PURCHASE LOGOUT')")},
    {Rule::program, "IF ok THEN PURCHASE LOGIN",
     one_statement("control_stmt(if_stmt(if_singleline(expression'ok ' "
                   "inline_statement(purchase_login_stmt'PURCHASE LOGIN'))))")});

VELTO_GRAMMAR_FAILS(PurchaseFailures, FailCase{"FOR PURCHASE\nPRINT 1\n", "3:1"},
                    {"FOR PURCHASE\nPRINT 1\nNEXT", "3:5"}, {"PURCHASE NEW", "1:13"},
                    {"PURCHASE LOGINS", "1:15"}, {"PURCHASE RESTORED", "1:17"});

}  // namespace
}  // namespace velto::core::testing

// BEHAVIOR blocks: the two definition forms, body lines and comments, the closing words, and
// the commands with their operand forms and modifier order.
#include "grammar_case.hpp"

namespace velto::core::testing {
namespace {

VELTO_GRAMMAR_TABLE(
    BehaviorBlocks, statement_style(),
    GrammarCase{Rule::program, "BEHAVIOR \"drift\"\nBMOVE 1, 0\nEND BEHAVIOR",
                one_statement("behavior_stmt(behavior_def(expression'\"drift\"' behavior_body("
                              "behavior_command(bmove_cmd(variant_expression(expression'1') "
                              "variant_expression(expression'0')))) end_behavior'END BEHAVIOR'))")},
    {Rule::program, "BEHAVIOR \"spin2\" INCLUDES(\"spin\", \"fade\")\nBSTOP\nEND BEHAVIOR",
     one_statement("behavior_stmt(behavior_def(expression'\"spin2\" ' includes_clause("
                   "expression'\"spin\"' expression'\"fade\"') behavior_body(behavior_command("
                   "bstop_cmd'BSTOP')) end_behavior'END BEHAVIOR'))")},
    // The group form: the first name may stand on the BEHAVIOR line or on the next one, and a
    // comment line between blocks belongs to the body before it.
    {Rule::program, "BEHAVIOR\n\"walk\":\nBSTOP\n' between\n\"run\":\nBMOVE 2, 0\nEND BEHAVIOR",
     one_statement("behavior_stmt(behavior_def(behavior_named_block(expression'\"walk\"' "
                   "behavior_body(behavior_command(bstop_cmd'BSTOP') block_comment'\\' between')) "
                   "behavior_named_block(expression'\"run\"' behavior_body(behavior_command("
                   "bmove_cmd(variant_expression(expression'2') variant_expression(expression'0')"
                   ")))) end_behavior'END BEHAVIOR'))")},
    {Rule::program, "BEHAVIOR \"walk\": ' comment\nBSTOP\nEND BEHAVIOR",
     one_statement("behavior_stmt(behavior_def(behavior_named_block(expression'\"walk\"' "
                   "behavior_body(behavior_command(bstop_cmd'BSTOP'))) end_behavior'END "
                   "BEHAVIOR'))")},
    {Rule::program, "BEHAVIOR \"idle\"\nEND BEHAVIOR",
     one_statement("behavior_stmt(behavior_def(expression'\"idle\"' behavior_body "
                   "end_behavior'END BEHAVIOR'))")},
    // Colons join lines; blank and indented lines and every kind of line end are accepted.
    {Rule::program, "BEHAVIOR \"x\" : BSTOP : BSTOP : END BEHAVIOR",
     one_statement("behavior_stmt(behavior_def(expression'\"x\" ' behavior_body(behavior_command("
                   "bstop_cmd'BSTOP') behavior_command(bstop_cmd'BSTOP')) end_behavior'END "
                   "BEHAVIOR'))")},
    {Rule::program, "behavior \"x\" ' header note\r\n\r\n  BSTOP\r\t\tBSTOP ' done\n\nENDBEHAVIOR",
     one_statement("behavior_stmt(behavior_def(expression'\"x\" ' behavior_body(behavior_command("
                   "bstop_cmd'BSTOP') behavior_command(bstop_cmd'BSTOP')) "
                   "end_behavior'ENDBEHAVIOR'))")},
    {Rule::program, "BEHAVIOR\"x\"\n' turn left\nend behavior",
     one_statement("behavior_stmt(behavior_def(expression'\"x\"' behavior_body(block_comment'\\' "
                   "turn left') end_behavior'end behavior'))")},
    // A header written as an operand-less command and a colon stays in the previous body.
    {Rule::program, "BEHAVIOR\n\"a\":\nbstop:\nBSTOP\nEND BEHAVIOR",
     one_statement("behavior_stmt(behavior_def(behavior_named_block(expression'\"a\"' "
                   "behavior_body(behavior_command(bstop_cmd'bstop') behavior_command("
                   "bstop_cmd'BSTOP'))) end_behavior'END BEHAVIOR'))")});

// INCLUDES needs at least one name, so the empty list fails at its closing parenthesis in column
// 27. A body line is taken whole or not at all: BSTOPNOW is reported at 2:1, the start of the
// line, although its first five letters spell a command. The closing words allow a single space or
// nothing between END and BEHAVIOR; two spaces or a tab make the line neither a closing nor a
// command, so it fails at its own start. In the last case the newline after BSTOP is consumed,
// which puts the failure at 3:1 on an empty third line.
VELTO_GRAMMAR_FAILS(
    BehaviorBlockFailures, FailCase{"BEHAVIOR \"spin2\" INCLUDES()\nBSTOP\nEND BEHAVIOR", "1:27"},
    // The optional EOL before the first named block takes no whole comment line.
    {"BEHAVIOR\n' note\n\"a\":\nBSTOP\nEND BEHAVIOR", "2:1"},
    // REM is no comment inside a body; neither is a command with text left after it.
    {"BEHAVIOR \"x\"\nREM no\nEND BEHAVIOR", "2:1"},
    {"BEHAVIOR \"x\"\nBSTOPNOW\nEND BEHAVIOR", "2:1"},
    {"BEHAVIOR \"x\"\nBSTOP\nEND  BEHAVIOR", "3:1"},
    {"BEHAVIOR \"x\"\nBSTOP\nEND\tBEHAVIOR", "3:1"},
    // Without END BEHAVIOR the block fails where the closing words should stand.
    {"BEHAVIOR \"x\"\nBSTOP\n", "3:1"});

// FRAMERATE is the one required clause after the sprite operand; the frame list and EVENTSON are
// both optional and must come before it. Each comma-separated frame entry gets its own
// animate_frame_item, so 0 TO 3, 7 yields two: the first wraps a range from 0 to 3, the second
// holds the single frame 7. Frames are plain expressions, whereas the rate is a variant_expression
// and so may vary. The keyword FRAMERATE itself leaves no node, which makes the rate recognisable
// as the variant_expression that closes the command. An empty EVENTSON() is legal and, having no
// children, prints its own text.
VELTO_GRAMMAR_TABLE(
    AnimateCommand, statement_style(),
    GrammarCase{Rule::behavior_command, "ANIMATE \"hero\", 0 TO 3, 7 FRAMERATE 12",
                "behavior_command(animate_cmd(expression'\"hero\"' animate_frame_item("
                "animate_frame_range(expression'0 ' expression'3')) animate_frame_item("
                "expression'7 ') variant_expression(expression'12')))"},
    {Rule::behavior_command, "ANIMATE \"hero\" FRAMERATE 12",
     "behavior_command(animate_cmd(expression'\"hero\" ' variant_expression(expression'12')))"},
    {Rule::behavior_command, "ANIMATE \"hero\", 0 TO 3 EVENTSON(1, 3) FRAMERATE 8",
     "behavior_command(animate_cmd(expression'\"hero\"' animate_frame_item(animate_frame_range("
     "expression'0 ' expression'3 ')) eventson_clause(expression'1' expression'3') "
     "variant_expression(expression'8')))"},
    {Rule::behavior_command, "ANIMATE \"hero\" EVENTSON() FRAMERATE 8",
     "behavior_command(animate_cmd(expression'\"hero\" ' eventson_clause'EVENTSON()' "
     "variant_expression(expression'8')))"});

// An absolute modifier is a separate node placed just before the operand it applies to, so its
// position tells which axis is meant. VARIANCE belongs to one operand: in 2 VARIANCE(-1, 1), 0 the
// comma inside the parentheses separates the bounds, and only the outer one starts the second
// operand. A path is either a point list, for which one point is enough, or a reference after @,
// where a blank may follow the sign. Point coordinates are plain expressions, but the speeds are
// variant ones. SPEED must precede LOOP; LOOP SPEED 2 is rejected in the failure table below.
// SEEKFIRST without a speed prints as bare text.
VELTO_GRAMMAR_TABLE(
    MotionCommands, statement_style(),
    GrammarCase{Rule::behavior_command, "BMOVE 10, -4",
                "behavior_command(bmove_cmd(variant_expression(expression'10') "
                "variant_expression(expression'-4')))"},
    {Rule::behavior_command, "BMOVE ABSOLUTEX 100, ABSOLUTEY 50",
     "behavior_command(bmove_cmd(absolutex_mod'ABSOLUTEX' variant_expression(expression'100') "
     "absolutey_mod'ABSOLUTEY' variant_expression(expression'50')))"},
    // No word boundary: a value that begins with the modifier's letters loses them to it.
    {Rule::behavior_command, "BMOVE absolutexpos, 1",
     "behavior_command(bmove_cmd(absolutex_mod'absolutex' variant_expression(expression'pos') "
     "variant_expression(expression'1')))"},
    {Rule::behavior_command, "BVELOCITY 2 VARIANCE(-1, 1), 0",
     "behavior_command(bvelocity_cmd(variant_expression(expression'2 ' variance_mod("
     "expression'-1' expression'1')) variant_expression(expression'0')))"},
    {Rule::behavior_command, "bbounce 1, 0.5",
     "behavior_command(bbounce_cmd(variant_expression(expression'1') "
     "variant_expression(expression'0.5')))"},
    {Rule::behavior_command, "PATH (0, 0), (100, 0), (100, 50) SPEED 3 LOOP",
     "behavior_command(path_cmd(path_point_list(path_point(expression'0' expression'0') "
     "path_point(expression'100' expression'0') path_point(expression'100' expression'50')) "
     "path_speed_mod(variant_expression(expression'3 ')) path_loop_mod'LOOP'))"},
    {Rule::behavior_command, "PATH ABSOLUTE @ route PINGPONG",
     "behavior_command(path_cmd(path_absolute_mod'ABSOLUTE' path_param_ref(ident'route') "
     "path_pingpong_mod'PINGPONG'))"},
    // The path's own SPEED and the seek speed are separate clauses.
    {Rule::behavior_command, "PATH (0,0), (9,9) SPEED 2 SEEKFIRST SPEED 5",
     "behavior_command(path_cmd(path_point_list(path_point(expression'0' expression'0') "
     "path_point(expression'9' expression'9')) path_speed_mod(variant_expression("
     "expression'2 ')) seekfirst_mod(variant_expression(expression'5'))))"},
    {Rule::behavior_command, "PATH (0, 0) SEEKFIRST",
     "behavior_command(path_cmd(path_point_list(path_point(expression'0' expression'0')) "
     "seekfirst_mod'SEEKFIRST'))"});

// TO, DURATION, DISTANCE and DECAY leave no nodes, so operands are told apart by count and
// position. BROTATE 90 DURATION 1 gives two variant expressions, while 0 TO 360 DURATION 2 gives
// three: start, end and duration. BSCALE gives five, two pairs and the duration. An orbit centre
// is two plain expressions for a point and one for a sprite; the speed stands before
// orbit_direction_mod and the decay after it. Oscillation speed and phase have nodes of their own,
// so either can be recognised alone. For the flips, ON or OFF survives only in the matched text,
// such as BFLIPXON.
VELTO_GRAMMAR_TABLE(
    AppearanceCommands, statement_style(),
    GrammarCase{Rule::behavior_command, "BALPHA 1 TO 0 DURATION 0.5 LOOP",
                "behavior_command(balpha_cmd(variant_expression(expression'1 ') "
                "variant_expression(expression'0 ') variant_expression(expression'0.5 ') "
                "behavior_loop_mod'LOOP'))"},
    {Rule::behavior_command, "BSCALE 1, 1 TO 2, 2 DURATION 1",
     "behavior_command(bscale_cmd(variant_expression(expression'1') variant_expression("
     "expression'1 ') variant_expression(expression'2') variant_expression(expression'2 ') "
     "variant_expression(expression'1')))"},
    // Without TO the rotation has two operands; ORIGIN may stand without its point.
    {Rule::behavior_command, "BROTATE 90 DURATION 1",
     "behavior_command(brotate_cmd(variant_expression(expression'90 ') "
     "variant_expression(expression'1')))"},
    {Rule::behavior_command, "BROTATE 0 TO 360 DURATION 2 ORIGIN (8, 8) LOOP",
     "behavior_command(brotate_cmd(variant_expression(expression'0 ') variant_expression("
     "expression'360 ') variant_expression(expression'2 ') origin_mod(expression'8' "
     "expression'8') behavior_loop_mod'LOOP'))"},
    {Rule::behavior_command, "BROTATE 0 TO 360 DURATION 2 ORIGIN",
     "behavior_command(brotate_cmd(variant_expression(expression'0 ') variant_expression("
     "expression'360 ') variant_expression(expression'2 ') origin_mod'ORIGIN'))"},
    {Rule::behavior_command, "bflipy off", "behavior_command(bflipy_cmd'bflipy off')"},
    {Rule::behavior_command, "BFLIPXON", "behavior_command(bflipx_cmd'BFLIPXON')"},
    {Rule::behavior_command, "BFOLLOW leader DISTANCE 20 SPEED 3 SEEKFIRST SPEED 6",
     "behavior_command(bfollow_cmd(expression'leader ' variant_expression(expression'20 ') "
     "variant_expression(expression'3 ') seekfirst_mod(variant_expression(expression'6'))))"},
    {Rule::behavior_command, "BORBIT SPRITE boss DISTANCE 40 SPEED 2 COUNTERCLOCKWISE",
     "behavior_command(borbit_cmd(expression'boss ' variant_expression(expression'40 ') "
     "variant_expression(expression'2 ') orbit_direction_mod'COUNTERCLOCKWISE'))"},
    {Rule::behavior_command,
     "BORBIT (160, 120) DISTANCE 50 STARTANGLE 90 CLOCKWISE DECAY 0.5 SEEKFIRST SPEED 3",
     "behavior_command(borbit_cmd(expression'160' expression'120' variant_expression("
     "expression'50 ') startangle_mod(variant_expression(expression'90 ')) "
     "orbit_direction_mod'CLOCKWISE' variant_expression(expression'0.5 ') seekfirst_mod("
     "variant_expression(expression'3'))))"},
    // SPRITE is matched at the start of a longer word; the rest is the centre expression.
    {Rule::behavior_command, "BORBIT spriteId DISTANCE 5",
     "behavior_command(borbit_cmd(expression'Id ' variant_expression(expression'5')))"},
    {Rule::behavior_command, "BOSCILLATE AMPLITUDE 4, 0 SPEED 2 PHASE 0.5 PERSISTENT",
     "behavior_command(boscillate_cmd(variant_expression(expression'4') variant_expression("
     "expression'0 ') boscillate_speed_mod(variant_expression(expression'2 ')) "
     "boscillate_phase_mod(variant_expression(expression'0.5 ')) persistent_mod'PERSISTENT'))"},
    {Rule::behavior_command, "BSHAKE AMPLITUDE 3",
     "behavior_command(bshake_cmd(variant_expression(expression'3')))"},
    {Rule::behavior_command, "BBLINK 0.25",
     "behavior_command(bblink_cmd(variant_expression(expression'0.25')))"},
    {Rule::behavior_command, "BIMAGE img, 2",
     "behavior_command(bimage_cmd(expression'img' expression'2'))"},
    {Rule::behavior_command, "BSHADER glow", "behavior_command(bshader_cmd(expression'glow'))"},
    {Rule::behavior_command, "BSHADER glow @intensity = 0 TO 1 DURATION 0.5 LOOP",
     "behavior_command(bshader_cmd(expression'glow ' ident'intensity' variant_expression("
     "expression'0 ') variant_expression(expression'1 ') variant_expression(expression'0.5 ') "
     "behavior_loop_mod'LOOP'))"});

// These operands serve most behavior commands, so a change here reaches many of the trees above.
// An operand is either an expression with an optional variance or a parameter reference, whose
// name and value both sit inside param_ref. Both variance forms take two bounds, and a negative
// lower bound such as -1 is allowed. VARIANCEINT has its own node and also accepts NONZERO, but
// that word leaves no mark: 1, 4 and 1, 4, nonzero print the same tree, so this table cannot show
// whether the word was given. Any other third part is rejected at the second comma, as the 2:26
// case in the next table shows.
VELTO_GRAMMAR_TABLE(
    VariantOperands, statement_style(),
    GrammarCase{Rule::variant_expression, "@speed = 3",
                "variant_expression(param_ref(ident'speed' expression'3'))"},
    {Rule::variant_expression, "5 VARIANCE(-1, 1)",
     "variant_expression(expression'5 ' variance_mod(expression'-1' expression'1'))"},
    {Rule::variant_expression, "3 VARIANCEINT(1, 4)",
     "variant_expression(expression'3 ' varianceint_mod(expression'1' expression'4'))"},
    {Rule::variant_expression, "3 varianceint(1, 4, nonzero)",
     "variant_expression(expression'3 ' varianceint_mod(expression'1' expression'4'))"});

// Each line fails where the command stops matching, which ends the body and fails the block.
VELTO_GRAMMAR_FAILS(
    CommandFailures, FailCase{"BEHAVIOR \"x\"\nBMOVE 10\nEND BEHAVIOR", "2:9"},
    {"BEHAVIOR \"x\"\nBSTOP 1\nEND BEHAVIOR", "2:1"},
    {"BEHAVIOR \"x\"\nANIMATE \"hero\", 0 TO 3\nEND BEHAVIOR", "2:23"},
    // EVENTSON after the frame rate and modifiers out of their order are left over.
    {"BEHAVIOR \"x\"\nANIMATE \"hero\" FRAMERATE 8 EVENTSON(1)\nEND BEHAVIOR", "2:28"},
    {"BEHAVIOR \"x\"\nPATH (0, 0), (5, 5) LOOP SPEED 2\nEND BEHAVIOR", "2:26"},
    {"BEHAVIOR \"x\"\nPATH\nEND BEHAVIOR", "2:5"},
    {"BEHAVIOR \"x\"\nPATH (1, 2, 3)\nEND BEHAVIOR", "2:11"},
    {"BEHAVIOR \"x\"\nPATH (1, 2),\nEND BEHAVIOR", "2:13"},
    {"BEHAVIOR \"x\"\nBALPHA 1 DURATION 2\nEND BEHAVIOR", "2:10"},
    {"BEHAVIOR \"x\"\nBSCALE 1 TO 2 DURATION 1\nEND BEHAVIOR", "2:10"},
    {"BEHAVIOR \"x\"\nBROTATE 0 TO 360 DURATION 2 LOOP ORIGIN (8, 8)\nEND BEHAVIOR", "2:29"},
    {"BEHAVIOR \"x\"\nBFLIPX 1\nEND BEHAVIOR", "2:1"},
    {"BEHAVIOR \"x\"\nBORBIT boss DISTANCE 40\nEND BEHAVIOR", "2:1"},
    {"BEHAVIOR \"x\"\nBORBIT SPRITE boss DISTANCE 40 CLOCKWISE SPEED 2\nEND BEHAVIOR", "2:42"},
    {"BEHAVIOR \"x\"\nBOSCILLATE AMPLITUDE 4, 0 PHASE 1 SPEED 2\nEND BEHAVIOR", "2:35"},
    {"BEHAVIOR \"x\"\nBOSCILLATE 4, 0\nEND BEHAVIOR", "2:1"},
    {"BEHAVIOR \"x\"\nBSHAKE 3\nEND BEHAVIOR", "2:1"},
    {"BEHAVIOR \"x\"\nBIMAGE img, 2, 3\nEND BEHAVIOR", "2:14"},
    {"BEHAVIOR \"x\"\nBSHADER glow @intensity 0 TO 1 DURATION 1\nEND BEHAVIOR", "2:14"},
    // A parameter reference needs "=" and takes no variance; NONZERO is the only third part.
    {"BEHAVIOR \"x\"\nBBLINK @speed\nEND BEHAVIOR", "2:8"},
    {"BEHAVIOR \"x\"\nBBLINK @speed = 3 VARIANCE(1, 2)\nEND BEHAVIOR", "2:19"},
    {"BEHAVIOR \"x\"\nBBLINK 3 VARIANCEINT(1, 4, 0)\nEND BEHAVIOR", "2:26"});

}  // namespace
}  // namespace velto::core::testing

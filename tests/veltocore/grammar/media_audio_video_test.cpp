// Sound, music, instrument and video statements: operand forms, modifier order, the PLAY
// forms, the keywords that need a word boundary and those that run into names.
#include "grammar_case.hpp"

namespace velto::core::testing {
namespace {

// Checks how sound, instrument and video statements parse, by comparing each input with an
// expected tree or an expected failure place. The accepting tables come first for each family,
// followed by a table of rejected inputs. In a tree, a node without children shows the exact text
// it matched, so a blank before a following keyword stays inside the operand, as in
// expression'"theme" ' before LOOP. Most expectations go through one_statement; BEEP:PRINT 1
// spells out the whole program because it holds two statements. A change in keyword spacing,
// operand order or the order of alternatives therefore shows up as a changed tree.
VELTO_GRAMMAR_TABLE(
    SoundStatements, statement_style(),
    GrammarCase{
        Rule::program, "LOADWAV \"boom.wav\", \"boom\"",
        one_statement("audio_stmt(loadwav_stmt(expression'\"boom.wav\"' expression'\"boom\"'))")},
    {Rule::program, "PLAYWAV \"boom\", 0, 0.5 AT (320, 200)",
     one_statement("audio_stmt(playwav_stmt(expression'\"boom\"' expression'0' expression'0.5 ' "
                   "playwav_at(expression'320' expression'200')))")},
    {Rule::program, "PLAYWAV \"boom\" AT(10,20)",
     one_statement("audio_stmt(playwav_stmt(expression'\"boom\" ' playwav_at(expression'10' "
                   "expression'20')))")},
    // The modifier form matches nothing at all when only the handle is given.
    {Rule::program, "PLAYMP3 \"theme\"",
     one_statement("audio_stmt(playmp3_stmt(expression'\"theme\"' playmp3_modifiers))")},
    {Rule::program, "PLAYMP3 \"theme\" LOOP VOLUME(0.4) EVENTSON(1.5, 3)",
     one_statement("audio_stmt(playmp3_stmt(expression'\"theme\" ' playmp3_modifiers("
                   "playmp3_loop_mod'LOOP' playmp3_volume_mod(expression'0.4') eventson_clause("
                   "expression'1.5' expression'3'))))")},
    {Rule::program, "PLAYMP3 \"theme\", 1, 0.4 EVENTSON(2)",
     one_statement("audio_stmt(playmp3_stmt(expression'\"theme\"' playmp3_positional("
                   "expression'1' expression'0.4 ' eventson_clause(expression'2'))))")},
    {Rule::program, "fademusic out \"song1\" duration 1.5",
     one_statement("audio_stmt(fademusic_stmt(fade_direction'out' expression'\"song1\" ' "
                   "expression'1.5'))")},
    {Rule::program, "FADEMP3 INx DURATION 2",
     one_statement("audio_stmt(fademp3_stmt(fade_direction'IN' expression'x ' expression'2'))")},
    {Rule::program, "STOPWAV", one_statement("audio_stmt(stopwav_stmt'STOPWAV')")},
    {Rule::program, "STOPMP3 \"theme\"",
     one_statement("audio_stmt(stopmp3_stmt(expression'\"theme\"'))")},
    // Media keywords have no boundary and are tried before assignments, except after THEN.
    {Rule::program, "STOPWAVE = 1", one_statement("audio_stmt(stopwav_stmt(expression'E = 1'))")},
    {Rule::program, "IF a THEN STOPWAVE = 1",
     one_statement("control_stmt(if_stmt(if_singleline(expression'a ' inline_statement("
                   "assignment(lvalue(ident'STOPWAVE') expression'1')))))")},
    {Rule::program, "IF a THEN PLAY \"C\" ELSE BEEP",
     one_statement("control_stmt(if_stmt(if_singleline(expression'a ' inline_statement("
                   "audio_stmt(play_stmt(kw_play'PLAY' expression'\"C\" '))) inline_statement("
                   "audio_stmt(beep_stmt(word_boundary))))))")},
    {Rule::program, "PLAY\"CDE\"",
     one_statement("audio_stmt(play_stmt(kw_play'PLAY' expression'\"CDE\"'))")},
    {Rule::program, "PLAYBACKGROUND \"CDE\"",
     one_statement("audio_stmt(play_stmt(play_background'BACKGROUND' expression'\"CDE\"'))")},
    {Rule::program, "PLAY BACKGROUNDMUSIC$",
     one_statement("audio_stmt(play_stmt(play_background'BACKGROUND' expression'MUSIC$'))")},
    {Rule::program, "SOUND 440,18",
     one_statement("audio_stmt(sound_stmt(expression'440' expression'18'))")},
    {Rule::program, "BEEP:PRINT 1",
     "program(statement(audio_stmt(beep_stmt(word_boundary))) statement(io_stmt(print_stmt("
     "kw_print'PRINT' print_list(expression'1')))) EOI)"},
    {Rule::program, "RESUMEMUSIC ' again\n",
     one_statement("audio_stmt(resumemusic_stmt(word_boundary))")},
    {Rule::program, "stop   play", one_statement("audio_stmt(stop_play_stmt'stop   play')")},
    // STOP PLAYER reaches the multiplayer family, which the statement choice tries first.
    {Rule::program, "STOP PLAYER \"update\"",
     one_statement("net_stmt(stop_player_stmt(string'\"update\"'))")},
    {Rule::program, "PLAYMUSIC \"song1\" NOLOOP",
     one_statement(
         "audio_stmt(playmusic_stmt(expression'\"song1\" ' playmusic_loop_mod'NOLOOP'))")});

// After the instrument number the statement splits into two node kinds:
// setinstrumentwav_handle_only for one operand and setinstrumentwav_with_layer for two, so 5, 1,
// "piano" puts 1 in the layer place rather than reading it as the handle. BASEPITCH and LOOP
// follow as separate nodes beside that form, not inside it. LOOP carries two values, here 1000 and
// 20000, and the comma between them belongs to it.
VELTO_GRAMMAR_TABLE(
    InstrumentStatements, statement_style(),
    GrammarCase{Rule::program, "SETINSTRUMENTWAV 5, \"piano\"",
                one_statement("audio_stmt(setinstrumentwav_stmt(expression'5' "
                              "setinstrumentwav_handle_only(expression'\"piano\"')))")},
    {Rule::program, "SETINSTRUMENTWAV 5, 1, \"piano\"",
     one_statement("audio_stmt(setinstrumentwav_stmt(expression'5' setinstrumentwav_with_layer("
                   "expression'1' expression'\"piano\"')))")},
    {Rule::program, "SETINSTRUMENTWAV 5, \"piano\" BASEPITCH \"C4\" LOOP 1000, 20000",
     one_statement("audio_stmt(setinstrumentwav_stmt(expression'5' setinstrumentwav_handle_only("
                   "expression'\"piano\" ') setinstrumentwav_basepitch(expression'\"C4\" ') "
                   "setinstrumentwav_loop(expression'1000' expression'20000')))")},
    {Rule::program, "INSTRUMENTMODE 3",
     one_statement("audio_stmt(instrumentmode_stmt(expression'3'))")});

// Places are line:column counted from 1, and a missing operand is reported one past the last
// character: LOADWAV "boom.wav" is 18 characters long and fails at 1:19. A word in the wrong place
// is reported at its first letter, as LOOP is in column 29 after VOLUME(0.4). Once PLAYMP3 has
// taken the positional form, VOLUME is no longer accepted, hence 1:20. PLAYX "CDE" gets as far as
// reading X as the operand and fails at the string. BEEP2 fails in column 6, after the whole word,
// and not at the digit in column 5.
VELTO_GRAMMAR_FAILS(SoundFailures, FailCase{"LOADWAV \"boom.wav\"", "1:19"},
                    {"LOADWAV \"boom.wav\" AS \"boom\"", "1:20"},
                    {"PLAYWAV \"boom\" AT 10, 20", "1:16"}, {"PLAYWAV \"boom\",", "1:16"},
                    {"PLAYMP3 \"theme\" VOLUME(0.4) LOOP", "1:29"},
                    {"PLAYMP3 \"theme\", 1 VOLUME(0.4)", "1:20"}, {"FADEMP3 \"theme\" IN 2", "1:9"},
                    {"FADEMP3 OUT \"theme\"", "1:20"}, {"PLAYX \"CDE\"", "1:7"}, {"PLAY", "1:5"},
                    // Once BACKGROUND has matched, the plain PLAY form is not tried.
                    {"PLAY BACKGROUND$", "1:16"}, {"SOUND 440", "1:10"}, {"BEEP X", "1:6"},
                    {"BEEP2", "1:6"}, {"PAUSEMUSIC2", "1:12"},
                    {"SETINSTRUMENTWAV 5, \"piano\" LOOP 1, 2 BASEPITCH 60", "1:39"},
                    {"SETINSTRUMENTWAV 5", "1:19"});

// Both modifiers are optional but ordered, LOOP before MUTE, and they need no blank between them,
// so LOOPMUTE gives the same two nodes as LOOP MUTE. A number after the comma ends before the
// modifiers: in "intro", 2 LOOP MUTE the layer is 2 and LOOP is a modifier again. STOPVIDEOS = 0
// is taken as STOPVIDEO with the comparison S = 0 as its operand, not as an assignment.
VELTO_GRAMMAR_TABLE(
    VideoStatements, statement_style(),
    GrammarCase{Rule::program, "LOADVIDEO \"intro\", \"intro.mp4\"",
                one_statement("video_stmt(loadvideo_stmt(expression'\"intro\"' "
                              "expression'\"intro.mp4\"'))")},
    {Rule::program, "PLAYVIDEO \"intro\", 2 LOOP MUTE",
     one_statement("video_stmt(playvideo_stmt(expression'\"intro\"' expression'2 ' "
                   "playvideo_loop_mod'LOOP' playvideo_mute_mod'MUTE'))")},
    {Rule::program, "PLAYVIDEO \"intro\" LOOPMUTE",
     one_statement("video_stmt(playvideo_stmt(expression'\"intro\" ' playvideo_loop_mod'LOOP' "
                   "playvideo_mute_mod'MUTE'))")},
    {Rule::program, "PLAYVIDEO \"intro\" MUTE",
     one_statement("video_stmt(playvideo_stmt(expression'\"intro\" ' playvideo_mute_mod'MUTE'))")},
    // The comma group comes before the modifiers, so LOOP here is the layer variable.
    {Rule::program, "PLAYVIDEO \"intro\", LOOP",
     one_statement("video_stmt(playvideo_stmt(expression'\"intro\"' expression'LOOP'))")},
    {Rule::program, "playvideo\"intro\"",
     one_statement("video_stmt(playvideo_stmt(expression'\"intro\"'))")},
    {Rule::program, "SEEKVIDEO \"intro\", 12.5",
     one_statement("video_stmt(seekvideo_stmt(expression'\"intro\"' expression'12.5'))")},
    {Rule::program, "WAITVIDEO v$", one_statement("video_stmt(waitvideo_stmt(expression'v$'))")},
    {Rule::program, "STOPVIDEOS = 0",
     one_statement("video_stmt(stopvideo_stmt(expression'S = 0'))")});

// The MUTE LOOP case pins the modifier order: MUTE matches in column 19, nothing may follow it,
// and the leftover LOOP is reported in column 24. A comma commits the statement to a layer
// operand, so a trailing one fails right after it, in column 19. PAUSEVIDEO has no form without a
// handle, and SEEKVIDEO none without a position.
VELTO_GRAMMAR_FAILS(VideoFailures, FailCase{"LOADVIDEO \"intro\"", "1:18"},
                    {"PLAYVIDEO \"intro\" MUTE LOOP", "1:24"}, {"PLAYVIDEO \"intro\",", "1:19"},
                    {"PAUSEVIDEO", "1:11"}, {"SEEKVIDEO \"intro\"", "1:18"});

}  // namespace
}  // namespace velto::core::testing

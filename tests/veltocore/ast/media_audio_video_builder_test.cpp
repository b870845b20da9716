// Sound, music, instrument and video statements: operands by position, the two PLAYMP3 forms,
// fade directions, the loop override of PLAYMUSIC, and the operand order of LOADVIDEO.
#include <gtest/gtest.h>

#include "statement_cases.hpp"

namespace velto::ast {
namespace {

using testing::expect_trees;
using testing::TreeCase;

// A written 0 is not the same as a missing operand: `PLAYWAV "jump", 0` keeps loop=0, while
// `PLAYWAV "jump"` has no loop field. STOPWAV also builds with no handle at all.
TEST(MediaAudioBuilder, ClipStatementsTakeTheirOperandsByPosition) {
    const TreeCase cases[] = {
        {"LOADWAV f$, h$", "LoadWav{file=F$, handle=H$}"},
        {"LOADMP3 \"a.mp3\", \"a\"", "LoadMp3{file=\"a.mp3\", handle=\"a\"}"},
        {"PLAYWAV \"jump\"", "PlayWav{handle=\"jump\"}"},
        {"PLAYWAV \"jump\", 1, 0.5", "PlayWav{handle=\"jump\", loop=1, volume=0.5}"},
        // The AT point is a clause of its own, not a third operand.
        {"PLAYWAV \"jump\", 0 AT (100, 50)",
         "PlayWav{handle=\"jump\", loop=0, at=ExprPair{first=100, second=50}}"},
        {"STOPWAV", "StopWav{}"},
        {"STOPMP3 \"theme\"", "StopMp3{handle=\"theme\"}"},
        {"SOUND 440, 18.2", "Sound{frequency=440, duration=18.2}"},
        {"INSTRUMENTMODE \"loud\"", "InstrumentMode{mode=\"loud\"}"},
    };
    expect_trees(cases);
}

// The keyword form is turned into the operand form: LOOP becomes loop=1, so `LOOP VOLUME(0.3)` and
// `, 1, 0.3` build equal trees. VOLUME by itself leaves loop unset. An empty EVENTSON() prints
// like no EVENTSON at all.
TEST(MediaAudioBuilder, Mp3LoopAndVolumeMeanTheSameInBothForms) {
    const TreeCase cases[] = {
        {"PLAYMP3 \"theme\"", "PlayMp3{handle=\"theme\"}"},
        {"PLAYMP3 \"theme\" LOOP VOLUME(0.3)", "PlayMp3{handle=\"theme\", loop=1, volume=0.3}"},
        {"PLAYMP3 \"theme\", 1, 0.3", "PlayMp3{handle=\"theme\", loop=1, volume=0.3}"},
        {"PLAYMP3 \"theme\" VOLUME(0.3)", "PlayMp3{handle=\"theme\", volume=0.3}"},
        {"PLAYMP3 \"theme\" EVENTSON(1.5, 3)", "PlayMp3{handle=\"theme\", cues=[1.5, 3]}"},
        {"PLAYMP3 \"theme\", 0 EVENTSON(2)", "PlayMp3{handle=\"theme\", loop=0, cues=[2]}"},
        {"PLAYMP3 \"theme\" EVENTSON()", "PlayMp3{handle=\"theme\"}"},
    };
    expect_trees(cases);
}

// The fade direction is a flag that prints just for OUT, so a tree without fade_out is a fade in,
// and the word matches in any letter case. The loop field of PLAYMUSIC has three states: absent,
// true for LOOP and false for NOLOOP. Folding absent into false would lose the difference between
// no override and NOLOOP.
TEST(MediaAudioBuilder, FadesPlaysAndSongsReadTheirWords) {
    const TreeCase cases[] = {
        {"FADEMP3 IN \"theme\" DURATION 2", "FadeMp3{handle=\"theme\", duration=2}"},
        {"fademp3 in \"theme\" duration 2", "FadeMp3{handle=\"theme\", duration=2}"},
        {"FADEMP3 OUT \"theme\" DURATION t",
         "FadeMp3{handle=\"theme\", fade_out=true, duration=T}"},
        {"FADEMUSIC Out \"song\" DURATION 1.5",
         "FadeMusic{song=\"song\", fade_out=true, duration=1.5}"},
        {"PLAY \"CDE\"", "Play{mml=\"CDE\"}"},
        {"PLAY BACKGROUND m$", "Play{mml=M$, background=true}"},
        // Without LOOP or NOLOOP the song keeps its own setting.
        {"PLAYMUSIC \"title\"", "PlayMusic{song=\"title\"}"},
        {"PLAYMUSIC \"title\" loop", "PlayMusic{song=\"title\", loop=true}"},
        {"PLAYMUSIC \"title\" NOLOOP", "PlayMusic{song=\"title\", loop=false}"},
    };
    expect_trees(cases);
}

// The layer is the middle one of three operands, so the count decides what the second one means:
// in `5, "pad"` it is the handle, in `5, 1, "pad"` it is layer 1. LOOP here takes a pair of
// values, unlike the bare word of PLAYMP3, and BASEPITCH accepts a number or a string such as
// "C4".
TEST(MediaAudioBuilder, InstrumentSamplesNameALayerOnlyWhenOneIsWritten) {
    const TreeCase cases[] = {
        {"SETINSTRUMENTWAV 5, \"pad\"", "SetInstrumentWav{instrument=5, handle=\"pad\"}"},
        {"SETINSTRUMENTWAV 5, 1, \"pad\" BASEPITCH 60 LOOP 100, 2000",
         "SetInstrumentWav{instrument=5, layer=1, handle=\"pad\", base_pitch=60, "
         "loop=ExprPair{first=100, second=2000}}"},
        {"SETINSTRUMENTWAV i + 1, h$ BASEPITCH \"C4\"",
         "SetInstrumentWav{instrument=(I + 1), handle=H$, base_pitch=\"C4\"}"},
    };
    expect_trees(cases);
}

// LOOP and MUTE are independent flags that follow the optional layer. With no layer written, as in
// `playvideo "intro" loop`, the word after the name must still be read as the flag, and layer
// stays unset. The name is an expression, so a concatenation such as `"clip" + STR$(n)` is kept
// whole.
TEST(MediaVideoBuilder, VideosKeepNameLayerAndFlags) {
    const TreeCase cases[] = {
        // The file comes first, as in LOADWAV.
        {"LOADVIDEO \"intro.mp4\", \"intro\"", "LoadVideo{path=\"intro.mp4\", name=\"intro\"}"},
        {"PLAYVIDEO \"intro\"", "PlayVideo{name=\"intro\"}"},
        {"PLAYVIDEO \"intro\", 2 LOOP MUTE",
         "PlayVideo{name=\"intro\", layer=2, loop=true, mute=true}"},
        {"playvideo \"intro\" loop", "PlayVideo{name=\"intro\", loop=true}"},
        {"PLAYVIDEO \"intro\" mute", "PlayVideo{name=\"intro\", mute=true}"},
        {"PAUSEVIDEO \"intro\"", "PauseVideo{name=\"intro\"}"},
        {"RESUMEVIDEO \"intro\"", "ResumeVideo{name=\"intro\"}"},
        {"STOPVIDEO v$", "StopVideo{name=V$}"},
        {"SEEKVIDEO \"intro\", 2.5", "SeekVideo{name=\"intro\", position=2.5}"},
        {"WAITVIDEO \"clip\" + STR$(n)", "WaitVideo{name=(\"clip\" + STR$(N))}"},
    };
    expect_trees(cases);
}

}  // namespace
}  // namespace velto::ast

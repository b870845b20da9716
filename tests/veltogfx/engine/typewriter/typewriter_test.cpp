// The typewriter's queue on its own: pacing by the clock, one character per tick, the start and
// end of typing, line feeds and where characters wrap.
#include "veltogfx/engine/typewriter/typewriter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "veltobase/overloaded.hpp"
#include "veltobase/utf8.hpp"

namespace velto::gfx {
namespace {

namespace out = typewriter_output;
using std::chrono::milliseconds;

// The clock's zero point. Jobs are queued at it, so the times in the tables are plain offsets and
// may even be negative.
constexpr TypingTime kQueued{};
constexpr std::int32_t kCell = 4;  // width factor 0.5 at size 8
constexpr std::int32_t kLine = 10;

// The window is 40 wide, which is ten cells of 4, and a line is 8 x 1.25 = 10 high. Cases narrow
// the window or move the pen from here.
TypedPrint print_of(std::string text, std::uint32_t rate) {
    TypedPrint print;
    print.text = std::move(text);
    print.font_name = "F";
    print.font_size = 8;
    print.width_factor = 0.5f;
    print.line_height_factor = 1.25f;
    print.window = {0, 0, 40, 100};
    print.rate = rate;
    return print;
}

// Every character is one cell wide, as drawn and as measured.
const MeasureWord kCells = [](std::string_view word, const TypedPrint&) {
    // Counts characters, so "ab" measures 8. The engine's real measuring depends on the font,
    // which this replaces with round numbers.
    return static_cast<std::int32_t>(count_chars(word)) * kCell;
};

// Ticks at each time (milliseconds after the jobs were queued) and tells what each gave; the pen
// moves past a revealed character as the engine moves it.
std::vector<std::string> ticks_at(Typewriter& typewriter, const std::vector<int>& times) {
    std::vector<std::string> seen;
    // One vector serves all the ticks and is not cleared here, so tick() has to replace its
    // contents. If it appended, "started" would be told again at each later time.
    std::vector<TypewriterOutput> outputs;
    for (const int ms : times) {
        typewriter.tick(kCells, kQueued + milliseconds(ms), outputs);
        for (const TypewriterOutput& output : outputs) {
            std::string said = std::to_string(ms) + ": ";
            std::visit(Overloaded{
                           [&](const out::Started&) { said += "started"; },
                           [&](const out::Finished&) { said += "finished"; },
                           [&](const out::Reveal& r) {
                               said += std::string(r.character) + " at " + std::to_string(r.x) +
                                       "," + std::to_string(r.y);
                               // The typewriter does not know how wide a character was drawn, so
                               // whoever handles a Reveal must move the front job's pen. Without
                               // this step B would be revealed on top of A at 0,0.
                               typewriter.front().print.x += kCell;
                           },
                           [&](const out::JobDone& d) {
                               said += "done at " + std::to_string(d.pen_x) + "," +
                                       std::to_string(d.pen_y);
                           },
                       },
                       output);
            seen.push_back(said);
        }
    }
    return seen;
}

// Each case lists the tick times and all the outputs they should give, so a time missing from
// `seen`, such as 99 or 150 in the first case, must give nothing.
TEST(Typewriter, RevealsOneCharacterPerRateAndFramesTheTyping) {
    struct Case {
        const char* name;
        std::vector<TypedPrint> prints;
        std::vector<int> times;
        std::vector<std::string> seen;
    };
    // The line feed ignores where the pen began. It goes back to x = 8 + 2 = 10, not to 20, and
    // down one line to y = 10.
    TypedPrint behind_origin = print_of("A\nB", 10);
    behind_origin.window.x1 = 8;
    behind_origin.origin_x = 2;
    behind_origin.x = 20;
    // The window holds four cells. After "ab " the pen is at 12 and "cd" needs 8, so c already
    // moves down. Without word wrap c fits at 12, ending exactly at 16, and d is the first to
    // wrap.
    TypedPrint wrapping = print_of("ab cd", 10);
    wrapping.window.x2 = 16;
    wrapping.word_wrap = true;
    TypedPrint no_word_wrap = wrapping;
    no_word_wrap.word_wrap = false;
    const std::vector<Case> cases = {
        {"two characters at rate 100",
         {print_of("AB", 100)},
         {50, 99, 100, 150, 199, 200, 299, 300, 301},
         {"50: started", "100: A at 0,0", "200: B at 4,0", "300: done at 8,0", "301: finished"}},
        {"two jobs run one after the other inside one start and finish",
         {print_of("A", 10), print_of("B", 10)},
         {0, 10, 20, 30, 40, 50},
         {"0: started", "10: A at 0,0", "20: done at 4,0", "30: B at 0,0", "40: done at 4,0",
          "50: finished"}},
        {"a clock reading before the queueing reveals nothing",
         {print_of("A", 10)},
         {-5, 9, 10},
         {"-5: started", "10: A at 0,0"}},
        {"a line feed goes to the window's left plus origin, one line down, unseen",
         {behind_origin},
         {10, 20, 30},
         {"10: started", "10: A at 20,0", "30: B at 10,10"}},
        {"a word that does not fit starts the next line",
         {wrapping},
         {10, 20, 30, 40, 50},
         {"10: started", "10: a at 0,0", "20: b at 4,0", "30:   at 8,0", "40: c at 0,10",
          "50: d at 4,10"}},
        {"without word wrap only the edge wraps",
         {no_word_wrap},
         {10, 20, 30, 40, 50},
         {"10: started", "10: a at 0,0", "20: b at 4,0", "30:   at 8,0", "40: c at 12,0",
          "50: d at 0,10"}},
    };
    for (const Case& c : cases) {
        // A new typewriter for each case keeps the queue and the typing state of one from reaching
        // the next.
        Typewriter typewriter;
        // Both jobs of a pair are queued at the same moment, yet the second is paced from the end
        // of the first: done at 20, then B at 30.
        for (const TypedPrint& print : c.prints) typewriter.push(print, kQueued);
        EXPECT_EQ(ticks_at(typewriter, c.times), c.seen) << c.name;
    }
}

// Calls the placing function directly, without a queue or clock. A cell is 4 wide, so a pen at 36
// ends at 40 and fits, while one at 38 would end at 42 and wraps to (0, 30).
TEST(Typewriter, CharacterPlaceAtTheRightEdge) {
    struct Case {
        const char* name;
        char32_t c;
        std::int32_t pen_x;
        bool word_wrap;
        std::int32_t word_width;
        char32_t previous;
        CharacterPlace place;
    };
    // The line runs from 0 to 40; the pen is on row y = 20.
    const std::vector<Case> cases = {
        {"a character that fits stays", U'x', 36, false, 0, U'a', {36, 20}},
        {"a character past the edge wraps", U'x', 38, false, 0, U'a', {0, 30}},
        {"a space past the edge stays", U' ', 38, false, 0, U'a', {38, 20}},
        {"a tab past the edge stays", U'\t', 38, false, 0, U'a', {38, 20}},
        {"a word too wide for the rest wraps", U'w', 30, true, 12, U' ', {0, 30}},
        {"a word wider than a line does not wrap early", U'w', 30, true, 44, U' ', {30, 20}},
        {"inside a word only the edge counts", U'w', 30, true, 12, U'a', {30, 20}},
        {"a word at the left edge stays", U'w', 0, true, 44, U' ', {0, 20}},
    };
    for (const Case& c : cases) {
        // The job's text is empty because the character to place and the width of its word are
        // passed in separately.
        TypewriterJob job{print_of("", 10)};
        job.print.x = c.pen_x;
        job.print.y = 20;
        job.print.word_wrap = c.word_wrap;
        // Puts the job in the middle of its text, so that `previous` counts as the character
        // before this one.
        job.revealed = 3;
        // A space before the character makes it the start of a word, and then the word's width
        // counts: 30 + 12 = 42 is past 40. After an `a` the same numbers stay, since 30 + 4 fits.
        job.previous = c.previous;
        EXPECT_EQ(typewriter_char_position(c.c, job, c.word_width, kLine, kCell, 0, 40), c.place)
            << c.name;
    }
}

}  // namespace
}  // namespace velto::gfx

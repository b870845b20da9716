// PRINT and INPUT through the graphics channel, RANDOMIZE, CALL HOST and CALL PLAYER.
#include "../eval/source_fixture.hpp"
#include "veltocore/input/input_state.hpp"
#include "veltocore/statements/handlers.hpp"

namespace velto::core::test {
namespace {

using gfxproto::GfxCommand;
using gfxproto::GfxEvent;

// Runs console statements from source and checks both sides of them: the commands that arrive at
// the host end of the graphics channel, and the variables, cursor and reports left in the
// interpreter. PRINT is only sent, so its commands are drained after the block has run. INPUT and
// glyph requests wait for a reply, so those blocks run while a RequestAnswerer is in scope to give
// one.
class Console : public SourceTest {
  protected:
    Console() { with_graphics_channel(); }
};

TEST_F(Console, PrintWithoutAScreenSendsPlainTextWithoutPosition) {
    run_block("PRINT 1, 2; 3\nPRINT \"same line\";\nPRINT");
    const auto prints = sent<gfxproto::Print>(drain());
    ASSERT_EQ(prints.size(), 3u);
    // Between these numbers the comma and the semicolon both come out as one space.
    EXPECT_EQ(prints[0].text, "1 2 3");
    EXPECT_FALSE(prints[0].no_newline);
    EXPECT_TRUE(prints[1].no_newline);
    // A bare PRINT still sends a command, with empty text, so that the line break reaches the
    // engine.
    EXPECT_EQ(prints[2].text, "");
    for (const auto& print : prints) {
        EXPECT_FALSE(print.x.has_value());
        EXPECT_FALSE(print.rate.has_value());
        EXPECT_FALSE(print.window_x1.has_value());
        EXPECT_EQ(print.font_name, "IBM EGA 8x8");
        EXPECT_EQ(print.fg_color, 15);
    }
    // No screen: the cursor stays where it was.
    EXPECT_EQ(in().drawing().text_state(0).cursor_y, 0);
}

TEST_F(Console, AStatementWhoseItemFailsPrintsNothing) {
    // The failing item stands alone, between good ones, or inside RATE. The third source builds
    // the smallest 64-bit integer; dividing it by -1 would give 9223372036854775808, one more than
    // the type holds.
    const char* sources[] = {
        "PRINT 1 / 0",
        "PRINT \"before\"; 1 / 0; \"after\"",
        "X = -9223372036854775807 - 1\nPRINT X \\ -1",
        "PRINT RATE(1 / 0) \"typed\"",
        "GPRINT \"a\"; 1 / 0",
    };
    for (const char* source : sources) {
        SCOPED_TRACE(source);
        // A new interpreter and a new sink for each source, so the one message expected below
        // belongs to this source alone.
        interpreter.reset();
        sink = std::make_shared<RecordingSystemSink>();
        run_block(source);
        // Even the good item "before" is not sent: the items are evaluated before anything goes
        // out.
        EXPECT_TRUE(sent<gfxproto::Print>(drain()).empty());
        EXPECT_EQ(messages().size(), 1u);
    }
}

TEST_F(Console, PrintOnAScreenPlacesTextAtTheCursorAndMovesIt) {
    in().graphics_bus().mark_screen_initialized();
    in().drawing().set_screen_size(640, 480);
    run_block("PRINT \"AB\";\nPRINT \"CD\"\nPRINT RATE(30) \"next\"");
    const auto prints = sent<gfxproto::Print>(drain());
    ASSERT_EQ(prints.size(), 3u);
    // "AB" starts at 0 and covers two cells of 8 pixels, which puts "CD" at x = 16.
    EXPECT_EQ(std::pair(*prints[0].x, *prints[0].y), std::pair(0, 0));
    // A trailing semicolon leaves the cursor after the text.
    EXPECT_EQ(std::pair(*prints[1].x, *prints[1].y), std::pair(16, 0));
    // The line break after "CD" takes x back to 0 and moves y down by 10; the third PRINT moves it
    // on to 20.
    EXPECT_EQ(std::pair(*prints[2].x, *prints[2].y), std::pair(0, 10));
    EXPECT_EQ(prints[2].rate, 30u);
    EXPECT_EQ(prints[2].layer, 0);
    EXPECT_EQ(in().drawing().text_state(0).cursor_y, 20);
    EXPECT_TRUE(input_state().is_typing());
    // PRINT with RATE leaves the typing flag set, and no engine here finishes the text, so the
    // test clears it itself.
    input_state().set_typing(false);
}

TEST_F(Console, PrintAsksForGlyphsOutsidePrintableAscii) {
    in().graphics_bus().mark_screen_initialized();
    std::vector<GfxCommand> requests;
    std::mutex requests_mutex;
    {
        // The callback takes the lock to append; the list is read without it only once the
        // answerer has gone out of scope.
        RequestAnswerer answerer(*host, [&](const GfxCommand& command) {
            std::lock_guard lock(requests_mutex);
            requests.push_back(command);
            return GfxEvent(gfxproto::event::Ack{});
        });
        run_block("PRINT \"h\u00e9\u00e9!\u2603\"\nPRINT \"plain\"");
    }
    // "plain" needs no request of its own.
    ASSERT_EQ(requests.size(), 1u);
    const auto& glyphs = std::get<gfxproto::EnsureGlyphs>(requests[0]);
    EXPECT_EQ(glyphs.chars, "\u00e9\u2603");
    EXPECT_EQ(glyphs.font_size, 8u);
}

struct InputCase {
    std::string name;
    std::string answer;
    // Each entry holds the kind as well as the value, so a 7 stored as text would fail.
    std::vector<std::string> typed;  // A, B$, C afterwards
};

class InputSplitting : public Console, public ::testing::WithParamInterface<InputCase> {};

TEST_P(InputSplitting, AssignsOnePartPerVariable) {
    {
        RequestAnswerer answerer(*host, [&](const GfxCommand&) {
            return GfxEvent(gfxproto::event::LineInputComplete{GetParam().answer});
        });
        run_block("INPUT \"Values\"; A, B$, C");
    }
    EXPECT_EQ((std::vector<std::string>{typed("A"), typed("B$"), typed("C")}), GetParam().typed);
    EXPECT_TRUE(messages().empty());
}

// The answer is split at commas and trimmed, and each part takes its kind from its own text, not
// from the variable: B$ receives INTEGER 2 from "1,2,3,4". Missing parts become empty strings, and
// 99999999999999999999 does not fit 64 bits, so it becomes a float.
INSTANTIATE_TEST_SUITE_P(
    Answers, InputSplitting,
    ::testing::Values(
        InputCase{"three_kinds", "12,  hello ,3.5", {"INTEGER 12", "STRING hello", "FLOAT 3.5"}},
        InputCase{"fewer_parts", "7", {"INTEGER 7", "STRING ", "STRING "}},
        InputCase{"extra_parts_ignored", "1,2,3,4", {"INTEGER 1", "INTEGER 2", "INTEGER 3"}},
        InputCase{"signs_alone", "+,-,-4", {"STRING +", "STRING -", "INTEGER -4"}},
        InputCase{"too_big_for_integer",
                  "99999999999999999999,x,+5",
                  {"FLOAT 100000000000000000000", "STRING x", "INTEGER 5"}},
        InputCase{"empty_answer", "", {"STRING ", "STRING ", "STRING "}}),
    [](const auto& info) { return info.param.name; });

TEST_F(Console, InputSendsItsPromptAndEchoesOnTheScreen) {
    in().graphics_bus().mark_screen_initialized();
    in().drawing().set_screen_size(640, 480);
    std::optional<gfxproto::StartLineInput> request;
    {
        RequestAnswerer answerer(*host, [&](const GfxCommand& command) {
            request = std::get<gfxproto::StartLineInput>(command);
            return GfxEvent(gfxproto::event::LineInputComplete{"Ann"});
        });
        // Row 3, column 5 with cells of 8 by 10, counted from 1: x = (5 - 1) * 8 = 32 and y = (3 -
        // 1) * 10 = 20, as the request must say.
        in().drawing().locate(0, 3, 5, 8, 10);
        run_block("INPUT WITH CURSOR(\"_\") \"Name? \"; N$");
    }
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->prompt, "Name? ");
    EXPECT_EQ(request->cursor_char, "_");
    EXPECT_EQ(std::pair(*request->x, *request->y), std::pair(32, 20));
    EXPECT_EQ(global("N$"), "Ann");
    // After the answer the cursor is at the start of the next line, 20 + 10 = 30.
    EXPECT_EQ(
        std::pair(in().drawing().text_state(0).cursor_x, in().drawing().text_state(0).cursor_y),
        std::pair(0, 30));
}

TEST_F(Console, InputErrorIsReportedAndCancelAssignsNothing) {
    {
        int calls = 0;
        RequestAnswerer answerer(*host, [&](const GfxCommand&) {
            // The first INPUT is cancelled, the second fails.
            return ++calls == 1 ? GfxEvent(gfxproto::event::LineInputCancelled{})
                                : GfxEvent(gfxproto::event::Error{"no keyboard"});
        });
        run_block("A = 5\nINPUT A\nINPUT A");
    }
    EXPECT_EQ(global("A"), "5");
    const auto reports = sink->reports();
    // Only the error is reported; the cancel is silent.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].keyword, "INPUT");
    EXPECT_EQ(reports[0].message, "no keyboard");
    EXPECT_EQ(reports[0].hint, "The input system encountered an error");
}

TEST_F(Console, InputWithoutAnEngineEndsQuietly) {
    channel.reset();
    host.reset();
    run_block("A = 5\nINPUT A\nB = 1");
    // These are joined as text: A is still 5, and B = 1 shows that the program went on after
    // INPUT.
    EXPECT_EQ(global("A") + global("B"), "51");
    EXPECT_TRUE(messages().empty());
}

struct SeedCase {
    std::string expression;
    std::uint64_t seed;
};

class RandomizeSeeds : public SourceTest, public ::testing::WithParamInterface<SeedCase> {};

TEST_P(RandomizeSeeds, FollowTheConversionRules) {
    run_block("SEEDER = -1\nRANDOMIZE " + GetParam().expression);
    // The seed cannot be read back, so a second interpreter is seeded directly with the expected
    // number and the first draws are compared.
    auto reference = Interpreter::create({});
    reference->seed_random(GetParam().seed);
    EXPECT_EQ(in().random_f64(), reference->random_f64());
}

// The plain number -1 is clamped to 0 and 100000000000000000000 to the maximum, 2.9 is cut to 2,
// and text counts as 0. INT(SEEDER) is an integer -1 and keeps its 64 bits, all ones, which read
// unsigned are UINT64_MAX.
INSTANTIATE_TEST_SUITE_P(Values, RandomizeSeeds,
                         ::testing::Values(SeedCase{"-1", 0}, SeedCase{"2.9", 2},
                                           SeedCase{"\"text\"", 0},
                                           SeedCase{"INT(SEEDER)", UINT64_MAX},
                                           SeedCase{"100000000000000000000", UINT64_MAX}));

TEST_F(Console, HostAndPlayerRegistrationsNeedMultiplayer) {
    run_block("CALL PLAYER OnJoin() AS \"joiner\"");
    const auto reports = sink->reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].keyword, "CALL PLAYER");
    EXPECT_EQ(reports[0].message, "CALL PLAYER requires multiplayer mode");
    EXPECT_FALSE(reports[0].hint.has_value());
    EXPECT_EQ(exec_call_host(ast::CallHost{ast::Name("TICK"), "tick"}, in()),
              "CALL HOST requires multiplayer mode");

    auto net = std::make_shared<NetState>();
    InterpreterOptions options;
    // The same sink goes on collecting, so the count of 1 at the end proves that the networked
    // statements reported nothing.
    options.system = sink;
    interpreter = Interpreter::create_networked(net, 0, std::move(options));
    run_block("CALL PLAYER OnJoin() AS \"joiner\"\nCALL HOST Tick() AS \"tick\"");
    // OnJoin is filed under the event JOIN, with the routine name in upper case and the AS name as
    // written.
    EXPECT_EQ(net->player_routines("JOIN"),
              (std::vector<std::pair<std::string, std::string>>{{"ONJOIN", "joiner"}}));
    EXPECT_EQ(net->host_routine("tick"), "TICK");
    run_block("STOP HOST \"tick\"\nSTOP PLAYER \"joiner\"");
    EXPECT_FALSE(net->host_routine("tick").has_value());
    EXPECT_TRUE(net->player_routines("JOIN").empty());
    EXPECT_EQ(sink->reports().size(), 1u);
}

}  // namespace
}  // namespace velto::core::test

// The text console, reached through a debugger without a client, with its input and output in
// temporary files instead of the terminal.
#include <cstdio>

#include "debug_fixture.hpp"
#include "veltocore/debug/console.hpp"
#include "veltocore/debug/value_format.hpp"

namespace velto::core::test {
namespace {

using Kind = ConsoleCommandKind;

TEST(ParseConsoleCommand, WordsArgumentsAndMissingArguments) {
    // For an unknown command the text carries the message the console will show: the lower-cased
    // word, or what argument is missing. An argument keeps its case, as "Score" does, and words
    // after a command that takes none are dropped.
    const struct {
        std::string_view line;
        ConsoleCommand command;
    } cases[] = {
        {"c", {Kind::Continue, ""}},
        {"continue", {Kind::Continue, ""}},
        {"CONTINUE", {Kind::Continue, ""}},
        {"  Continue  ", {Kind::Continue, ""}},
        {"c and more words", {Kind::Continue, ""}},
        {"s", {Kind::Step, ""}},
        {"next", {Kind::Next, ""}},
        {"o", {Kind::Out, ""}},
        {"p score", {Kind::Print, "score"}},
        {"inspect  Score\t", {Kind::Print, "Score"}},
        {"PRINT\u3000x", {Kind::Print, "x"}},  // any Unicode white space separates
        {"f hp", {Kind::Find, "hp"}},
        {"backtrace", {Kind::Stack, ""}},
        {"bt", {Kind::Stack, ""}},
        {"l", {Kind::Locals, ""}},
        {"g", {Kind::Globals, ""}},
        {"vars", {Kind::All, ""}},
        {"t", {Kind::Threads, ""}},
        {"snapshot", {Kind::Dump, ""}},
        {"m", {Kind::Mutations, ""}},
        {"getters", {Kind::Pseudo, ""}},
        {"b main.velto:12", {Kind::Break, "main.velto:12"}},
        {"delete 12", {Kind::Clear, "12"}},
        {"list", {Kind::List, ""}},
        {"exit", {Kind::Quit, ""}},
        {"?", {Kind::Help, ""}},
        {"p", {Kind::Unknown, "print requires a variable name"}},
        {"find   ", {Kind::Unknown, "find requires a variable name"}},
        {"b", {Kind::Unknown, "breakpoint requires a location"}},
        {"d", {Kind::Unknown, "clear requires a location"}},
        {"", {Kind::Unknown, ""}},
        {" \t ", {Kind::Unknown, ""}},
        {"Frobnicate now", {Kind::Unknown, "frobnicate"}},
        {"\u00c9TAPE", {Kind::Unknown, "\u00e9tape"}},  // lower-cased beyond ASCII
    };
    for (const auto& c : cases) {
        const ConsoleCommand parsed = parse_console_command(c.line);
        // The enum is compared as an int so that a failure prints a plain number.
        EXPECT_EQ(static_cast<int>(parsed.kind), static_cast<int>(c.command.kind)) << c.line;
        EXPECT_EQ(parsed.text, c.command.text) << c.line;
    }
}

// The console writes this notice at each stop, not once per run, which is why heading() starts
// with it.
constexpr std::string_view kNoClient =
    "[debug] Programmatic mode has no client, using interactive\n";
// The typed text comes from a file and is not echoed, so in the output a prompt is followed
// directly by the command's answer, or by nothing after a resume.
constexpr std::string_view kPrompt = "(debug) > ";

// The help case compares this text byte for byte, so a change to the console's help has to be made
// here as well.
constexpr std::string_view kHelp =
    "Debug commands:\n"
    "\n"
    "Execution:\n"
    "  c, continue     Resume execution until next breakpoint\n"
    "  s, step         Step into next statement\n"
    "  n, next         Step over (same call depth)\n"
    "  o, out          Step out (return to caller)\n"
    "  q, quit         Stop execution\n"
    "\n"
    "Variables:\n"
    "  p, print <var>  Inspect a variable (current scope)\n"
    "  f, find <var>   Find variable across all scopes/threads\n"
    "  l, locals       Show local variables\n"
    "  g, globals      Show global variables\n"
    "  a, all          Show all variables (globals + locals)\n"
    "  m, mutations    Show all mutation variables\n"
    "  pseudo          Show pseudo-variables (RND, TIME$, etc.)\n"
    "\n"
    "State:\n"
    "  stack, bt       Show call stack\n"
    "  t, threads      Show active threads\n"
    "  dump            Show full state snapshot\n"
    "\n"
    "Breakpoints:\n"
    "  b, break <loc>  Add breakpoint (e.g., '15' or 'file.velto:15')\n"
    "  clear <loc>     Remove breakpoint\n"
    "  list            List all breakpoints\n"
    "\n"
    "  h, help         Show this help\n";

// A program under a debugger without a client, whose console reads and writes temporary files.
struct ConsoleProgram : DebugProgram {
    // This replaces the debugger that DebugProgram made with its scripted client. It has to happen
    // before the first in(), which hands the debugger to the interpreter when it creates it.
    ConsoleProgram() : input_(std::tmpfile()), output_(std::tmpfile()) {
        debugger = Debugger::with_client(nullptr, ConsoleStreams{input_, output_});
        debugger->set_stop_on_entry(false);
    }
    // The struct opened both files and closes them here, so a run must have ended by then.
    ~ConsoleProgram() {
        std::fclose(input_);
        std::fclose(output_);
    }

    // What the person types, read by the console from the start.
    void type(std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), input_);
        // C requires a repositioning between writing and reading on the same stream, and the
        // console must begin at the first typed byte. Call type() before run().
        std::rewind(input_);
    }
    std::string shown() {
        // The stream was last written, so it is flushed and rewound before it is read. Call this
        // after run(), when the whole output is there.
        std::fflush(output_);
        std::rewind(output_);
        std::string text;
        char buffer[4096];
        // The loop ends when nothing more is read, and only the n bytes received are appended, so
        // a short last block adds no leftovers of the buffer.
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, output_))
            text.append(buffer, n);
        return text;
    }
    std::string heading(std::uint64_t line, std::uint64_t column, std::string_view source,
                        std::string_view stack) {
        std::string number = std::to_string(line);
        // The number is right-aligned to four places: 3 becomes "   3" and 10001 stays as it is.
        // The size test is needed because the subtraction is unsigned and would wrap for five
        // digits.
        if (number.size() < 4) number.insert(0, 4 - number.size(), ' ');
        // The source is expected without its indentation, unlike in a Stopped event. With an empty
        // stack the "Stack:" line is left out, but the blank line that closes the heading remains.
        return std::string(kNoClient) + "\n=== BREAKPOINT at " + file + ":" + std::to_string(line) +
               "," + std::to_string(column) + " ===\n" + number + " | " + std::string(source) +
               "\n" + (stack.empty() ? "" : "Stack: " + std::string(stack) + "\n") + "\n";
    }

    std::FILE* input_;
    std::FILE* output_;
};

class ConsoleRun : public ::testing::Test, public ConsoleProgram {};

constexpr std::string_view kProgram =
    "G = 10\n"       // 1
    "SUB S(A)\n"     // 2
    "  L = A + 1\n"  // 3
    "END SUB\n"      // 4
    "CALL S(3)\n"    // 5
    "Z = 1\n";       // 6

struct CommandCase {
    std::string_view name;
    std::string typed;
    std::string output;  // what the typed lines write, prompts between them included
};

TEST_F(ConsoleRun, EachCommandWritesItsText) {
    const std::string self = thread_id_text(VariableRegistry::current_thread_id());
    const std::string p(kPrompt);
    const std::string unknown_end = ". Type 'help' for available commands.\n";
    const CommandCase cases[] = {
        {"print", "p a", "A = 3 (FLOAT)\n"},
        {"print marks pseudo-variables", "print pi", "PI = 3.141592653589793 (FLOAT) [pseudo]\n"},
        {"print of nothing", "inspect nosuch", "NOSUCH = 0 (INTEGER)\n"},
        {"find", "f a",
         "Found 1 occurrence(s) of 'A':\n  A = 3 (FLOAT) [thread " + self + ", scope 1]\n"},
        {"find of nothing", "find zz", "Variable 'ZZ' not found in any scope\n"},
        {"stack", "bt", "Call stack:\n  0: S\n"},
        {"locals", "l", "Local variables:\n  A = 3 (FLOAT)\n"},
        {"globals", "g", "Global variables:\n  G = 10 (FLOAT)\n"},
        {"all", "a",
         "All variables (2 total):\n  G = 10 (FLOAT) [global]\n  A = 3 (FLOAT) [scope 1]\n"},
        {"threads", "t", "Active threads (1):\n  " + self + ": depth=2, vars=1 <-- current\n"},
        {"dump", "dump",
         "SHARED GLOBALS (1 vars):\n  G = 10\nThread " + self +
             " (depth=2, vars=1)\n  [Scope 1] A = 3\n\n"},
        {"mutations", "m", "No mutation variables defined\n"},
        {"break", "b 12", "Breakpoint added: 12\n"},
        {"break with a text that is no location", "break x", "Invalid breakpoint format: x\n"},
        {"clear twice", "b 12\nclear 12\nclear 12",
         "Breakpoint added: 12\n" + p + "Breakpoint removed: 12\n" + p +
             "Breakpoint not found: 12\n"},
        {"clear with a text that is no location", "d x", "Breakpoint not found: x\n"},
        {"list", "b main.velto:9\nlist",
         "Breakpoint added: main.velto:9\n" + p + "Breakpoints:\n  3\n  main.velto:9\n"},
        {"list of none", "d 3\nlist", "Breakpoint removed: 3\n" + p + "No breakpoints set\n"},
        {"help", "help", std::string(kHelp)},
        {"empty line", "", ""},
        {"unknown word", "Frobnicate now", "Unknown command: frobnicate" + unknown_end},
        {"print without a name", "p",
         "Unknown command: print requires a variable name" + unknown_end},
        {"find without a name", "f",
         "Unknown command: find requires a variable name" + unknown_end},
        {"break without a location", "b",
         "Unknown command: breakpoint requires a location" + unknown_end},
        {"clear without a location", "d",
         "Unknown command: clear requires a location" + unknown_end},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets a new session, so a breakpoint added by one, such as 12, can't show up
        // in the list of another.
        ConsoleProgram session;
        session.load(kProgram);
        ASSERT_TRUE(session.debugger->add_breakpoint("3"));
        // The line break ends the typed command and "c" then resumes. For the case with nothing
        // typed it leaves one empty line, which is answered with a new prompt alone.
        session.type(c.typed + "\nc\n");
        session.run();
        // The first prompt is the one the command was typed at, the second the one "c" was typed
        // at.
        EXPECT_EQ(session.shown(), session.heading(3, 3, "L = A + 1", "S") + p + c.output + p);
        EXPECT_EQ(session.global("Z"), "1");
    }
}

TEST_F(ConsoleRun, TheHelpIsTwentyNineLines) {
    // This counts the expected text itself; that the console writes the same text is checked by
    // the help case.
    EXPECT_EQ(std::count(kHelp.begin(), kHelp.end(), '\n'), 29);
}

TEST_F(ConsoleRun, PseudoListsTheGettersWithTheirValues) {
    load(kProgram);
    ASSERT_TRUE(debugger->add_breakpoint("3"));
    type("pseudo\nc\n");
    run();
    const std::string text = shown();
    // The whole list isn't compared, since values such as the time differ from run to run. Only
    // the heading's start and the fixed value of PI are looked for.
    EXPECT_NE(text.find(std::string(kPrompt) + "Pseudo-variables ("), std::string::npos) << text;
    EXPECT_NE(text.find("\n  PI = 3.141592653589793 (FLOAT)\n"), std::string::npos) << text;
}

TEST_F(ConsoleRun, AClosedInputResumesAtOnceUnderTheStepMode) {
    load(kProgram);
    ASSERT_TRUE(debugger->add_breakpoint("3"));
    type("");
    run();
    // One prompt is written before the console finds the input at its end, so there is a single
    // prompt here where a typed "c" would lead to the same resume.
    EXPECT_EQ(shown(), heading(3, 3, "L = A + 1", "S") + std::string(kPrompt));
    EXPECT_EQ(global("Z"), "1");
    EXPECT_FALSE(debugger->is_paused());
}

TEST_F(ConsoleRun, QuitStopsTheRunBeforeTheStatement) {
    load(kProgram);
    ASSERT_TRUE(debugger->add_breakpoint("3"));
    type("q\n");
    run();
    EXPECT_TRUE(in().stop_requested());
    EXPECT_EQ(global("Z"), "0");
}

// Each resume word stops next where its step mode says; the end of the input then resumes
// under that mode.
TEST_F(ConsoleRun, ResumeWordsStepByCallDepth) {
    constexpr std::string_view kCalls =
        "SUB T\n"        // 1
        "  U = 1\n"      // 2
        "END SUB\n"      // 3
        "SUB S(A)\n"     // 4
        "  CALL T()\n"   // 5
        "  L = A + 1\n"  // 6
        "END SUB\n"      // 7
        "CALL S(3)\n"    // 8
        "Z = 1\n";       // 9
    const struct {
        std::string_view typed;
        std::vector<std::string> stops;
    } cases[] = {
        {"c", {"5,3"}},
        {"continue", {"5,3"}},
        {"s", {"5,3", "2,3", "6,3", "9,1"}},
        {"n", {"5,3", "6,3", "9,1"}},
        {"o", {"5,3", "9,1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed));
        ConsoleProgram session;
        session.load(kCalls);
        ASSERT_TRUE(session.debugger->add_breakpoint("5"));
        // One word is typed, and each later stop meets the end of the input. The further stops
        // therefore show that the mode of that word stays in force.
        session.type(std::string(c.typed) + "\n");
        session.run();
        std::vector<std::string> stops;
        const std::string text = session.shown();
        // The mark ends just after the file's colon, so the text from there to the next blank is
        // the position: "5,3 ===" yields "5,3".
        const std::string mark = "=== BREAKPOINT at " + session.file + ":";
        for (std::size_t at = text.find(mark); at != std::string::npos;
             at = text.find(mark, at + 1))
            stops.push_back(
                text.substr(at + mark.size(), text.find(' ', at + mark.size()) - at - mark.size()));
        EXPECT_EQ(stops, c.stops);
        EXPECT_EQ(session.global("Z"), "1");
    }
}

TEST_F(ConsoleRun, AtTheTopLevelThereIsNoStackLine) {
    load(kProgram);
    debugger->set_stop_on_entry(true);
    // The stop is on entry, before any call, so the stack command has nothing to list either.
    type("bt\nc\n");
    run();
    EXPECT_EQ(shown(), heading(1, 1, "G = 10", "") + std::string(kPrompt) +
                           "Call stack: (empty - at top level)\n" + std::string(kPrompt));
}

TEST_F(ConsoleRun, ALineNumberWiderThanFourDigitsIsWrittenWhole) {
    std::string source;
    for (int i = 0; i < 10000; ++i) source += "A = 1\n";
    load(source + "  X = 1\n");
    ASSERT_TRUE(debugger->add_breakpoint("10001"));
    type("c\n");
    run();
    EXPECT_EQ(shown(), heading(10001, 3, "X = 1", "") + std::string(kPrompt));
}

// At the top level, before the program's first variable exists and once a global holds a
// mutation: the empty listings, and a global's scope texts.
TEST_F(ConsoleRun, TopLevelListingsWithoutAndWithAGlobalMutation) {
    const std::string self = thread_id_text(VariableRegistry::current_thread_id());
    const struct {
        std::string_view name;
        bool at_entry;  // else at the DEBUGGER statement, after M is set
        std::string typed;
        std::string output;
    } cases[] = {
        {"globals of none", true, "g", "No global variables\n"},
        {"all of none", true, "a", "No variables defined\n"},
        {"mutations of none", true, "m", "No mutation variables defined\n"},
        {"locals at the top level", true, "l", "No local variables in current scope\n"},
        {"find before the variable exists", true, "f m", "Variable 'M' not found in any scope\n"},
        {"threads", true, "t",
         "Active threads (1):\n  " + self + ": depth=1, vars=0 <-- current\n"},
        {"find of a global", false, "f m",
         "Found 1 occurrence(s) of 'M':\n  M = Mutation[(1, 2), (3, -4)] (MUTATION) [shared "
         "global]\n"},
        {"mutations", false, "m",
         "Mutation variables (1):\n  M = Mutation[(1, 2), (3, -4)] [global]\n"},
        {"all", false, "vars",
         "All variables (1 total):\n  M = Mutation[(1, 2), (3, -4)] (MUTATION) [global]\n"},
        {"print", false, "p m", "M = Mutation[(1, 2), (3, -4)] (MUTATION)\n"},
    };
    // The DEBUGGER statement pauses the run by itself, without a breakpoint, and comes after the
    // assignment, so M exists at that stop.
    constexpr std::string_view kSource = "M = MUTATION((1, 2), (3, -4))\nDEBUGGER\n";
    const std::string p(kPrompt);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        ConsoleProgram session;
        session.load(kSource);
        session.debugger->set_stop_on_entry(c.at_entry);
        // With a stop on entry the "c" is used up there. Otherwise it resumes from the DEBUGGER
        // statement, after which the program ends.
        session.type(c.typed + "\nc\n");
        session.run();
        // At entry the run goes on to the DEBUGGER statement, where the input has ended.
        const std::string at_debugger = session.heading(2, 1, "DEBUGGER", "");
        const std::string expected =
            c.at_entry ? session.heading(1, 1, "M = MUTATION((1, 2), (3, -4))", "") + p + c.output +
                             p + at_debugger + p
                       : at_debugger + p + c.output + p;
        EXPECT_EQ(session.shown(), expected);
    }
}

TEST(ConsoleDeathTest, AFailedWriteEndsTheProcess) {
    // In this style the child process runs the test binary anew up to the statement, instead of
    // going on from a plain fork, which is unreliable once a process has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The output is a stream opened for reading, so the console's writes to it fail. The debugger
    // is exchanged before the run creates the interpreter, which would otherwise hold the first
    // one. The empty pattern accepts whatever the dying process prints.
    EXPECT_DEATH(
        {
            ConsoleProgram session;
            session.load(kProgram);
            std::FILE* read_only = std::fopen("/dev/null", "r");
            session.debugger =
                Debugger::with_client(nullptr, ConsoleStreams{session.input_, read_only});
            session.type("c\n");
            session.run();
        },
        "");
}

}  // namespace
}  // namespace velto::core::test

// The debugger's text console for a person at a terminal: at a stop it shows where the program
// is and reads commands ("help" lists them) until one resumes or quits the run. It reads the
// debugger's console input (standard input) and writes everything to its console output
// (standard error); the end of the input resumes under the step mode in force.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace velto::ast {
struct Statement;
}

namespace velto::core {

class Debugger;
class Interpreter;

enum class ConsoleCommandKind : std::uint8_t {
    Continue,
    Step,
    Next,
    Out,
    Print,
    Find,
    Stack,
    Locals,
    Globals,
    All,
    Threads,
    Dump,
    Mutations,
    Pseudo,
    Break,
    Clear,
    List,
    Quit,
    Help,
    Unknown,
};

struct ConsoleCommand {
    ConsoleCommandKind kind = ConsoleCommandKind::Unknown;
    // The variable name or location as typed (empty for the other commands); for Unknown the
    // lower-cased word, the message of a missing argument, or empty for an empty line.
    std::string text;
    bool operator==(const ConsoleCommand&) const = default;
};

// The first word of the trimmed line, lower-cased, picks the command; the rest, trimmed, is its
// argument (ignored by commands that take none).
[[nodiscard]] ConsoleCommand parse_console_command(std::string_view line);

// Writes the text to the console's output and flushes it. A failed write ends the process: a
// console that cannot show where the program stopped would leave it waiting unseen.
void write_console(std::FILE* output, std::string_view text);

// Runs the console for the statement about to run, on the thread that stopped.
void debug_console(Debugger& debugger, const ast::Statement& statement, Interpreter& interpreter);

}  // namespace velto::core

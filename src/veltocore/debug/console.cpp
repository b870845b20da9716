/*
 * Runs the interactive console in which a stopped thread is examined and resumed. Each input line
 * is parsed into a command kind with an argument, and the console object acts on it by querying
 * the interpreter, the variable registry or the debugger and writing the answer. The loop ends
 * when a command resumes or stops the program, or when the input ends. The debugger is marked as
 * paused before the stop is shown and unmarked once the loop is left.
 */
#include "veltocore/debug/console.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "veltobase/unicode_case.hpp"
#include "veltocore/ast/program.hpp"
#include "veltocore/debug/debugger.hpp"
#include "veltocore/debug/source_line.hpp"
#include "veltocore/debug/value_format.hpp"
#include "veltocore/eval/state/interpreter.hpp"
#include "veltocore/value/position_text.hpp"
#include "veltoerror/text.hpp"

namespace velto::core {

namespace {

using Kind = ConsoleCommandKind;

struct CommandWord {
    std::string_view word;
    Kind kind;
};

// Input is lowered before it is compared, so a word with a capital letter here would never match.
// The array size has to follow the number of rows: too small does not compile, and too large
// leaves rows with empty words.
constexpr std::array<CommandWord, 44> kWords{{
    {"c", Kind::Continue},
    {"continue", Kind::Continue},
    {"s", Kind::Step},
    {"step", Kind::Step},
    {"n", Kind::Next},
    {"next", Kind::Next},
    {"o", Kind::Out},
    {"out", Kind::Out},
    {"p", Kind::Print},
    {"print", Kind::Print},
    {"inspect", Kind::Print},
    {"f", Kind::Find},
    {"find", Kind::Find},
    {"bt", Kind::Stack},
    {"stack", Kind::Stack},
    {"backtrace", Kind::Stack},
    {"l", Kind::Locals},
    {"locals", Kind::Locals},
    {"g", Kind::Globals},
    {"globals", Kind::Globals},
    {"a", Kind::All},
    {"all", Kind::All},
    {"vars", Kind::All},
    {"t", Kind::Threads},
    {"threads", Kind::Threads},
    {"dump", Kind::Dump},
    {"snapshot", Kind::Dump},
    {"m", Kind::Mutations},
    {"mutations", Kind::Mutations},
    {"pseudo", Kind::Pseudo},
    {"getters", Kind::Pseudo},
    {"b", Kind::Break},
    {"break", Kind::Break},
    {"breakpoint", Kind::Break},
    {"d", Kind::Clear},
    {"clear", Kind::Clear},
    {"delete", Kind::Clear},
    {"list", Kind::List},
    {"q", Kind::Quit},
    {"quit", Kind::Quit},
    {"exit", Kind::Quit},
    {"h", Kind::Help},
    {"?", Kind::Help},
    {"help", Kind::Help},
}};

// The commands that need an argument, with the text shown when it is missing.
struct RequiredArgument {
    Kind kind;
    std::string_view missing;
};
// A kind listed here also gets its argument passed on; for a kind that is missing here the parser
// drops whatever follows the word. A new command that takes an argument therefore needs a row in
// this table as well as its words.
constexpr std::array<RequiredArgument, 4> kRequired{{
    {Kind::Print, "print requires a variable name"},
    {Kind::Find, "find requires a variable name"},
    {Kind::Break, "breakpoint requires a location"},
    {Kind::Clear, "clear requires a location"},
}};

// Written by hand and not derived from kWords, so a new command needs its line here too. Some
// accepted words, such as "inspect" and "vars", are not listed.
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

// Right-aligns to four columns: 15 becomes two spaces and "15", while 12345 keeps its five digits.
// The size test must come first, since the subtraction is unsigned and would wrap for longer
// numbers.
std::string padded_line_number(std::uint64_t line) {
    std::string number = std::to_string(line);
    if (number.size() < 4) number.insert(0, 4 - number.size(), ' ');
    return number;
}

// "name = value (TYPE)" with the debugger's value text.
std::string variable_text(const VariableEntry& entry) {
    return entry.name + " = " + format_debug_value(entry.value) + " (" +
           std::string(entry.value.type_name()) + ")";
}

// Holds the streams and the three objects by reference for one stop, so they must all outlive it.
// Its output goes through write; act tells the caller whether to keep prompting.
class Console {
  public:
    Console(Debugger& debugger, Interpreter& interpreter)
        : debugger_(debugger),
          interpreter_(interpreter),
          registry_(interpreter.registry()),
          streams_(debugger.console_streams()) {}

    // Collects the heading, the source line and the call stack in one string and writes it once.
    // The source line is left out when it cannot be read, and the stack line when the program is
    // at the top level.
    void show_stop(const ast::Statement& statement) {
        const ast::SourcePosition& position = statement.position;
        std::string out =
            "\n=== BREAKPOINT at " +
            source_position_text(position.file.get(), position.line, position.column) + " ===\n";
        if (const std::optional<std::string> source = read_source_line(position))
            out += padded_line_number(position.line) + " | " +
                   std::string(error::trim_white_space(*source)) + "\n";
        const std::vector<std::string> stack = interpreter_.call_stack();
        if (!stack.empty()) {
            out += "Stack: ";
            // Joins the routines in the order the interpreter lists them, the outermost first, as
            // in "Main > Load"; the stack command numbers them the other way round.
            for (std::size_t i = 0; i < stack.size(); ++i) out += (i ? " > " : "") + stack[i];
            out += "\n";
        }
        out += "\n";
        write(out);
    }

    // Prompts and reads; none at the end of the input or on a read error.
    std::optional<std::string> prompt() {
        write("(debug) > ");
        // With a null buffer and zero capacity, getline allocates the memory itself, and it then
        // belongs to this function.
        char* buffer = nullptr;
        std::size_t capacity = 0;
        const ssize_t length = ::getline(&buffer, &capacity, streams_.input);
        std::optional<std::string> line;
        // Built from the length rather than as a C string, so a zero byte does not cut the line
        // short. The line feed is still in it and goes when the parser trims the line.
        if (length >= 0) line.emplace(buffer, static_cast<std::size_t>(length));
        // Needed on failure too, because getline may have allocated the buffer before it reached
        // the end of the input.
        std::free(buffer);
        return line;
    }

    // True when the command leaves the console.
    bool act(const ConsoleCommand& command) {
        const std::string& argument = command.text;
        switch (command.kind) {
            case Kind::Continue:
                debugger_.resume_with(StepMode::Run, interpreter_);
                return true;
            case Kind::Step:
                debugger_.resume_with(StepMode::StepIn, interpreter_);
                return true;
            case Kind::Next:
                debugger_.resume_with(StepMode::StepOver, interpreter_);
                return true;
            case Kind::Out:
                debugger_.resume_with(StepMode::StepOut, interpreter_);
                return true;
            case Kind::Quit:
                // Asks the interpreter to stop and leaves the console without choosing a step
                // mode.
                interpreter_.request_stop();
                return true;
            case Kind::Print:
                print(argument);
                break;
            case Kind::Find:
                find(argument);
                break;
            case Kind::Stack:
                stack();
                break;
            case Kind::Locals:
                // Takes the id of the thread that runs the console, which is the stopped one, so
                // other threads' locals do not appear here.
                listing(registry_.thread_locals(VariableRegistry::current_thread_id()),
                        "No local variables in current scope\n", "Local variables:\n");
                break;
            case Kind::Globals:
                listing(registry_.globals(), "No global variables\n", "Global variables:\n");
                break;
            case Kind::All:
                all();
                break;
            case Kind::Threads:
                threads();
                break;
            case Kind::Dump:
                write(registry_.dump() + "\n");
                break;
            case Kind::Mutations:
                mutations();
                break;
            case Kind::Pseudo:
                pseudo();
                break;
            case Kind::Break:
                // The parser turns a missing location into Unknown, so the argument is not empty
                // here. It is echoed as typed, without surrounding white space.
                write((debugger_.add_breakpoint(argument) ? "Breakpoint added: "
                                                          : "Invalid breakpoint format: ") +
                      argument + "\n");
                break;
            case Kind::Clear:
                write((debugger_.remove_breakpoint(argument) ? "Breakpoint removed: "
                                                             : "Breakpoint not found: ") +
                      argument + "\n");
                break;
            case Kind::List:
                list();
                break;
            case Kind::Help:
                write(kHelp);
                break;
            case Kind::Unknown:
                // A command without its required argument also arrives here, with the message from
                // kRequired as its text. An empty text, as from a blank line, prints nothing.
                if (!argument.empty())
                    write("Unknown command: " + argument +
                          ". Type 'help' for available commands.\n");
                break;
        }
        return false;
    }

  private:
    void write(std::string_view text) { write_console(streams_.output, text); }

    // Reads the value through the interpreter under the upper-case name, then asks the registry
    // about both sorts of pseudo-variable to decide on the mark. Typing "p score" prints a line
    // that begins with "SCORE = ".
    void print(const std::string& name) {
        const std::string upper = upper_name(name);
        const Value value = interpreter_.get_variable(upper);
        const bool pseudo =
            registry_.has_pseudo_variable(upper) || registry_.has_context_pseudo_variable(upper);
        write(upper + " = " + format_debug_value(value) + " (" + std::string(value.type_name()) +
              ")" + (pseudo ? " [pseudo]" : "") + "\n");
    }

    void find(const std::string& name) {
        const std::string upper = upper_name(name);
        // The registry gets the name as typed; the upper-case form serves only the messages.
        const std::vector<VariableEntry> entries = registry_.find_variables(name);
        if (entries.empty()) {
            write("Variable '" + upper + "' not found in any scope\n");
            return;
        }
        std::string out =
            "Found " + std::to_string(entries.size()) + " occurrence(s) of '" + upper + "':\n";
        for (const VariableEntry& entry : entries) {
            // Thread id 0 means a shared global, for which the scope index is not shown. Other
            // entries show both parts, because the same name may occur in several threads and
            // scopes.
            const std::string scope = entry.thread_id != 0
                                          ? "thread " + thread_id_text(entry.thread_id) +
                                                ", scope " + std::to_string(entry.scope_index)
                                          : "shared global";
            out += "  " + variable_text(entry) + " [" + scope + "]\n";
        }
        write(out);
    }

    void stack() {
        const std::vector<std::string> names = interpreter_.call_stack();
        if (names.empty()) {
            write("Call stack: (empty - at top level)\n");
            return;
        }
        std::string out = "Call stack:\n";
        for (std::size_t i = 0; i < names.size(); ++i)
            out += "  " + std::to_string(i) + ": " + names[names.size() - 1 - i] + "\n";
        write(out);
    }

    // Shared by the locals and globals commands. Both texts must bring their own line feed, since
    // none is added here.
    void listing(const std::vector<VariableEntry>& entries, std::string_view none,
                 std::string_view heading) {
        if (entries.empty()) {
            write(none);
            return;
        }
        std::string out(heading);
        for (const VariableEntry& entry : entries) out += "  " + variable_text(entry) + "\n";
        write(out);
    }

    // Names no thread, unlike the find command: an entry at scope index 1 gives "scope 1"
    // whichever thread owns it.
    static std::string scope_of(const VariableEntry& entry) {
        return entry.thread_id != 0 ? "scope " + std::to_string(entry.scope_index) : "global";
    }

    void all() {
        const std::vector<VariableEntry> entries = registry_.visible_variables();
        if (entries.empty()) {
            write("No variables defined\n");
            return;
        }
        std::string out = "All variables (" + std::to_string(entries.size()) + " total):\n";
        for (const VariableEntry& entry : entries)
            out += "  " + variable_text(entry) + " [" + scope_of(entry) + "]\n";
        write(out);
    }

    void threads() {
        // Has to run before the ids are read: a thread that has run only top-level code has no
        // scope stack yet and would be missing from the list and the count.
        const std::uint64_t current = registry_.ensure_thread_stack();
        const std::vector<std::uint64_t> ids = registry_.thread_ids();
        std::string out = "Active threads (" + std::to_string(ids.size()) + "):\n";
        for (const std::uint64_t id : ids) {
            const std::string_view marker = id == current ? " <-- current" : "";
            out += "  " + thread_id_text(id);
            // When there is no snapshot for an id, the line shows the id alone, with the marker if
            // it is the current thread.
            if (const std::optional<ThreadSnapshot> snapshot = registry_.thread_snapshot(id))
                out += ": depth=" + std::to_string(snapshot->depth) +
                       ", vars=" + std::to_string(snapshot->variable_count);
            out += std::string(marker) + "\n";
        }
        write(out);
    }

    void mutations() {
        const std::vector<VariableEntry> entries = registry_.visible_mutations();
        if (entries.empty()) {
            write("No mutation variables defined\n");
            return;
        }
        std::string out = "Mutation variables (" + std::to_string(entries.size()) + "):\n";
        // Written out here instead of through variable_text, because these lines show the scope
        // but no type.
        for (const VariableEntry& entry : entries)
            out += "  " + entry.name + " = " + format_debug_value(entry.value) + " [" +
                   scope_of(entry) + "]\n";
        write(out);
    }

    void pseudo() {
        const std::vector<std::string> names = registry_.pseudo_variable_names();
        if (names.empty()) {
            write("No pseudo-variables registered\n");
            return;
        }
        std::string out = "Pseudo-variables (" + std::to_string(names.size()) + "):\n";
        for (const std::string& name : names) {
            // Each value is looked up at the moment of listing, and shown with the value's own
            // display text rather than the debugger's format used by the other listings.
            const Value value = registry_.lookup_for_debugger(name);
            out += "  " + name + " = " + value.display() + " (" + std::string(value.type_name()) +
                   ")\n";
        }
        write(out);
    }

    void list() {
        const std::vector<BreakpointLocation> entries = debugger_.list_breakpoints();
        if (entries.empty()) {
            write("No breakpoints set\n");
            return;
        }
        std::string out = "Breakpoints:\n";
        for (const BreakpointLocation& entry : entries)
            out += "  " + breakpoint_display(entry) + "\n";
        write(out);
    }

    Debugger& debugger_;
    Interpreter& interpreter_;
    VariableRegistry& registry_;
    const ConsoleStreams& streams_;
};

}  // namespace

// Splits the trimmed line at the first white space and lowers only the word, so the argument keeps
// its case: "B Main.velto:12" becomes Break with "Main.velto:12". A blank line gives a default
// command. An unrecognised word gives Unknown with the lowered word as text.
ConsoleCommand parse_console_command(std::string_view line) {
    const auto [word, rest] = error::split_at_white_space(error::trim_white_space(line));
    if (word.empty()) return {};
    const std::string lowered = unicode::to_lower(word);
    const std::string argument(error::trim_white_space(rest));
    for (const CommandWord& entry : kWords) {
        if (entry.word != lowered) continue;
        for (const RequiredArgument& required : kRequired) {
            if (required.kind != entry.kind) continue;
            // Reported as Unknown with the explanation as text, so act needs no check of its own
            // for an empty argument.
            if (argument.empty()) return {Kind::Unknown, std::string(required.missing)};
            return {entry.kind, argument};
        }
        return {entry.kind, {}};  // extra words are ignored
    }
    return {Kind::Unknown, lowered};
}

// Flushes after every text, since the prompt ends without a line feed and could otherwise stay in
// the buffer while the console waits for input. A short write or a failed flush ends the whole
// process.
void write_console(std::FILE* output, std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), output) != text.size() || std::fflush(output) != 0)
        std::abort();
}

// Blocks the calling thread until a command leaves the console or the input ends. In the latter
// case neither resume_with nor request_stop is called, and only the paused mark is taken back.
void debug_console(Debugger& debugger, const ast::Statement& statement, Interpreter& interpreter) {
    Console console(debugger, interpreter);
    debugger.set_paused(true);
    console.show_stop(statement);
    while (const std::optional<std::string> line = console.prompt())
        if (console.act(parse_console_command(*line))) break;
    debugger.set_paused(false);
}

}  // namespace velto::core

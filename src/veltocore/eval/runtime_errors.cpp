// Reporting runtime errors: the report goes to the host over the system channel, the run stops,
// and the message builders that format the interpreter's own errors.
#include <pthread.h>

#include "veltocore/eval/interpreter.hpp"
#include "veltoerror/friendly_texts.hpp"

namespace velto::core {

namespace {

// The separator goes before every element but the first, so {3, 12} gives "3, 12" and an empty
// span gives an empty string.
std::string join_ints(std::span<const std::int64_t> values) {
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ", ";
        out += int_to_string(values[i]);
    }
    return out;
}

// The lowest address of the calling thread's stack, 1 when the platform does not say; found
// once per thread.
std::uintptr_t find_stack_low() {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 1;
    void* address = nullptr;
    std::size_t size = 0;
    const int result = pthread_attr_getstack(&attributes, &address, &size);
    // Released before the result is tested, so a failed query does not leak the attribute object.
    pthread_attr_destroy(&attributes);
    // 1 stands for "unknown" and differs from the 0 that t_stack_low starts with, so a failed
    // look-up is remembered too and not repeated on each call.
    if (result != 0 || address == nullptr) return 1;
    return reinterpret_cast<std::uintptr_t>(address);
}
// Holds 0 until the thread first asks, 1 when the platform gave no answer, and otherwise the
// address itself. Each thread has its own copy because each has its own stack.
constinit thread_local std::uintptr_t t_stack_low = 0;

// Bytes of the calling thread's stack still free below the current frame; none when the
// platform does not say.
std::optional<std::size_t> free_stack_bytes() {
    std::uintptr_t low = t_stack_low;
    if (low == 0) [[unlikely]]
        low = t_stack_low = find_stack_low();
    if (low == 1) return std::nullopt;
    // The address of this local stands in for the current stack position; the stack is taken to
    // grow towards lower addresses.
    char marker = 0;
    const auto here = reinterpret_cast<std::uintptr_t>(&marker);
    // The comparison comes first because the unsigned difference would wrap to a huge value. With
    // here at 0x7000 and low at 0x5000 the result is 0x2000, or 8192 bytes.
    return here > low ? here - low : 0;
}

// Room left for a routine call; a level of BASIC recursion takes a few kilobytes of C++ stack.
constexpr std::size_t kStackReserve = 256 * 1024;

}  // namespace

void Interpreter::report_runtime_error(std::string_view keyword, std::string_view message,
                                       std::optional<std::string_view> hint) {
    const std::optional<SourceLocation> location = current_location();
    const std::uint64_t line = location ? location->line : 0;
    const std::uint64_t column = location ? location->column : 0;
    // Statements already carry their source lines, so the explanation shows no mapped file.
    ErrorReport report;
    if (!keyword.empty()) report.keyword = std::string(keyword);
    report.message = std::string(message);
    report.friendly_message =
        velto::error::explain_runtime_error(keyword, message, hint, std::nullopt, line, column);
    // Two tests are needed, since a location can exist without a file.
    if (location && location->file) report.file = *location->file;
    if (hint) report.hint = std::string(*hint);
    report.line = line;
    report.column = column;
    (void)shared_->system->send(RuntimeErrorCommand{std::move(report)});
    // The report has already been sent at this point and the exit command follows last, so the
    // host is handed the explanation before it is told to exit.
    set_ended();
    request_stop();
    (void)shared_->system->send(ExitCommand{1});
}

void Interpreter::report_constant_assignment(std::string_view name) {
    report_runtime_error("CONST", "Cannot assign to constant '" + std::string(name) + "'",
                         "Constants are set in stone! If you need a value that changes, use a "
                         "regular variable instead.");
}

// Checks no limit itself: the caller decides that the budget is spent, and the counter is read
// here only for the text, so it must not be reset before this call.
void Interpreter::report_statement_budget_exceeded() {
    report_runtime_error(
        "YIELD",
        "Program executed too many statements without yielding (" +
            std::to_string(statements_since_yield()) + " stmts since last yield)",
        "Add `YIELD` inside your main loop: `DO ... YIELD ... LOOP` or use `CALL RENDER` for a "
        "game loop.");
}

// For A with indices {3, 12} and dimensions {11, 6} the message reads "Array index out of bounds:
// A(3, 12) - valid bounds are (10, 5)". Without dimensions it ends after the indices.
void Interpreter::report_array_bounds(std::string_view name, std::span<const std::int64_t> indices,
                                      std::optional<std::vector<std::uint64_t>> dimensions) {
    std::string message =
        "Array index out of bounds: " + std::string(name) + "(" + join_ints(indices) + ")";
    if (dimensions) {
        message += " - valid bounds are (";
        for (std::size_t i = 0; i < dimensions->size(); ++i) {
            if (i > 0) message += ", ";
            // Dimensions are element counts while the message shows the highest index, hence the
            // minus one. Zero is handled apart because the unsigned subtraction would wrap to
            // 18446744073709551615.
            const std::uint64_t size = (*dimensions)[i];
            message += std::to_string(size == 0 ? 0 : size - 1);
        }
        message += ")";
    }
    report_runtime_error("", message,
                         "You can check array size with `UBOUND()` first: `IF i <= UBOUND(arr) "
                         "THEN value = arr(i)`");
}

// The expected count comes from parameter_count and the signature from params, so the caller must
// pass values that agree. ADD with parameters X and Y called with one argument gives "expected 2,
// got 1" and the signature "ADD(X, Y)".
void Interpreter::report_argument_count_error(std::string_view name, std::size_t parameter_count,
                                              std::size_t argument_count,
                                              const std::vector<Parameter>& params) {
    std::string signature = std::string(name) + "(";
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (i > 0) signature += ", ";
        signature += params[i].name;
    }
    signature += ")";
    const std::string message = "Wrong number of arguments for '" + std::string(name) +
                                "': expected " + std::to_string(parameter_count) + ", got " +
                                std::to_string(argument_count) +
                                "\n  Expected signature: " + signature;
    // Chooses the wording of the hint: "1 argument is", but "0 arguments are" and "2 arguments
    // are".
    const bool one = parameter_count == 1;
    const std::string hint = "Check the function signature above - it shows exactly what " +
                             std::to_string(parameter_count) + " argument" + (one ? "" : "s") +
                             " " + (one ? "is" : "are") + " needed!";
    report_runtime_error("", message, hint);
}

void Interpreter::report_undefined_routine(std::string_view name) {
    report_runtime_error("FUNCTION",
                         "Undefined function or subroutine: '" + std::string(name) + "'",
                         "Define your function before calling it, or use `DECLARE` to tell me "
                         "it's coming later!");
}

void Interpreter::report_graphics_error(std::string_view operation, std::string_view detail) {
    const std::string friendly = velto::error::friendly_graphics_message(operation, detail);
    const std::string message =
        "Graphics error in " + std::string(operation) + ": " + std::string(detail);
    // When the friendly text equals the detail it adds nothing, so the hint is left out instead of
    // repeating the message.
    if (friendly != detail)
        report_runtime_error(operation, message, friendly);
    else
        report_runtime_error(operation, message);
}

void Interpreter::report_shader_create_error(std::string_view name, std::string_view detail) {
    report_runtime_error(
        "SHADER", "Failed to create shader '" + std::string(name) + "': " + std::string(detail),
        "This may be a bug in the shader compiler. Please report this issue.");
}

// The keyword comes from the caller, while the other shader reports always use SHADER. Known names
// are listed in the order given, so {"GLOW", "WAVE"} ends the hint with "GLOW, WAVE".
void Interpreter::report_shader_not_found(std::string_view keyword, std::string_view name,
                                          const std::vector<std::string>& known) {
    std::string hint;
    if (known.empty()) {
        hint = "Define a shader first with: SHADER \"Name\" ... END SHADER";
    } else {
        hint = "Available shaders: ";
        for (std::size_t i = 0; i < known.size(); ++i) {
            if (i > 0) hint += ", ";
            hint += known[i];
        }
    }
    report_runtime_error(keyword, "Shader '" + std::string(name) + "' not found", hint);
}

void Interpreter::report_shader_compile_error(std::string_view name, std::string_view detail) {
    report_runtime_error(
        "SHADER",
        "Shader compilation failed for '" + std::string(name) + "': " + std::string(detail),
        "Check your SHADER block for syntax errors. Make sure all variables are "
        "defined and functions exist.");
}

namespace {
// Kept out of line so that the string building adds neither code nor stack use to enter_call,
// which runs on the normal call path.
[[gnu::cold, gnu::noinline]] void report_calls_too_deep(Interpreter& interpreter,
                                                        std::size_t depth) {
    interpreter.report_runtime_error("",
                                     "Too many nested routine calls (" + std::to_string(depth) +
                                         " deep) - the call stack is exhausted",
                                     "Check that your recursive SUB or FUNCTION has a case where "
                                     "it stops calling itself.");
}
}  // namespace

// On true the depth has been raised by one and nothing here lowers it again. On false the error is
// already reported and the depth is unchanged, so the caller must neither make the call nor give a
// level back.
bool Interpreter::enter_call() {
    const std::optional<std::size_t> free = free_stack_bytes();
    // Either limit refuses the call. The depth limit works even when the free stack is unknown;
    // the byte limit catches large frames or small thread stacks earlier. With 200 KB free the
    // call is refused at any depth, since the reserve is 256 KB, and the reserve also leaves room
    // to build and send the report.
    if (call_depth_ >= kMaxCallDepth || (free && *free < kStackReserve)) [[unlikely]] {
        report_calls_too_deep(*this, call_depth_);
        return false;
    }
    ++call_depth_;
    return true;
}

}  // namespace velto::core

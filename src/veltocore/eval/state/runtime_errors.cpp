// Reporting runtime errors: the report goes to the host over the system channel, the run stops,
// and the message builders that format the interpreter's own errors.
#include <pthread.h>

#include "veltocore/eval/state/interpreter.hpp"
#include "veltoerror/friendly_texts.hpp"
#include "veltoerror/runtime_messages.hpp"

namespace velto::core {

namespace {

// The lowest address of the calling thread's stack, 1 when the platform does not say; found
// once per thread.
std::uintptr_t find_stack_low() {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 1;
    void* address = nullptr;
    std::size_t size = 0;
    const int result = pthread_attr_getstack(&attributes, &address, &size);
    pthread_attr_destroy(&attributes);
    if (result != 0 || address == nullptr) return 1;
    return reinterpret_cast<std::uintptr_t>(address);
}
// Room left for a routine call; a level of BASIC recursion takes a few kilobytes of C++ stack.
constexpr std::size_t kStackReserve = 256 * 1024;

}  // namespace

void Interpreter::report_runtime_error(std::string_view keyword, std::string_view message,
                                       std::optional<std::string_view> hint) {
    report_runtime_error_below(0, 0, keyword, message, hint);
}

void Interpreter::report_runtime_error_below(std::uint64_t lines_below, std::uint64_t column_below,
                                             std::string_view keyword, std::string_view message,
                                             std::optional<std::string_view> hint) {
    const std::optional<SourceLocation> location = current_location();
    const std::uint64_t line = location && location->line > 0 ? location->line + lines_below : 0;
    const std::uint64_t column =
        column_below != 0 ? column_below : (location ? location->column : 0);
    // Statements already carry their source lines, so the explanation shows no mapped file.
    ErrorReport report;
    if (!keyword.empty()) report.keyword = std::string(keyword);
    report.message = std::string(message);
    report.friendly_message =
        velto::error::explain_runtime_error(keyword, message, hint, std::nullopt, line, column);
    if (location && location->file) report.file = *location->file;
    if (hint) report.hint = std::string(*hint);
    report.line = line;
    report.column = column;
    (void)shared_->system->send(system::RuntimeError{std::move(report)});
    set_ended();
    request_stop();
    (void)shared_->system->send(system::Exit{1});
}

void Interpreter::report(const velto::error::RuntimeErrorText& text) {
    if (text.hint)
        report_runtime_error(text.keyword, text.message, *text.hint);
    else
        report_runtime_error(text.keyword, text.message);
}

void Interpreter::report_constant_assignment(std::string_view name) {
    report(velto::error::constant_assignment(name));
}

bool Interpreter::budget_starts_again() {
    // Another context's wait excuses only a thread, timer or handler: the program's own context
    // (and the tick's) spinning beside a sleeping thread is the run that never gives the
    // processor back, which the budget is there to catch.
    if (!shared_->turns.budget_rests(counted_)) {
        report_statement_budget_exceeded();
        return false;
    }
    // The shared mark only: this context's own count goes on, so that contexts that all spin
    // still run out of it.
    shared_->yield_mark.store(shared_->statement_counter.load(std::memory_order_relaxed),
                              std::memory_order_relaxed);
    return true;
}

void Interpreter::report_statement_budget_exceeded() {
    report(velto::error::statement_budget_exceeded(
        shared_->statement_counter.load(std::memory_order_relaxed),
        shared_->yield_mark.load(std::memory_order_relaxed)));
}

void Interpreter::report_array_bounds(std::string_view name, std::span<const std::int64_t> indices,
                                      std::optional<std::vector<std::uint64_t>> dimensions) {
    if (!dimensions) {
        report(velto::error::array_bounds(name, indices, std::nullopt));
        return;
    }
    const std::vector<std::size_t> sizes(dimensions->begin(), dimensions->end());
    report(velto::error::array_bounds(name, indices, std::span<const std::size_t>(sizes)));
}

void Interpreter::report_argument_count_error(std::string_view name, std::size_t parameter_count,
                                              std::size_t argument_count,
                                              const std::vector<Parameter>& params) {
    std::vector<std::string> names;
    names.reserve(params.size());
    for (const Parameter& param : params) names.push_back(param.name);
    // Builtins without parameter names still state how many they take.
    while (names.size() < parameter_count) names.emplace_back();
    report(velto::error::argument_count(name, names, argument_count));
}

void Interpreter::report_undefined_routine(std::string_view name) {
    report(velto::error::undefined_routine(name));
}

void Interpreter::report_graphics_error(std::string_view operation, std::string_view detail) {
    report(velto::error::graphics_error(operation, detail));
}

void Interpreter::report_shader_create_error(std::string_view name, std::string_view detail) {
    report(velto::error::shader_create_error(name, detail));
}

void Interpreter::report_shader_not_found(std::string_view keyword, std::string_view name,
                                          const std::vector<std::string>& known) {
    report(velto::error::shader_not_found(keyword, name, known));
}

void Interpreter::report_shader_compile_error(std::string_view name, std::string_view detail) {
    report(velto::error::shader_compile_error(name, detail));
}

namespace {
[[gnu::cold, gnu::noinline]] void report_calls_too_deep(Interpreter& interpreter,
                                                        std::size_t depth) {
    interpreter.report_runtime_error("",
                                     "Too many nested routine calls (" + std::to_string(depth) +
                                         " deep) - the call stack is exhausted",
                                     "Check that your recursive SUB or FUNCTION has a case where "
                                     "it stops calling itself.");
}
}  // namespace

bool Interpreter::enter_call_checked() {
    std::uintptr_t& floor = detail::t_call_stack_floor;
    if (floor == UINTPTR_MAX) {
        const std::uintptr_t low = find_stack_low();
        floor = low == 1 ? 0 : low + kStackReserve;
    }
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    if (call_depth_ >= kMaxCallDepth || here < floor) {
        report_calls_too_deep(*this, call_depth_);
        return false;
    }
    ++call_depth_;
    return true;
}

}  // namespace velto::core

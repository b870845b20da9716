/*
 * Builds the debugger's answer records from listings that the caller or the registry supplies, and
 * keeps no state between calls. The breakpoint, variable and thread lists keep the order of their
 * input, while the call stack is turned round so that the innermost routine comes first.
 * Evaluating a name is the one query that goes through the interpreter as well as the registry.
 */
#include "veltocore/debug/answers.hpp"

#include "veltocore/debug/value_format.hpp"
#include "veltocore/eval/state/interpreter.hpp"

namespace velto::core {

std::vector<BreakpointRecord> breakpoint_records(const std::vector<BreakpointLocation>& entries) {
    std::vector<BreakpointRecord> records;
    records.reserve(entries.size());
    // A null file pointer stands for every file and becomes an empty optional; otherwise the name
    // itself is copied.
    for (const BreakpointLocation& entry : entries)
        records.push_back(BreakpointRecord{
            entry.file ? std::optional<std::string>(*entry.file) : std::nullopt, entry.line});
    return records;
}

namespace {

// Thread id 0 marks a shared global, so Owner and Depth test it before they use the id or the
// scope index. With scope index 2, Depth gives "scope 2" for a thread's entry and "global" for one
// with id 0.
std::string scope_text(const VariableEntry& entry, ScopeText scope) {
    switch (scope) {
        case ScopeText::Local:
            return "local";
        case ScopeText::Global:
            return "global";
        case ScopeText::Owner:
            return entry.thread_id != 0 ? "thread " + thread_id_text(entry.thread_id) : "global";
        case ScopeText::Depth:
            return entry.thread_id != 0 ? "scope " + std::to_string(entry.scope_index) : "global";
    }
    return {};
}

}  // namespace

std::vector<VariableRecord> variable_records(const std::vector<VariableEntry>& entries,
                                             ScopeText scope) {
    std::vector<VariableRecord> records;
    records.reserve(entries.size());
    for (const VariableEntry& entry : entries)
        records.push_back(VariableRecord{entry.name, format_debug_value(entry.value),
                                         std::string(entry.value.type_name()),
                                         scope_text(entry, scope)});
    return records;
}

std::vector<StackFrameRecord> stack_frames(const std::vector<std::string>& call_stack,
                                           const DebugLocation& stopped) {
    std::vector<StackFrameRecord> frames;
    frames.reserve(call_stack.size() + 1);
    frames.push_back(StackFrameRecord{call_stack.empty() ? "main" : call_stack.back(), stopped.file,
                                      stopped.line, stopped.column});
    // The last routine already has its frame, so the walk starts one below it: for A, B, C the
    // frames are C, B, A. An empty or one-entry stack adds nothing here.
    for (std::size_t i = call_stack.size(); i-- > 1;)
        frames.push_back(StackFrameRecord{call_stack[i - 1], std::nullopt, 0, 0});
    return frames;
}

std::vector<ThreadRecord> thread_records(const VariableRegistry& registry, std::uint64_t current) {
    std::vector<ThreadRecord> records;
    for (const std::uint64_t id : registry.thread_ids()) {
        ThreadRecord record;
        record.id = thread_id_text(id);
        record.name = id == current ? "current" : "thread-" + record.id;
        // Without a snapshot for this id the record is still listed, with its depth and count left
        // at their defaults.
        if (const std::optional<ThreadSnapshot> snapshot = registry.thread_snapshot(id)) {
            record.depth = snapshot->depth;
            record.variable_count = snapshot->variable_count;
        }
        records.push_back(std::move(record));
    }
    return records;
}

debug_event::Evaluated evaluate_name(Interpreter& interpreter, std::string_view expression) {
    std::string name = upper_name(expression);
    const Value value = interpreter.get_variable(name);
    // Looked up apart from the value, because reading a name yields a value even when the registry
    // holds no such variable.
    const bool found = !interpreter.registry().find_variables(expression).empty();
    return debug_event::Evaluated{std::move(name), format_debug_value(value),
                                  std::string(value.type_name()), found};
}

}  // namespace velto::core

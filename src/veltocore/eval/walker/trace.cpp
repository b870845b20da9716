// The statement trace (VELTOCORE_TRACE): one line per statement on standard error.
#include <algorithm>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unordered_map>

#include "veltobase/log.hpp"
#include "veltocore/eval/walker/execute.hpp"
#include "veltocore/value/position_text.hpp"

namespace velto::core {

namespace {

// Shorthand for the list-shaped parts of the tree; it and collect_expression_names call each
// other, so nested lists are followed to any depth.
void walk(const std::vector<ast::Expr>& list, std::vector<std::string>& names) {
    for (const ast::Expr& e : list) collect_expression_names(e, names);
}

// Source lines by file name, for the trace only; a file that cannot be read is tried again.
std::optional<std::string> source_line(const ast::SourcePosition& position) {
    if (!position.file || position.line == 0) return std::nullopt;
    // One cache serves all threads. The lock is held while a file is read, so two threads never
    // load the same file twice, and the returned copy is made before it is released.
    static std::mutex mutex;
    static std::unordered_map<std::string, std::vector<std::string>> cache;
    std::lock_guard lock(mutex);
    auto it = cache.find(*position.file);
    if (it == cache.end()) {
        // Binary mode leaves line ends as they are on every platform; the carriage return of a
        // CRLF file is then removed by hand.
        std::ifstream in(*position.file, std::ios::binary);
        if (!in) return std::nullopt;
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // Blank lines are stored too, since a line's place in the vector is its number less
            // one.
            lines.push_back(line);
        }
        it = cache.emplace(*position.file, std::move(lines)).first;
    }
    if (position.line > it->second.size()) return std::nullopt;
    return it->second[position.line - 1];
}

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    // Blank text has no first character to keep, and substr would throw when given npos as its
    // start.
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    // For "  PRINT A" plus a tab, first is 2 and last is 8, so 7 characters are kept.
    return std::string(text.substr(first, last - first + 1));
}

// Gathers the names a statement mentions, in order of first appearance, for trace_statement to
// look up. A kind without a branch here gives an empty list, and its trace line then has no
// braces.
std::vector<std::string> statement_names(const ast::Statement& statement) {
    std::vector<std::string> names;
    const auto& kind = statement.kind;
    if (const auto* s = kind.get_if<ast::Assignment>()) {
        collect_target_names(s->target, names);
        collect_expression_names(s->value, names);
    } else if (const auto* s = kind.get_if<ast::Print>()) {
        walk(s->items, names);
        if (s->rate) collect_expression_names(*s->rate, names);
    } else if (const auto* s = kind.get_if<ast::If>()) {
        // Only the condition is taken, as for WHILE below; names used inside the body are not part
        // of this statement's line.
        collect_expression_names(s->condition, names);
    } else if (const auto* s = kind.get_if<ast::While>()) {
        collect_expression_names(s->condition, names);
    } else if (const auto* s = kind.get_if<ast::For>()) {
        // The loop variable is a bare name and not an expression node, so the collectors would not
        // find it; it is pushed directly, ahead of the names in the bounds.
        names.push_back(upper_name(s->variable.view()));
        collect_expression_names(s->start, names);
        collect_expression_names(s->end, names);
        if (s->step) collect_expression_names(*s->step, names);
    } else if (const auto* s = kind.get_if<ast::ForEach>()) {
        names.push_back(upper_name(s->variable.view()));
        collect_expression_names(s->array, names);
    } else if (const auto* s = kind.get_if<ast::Return>()) {
        if (s->value) collect_expression_names(*s->value, names);
    } else if (const auto* s = kind.get_if<ast::CallBasic>()) {
        walk(s->args, names);
    } else if (const auto* s = kind.get_if<ast::SetState>()) {
        collect_expression_names(s->state, names);
    } else if (const auto* s = kind.get_if<ast::Const>()) {
        names.push_back(upper_name(s->name.view()));
        collect_expression_names(s->value, names);
    } else if (const auto* s = kind.get_if<ast::Delay>()) {
        collect_expression_names(s->duration, names);
    } else if (const auto* s = kind.get_if<ast::DelayUntil>()) {
        collect_expression_names(s->condition, names);
        if (s->timeout) collect_expression_names(*s->timeout, names);
    }
    // The graphics and sound kinds add their operands here as their handlers land.
    std::vector<std::string> unique;
    // Keeps the first of equal names without sorting: A = A + B collects A, A, B and leaves A, B.
    // The linear search suits the few names of one statement, and moving is fine because the old
    // list is dropped afterwards.
    for (std::string& name : names)
        if (std::find(unique.begin(), unique.end(), name) == unique.end())
            unique.push_back(std::move(name));
    return unique;
}

}  // namespace

// Appends the variable names of an expression, left to right and with duplicates, which
// statement_names removes later. Node kinds without a branch add nothing, so a new kind that holds
// subexpressions needs its own branch or its names stay out of the trace.
void collect_expression_names(const ast::Expr& expression, std::vector<std::string>& names) {
    std::visit(
        [&](const auto& node) {
            using T = std::decay_t<decltype(node)>;
            if constexpr (std::is_same_v<T, ast::Variable>) {
                names.push_back(node.name.text());
            } else if constexpr (std::is_same_v<T, ast::Deref>) {
                collect_expression_names(*node.target, names);
            } else if constexpr (std::is_same_v<T, ast::MemberAccess>) {
                collect_expression_names(*node.object, names);
            } else if constexpr (std::is_same_v<T, ast::Unary>) {
                collect_expression_names(*node.operand, names);
            } else if constexpr (std::is_same_v<T, ast::Call>) {
                // The called name itself is left out, because every collected name is later looked
                // up as a variable.
                walk(node.args, names);
            } else if constexpr (std::is_same_v<T, ast::Subscript>) {
                collect_expression_names(*node.target, names);
                walk(node.args, names);
            } else if constexpr (std::is_same_v<T, ast::CoordLiteral>) {
                walk(node.components, names);
            } else if constexpr (std::is_same_v<T, ast::ArrayLiteral>) {
                walk(node.elements, names);
            } else if constexpr (std::is_same_v<T, ast::MutationLiteral>) {
                for (const auto& point : node.points) {
                    collect_expression_names(point.x, names);
                    collect_expression_names(point.y, names);
                }
            } else if constexpr (std::is_same_v<T, ast::ObjectLiteral>) {
                for (const auto& entry : node.entries) collect_expression_names(entry.value, names);
            } else if constexpr (std::is_same_v<T, ast::Binary>) {
                collect_expression_names(*node.left, names);
                collect_expression_names(*node.right, names);
            }
        },
        expression.node);
}

// Does for an assignment's left side what collect_expression_names does for values. The base comes
// before its indices, so a target like A(I).X goes from member to subscript to variable and gives
// A, then I; the member name is not added.
void collect_target_names(const ast::LValue& target, std::vector<std::string>& names) {
    std::visit(
        [&](const auto& node) {
            using T = std::decay_t<decltype(node)>;
            if constexpr (std::is_same_v<T, ast::LValue::Variable>) {
                names.push_back(node.name.text());
            } else if constexpr (std::is_same_v<T, ast::LValue::Member>) {
                collect_target_names(*node.base, names);
            } else if constexpr (std::is_same_v<T, ast::LValue::Subscript>) {
                collect_target_names(*node.base, names);
                walk(node.indices, names);
            } else {
                // Every remaining kind of target must hold an expression called target, or this
                // branch does not compile.
                collect_expression_names(*node.target, names);
            }
        },
        target.node);
}

// Builds one line of the form "[main] position > ROUTINE {A=..., B=...} | source text". The values
// are those the variables hold at the moment of the call.
void trace_statement(Interpreter& interpreter, const ast::Statement& statement,
                     const std::optional<std::string>& source_text) {
    // Leaving first keeps an untraced run from paying for the name lists, lookups and strings
    // below.
    if (!trace_enabled()) return;
    const ast::SourcePosition& position = statement.position;
    std::string line = "[" + interpreter.thread_label().value_or("main") + "] ";
    line += source_position_text(position.file.get(), position.line, position.column);
    for (const std::string& routine : interpreter.call_stack()) line += " > " + routine;
    const std::vector<std::string> names = statement_names(statement);
    if (!names.empty()) {
        line += " {";
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i > 0) line += ", ";
            line += names[i] + "=";
            interpreter.get_variable(names[i]).fmt_display(line);
        }
        line += "}";
    }
    line += " | ";
    // Text given by the caller wins, and the file on disk is read only without it. When neither
    // has the line, the trace still ends in the bare separator.
    const std::optional<std::string> text = source_text ? source_text : source_line(position);
    if (text) line += trimmed(*text);
    line += "\n";
    // The line goes out in a single call, newline included, instead of piece by piece.
    velto::log::raw(line);
}

}  // namespace velto::core

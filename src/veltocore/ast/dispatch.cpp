// The statement dispatcher and the build entry points: each statement pair goes, through its
// grouping rules, to the builder of its rule; a failed build comes back as an error value.
#include <exception>
#include <new>
#include <string>
#include <utility>

#include "veltocore/ast/build.hpp"
#include "veltocore/ast/build_failure.hpp"
#include "veltocore/ast/statement_rules.hpp"

namespace velto::ast {

namespace {

using core::Pair;
using core::Rule;

// Walks down first children until the rule names a fieldless kind or a builder. `at` is passed on
// unchanged through the descent, so a builder gets the place its caller chose, not that of the
// nested pair. The three rule lists share one switch, so a rule entered in two of them fails to
// compile as a duplicate case label.
StatementKind dispatch_kind(const BuildContext& ctx, const Pair& start, TextPlace at) {
    const Pair* pair = &start;
    for (;;) {
        switch (pair->rule) {
#define VELTO_AST_GROUPING_CASE(rule) case Rule::rule:
            VELTO_GROUPING_STATEMENT_RULES(VELTO_AST_GROUPING_CASE)
#undef VELTO_AST_GROUPING_CASE
            pair = &first_child(ctx, *pair);
            // Restarts the for loop, so the child's own rule is switched on next; grouping rules
            // may nest to any depth.
            continue;
#define VELTO_AST_FIELDLESS_CASE(rule, kind) \
    case Rule::rule:                         \
        return kind{};
            VELTO_FIELDLESS_STATEMENT_RULES(VELTO_AST_FIELDLESS_CASE)
#undef VELTO_AST_FIELDLESS_CASE
#define VELTO_AST_BUILT_CASE(rule, builder) \
    case Rule::rule:                        \
        return builder(ctx, *pair, at);
            VELTO_BUILT_STATEMENT_RULES(VELTO_AST_BUILT_CASE)
#undef VELTO_AST_BUILT_CASE
            default:
                ctx.unreachable("Unexpected statement rule: " +
                                std::string(core::rule_name(pair->rule)));
        }
    }
}

BuildRefusal placed(const BuildFailure& failure, const core::LineMap* line_map) {
    BuildRefusal refusal{failure.message, std::nullopt, 0, 0};
    if (!failure.place) return refusal;
    refusal.line = failure.place->line;
    refusal.column = failure.place->column;
    if (line_map != nullptr && refusal.line >= 1 && refusal.line <= line_map->size()) {
        const core::LineMapEntry& entry = (*line_map)[refusal.line - 1];
        if (entry.file) refusal.file = *entry.file;
        refusal.line = entry.line;
    }
    return refusal;
}

std::string describe(const BuildRefusal& refusal) {
    if (refusal.line == 0) return refusal.message;
    std::string where = refusal.file ? *refusal.file + ", " : std::string();
    return refusal.message + " (" + where + "line " + std::to_string(refusal.line) + ", column " +
           std::to_string(refusal.column) + ")";
}

// Shared by all entry points; a null `line_map` leaves positions as the tree has them.
std::variant<Program, BuildRefusal> build(const core::ParseTree& tree,
                                          const core::LineMap* line_map) {
    const BuildContext ctx(tree);
    try {
        if (tree.pairs().empty()) ctx.unreachable("no program pair to build");
        const Pair& program_pair = tree.pairs().front();
        if (program_pair.rule != Rule::program) {
            ctx.unreachable("expected a program pair, found " +
                            std::string(core::rule_name(program_pair.rule)));
        }
        Program program;
        program.statements = build_block(ctx, program_pair);
        // Runs only once the whole tree is built, so places met during the build still count lines
        // as the parse tree does, and placed() maps a failure's line just once.
        if (line_map != nullptr) {
            for (Statement& statement : program.statements) apply_line_map(statement, *line_map);
        }
        return program;
    } catch (const BuildFailure& failure) {
        return placed(failure, line_map);
    } catch (const std::bad_alloc&) {
        // std::bad_alloc derives from std::exception, so its handler must come before the general
        // one to be reached.
        return BuildRefusal{"internal error: out of memory while building the program",
                            std::nullopt, 0, 0};
    } catch (const std::exception& error) {
        return BuildRefusal{std::string("internal error: ") + error.what(), std::nullopt, 0, 0};
    }
}

velto::Result<Program> described(std::variant<Program, BuildRefusal> built) {
    if (auto* refusal = std::get_if<BuildRefusal>(&built))
        return velto::make_error(describe(*refusal));
    // Moved out, so the finished tree is not copied.
    return std::get<Program>(std::move(built));
}

}  // namespace

// The file pointer starts out null; line and column come from `at`.
Statement dispatch_statement_rule(const BuildContext& ctx, const Pair& pair, TextPlace at) {
    return Statement{dispatch_kind(ctx, pair, at), SourcePosition{nullptr, at.line, at.column}};
}

// The kind comes from the first child, but the position is that of the enclosing statement pair.
Statement build_statement(const BuildContext& ctx, const Pair& pair) {
    // Further children (a trailing comment) carry no statement.
    return dispatch_statement_rule(ctx, first_child(ctx, pair), ctx.place(pair));
}

Block build_block(const BuildContext& ctx, const Pair& pair) {
    Block block;
    // An upper bound: with five children of which three are statements, room for five is made and
    // three are stored.
    block.reserve(pair.inner.size());
    for (const Pair& child : pair.inner) {
        if (child.rule == Rule::statement) block.push_back(build_statement(ctx, child));
    }
    return block;
}

velto::Result<Program> build_program(const core::ParseTree& tree) {
    return described(build(tree, nullptr));
}

velto::Result<Program> build_program_with_line_map(const core::ParseTree& tree,
                                                   const core::LineMap& line_map) {
    return described(build(tree, &line_map));
}

// For callers that want the refusal's message, file, line and column as separate fields rather
// than as one text.
std::variant<Program, BuildRefusal> build_program_placed(const core::ParseTree& tree,
                                                         const core::LineMap& line_map) {
    return build(tree, &line_map);
}

}  // namespace velto::ast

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

StatementKind dispatch_kind(const BuildContext& ctx, const Pair& start, TextPlace at) {
    const Pair* pair = &start;
    for (;;) {
        switch (pair->rule) {
#define VELTO_AST_GROUPING_CASE(rule) case Rule::rule:
            VELTO_GROUPING_STATEMENT_RULES(VELTO_AST_GROUPING_CASE)
#undef VELTO_AST_GROUPING_CASE
            pair = &first_child(ctx, *pair);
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

std::string describe(const BuildFailure& failure, const core::LineMap* line_map) {
    if (!failure.place) return failure.message;
    std::size_t line = failure.place->line;
    std::string where;
    if (line_map != nullptr && line >= 1 && line <= line_map->size()) {
        const core::LineMapEntry& entry = (*line_map)[line - 1];
        if (entry.file) where = *entry.file + ", ";
        line = entry.line;
    }
    return failure.message + " (" + where + "line " + std::to_string(line) + ", column " +
           std::to_string(failure.place->column) + ")";
}

velto::Result<Program> build(const core::ParseTree& tree, const core::LineMap* line_map) {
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
        if (line_map != nullptr) {
            for (Statement& statement : program.statements) apply_line_map(statement, *line_map);
        }
        return program;
    } catch (const BuildFailure& failure) {
        return velto::make_error(describe(failure, line_map));
    } catch (const std::bad_alloc&) {
        return velto::make_error("internal error: out of memory while building the program");
    } catch (const std::exception& error) {
        return velto::make_error(std::string("internal error: ") + error.what());
    }
}

}  // namespace

Statement dispatch_statement_rule(const BuildContext& ctx, const Pair& pair, TextPlace at) {
    return Statement{dispatch_kind(ctx, pair, at), SourcePosition{nullptr, at.line, at.column}};
}

Statement build_statement(const BuildContext& ctx, const Pair& pair) {
    // Further children (a trailing comment) carry no statement.
    return dispatch_statement_rule(ctx, first_child(ctx, pair), ctx.place(pair));
}

Block build_block(const BuildContext& ctx, const Pair& pair) {
    Block block;
    block.reserve(pair.inner.size());
    for (const Pair& child : pair.inner) {
        if (child.rule == Rule::statement) block.push_back(build_statement(ctx, child));
    }
    return block;
}

velto::Result<Program> build_program(const core::ParseTree& tree) {
    return build(tree, nullptr);
}

velto::Result<Program> build_program_with_line_map(const core::ParseTree& tree,
                                                   const core::LineMap& line_map) {
    return build(tree, &line_map);
}

}  // namespace velto::ast

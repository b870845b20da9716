// Builder of PATTERN blocks: the name, includes and loop flag, and the steps (waits, one-shot
// commands and behaviour steps) that the sprite world runs in order.
#include <optional>
#include <utility>
#include <vector>

#include "veltocore/ast/media_builders.hpp"

namespace velto::ast {

namespace {

using core::Pair;
using core::Rule;

// Builds a pattern node by walking its pairs once and turning each step line into one entry of a
// step list, in source order. A line is passed to the builder for waits, commands or behaviours
// according to its first child of a known kind. Those builders share small helpers that fetch an
// expression, either as an optional or with an empty string literal in its place. Commands and
// modes are variants, so the choice made here is what later stages see.
Expr empty_string() {
    return Expr(String{});
}

// The first `expression` child of a clause or command, if it has one.
OptExpr first_expression(const BuildContext& ctx, const Pair& pair) {
    const Pair* expression = find_child(pair, Rule::expression);
    if (expression == nullptr) return std::nullopt;
    return OptExpr(build_expression(ctx, *expression));
}

// For fields that must hold an expression. Use first_expression where the difference between
// absent and empty matters, as it does for FADE and WHEN.
Expr first_expression_or_empty(const BuildContext& ctx, const Pair& pair) {
    OptExpr expression = first_expression(ctx, pair);
    return expression ? std::move(*expression) : empty_string();
}

PatternStep build_waitfor(const BuildContext& ctx, const Pair& pair) {
    std::vector<Expr> operands = build_expression_list(ctx, pair);
    PatternStep::WaitForStep wait;
    // The first operand is the condition and the second the timeout. With one operand the timeout
    // stays unset; with none the condition is an empty string literal.
    wait.condition = operands.empty() ? empty_string() : std::move(operands[0]);
    if (operands.size() > 1) wait.timeout = std::move(operands[1]);
    return PatternStep{std::move(wait)};
}

PatternStep build_behavior_step(const BuildContext& ctx, const Pair& pair) {
    PatternStep::BehaviorStep step;
    // Set first so the step has a name expression even if no expression child turns up.
    step.name = empty_string();
    // The clauses are gathered before the mode is chosen, so DURATION and WHEN may come in either
    // order.
    OptExpr ticks;
    OptExpr condition;
    for (const Pair& child : pair.inner) {
        if (child.rule == Rule::expression) {
            step.name = build_expression(ctx, child);
        } else if (child.rule == Rule::pattern_duration_clause) {
            ticks = first_expression(ctx, child);
        } else if (child.rule == Rule::pattern_when_clause) {
            condition = first_expression(ctx, child);
        }
    }
    // Both together must be tested first. If ticks alone were tested ahead of it, a step with 30
    // ticks and a condition would become a plain Duration and lose the condition. With neither
    // clause the mode keeps its initial value.
    if (ticks && condition) {
        step.mode =
            StepModeExpr{StepModeExpr::DurationWhen{std::move(*ticks), std::move(*condition)}};
    } else if (ticks) {
        step.mode = StepModeExpr{StepModeExpr::Duration{std::move(*ticks)}};
    } else if (condition) {
        step.mode = StepModeExpr{StepModeExpr::When{std::move(*condition)}};
    }
    return PatternStep{std::move(step)};
}

// Returns nullopt for a pair that is no command, which lets the caller offer it every child and
// skip the rest.
std::optional<PatternCommand> build_command(const BuildContext& ctx, const Pair& pair) {
    switch (pair.rule) {
        case Rule::pattern_show_cmd:
            return PatternCommand{PatternCommand::Show{}};
        case Rule::pattern_hide_cmd:
            return PatternCommand{PatternCommand::Hide{}};
        case Rule::pattern_disable_cmd:
            return PatternCommand{PatternCommand::Disable{}};
        case Rule::pattern_solid_cmd:
            return PatternCommand{PatternCommand::Solid{}};
        case Rule::pattern_ghost_cmd:
            return PatternCommand{PatternCommand::Ghost{}};
        case Rule::pattern_fade_cmd:
            // The operand may be missing here and is passed on as absent, whereas the commands
            // below replace a missing one with an empty string.
            return PatternCommand{PatternCommand::Fade{first_expression(ctx, pair)}};
        case Rule::pattern_retag_cmd:
            return PatternCommand{PatternCommand::Retag{first_expression_or_empty(ctx, pair)}};
        case Rule::pattern_gotopattern_cmd:
            return PatternCommand{
                PatternCommand::GotoPattern{first_expression_or_empty(ctx, pair)}};
        case Rule::pattern_bevent_cmd:
            // The sync flag is the mere presence of its pair; the content of that pair is not
            // read.
            return PatternCommand{
                PatternCommand::BEvent{first_expression_or_empty(ctx, pair),
                                       find_child(pair, Rule::pattern_bevent_sync) != nullptr}};
        default:
            return std::nullopt;
    }
}

PatternStep build_command_step(const BuildContext& ctx, const Pair& pair) {
    // The step needs some command to be constructed, so Show stands in until a child supplies the
    // real one.
    PatternStep::CommandStep step{PatternCommand{PatternCommand::Show{}}, {}};
    for (const Pair& child : pair.inner) {
        if (child.rule == Rule::pattern_when_clause) {
            // The WHEN clause is held beside the command, not inside it, so any command can carry
            // a condition, before or after it in the text.
            step.when_condition = first_expression(ctx, child);
        } else if (std::optional<PatternCommand> command = build_command(ctx, child)) {
            step.cmd = std::move(*command);
        }
    }
    return PatternStep{std::move(step)};
}

// The STEP word is passed over; the first child of a step kind decides.
std::optional<PatternStep> build_pattern_step(const BuildContext& ctx, const Pair& pair) {
    for (const Pair& child : pair.inner) {
        switch (child.rule) {
            case Rule::pattern_waitfor_step:
                return build_waitfor(ctx, child);
            case Rule::pattern_command_step:
                return build_command_step(ctx, child);
            case Rule::pattern_behavior_step:
                return build_behavior_step(ctx, child);
            default:
                break;
        }
    }
    // A line with no known step kind yields nothing, and build_pattern_def then adds no step for
    // it.
    return std::nullopt;
}

}  // namespace

StatementKind build_pattern_def(const BuildContext& ctx, const Pair& pair, TextPlace) {
    PatternDef def;
    // An unnamed pattern gets an empty string literal as its name.
    def.name = empty_string();
    for (const Pair& child : pair.inner) {
        switch (child.rule) {
            case Rule::expression:
                def.name = build_expression(ctx, child);
                break;
            case Rule::includes_clause:
                def.includes = build_expression_list(ctx, child);
                break;
            case Rule::pattern_loop_mod:
                // The modifier is a bare word: its pair being there is enough.
                def.is_loop = true;
                break;
            case Rule::pattern_body:
                for (const Pair& line : child.inner) {
                    if (line.rule != Rule::pattern_step) continue;
                    if (std::optional<PatternStep> step = build_pattern_step(ctx, line)) {
                        // Appended in source order, which has to be kept because the steps run in
                        // that order.
                        def.steps.push_back(std::move(*step));
                    }
                }
                break;
            default:
                break;
        }
    }
    return def;
}

}  // namespace velto::ast

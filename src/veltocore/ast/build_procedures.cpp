// Builders of SUB and FUNCTION definitions and declarations, RETURN, the CALL forms, EVENT,
// the STOP forms, DELAY, COOLDOWN and RANDOMIZE.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "veltocore/ast/core_builders.hpp"

namespace velto::ast {

namespace {

using core::Pair;
using core::Rule;

// Builds the nodes for defining, declaring, calling and stopping routines, and for the small
// timing statements. Three collecting helpers read the shared shapes: one for parameters, one for
// routine headers and one for calls that register under an id. The public builders then move the
// parts they need into their own node and drop the others. Calls enter through a dispatcher that
// looks at the inner rule, and a basic call is split again into a direct one and one through a
// variable.
Param build_param(const BuildContext& ctx, const Pair& pair) {
    Param param;
    for (const Pair& child : pair.inner) {
        if (child.rule == Rule::ident) {
            param.name = ctx.name(child);
        } else if (child.rule == Rule::param_mode) {
            // A mode other than BYREF leaves by_ref false. mode_given records that a mode was
            // written at all, so an explicit by-value parameter can be told from one with no mode.
            param.by_ref = ctx.upper(child) == "BYREF";
            param.mode_given = true;
        }
    }
    return param;
}

// Name, parameters and, when the rule has one, the body of a routine header.
struct RoutineParts {
    Name name;
    // Set at the first identifier, so that a later one cannot replace the routine's name.
    bool named = false;
    std::vector<Param> params;
    Block body;
    // Filled when the header has a type_name child. build_define_function is the one that passes
    // it on.
    std::optional<DeclaredType> type;
};

// Accepts definitions and declarations alike: a rule without a block leaves the default body, one
// without a param_list an empty vector. A missing name is not reported and stays an empty Name.
RoutineParts routine_parts(const BuildContext& ctx, const Pair& pair) {
    RoutineParts parts;
    for (const Pair& child : pair.inner) {
        switch (child.rule) {
            case Rule::ident:
                if (!parts.named) parts.name = ctx.name(child);
                parts.named = true;
                break;
            case Rule::param_list:
                parts.params = build_param_list(ctx, child);
                break;
            case Rule::block:
                parts.body = build_block(ctx, child);
                break;
            case Rule::type_name:
                parts.type = parse_declared_type(ctx.trimmed(child));
                break;
            default:
                break;
        }
    }
    return parts;
}

// The texts of the call target's parts joined with "."; with `with_deref` the "&" counts as a
// part of its own.
std::string dotted_target(const BuildContext& ctx, const Pair& target, bool with_deref) {
    std::string dotted;
    for (const Pair& part : target.inner) {
        if (part.rule != Rule::ident && !(with_deref && part.rule == Rule::call_deref)) continue;
        // The separator goes in front of every part but the first. The parts menu and open give
        // "MENU.OPEN", and no dot is left at the end.
        if (!dotted.empty()) dotted += '.';
        dotted += ctx.upper(part);
    }
    return dotted;
}

// The target, arguments and name that every registering CALL form shares.
struct RegisteringCall {
    Name target;
    std::vector<Expr> args;
    // Empty if the call has no string child.
    std::string id;
};

// Reads the children by rule and not by position, so their order does not matter. Expressions,
// modes and units are left alone here; build_call_timer picks those up in a second pass.
RegisteringCall registering_call(const BuildContext& ctx, const Pair& pair) {
    RegisteringCall call;
    for (const Pair& child : pair.inner) {
        switch (child.rule) {
            case Rule::call_target:
                // The "&" is kept in the name, so a target reached through a variable remains
                // distinguishable from a direct one: "&" and handler give "&.HANDLER".
                call.target = Name(dotted_target(ctx, child, true));
                break;
            case Rule::arg_list:
                call.args = build_expression_list(ctx, child);
                break;
            case Rule::string:
                call.id = ctx.unquoted(child);
                break;
            default:
                break;
        }
    }
    return call;
}

StatementKind build_call_timer(const BuildContext& ctx, const Pair& pair) {
    RegisteringCall call = registering_call(ctx, pair);
    // Defaults for what the statement leaves out: an interval of 1.0, no AFTER mode, and seconds
    // as the unit.
    CallTimer timer{
        std::move(call.target), std::move(call.args), std::move(call.id), Expr(Number{1.0}), false,
        TimeUnit::Seconds};
    for (const Pair& child : pair.inner) {
        switch (child.rule) {
            case Rule::expression:
                // The interval is a direct expression child. The routine's arguments sit inside
                // arg_list and so cannot be mistaken for it.
                timer.interval = build_expression(ctx, child);
                break;
            case Rule::timer_mode:
                // The word is upper-cased before comparing, so its case in the source is
                // irrelevant. Other mode words leave the flag false.
                timer.after = ctx.upper(child) == "AFTER";
                break;
            case Rule::time_unit: {
                const std::string unit = ctx.upper(child);
                // The interval expression is not converted: 5 MINUTES is stored as interval 5 with
                // unit Minutes, and whoever reads the node has to apply both.
                timer.unit = unit == "MILLISECONDS"                  ? TimeUnit::Milliseconds
                             : unit == "MINUTE" || unit == "MINUTES" ? TimeUnit::Minutes
                                                                     : TimeUnit::Seconds;
                break;
            }
            default:
                break;
        }
    }
    return timer;
}

// For thread, render and event calls, whose nodes start with the same three members. The braces
// fill them by position, so a new Kind must declare target, arguments and id in this order.
template <typename Kind>
Kind build_registering(const BuildContext& ctx, const Pair& pair) {
    RegisteringCall call = registering_call(ctx, pair);
    return Kind{std::move(call.target), std::move(call.args), std::move(call.id)};
}

// An absent literal gives nullopt and an empty one gives an empty string, a difference the STOP
// builders keep.
std::optional<std::string> optional_string(const BuildContext& ctx, const Pair& pair) {
    if (const Pair* literal = find_child(pair, Rule::string)) return ctx.unquoted(*literal);
    return std::nullopt;
}

}  // namespace

// Adds parameters in the order written, and call arguments are matched to nothing here. A list
// without param children gives an empty vector.
std::vector<Param> build_param_list(const BuildContext& ctx, const Pair& pair) {
    std::vector<Param> params;
    for (const Pair& child : pair.inner) {
        if (child.rule == Rule::param) params.push_back(build_param(ctx, child));
    }
    return params;
}

StatementKind build_function_def(const BuildContext& ctx, const Pair& pair, TextPlace) {
    // The AS type of a FUNCTION header is accepted and not kept.
    RoutineParts parts = routine_parts(ctx, pair);
    return FunctionDef{std::move(parts.name), std::move(parts.params), std::move(parts.body)};
}

StatementKind build_sub_def(const BuildContext& ctx, const Pair& pair, TextPlace) {
    RoutineParts parts = routine_parts(ctx, pair);
    return SubDef{std::move(parts.name), std::move(parts.params), std::move(parts.body)};
}

StatementKind build_define_function(const BuildContext& ctx, const Pair& pair, TextPlace) {
    RoutineParts parts = routine_parts(ctx, pair);
    // A declaration has no body, so the name, the parameters and the optional type are all that is
    // handed on.
    return DefineFunction{std::move(parts.name), std::move(parts.params), parts.type};
}

// Unlike a function declaration it has no type to pass on; one found by routine_parts would be
// dropped here.
StatementKind build_define_sub(const BuildContext& ctx, const Pair& pair, TextPlace) {
    RoutineParts parts = routine_parts(ctx, pair);
    return DefineSub{std::move(parts.name), std::move(parts.params)};
}

// A bare RETURN leaves the value as Return initialises it, so no zero or empty literal is made up
// for it.
StatementKind build_return(const BuildContext& ctx, const Pair& pair, TextPlace) {
    Return result;
    if (const Pair* value = find_child(pair, Rule::expression)) {
        result.value = build_expression(ctx, *value);
    }
    return result;
}

// The outer pair is a wrapper and its first child is the actual form. A new form needs a case
// here, otherwise it ends in unreachable with the rule's name in the message.
StatementKind build_call(const BuildContext& ctx, const Pair& pair, TextPlace at) {
    const Pair& form = first_child(ctx, pair);
    switch (form.rule) {
        case Rule::call_basic_stmt:
            return build_call_basic(ctx, form, at);
        case Rule::call_timer_stmt:
            return build_call_timer(ctx, form);
        case Rule::call_thread_stmt:
            return build_registering<CallThread>(ctx, form);
        case Rule::call_render_stmt:
            return build_registering<CallRender>(ctx, form);
        case Rule::call_event_stmt:
            return build_registering<CallEvent>(ctx, form);
        default:
            ctx.unreachable("Unexpected call variant: " + std::string(core::rule_name(form.rule)));
    }
}

StatementKind build_call_basic(const BuildContext& ctx, const Pair& pair, TextPlace) {
    const Pair& target = first_child(ctx, pair);
    if (target.rule != Rule::call_target) ctx.unreachable();
    // Without the "&", because the deref case is expressed by the node type below and the variable
    // must be looked up by its plain name.
    Name name(dotted_target(ctx, target, false));
    const Pair* args = find_child(pair, Rule::arg_list);
    // A call without an argument list gets an empty vector, the same as one whose list is empty.
    std::vector<Expr> arguments =
        args == nullptr ? std::vector<Expr>{} : build_expression_list(ctx, *args);
    if (find_child(target, Rule::call_deref) != nullptr) {
        // The variable's value, not its name, chooses the routine when the call runs.
        return CallDeref{Expr(Variable{std::move(name)}), std::move(arguments)};
    }
    return CallBasic{std::move(name), std::move(arguments)};
}

StatementKind build_event(const BuildContext& ctx, const Pair& pair, TextPlace) {
    // Here a missing literal and an empty one come out alike, both as an empty string.
    return Event{optional_string(ctx, pair).value_or(std::string())};
}

StatementKind build_stop_timer(const BuildContext& ctx, const Pair& pair, TextPlace) {
    // The optional is passed on as it is, so STOP without an id stays distinct from STOP with an
    // empty one. The thread and render forms below do the same.
    return StopTimer{optional_string(ctx, pair)};
}

StatementKind build_stop_thread(const BuildContext& ctx, const Pair& pair, TextPlace) {
    return StopThread{optional_string(ctx, pair)};
}

StatementKind build_stop_render(const BuildContext& ctx, const Pair& pair, TextPlace) {
    return StopRender{optional_string(ctx, pair)};
}

// The first child that is an expression or an UNTIL clause decides the form and ends the search.
StatementKind build_delay(const BuildContext& ctx, const Pair& pair, TextPlace) {
    for (const Pair& child : pair.inner) {
        if (child.rule == Rule::expression) return Delay{build_expression(ctx, child)};
        if (child.rule != Rule::delay_until) continue;
        DelayUntil until{Expr(String{}), {}};
        // Tells the first expression from the second, since the condition already holds an empty
        // placeholder that cannot show whether it was set.
        bool have_condition = false;
        for (const Pair& part : child.inner) {
            if (part.rule != Rule::expression) continue;
            if (!have_condition) {
                until.condition = build_expression(ctx, part);
                have_condition = true;
            } else {
                // The second expression is the timeout, and the loop stops there. With one
                // expression the timeout stays unset.
                until.timeout = build_expression(ctx, part);
                break;
            }
        }
        return until;
    }
    // Reached when neither form is found: a delay of 0.
    return Delay{Number{0.0}};
}

StatementKind build_cooldown(const BuildContext& ctx, const Pair& pair, TextPlace at) {
    // The duration and the block are read by fixed position, so both have to exist. Their rules
    // are not checked here.
    if (pair.inner.size() < 2) ctx.unreachable();
    // Keyed on its place in the parsed text: each COOLDOWN statement has a timer of its own.
    return Cooldown{build_expression(ctx, pair.inner[0]), build_block(ctx, pair.inner[1]),
                    SourcePosition{nullptr, at.line, at.column}};
}

// The seed is optional. Without one it keeps its initial state, so the node shows whether the
// source supplied a seed.
StatementKind build_randomize(const BuildContext& ctx, const Pair& pair, TextPlace) {
    Randomize randomize;
    if (const Pair* seed = find_child(pair, Rule::expression)) {
        randomize.seed = build_expression(ctx, *seed);
    }
    return randomize;
}

}  // namespace velto::ast

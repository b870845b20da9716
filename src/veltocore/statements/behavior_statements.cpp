// The behaviour, pattern and mutation statements: BEHAVIOR and PATTERN definitions (with their
// includes), SET SPRITE BEHAVIOR, SET SPRITE PATTERN, SET MUTATION and SET MUTATIONPOINT.
// Definitions live only in the sprite world and the pattern runtime, whose tick runs them; the
// engine hears of nothing here but a behaviour removal's update and the new points of a
// registered mutation.
#include "veltocore/eval/walker/execute.hpp"
#include "veltocore/statements/behavior_commands.hpp"
#include "veltocore/statements/handlers.hpp"
#include "veltocore/statements/sprite_support.hpp"

namespace velto::core {

namespace {

// Behaviour and pattern names may be any expression; the displayed text is the name. Unlike image
// names, it gets no change of case here.
std::string name_of(const ast::Expr& operand, Interpreter& interpreter) {
    return evaluate_expression(operand, interpreter).display();
}

// The id of a statement that changes an existing sprite; none when refused or missing.
std::optional<std::uint16_t> existing_sprite(const ast::Expr& operand, std::string_view keyword,
                                             Interpreter& interpreter) {
    const std::uint16_t id = sprite_id_arg(operand, interpreter);
    // The ownership check runs first, and a refusal there skips the check that the sprite exists.
    if (!check_sprite_owner(interpreter, id, keyword) || !require_sprite(interpreter, id, keyword))
        return std::nullopt;
    return id;
}

// The variable's Mutation, none when it holds anything else.
std::optional<Mutation> mutation_of(const ast::Name& variable, Interpreter& interpreter) {
    // Works on a value taken from the variable, so a caller that changes the Mutation must hand it
    // to store_mutation for the variable to see the change.
    const Value value = interpreter.get_variable(variable);
    if (!value.is_mutation()) return std::nullopt;
    return value.as_mutation();
}

// Every write of a Mutation in these statements passes through here and has to state the
// registered flag. SET MUTATIONPOINT later reads that flag to decide whether the sprite world and
// the engine must be told.
void store_mutation(const ast::Name& variable, Mutation mutation, bool registered,
                    Interpreter& interpreter) {
    mutation.registered = registered;
    interpreter.assign_variable(variable, Value::from_mutation(std::move(mutation)));
}

}  // namespace

// Blocks are defined one after another, so a block can include one that stands before it in the
// same statement. Each definition is flattened: included commands come first, in include order,
// then the block's own. Because the commands are taken over at this moment, redefining an included
// behaviour later does not alter this one.
void execute(const ast::BehaviorDef& statement, const ast::Statement&, Interpreter& interpreter) {
    SpriteWorld& world = *interpreter.shared().sprites;
    for (const ast::BehaviorBlock& block : statement.behaviors) {
        const std::string name = name_of(block.name, interpreter);
        std::vector<gfxproto::BehaviorCmd> commands;
        BehaviorParamValues params;
        for (const ast::Expr& include : block.includes) {
            const std::string included = name_of(include, interpreter);
            std::optional<BehaviorDefinition> definition = world.get_behavior_definition(included);
            if (!definition) {
                interpreter.report_runtime_error(
                    "BEHAVIOR",
                    "BEHAVIOR \"" + name + "\" includes unknown behavior \"" + included + "\"",
                    "Make sure the included behavior is defined before this one");
                // Ends the whole statement: this block and those after it stay undefined, while
                // the blocks before it have already been defined.
                return;
            }
            // Moving is fine because the definition was returned by value and belongs to this loop
            // pass.
            commands.insert(commands.end(), std::make_move_iterator(definition->commands.begin()),
                            std::make_move_iterator(definition->commands.end()));
            // A later include overrides an earlier one: with speed 2 from the first and speed 3
            // from the second, 3 remains.
            for (auto& [param, value] : definition->params) params.insert_or_assign(param, value);
        }
        // The block's own commands are evaluated only once every include has been found, so an
        // unknown include stops the block before any of their side effects.
        std::vector<gfxproto::BehaviorCmd> own =
            evaluate_behavior_commands(block.commands, interpreter);
        commands.insert(commands.end(), std::make_move_iterator(own.begin()),
                        std::make_move_iterator(own.end()));
        // Own parameters are applied last and so win over included ones: an included speed of 3
        // with an own speed of 5 ends as 5.
        for (auto& [param, value] : behavior_param_values(block.params, interpreter))
            params.insert_or_assign(param, value);
        world.define_behavior(name, std::move(commands), std::move(params));
    }
}

// Collects the steps of the included patterns and then the statement's own into one definition.
// Steps are copied as they stand and are not evaluated here. Only this statement decides about
// looping; the loop setting of an included pattern is not taken over.
void execute(const ast::PatternDef& statement, const ast::Statement&, Interpreter& interpreter) {
    PatternRuntime& patterns = *interpreter.shared().patterns;
    PatternDefinition definition;
    definition.name = name_of(statement.name, interpreter);
    definition.looping = statement.is_loop;
    for (const ast::Expr& include : statement.includes) {
        const std::string included = name_of(include, interpreter);
        // Holding the shared pointer keeps the included pattern alive while its steps are read.
        // They must be copied, not moved, because the pattern is shared and constant.
        const std::shared_ptr<const SpritePattern> pattern = patterns.get_pattern(included);
        if (!pattern) {
            interpreter.report_runtime_error(
                "PATTERN",
                "PATTERN \"" + definition.name + "\" includes unknown pattern \"" + included + "\"",
                "Make sure the included pattern is defined before this one");
            // Leaves before define_pattern, so a failed include defines nothing and a pattern
            // already held under this name is not replaced.
            return;
        }
        definition.steps.insert(definition.steps.end(), pattern->definition.steps.begin(),
                                pattern->definition.steps.end());
    }
    definition.steps.insert(definition.steps.end(), statement.steps.begin(), statement.steps.end());
    patterns.define_pattern(std::move(definition));
}

void execute(const ast::SetSpriteBehavior& statement, const ast::Statement&,
             Interpreter& interpreter) {
    // Ownership and existence are settled before the action is applied, so a refused sprite
    // changes neither the world nor the scene's records.
    const std::optional<std::uint16_t> id =
        existing_sprite(statement.sprite, "SET SPRITE BEHAVIOR", interpreter);
    if (!id) return;
    // The scene remembers the attach even of an unknown name.
    if (const std::optional<std::string> attached =
            apply_behavior_action(statement.action, *id, interpreter))
        interpreter.track_scene_sprite_behavior(*id, *attached);
}

void execute(const ast::SetSpritePattern& statement, const ast::Statement&,
             Interpreter& interpreter) {
    const std::optional<std::uint16_t> id =
        existing_sprite(statement.sprite, "SET SPRITE PATTERN", interpreter);
    // This exit must stay ahead of the clearing below, or a refused statement would still strip
    // the sprite of its behaviours.
    if (!id) return;
    // A sprite runs its behaviours or a pattern, not both.
    send_sprite_state(interpreter, interpreter.shared().sprites->clear_behaviors(*id));
    // The scene tracks the sprite only when the action reports true; the behaviours have been
    // cleared either way.
    if (apply_pattern_action(statement.action, *id, interpreter))
        interpreter.track_scene_sprite_pattern(*id);
}

// Attaches a behaviour to a mutation variable or takes it away. The work is done in two places
// that must agree: the sprite world holds the moving points, and the variable holds the registered
// flag.
void execute(const ast::SetMutation& statement, const ast::Statement&, Interpreter& interpreter) {
    std::optional<Mutation> mutation = mutation_of(statement.name, interpreter);
    // A variable that holds anything but a Mutation is passed over without a report.
    if (!mutation) return;
    SpriteWorld& world = *interpreter.shared().sprites;
    const std::string& name = statement.name.text();
    // Only the SET form registers points; every other form falls through to the clearing at the
    // end.
    if (const auto* set = std::get_if<ast::MutationBehaviorAction::Set>(&statement.behavior.node)) {
        std::vector<std::pair<double, double>> points;
        points.reserve(mutation->coords.size());
        for (const Point2I& point : mutation->coords)
            points.emplace_back(static_cast<double>(point.x), static_cast<double>(point.y));
        // The points are registered under the variable's name before the behaviour is set under
        // that same name. They go over as doubles, although the variable stores whole coordinates.
        world.register_mutation(name, points);
        world.set_mutation_behavior(name, name_of(set->behavior_name, interpreter),
                                    SpriteRandom::for_this_thread());
        // Written into the value as well, so the stored Mutation carries the name under which the
        // world knows it.
        mutation->name = name;
        store_mutation(statement.name, std::move(*mutation), true, interpreter);
        return;
    }
    // DELETE and NONE alike.
    world.clear_mutation_behavior(name);
    // Points and name stay in the variable; only the flag is dropped, so later point changes
    // remain local to it.
    store_mutation(statement.name, std::move(*mutation), false, interpreter);
}

void execute(const ast::SetMutationPoint& statement, const ast::Statement&,
             Interpreter& interpreter) {
    // Index, x and y are all evaluated before the variable is read, so a change their expressions
    // make to it is not overwritten. They are evaluated even if the index turns out to be
    // unusable.
    const std::int64_t index = evaluate_expression(statement.index, interpreter).to_i64();
    const std::int64_t x = evaluate_expression(statement.x, interpreter).to_i64();
    const std::int64_t y = evaluate_expression(statement.y, interpreter).to_i64();
    std::optional<Mutation> mutation = mutation_of(statement.name, interpreter);
    // Indexes start at 0. The unsigned cast covers negative ones with the same test: -1 becomes
    // 18446744073709551615, which is beyond any size, and the statement does nothing.
    if (!mutation || static_cast<std::uint64_t>(index) >= mutation->coords.size()) return;
    mutation->coords[static_cast<std::size_t>(index)] = Point2I{x, y};
    // The flag and the engine's message are both taken from the Mutation before it is moved into
    // the variable below.
    const bool registered = mutation->registered;
    gfxproto::RegisterMutationCoords coords;
    if (registered) {
        coords.var_name = statement.name.text();
        coords.coords.reserve(mutation->coords.size());
        // The engine receives the full list of points, not just the changed one.
        for (const Point2I& point : mutation->coords) coords.coords.push_back({point.x, point.y});
    }
    store_mutation(statement.name, std::move(*mutation), registered, interpreter);
    // For an unregistered mutation the variable is the only holder of the points, so the work is
    // finished.
    if (!registered) return;
    // The tick steps the world's points and writes them back into the variable.
    interpreter.shared().sprites->set_mutation_point(
        statement.name.text(), static_cast<std::size_t>(index), static_cast<double>(x),
        static_cast<double>(y));
    (void)interpreter.graphics_bus().send(std::move(coords));
}

}  // namespace velto::core

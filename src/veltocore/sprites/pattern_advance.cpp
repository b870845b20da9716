/*
 * Runs the patterns of sprites, one advance per sprite and pass. An advance first plays a running
 * fade, which uses up the whole tick; otherwise it scans the WHEN steps, checks a behaviour that
 * runs until finished, and lets the walk take ordinary steps until one of them needs time.
 * Position, counters and WHEN states live in a shared PatternProgress between ticks. Expressions,
 * events and commands can replace that progress or switch the pattern midway, so it is held by
 * shared pointer and checked with current and switched before the old plan is followed further.
 */
#include "veltocore/sprites/pattern_advance.hpp"

#include <cmath>

#include "veltocore/eval/walker/execute.hpp"
#include "veltocore/eval/state/interpreter.hpp"
#include "veltocore/statements/handlers.hpp"

namespace velto::core {

std::uint64_t value_to_ticks(const Value& value) {
    // Fractions are cut off, so 2.9 gives 2. Negative numbers and values that are not numbers give
    // 0.
    if (value.is_integer())
        return value.as_int() > 0 ? static_cast<std::uint64_t>(value.as_int()) : 0;
    if (!value.is_float()) return 0;
    const double v = value.as_float();
    if (!(v > 0)) return 0;  // negative, zero and NaN
    // Converting a double this large to the integer type would be undefined, so the count
    // saturates.
    if (v >= 0x1p64) return UINT64_MAX;
    return static_cast<std::uint64_t>(v);
}

std::uint64_t fade_ticks_for(const Value* value) {
    // The speed is 1.0, or 60 ticks, when there is no value or it is not a number.
    double v = 1.0;
    if (value && value->is_integer()) v = static_cast<double>(value->as_int());
    if (value && value->is_float()) v = value->as_float();
    if (!(v > 0.001)) v = 0.001;  // NaN too
    // Speed 2 gives 30 ticks, and speed 0, raised to 0.001, gives 60000. Speed 1000 rounds to 0
    // and becomes 1 below, so advance_sprite never divides by zero.
    const double ticks = std::round(60.0 / v);
    if (!(ticks >= 1)) return 1;
    if (ticks >= 0x1p64) return UINT64_MAX;
    return static_cast<std::uint64_t>(ticks);
}

// The state of one advance. The references p and steps point into objects that hold and pattern
// keep alive, so these pairs must stay together.
struct PatternPass::Sprite {
    std::uint16_t id;
    std::shared_ptr<PatternProgress> hold;  // keeps the entry alive whatever code does to it
    PatternProgress& p;
    std::shared_ptr<const SpritePattern> pattern;  // likewise for a redefined pattern
    const std::vector<PatternStepPlan>& steps;
    std::uint64_t switches;  // GOTOPATTERN count when the advance began
};

// The THISSPRITE symbol is looked up once here; eval_ticks and eval_condition set it to the
// sprite's id before they evaluate.
PatternPass::PatternPass(Interpreter& context, PatternRuntime::PassTables& tables)
    : context_(context),
      tables_(tables),
      world_(*context.shared().sprites),
      bus_(context.graphics_bus()),
      random_(SpriteRandom::for_this_thread()),
      this_sprite_(context.symbol("THISSPRITE", true)) {}

// A WHEN step switched to another pattern (a GOTOPATTERN to the pattern itself is no switch: the
// walk restarts it at once).
bool PatternPass::switched(const Sprite& s) const {
    return s.p.switches != s.switches && s.p.pattern_name != s.pattern->definition.name;
}

bool PatternPass::current(const Sprite& s) const {
    return tables_.is_current(s.id, s.p);
}

// ---- evaluation helpers

std::uint64_t PatternPass::eval_ticks(Sprite& s, const ast::Expr& expression) {
    (void)context_.registry().set(this_sprite_, Value::from_int(s.id));
    return value_to_ticks(evaluate_expression(expression, context_));
}

bool PatternPass::eval_condition(Sprite& s, const ast::Expr& expression) {
    (void)context_.registry().set(this_sprite_, Value::from_int(s.id));
    return evaluate_expression(expression, context_).is_truthy();
}

// ---- behaviours of steps

void PatternPass::attach(Sprite& s, const std::string& name) {
    (void)world_.attach_behavior(s.id, name, s.p.params, random_);
}

void PatternPass::detach(Sprite& s, const std::string& name) {
    // Nothing is sent when the removal reports no state change.
    if (std::optional<SpriteStateChange> change = world_.remove_behavior(s.id, name))
        (void)bus_.send(gfxproto::SpriteStateUpdate{{std::move(change->entry)}});
}

void PatternPass::detach_pattern_behaviors(Sprite& s) {
    // Behaviours attached by WHEN steps are known only from this map, so they are detached by its
    // names, wherever the walk stands.
    for (const auto& entry : s.p.when_behaviors) detach(s, entry.second);
    // With no ticks left and no active flag, the current step has attached nothing that needs
    // removing.
    if (s.p.step_ticks == 0 && !s.p.behavior_active) return;
    if (s.p.step >= s.steps.size()) return;
    const PatternStepPlan& step = s.steps[s.p.step];
    if (step.kind == StepKind::Behavior && !step.name.empty() &&
        (step.end == StepEnd::Duration || step.end == StepEnd::UntilFinished))
        detach(s, step.name);
}

void PatternPass::forget_when_states_after(Sprite& s, std::uint64_t old_step) {
    // Steps ahead of the walk count as unseen again, so a condition that stayed true can trigger
    // once more. After step 2 ends and the walk stands on 3, states from 3 on go and those of
    // steps 0 to 2 stay.
    for (std::uint64_t j = std::max(old_step + 1, s.p.step); j < s.steps.size(); ++j)
        if (s.steps[j].watched()) s.p.when_states.erase(j);
}

// ---- commands

bool PatternPass::execute_command(Sprite& s, const PatternStepPlan& step) {
    // The result tells the caller whether to stop: true after Disable, Fade and GotoPattern, false
    // when the next step may follow at once.
    PatternProgress& p = s.p;
    switch (step.command) {
        case PatternCommandKind::Show:
            world_.set_visible(s.id, true);
            (void)bus_.send(gfxproto::ShowSprite{s.id});
            return false;
        case PatternCommandKind::Hide:
            world_.set_visible(s.id, false);
            (void)bus_.send(gfxproto::HideSprite{s.id});
            return false;
        case PatternCommandKind::Disable:
            world_.remove_sprite(s.id);
            (void)bus_.send(gfxproto::DisableSprite{s.id});
            // The pattern ends with its sprite, so it never acts on a later sprite of that id.
            tables_.end_pattern(s.id, p);
            return true;
        case PatternCommandKind::Solid:
            world_.set_solid(s.id, true);
            return false;
        case PatternCommandKind::Ghost:
            world_.set_solid(s.id, false);
            world_.clear_solid_with(s.id);
            return false;
        case PatternCommandKind::Fade: {
            std::uint64_t ticks = fade_ticks_for(nullptr);
            if (*step.fade) {
                const Value speed = evaluate_expression(**step.fade, context_);
                ticks = fade_ticks_for(&speed);
            }
            // The step index stays on the fade; advance_sprite counts the ticks and moves on when
            // the last one is done.
            p.fading = true;
            // A half-transparent sprite fades from its present alpha instead of jumping back to
            // full.
            p.fade_from = world_.sprite_alpha(s.id).value_or(1.0);
            p.fade_tick = 0;
            p.fade_ticks = ticks;
            return true;
        }
        case PatternCommandKind::Retag:
            world_.set_tag(s.id, step.name);
            return false;
        case PatternCommandKind::GotoPattern:
            p.pattern_name = step.name;
            // Dropping the resolved pattern together with the name keeps the old plan from being
            // used for the new name.
            p.resolved.reset();
            p.resolved_generation = 0;
            // The raised count lets switched() notice the change while the old plan is still on
            // the call stack.
            ++p.switches;
            p.behavior_active = false;
            p.step = 0;
            p.step_ticks = 0;
            p.when_states.clear();
            p.when_behaviors.clear();
            p.waiting = false;
            p.has_timeout = false;
            p.fading = false;
            return true;
        case PatternCommandKind::BEvent: {
            const Value args[] = {Value::from_int(s.id)};
            if (step.sync)
                fire_event_inline(context_, step.name, args);
            else
                fire_event(context_, step.name, args);
            return false;
        }
    }
    return false;
}

// A command as the walk and the scan run it; false when the sprite's progress went meanwhile.
bool PatternPass::run_command(Sprite& s, const PatternStepPlan& step, bool& stop) {
    // Has to happen before the command: GotoPattern clears the map and the step index from which
    // the attached behaviours are found, and Disable ends the progress entry.
    if (step.command == PatternCommandKind::GotoPattern ||
        step.command == PatternCommandKind::Disable)
        detach_pattern_behaviors(s);
    stop = execute_command(s, step);
    return current(s);
}

// ---- WHEN steps

bool PatternPass::scan_when_steps(Sprite& s) {
    PatternProgress& p = s.p;
    for (std::uint64_t j = 0; j < s.steps.size(); ++j) {
        const PatternStepPlan& step = s.steps[j];
        if (!step.watched()) continue;
        const bool c = eval_condition(s, *step.condition);
        if (!current(s)) return false;
        const auto stored = p.when_states.find(j);
        // 0 means not seen yet, 1 last false, 2 last true. A condition running false, true, true,
        // false, true triggers on the second and the fifth scan.
        const std::uint8_t before = stored == p.when_states.end() ? 0 : stored->second;
        if (step.kind == StepKind::Command) {
            if (c && before != 2) {
                bool stop = false;
                if (!run_command(s, step, stop)) return false;
                // Leaves before the state is stored below. After a GotoPattern the states have
                // just been cleared, and storing one would carry a step of the old plan into the
                // new pattern.
                if (stop) return true;
            }
        } else if (step.end == StepEnd::When) {
            if (before == 2 && !c) {
                // Extracting removes the record and hands over the name in one go, so the
                // behaviour is not detached a second time later.
                if (auto attached = p.when_behaviors.extract(j)) detach(s, attached.mapped());
            } else if (before != 2 && c) {
                attach(s, step.name);
                p.when_behaviors.insert_or_assign(j, step.name);
            }
        } else if (c && before != 2) {
            // The length is worked out only when the condition turns true. Evaluating it can
            // replace the progress, hence the check before anything is attached.
            const std::uint64_t ticks = eval_ticks(s, *step.ticks);
            if (!current(s)) return false;
            attach(s, step.name);
            p.when_behaviors.insert_or_assign(j, step.name);
            p.when_counters.insert_or_assign(j, ticks);
        } else if (const auto counter = p.when_counters.find(j); counter != p.when_counters.end()) {
            // Counts on even if the condition turns false. A length of 3 goes to 2, then 1, and
            // the third scan after the start detaches. Testing for 1 or less also covers length 0,
            // which would wrap if it were decremented.
            if (counter->second <= 1) {
                p.when_counters.erase(counter);
                if (auto attached = p.when_behaviors.extract(j)) detach(s, attached.mapped());
            } else {
                --counter->second;
            }
        }
        p.when_states.insert_or_assign(j, static_cast<std::uint8_t>(c ? 2 : 1));
    }
    return true;
}

// ---- the advance

void PatternPass::advance_sprite(std::uint16_t sprite) {
    std::shared_ptr<PatternProgress> hold = tables_.progress(sprite);
    if (!hold || tables_.no_patterns()) return;
    std::shared_ptr<const SpritePattern> pattern = tables_.resolve(*hold);
    if (!pattern) return;
    PatternProgress& p = *hold;
    Sprite s{sprite, hold, p, pattern, pattern->plan, p.switches};

    if (p.fading) {
        ++p.fade_tick;
        // With 4 ticks from alpha 0.8 the values are 0.6, 0.4, 0.2 and 0. The last tick sets 0.0
        // directly, free of rounding.
        const double alpha =
            p.fade_tick < p.fade_ticks
                ? (1.0 - static_cast<double>(p.fade_tick) / static_cast<double>(p.fade_ticks)) *
                      p.fade_from
                : 0.0;
        world_.set_alpha(sprite, alpha);
        (void)bus_.send(gfxproto::SetSpriteAlpha{sprite, static_cast<float>(alpha)});
        if (p.fade_tick >= p.fade_ticks) {
            p.fading = false;
            const std::uint64_t old = p.step++;
            forget_when_states_after(s, old);
        }
        return;
    }

    // After a switch p.step belongs to another plan, so this advance ends and the new pattern
    // begins on a later pass.
    if (!scan_when_steps(s) || switched(s)) return;

    if (p.behavior_active) {
        if (p.step >= s.steps.size()) return;
        const PatternStepPlan& step = s.steps[p.step];
        if (step.kind != StepKind::Behavior || step.end != StepEnd::UntilFinished) return;
        if (!world_.behavior_finished(sprite, step.name)) return;
        detach(s, step.name);
        p.behavior_active = false;
        const std::uint64_t old = p.step++;
        forget_when_states_after(s, old);
        // The states ahead have just been forgotten, so their conditions are tested again before
        // the walk passes those steps.
        if (!scan_when_steps(s) || switched(s)) return;
    }
    walk(s);
}

void PatternPass::walk(Sprite& s) {
    PatternProgress& p = s.p;
    for (;;) {
        if (p.step >= s.steps.size()) {
            // A finished pattern stays at its end, yet advance_sprite still scans its WHEN steps
            // on each tick.
            if (!s.pattern->definition.looping) return;
            p.step = 0;
            p.step_ticks = 0;
            p.when_states.clear();
            p.when_behaviors.clear();
            p.waiting = false;
            p.has_timeout = false;
            // Returning here, not looping on, means a pattern whose steps take no time makes at
            // most one round per tick instead of spinning forever.
            return;
        }
        const PatternStepPlan& step = s.steps[p.step];
        // Watched steps belong to scan_when_steps; the walk only passes over them.
        if (step.watched()) {
            ++p.step;
            continue;
        }
        switch (step.kind) {
            case StepKind::Command: {
                bool stop = false;
                // After a stop the step index stays as the command left it, such as 0 after
                // GotoPattern.
                if (!run_command(s, step, stop) || stop) return;
                ++p.step;
                continue;
            }
            case StepKind::Behavior:
                if (step.end == StepEnd::UntilFinished) {
                    attach(s, step.name);
                    p.behavior_active = true;
                    // The walk does not come back to this step while the flag is set;
                    // advance_sprite ends it once the behaviour has finished.
                    return;
                }
                // Zero means the step has not started, so the behaviour is attached only on its
                // first tick.
                if (p.step_ticks == 0) {
                    attach(s, step.name);
                    const std::uint64_t ticks = eval_ticks(s, *step.ticks);
                    if (!current(s)) return;
                    p.step_ticks = ticks;
                    if (ticks > 0) return;
                    // DURATION 0: on and off again, and the next step within this tick.
                    detach(s, step.name);
                    const std::uint64_t old = p.step++;
                    forget_when_states_after(s, old);
                    continue;
                }
                // DURATION 2 attaches on the first tick, counts to 1 on the second and detaches on
                // the third. The step after it begins one tick later.
                if (--p.step_ticks == 0) {
                    detach(s, step.name);
                    const std::uint64_t old = p.step++;
                    forget_when_states_after(s, old);
                }
                return;
            case StepKind::WaitFor: {
                EventTable& events = context_.schedule().events;
                // Comparing the step as well keeps a wait recorded for another step from being
                // taken for this one.
                if (p.waiting && p.wait_step == p.step) {
                    const std::uint64_t count = events.fire_count(step.name);
                    // Any change of the count since the wait began ends it, whether the event
                    // fired once or several times.
                    bool ended = count != p.wait_count;
                    if (p.has_timeout && !ended) {
                        // A timeout of 2 goes to 1, then 0, and ends the wait on the third tick
                        // after it began.
                        if (p.timeout_left == 0)
                            ended = true;
                        else
                            --p.timeout_left;
                    }
                    if (ended) {
                        p.waiting = false;
                        p.has_timeout = false;
                        const std::uint64_t old = p.step++;
                        forget_when_states_after(s, old);
                    }
                    return;
                }
                p.waiting = true;
                p.wait_step = p.step;
                // Events fired before this moment do not count. The count is taken before the
                // timeout is evaluated, so an event fired by that expression does.
                p.wait_count = events.fire_count(step.name);
                p.has_timeout = step.ticks != nullptr;
                if (step.ticks) p.timeout_left = eval_ticks(s, *step.ticks);
                return;
            }
        }
    }
}

}  // namespace velto::core

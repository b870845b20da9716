// The advance of sprites' patterns by one tick, inside the tick's pattern pass: fades, WHEN
// steps, behaviours that run for a number of ticks or until they end, one-shot commands, waits
// for events. BASIC code runs during it (conditions, tick counts, SYNC event handlers); after
// each such call the advance checks that the sprite's progress is still the one it works on and
// leaves the sprite alone for this tick when that code replaced or removed it.
#pragma once

#include <cstdint>

#include "veltocore/sprites/pattern_runtime.hpp"

namespace velto::core {

class Interpreter;
class SpriteWorld;
class GraphicsBus;
class SpriteRandom;
struct Symbol;

class PatternPass {
  public:
    PatternPass(Interpreter& context, PatternRuntime::PassTables& tables);

    // One tick of the sprite's pattern; nothing when it has none or its pattern is unknown.
    void advance_sprite(std::uint16_t sprite);

  private:
    struct Sprite;  // the sprite being advanced

    void walk(Sprite& s);
    // False when the advance of the sprite stops for this tick.
    bool scan_when_steps(Sprite& s);
    bool run_command(Sprite& s, const PatternStepPlan& step, bool& stop);
    bool execute_command(Sprite& s, const PatternStepPlan& step);
    void forget_when_states_after(Sprite& s, std::uint64_t old_step);
    void detach_pattern_behaviors(Sprite& s);
    void attach(Sprite& s, const std::string& name);
    void detach(Sprite& s, const std::string& name);
    [[nodiscard]] std::uint64_t eval_ticks(Sprite& s, const ast::Expr& expression);
    [[nodiscard]] bool eval_condition(Sprite& s, const ast::Expr& expression);
    [[nodiscard]] bool current(const Sprite& s) const;
    [[nodiscard]] bool switched(const Sprite& s) const;

    Interpreter& context_;
    PatternRuntime::PassTables& tables_;
    SpriteWorld& world_;
    GraphicsBus& bus_;
    SpriteRandom& random_;
    Symbol* this_sprite_;
};

// A count of ticks from an evaluated value: a positive Integer as it is, a Float truncated
// (negative and NaN 0, beyond the range the largest count), anything else 0.
[[nodiscard]] std::uint64_t value_to_ticks(const class Value& value);
// FADE's length in ticks for its operand's value (1 without one or for a value that is not a
// number): 60 / v rounded, v at least 0.001, at least one tick.
[[nodiscard]] std::uint64_t fade_ticks_for(const class Value* value);

}  // namespace velto::core

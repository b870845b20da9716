// Behaviour command evaluation: a BEHAVIOR definition's commands, as the program tree holds
// them, become the command records that the sprite world runs and the engine receives. Every
// operand is evaluated once, when the BEHAVIOR statement runs; a parameter reference keeps its
// name and default for later. Nothing here fails as a whole: an operand that cannot be used is
// reported and replaced by an empty or zero value.
#pragma once

#include <span>
#include <vector>

#include "veltocore/ast/media_records.hpp"
#include "veltocore/eval/state/interpreter.hpp"
#include "veltogfx_protocol/behavior.hpp"

namespace velto::core {

// One record per command, in order.
[[nodiscard]] std::vector<gfxproto::BehaviorCmd> evaluate_behavior_commands(
    std::span<const ast::BehaviorCommand> commands, Interpreter& interpreter);

// A numeric operand: fixed, a variance, an integer variance or a parameter reference.
[[nodiscard]] gfxproto::VariantValue eval_variant_value(const ast::VariantExpr& operand,
                                                        Interpreter& interpreter);

}  // namespace velto::core

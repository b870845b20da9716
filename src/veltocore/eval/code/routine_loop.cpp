// A routine body's per-statement run, beside run_routine_steps: the assignment that makes its
// variable, made in place as a plain run makes it, instead of the whole statement handed to the
// tree walker (and every slot found again after it).
#include "veltocore/eval/code/body_code.hpp"

namespace velto::core {

using numbers::Number;
using numbers::NumberKind;

bool BodyCode::make_routine_variable(const Step& step, Frame& frame, Number value,
                                     Interpreter& interpreter) const {
    // make_variable stores a Float, as the tree walker's store of a Float does; an Integer
    // (a `\` or MOD kept whole) is left to the tree walker.
    if (step.code != StatementCode::Assign || frame.write[step.target] ||
        value.kind != NumberKind::Float)
        return false;
    return make_variable(step, frame, value.f, interpreter);
}

}  // namespace velto::core

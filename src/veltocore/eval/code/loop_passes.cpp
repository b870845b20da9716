#include "veltocore/eval/code/loop_passes.hpp"

#include "veltocore/eval/code/fast_eval.hpp"

namespace velto::core {

bool run_while_on_code(const ast::While& loop, Interpreter& interpreter) {
    if (!body_code_enabled(interpreter) || interpreter.anything_unusual() ||
        interpreter.shared().trace)
        return false;
    const BodyCode* code = BodyCode::of(loop, interpreter);
    if (!code) return false;
    {
        LoopPasses passes(loop.body, *code, interpreter);
        // The condition before the first pass, looked at in place where the passes can.
        bool first = true;
        for (;;) {
            if (interpreter.must_stop() || interpreter.exit_while_requested()) break;
            if (first) {
                first = false;
                if (!passes.first_pass()) break;
                continue;
            }
            // The condition is looked at where the tree walker looks at it, after the pass's
            // last statement.
            passes.settle();
            if (!evaluate_condition(loop.condition, interpreter)) break;
            if (!passes.pass()) break;
        }
    }
    interpreter.clear_exit_while();
    return true;
}

}  // namespace velto::core

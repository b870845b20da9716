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
        const auto may_go_on = [&] {
            return !interpreter.must_stop() && !interpreter.exit_while_requested();
        };
        // The condition before the first pass is looked at in place where the passes can; the
        // others where the tree walker looks at them, after the pass's last statement.
        bool going = may_go_on() && passes.first_pass();
        const bool test_calls = code->test_calls();
        while (going && may_go_on()) {
            passes.settle();
            going = evaluate_condition(loop.condition, interpreter);
            // Its FUNCTIONs' calls may have moved the thread's locals.
            if (test_calls) passes.find_slots_again();
            going = going && passes.pass();
        }
    }
    interpreter.clear_exit_while();
    return true;
}

}  // namespace velto::core

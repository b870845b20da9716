// Whether the routines a loop body runs without a call of their own (in place, or through their
// frame or slot code) may still run so when the body's code is entered.
#include "veltocore/eval/code/body_code.hpp"
#include "veltocore/eval/code/frame_code.hpp"
#include "veltocore/eval/code/slot_call.hpp"

namespace velto::core {

bool plain_parameters(const Callable& function) {
    for (const Symbol* parameter : function.param_symbols)
        if (parameter->is_const.load(std::memory_order_acquire) ||
            parameter->reserved.load(std::memory_order_acquire))
            return false;
    return true;
}

bool in_place_call(const Callable& function, std::size_t nesting, Interpreter& interpreter) {
    if (interpreter.call_depth() + nesting >= kMaxCallDepth) return false;
    // A RETURN stores nothing under the FUNCTION's name.
    if (function.assigns_result_only) {
        const Symbol* result = function.result_symbol;
        if (result->is_const.load(std::memory_order_acquire) ||
            result->has_global.load(std::memory_order_acquire) ||
            result->reserved.load(std::memory_order_acquire) ||
            interpreter.registry().has_local(result))
            return false;
    }
    return plain_parameters(function);
}

namespace {
// Whether a FUNCTION called with no scope gives what its call would: it still has that code,
// its parameters are plain locals, and the call depth has room for the call.
bool scopeless_call(const Callable& function, const FrameCode* frame, const SlotCall* slots,
                    Interpreter& interpreter) {
    if (const FrameCode* nested = slots ? slots->nested() : frame->nested_form() ? frame : nullptr)
        return nested->loop_may_run_nested(function, interpreter);
    if (slots)
        return SlotCall::of(function, interpreter) == slots &&
               slots->may_run_in_loop(function, interpreter);
    if (interpreter.call_depth() >= kMaxCallDepth || interpreter.has_byref_aliases() ||
        FrameCode::for_call(function, interpreter) != frame)
        return false;
    return plain_parameters(function);
}
}  // namespace

bool BodyCode::routines_may_run(Interpreter& interpreter) const {
    for (std::size_t i = 0; i < calls_.size(); ++i) {
        const CallSite& site = calls_[i];
        if (site.frame || site.slots) {
            if (!scopeless_call(*site.routine, site.frame, site.slots, interpreter)) return false;
            continue;
        }
        if (!site.routine || !site.routine->one_line_value) continue;
        std::size_t nesting = 0;
        for (const auto& [call, around] : inline_nesting_)
            if (call == i) nesting = around;
        if (!in_place_call(*site.routine, nesting, interpreter)) return false;
    }
    for (const SlotCallSite& site : slot_calls_)
        if (!site.code->may_run_in_loop(*site.routine, interpreter)) return false;
    return true;
}

}  // namespace velto::core

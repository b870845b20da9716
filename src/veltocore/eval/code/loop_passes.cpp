#include "veltocore/eval/code/loop_passes.hpp"

#include "veltocore/eval/code/walker_entry.hpp"

namespace velto::core {

LoopPasses::LoopPasses(const ast::Block& body, const BodyCode& code, Interpreter& interpreter)
    : body_(body), interpreter_(interpreter) {
    if (code.resolve(interpreter, frame_)) {
        code_ = &code;
    } else {
        handed_over_ = &code;
        after_first_pass_ = true;
    }
}

bool LoopPasses::pass() {
    if (handed_over_ && !after_first_pass_ && !interpreter_.anything_unusual()) [[unlikely]] {
        if (handed_over_->resolve(interpreter_, frame_)) code_ = handed_over_;
        handed_over_ = nullptr;
    }
    if (code_) [[likely]] {
        if (!code_->run_while_passes(interpreter_, frame_)) {
            // The walker has finished the pass.
            handed_over_ = code_;
            code_ = nullptr;
        } else if (frame_.plain && !interpreter_.anything_unusual()) {
            return true;  // nothing a plain pass runs can end the loop
        }
    } else {
        execute_nested_block(body_, interpreter_);
        // A variable made only on a later pass keeps the loop on the walker.
        after_first_pass_ = false;
    }
    return !interpreter_.pass_ends();
}

}  // namespace velto::core

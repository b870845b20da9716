// The passes of a WHILE or DO body that has loop code, run from the code where it can and on
// the tree walker where it cannot, as a FOR's passes are: a body that makes a variable (`T = I
// * 2` with no T yet) has its first pass made on the walker and its code resolved after it, and
// a pass the code hands over to the walker is followed by passes from the code again, its
// variables found afresh, once nothing unusual is going on.
#pragma once

#include "veltocore/ast/program.hpp"
#include "veltocore/eval/code/body_code.hpp"
#include "veltocore/eval/code/walker_entry.hpp"
#include "veltocore/eval/state/interpreter.hpp"

namespace velto::core {

class LoopPasses {
  public:
    // `code` is the body's code, made for the loop being run.
    LoopPasses(const ast::Block& body, const BodyCode& code, Interpreter& interpreter)
        : body_(body), interpreter_(interpreter) {
        if (code.resolve(interpreter, frame_)) {
            code_ = &code;
        } else {
            handed_over_ = &code;
            after_first_pass_ = true;
        }
    }
    LoopPasses(const LoopPasses&) = delete;
    LoopPasses& operator=(const LoopPasses&) = delete;
    ~LoopPasses() { settle(); }

    // A pass (or plain passes while the test looked at in place holds) and the pass check
    // after it: false when the loop ends here.
    // (Inline: a short loop is started for each pass of the loop around it.)
    [[nodiscard]] bool pass() {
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
    // Before a test made the general way: the position of the pass's last statement, as the
    // walker leaves it.
    void settle() {
        if (frame_.last) BodyCode::settle(interpreter_, frame_);
    }

  private:
    const ast::Block& body_;
    const BodyCode* code_ = nullptr;         // running the passes
    const BodyCode* handed_over_ = nullptr;  // to take the passes again after the walker's
    bool after_first_pass_ = false;          // the walker's pass makes the body's variables
    BodyCode::Frame frame_;
    Interpreter& interpreter_;
};

// Runs a WHILE loop whose body has loop code, the condition on the tree walker before each
// pass, as the WHILE statement does; false (nothing run) when the body has no code now.
[[nodiscard]] bool run_while_on_code(const ast::While& loop, Interpreter& interpreter);

}  // namespace velto::core

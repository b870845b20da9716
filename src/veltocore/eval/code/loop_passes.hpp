// The passes of a WHILE or DO body that has loop code, run from the code where it can and on
// the tree walker where it cannot, as a FOR's passes are: a body that makes a variable (`T = I
// * 2` with no T yet) has its first pass made on the walker and its code resolved after it, and
// a pass the code hands over to the walker is followed by passes from the code again, its
// variables found afresh, once nothing unusual is going on.
#pragma once

#include "veltocore/ast/program.hpp"
#include "veltocore/eval/code/body_code.hpp"
#include "veltocore/eval/state/interpreter.hpp"

namespace velto::core {

class LoopPasses {
  public:
    // `code` is the body's code, made for the loop being run.
    LoopPasses(const ast::Block& body, const BodyCode& code, Interpreter& interpreter);
    LoopPasses(const LoopPasses&) = delete;
    LoopPasses& operator=(const LoopPasses&) = delete;
    ~LoopPasses() { settle(); }

    // A pass (or plain passes while the test looked at in place holds) and the pass check
    // after it: false when the loop ends here.
    [[nodiscard]] bool pass();
    // Before a test made the general way: the position of the pass's last statement, as the
    // walker leaves it.
    void settle() { BodyCode::settle(interpreter_, frame_); }

  private:
    const ast::Block& body_;
    const BodyCode* code_ = nullptr;         // running the passes
    const BodyCode* handed_over_ = nullptr;  // to take the passes again after the walker's
    bool after_first_pass_ = false;          // the walker's pass makes the body's variables
    BodyCode::Frame frame_;
    Interpreter& interpreter_;
};

}  // namespace velto::core

// The passes of a loop body that has loop code, run from the code where it can and on the tree
// walker where it cannot: a body that makes a variable (`T = I * 2` with no T yet) has its first
// pass made on the walker and its code resolved after it, and a pass the code hands over to the
// walker is followed by passes from the code again, its variables found afresh, once nothing
// unusual is going on.
#pragma once

#include "veltocore/ast/program.hpp"
#include "veltocore/eval/code/body_code.hpp"
#include "veltocore/eval/code/walker_entry.hpp"
#include "veltocore/eval/state/interpreter.hpp"

namespace velto::core {

// Which of a loop body's code and the tree walker runs the next pass, for FOR, WHILE and DO
// alike. Inline: a short loop is started once for each pass of the loop around it.
class PassTaker {
  public:
    // The body's code, resolved into `frame` if it can be; if not, the walker runs the first
    // pass (which makes the body's variables) and the code is looked at again after it, once.
    void start(const BodyCode& code, Interpreter& interpreter, BodyCode::Frame& frame) {
        if (code.resolve(interpreter, frame)) {
            code_ = &code;
        } else {
            handed_over_ = &code;
            after_first_pass_ = true;
        }
    }
    // Before a pass: the code that runs it, or null for the walker. Code that has handed a pass
    // over takes the next one again, its variables found afresh, once nothing unusual is going
    // on.
    [[nodiscard]] const BodyCode* before_pass(Interpreter& interpreter, BodyCode::Frame& frame) {
        if (handed_over_ && !after_first_pass_ && !interpreter.anything_unusual()) [[unlikely]] {
            if (handed_over_->resolve(interpreter, frame)) code_ = handed_over_;
            handed_over_ = nullptr;
        }
        return code_;
    }
    // The code gave its pass to the walker, which has finished it.
    void handed_over() {
        handed_over_ = code_;
        code_ = nullptr;
    }
    // The walker ran a pass: a variable made only on a later pass keeps the loop there.
    void walker_ran() { after_first_pass_ = false; }

  private:
    const BodyCode* code_ = nullptr;         // running the passes
    const BodyCode* handed_over_ = nullptr;  // to take the passes again after the walker's
    bool after_first_pass_ = false;          // the walker's pass makes the body's variables
};

class LoopPasses {
  public:
    // `code` is the body's code, made for the loop being run.
    LoopPasses(const ast::Block& body, const BodyCode& code, Interpreter& interpreter)
        : body_(body), interpreter_(interpreter) {
        taker_.start(code, interpreter, frame_);
    }
    LoopPasses(const LoopPasses&) = delete;
    LoopPasses& operator=(const LoopPasses&) = delete;
    ~LoopPasses() { settle(); }

    // A pass (or plain passes while the test looked at in place holds) and the pass check
    // after it: false when the loop ends here, by the pass or by that test.
    [[nodiscard]] bool pass() { return run(false); }
    // The same for the first pass of a WHILE (or of a DO whose one test comes first), its test
    // looked at in place before it. True with nothing run where the code cannot look at the
    // test so (the loop looks at it the general way, then runs pass()).
    [[nodiscard]] bool first_pass() { return run(true); }
    // Before a test made the general way: the position of the pass's last statement, as the
    // walker leaves it.
    void settle() {
        if (frame_.last) BodyCode::settle(interpreter_, frame_);
    }
    // After the walker ran something that may have moved the variables the slots found (a
    // FUNCTION's call): the next pass from the code finds them afresh.
    void find_slots_again() { frame_.stale = true; }

  private:
    [[nodiscard]] bool run(bool test_first) {
        if (const BodyCode* code = taker_.before_pass(interpreter_, frame_)) [[likely]] {
            frame_.tested_out = false;
            bool untested = false;
            if (!(test_first ? code->run_while_tested_first(interpreter_, frame_, untested)
                             : code->run_while_passes(interpreter_, frame_)))
                taker_.handed_over();
            else if (untested)
                return true;
            else if (frame_.plain && !interpreter_.anything_unusual())
                return !frame_.tested_out;  // nothing else a plain pass runs ends the loop
        } else {
            if (test_first) return true;
            execute_nested_block(body_, interpreter_);
            taker_.walker_ran();
        }
        return !interpreter_.pass_ends();
    }

    const ast::Block& body_;
    PassTaker taker_;
    BodyCode::Frame frame_;
    Interpreter& interpreter_;
};

// Runs a WHILE loop whose body has loop code, its condition looked at before each pass as the
// WHILE statement does (in place where the passes can, else on the tree walker); false (nothing
// run) when the body has no code now.
[[nodiscard]] bool run_while_on_code(const ast::While& loop, Interpreter& interpreter);

}  // namespace velto::core

// The call protocol of routines, once the arguments are evaluated: the one way a builtin gets
// its argument values and a user routine is entered and left, whether the call is made by
// lowered code or by the tree walker.
//
// A user routine's call opens a scope of its own on the calling thread, binds each parameter to
// its argument's value, records a call-stack entry, and for a BYREF parameter given a plain
// variable aliases that variable (assignments inside write through; the final value is written
// back after the scope is gone). A dotted routine (GAME.UPDATE) runs in its namespace. The result
// is the value of a RETURN, else the variable named like the routine as the body left it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "veltocore/ast/expr.hpp"
#include "veltocore/eval/state/interpreter.hpp"

namespace velto::core::code {

// What a user routine's call keeps between its start and its end.
struct CallRecord {
    const Callable* routine = nullptr;
    // The caller's statement position and file, recorded again when the call ends (the callee's
    // statements record their own).
    std::uint64_t position = 0;
    const std::string* file = nullptr;
    // BYREF aliases or a namespace: the call takes the longer way at its end.
    bool general = false;
    bool alias_frame = false;
    bool aliased = false;
    std::optional<std::string> saved_namespace;
};

// Starts a call of a user routine whose arguments (`values`, moved from, as many as it has
// parameters) were evaluated in the caller's scope; `args` are their trees. False, with the
// error reported and nothing started, when the call would nest too deep (`own_stack`: the call
// runs on the executor's stack, not the native one).
bool begin_call(const Callable& routine, std::span<const ast::Expr> args, std::span<Value> values,
                Interpreter& interpreter, CallRecord& call, bool own_stack);
// Ends it and gives its result: `returned` when a RETURN handed its value over, else the
// pending return value, else the implicit result.
Value end_call(CallRecord& call, Interpreter& interpreter, Value* returned);

// A builtin's result for evaluated arguments, whose count the caller has checked.
[[nodiscard]] Value call_builtin(const Callable& routine, std::span<Value> values,
                                 Interpreter& interpreter);
// A user routine called by the tree walker with its evaluated arguments (the count checked):
// started, its body run (lowered unless the run is on the tree walker alone), ended.
[[nodiscard]] Value call_user(const Callable& routine, std::span<const ast::Expr> args,
                              std::span<Value> values, Interpreter& interpreter);
// A routine's body on the call's own scope, as the run carries out its statements.
void run_body(const Callable& routine, Interpreter& interpreter);

// What a routine yields without RETURN: the variable of its own name (a FUNCTION assigns its
// result to its name), else for a dotted name the variable named by the last part, else 0.
[[nodiscard]] Value implicit_result(const Callable& routine, Interpreter& interpreter);
// Storing `value` into the routine's own name would make a new local of the call's own scope,
// which the implicit result would then read back: no constant, global, pseudo-variable or
// visible local of the name, no alias or namespace to go through, no mutation to refresh.
[[nodiscard]] bool stores_own_result(const Callable& routine, const Value& value,
                                     Interpreter& interpreter);

// Switches to the namespace of a dotted routine name; returns the namespace current before.
std::optional<std::string> enter_routine_namespace(Interpreter& interpreter,
                                                   std::string_view routine_name);

// The routine a call names here: under the current namespace first, then the name as given.
[[nodiscard]] const Callable* lookup_routine(std::string_view name, Interpreter& interpreter);
[[nodiscard]] const Callable* lookup_routine(const ast::Name& name, Interpreter& interpreter);

}  // namespace velto::core::code

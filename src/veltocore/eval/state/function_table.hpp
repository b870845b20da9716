// FunctionTable and Callable: every routine of a run under its upper-case name, builtins and the
// program's own SUBs and FUNCTIONs side by side; a later definition replaces an earlier one.
//
// A user routine's body points into the program tree, which is immutable and outlives the run,
// so a routine is never copied per call. Entries are held by shared pointer and a replaced entry
// is kept alive until the table goes, so a routine that is redefined while it runs finishes on
// the definition it started with.
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "veltocore/ast/eval_cache.hpp"
#include "veltocore/value/value.hpp"

namespace velto::ast {
struct Expr;
struct Statement;
}

namespace velto::core {

class Interpreter;
struct Symbol;

struct Parameter {
    std::string name;  // upper-cased
    bool by_ref = false;
};

// A builtin's body: the calling context and the evaluated arguments, in call order. It never
// fails; it reports its own runtime errors and returns its fallback value.
using BuiltinBody = Value (*)(Interpreter& interpreter, std::vector<Value>&& args);
// The same over arguments that the call keeps in an array of its own, so it builds no list.
using BuiltinArgsBody = Value (*)(Interpreter& interpreter, std::span<Value> args);

// A math builtin of one number as compiled code computes it: the function of a double behind
// its body (a float builtin's, else a rounding builtin's; none for any other body), whether it
// is ABS, which keeps an Integer an Integer, and whether it rounds, giving an Integer
// (numbers::apply_function computes it so).
struct NumberFunction {
    double (*function)(double) = nullptr;
    bool absolute = false;
    bool rounding = false;
};

// LEN and ASC as a function of a text: the number the builtin gives for a String argument;
// `ascii` says the text has no byte above 127.
using TextMeasure = std::int64_t (*)(std::string_view text, bool ascii);
// LEFT$, RIGHT$ and MID$ as a function of a text: the part the builtin takes, given its number
// arguments after the text (each as Value::to_i64 gives it, in call order). The part lies
// inside `text`.
using TextSlice = std::string_view (*)(std::string_view text, bool ascii,
                                       const std::int64_t* numbers) noexcept;

struct RoutinePosition {
    std::shared_ptr<const std::string> file;
    std::uint64_t line = 0;
    std::uint64_t column = 0;
};

struct Callable {
    std::string name;
    std::vector<Parameter> params;
    // Builtin form: the body, or none while the builtin's family is not built yet.
    BuiltinBody builtin = nullptr;
    // The body over the call's own argument array, for builtins that have one (calls prefer it).
    BuiltinArgsBody direct = nullptr;
    bool is_builtin = false;
    bool variadic = false;
    // A builtin whose result depends on its argument values alone and which changes nothing
    // but what its errors report (LEN, MID$, SQR ...): compiled code may call `direct` with
    // arguments it worked out itself, in a frame with no scope made.
    bool value_only = false;
    // For a one-argument math builtin (SQR, ABS, INT ...), its function of a number, set with
    // its body (builtins/float_functions.hpp): compiled code computes the call in place.
    NumberFunction number_function;
    // For LEN and ASC, their measure of a text; for LEFT$, RIGHT$ and MID$, their slice; set
    // with the body (builtins/text_measures.hpp, text_slices.hpp), so callers that work on a
    // text where it lies need not ask which builtin a body is on every call.
    TextMeasure text_measure = nullptr;
    TextSlice text_slice = nullptr;
    // User form: the statements of the SUB or FUNCTION, inside the program tree.
    const std::vector<ast::Statement>* body = nullptr;
    RoutinePosition position;
    // The registry symbols of the parameters (in order) and of the names the implicit result
    // is read from (the routine's name, and for a dotted name its last part), resolved when the
    // definition runs; empty or null for routines made without them.
    std::vector<Symbol*> param_symbols;
    Symbol* result_symbol = nullptr;
    Symbol* short_result_symbol = nullptr;
    bool any_by_ref = false;
    // The BYREF parameters the body may assign (bit i for parameter i, every bit until the
    // definition works them out): only these are aliased to the caller's variables while a
    // call runs (walker/byref_params.hpp).
    std::uint64_t byref_assigned = ~std::uint64_t{0};
    bool dotted = false;  // the name holds a '.', so calls switch to its namespace
    // Parameters resolved, none BYREF and no namespace to switch to: a call only binds values.
    bool plain = false;
    // The body is one assignment to the routine's own name (`NAME = expression`), the whole of
    // many a one-line FUNCTION: a call may hand the value over as its result directly.
    bool assigns_result_only = false;
    // The value of a one-line FUNCTION, whose whole body is `NAME = expression` or
    // `RETURN expression`: compiled callers work the expression out in place. Null otherwise.
    const ast::Expr* one_line_value = nullptr;
    // The body's register code, made on the first call (eval/code/body_code.hpp).
    ast::EvalCache code;
    // The body's register code over the call's frame, for bodies of IF and RETURN statements
    // (eval/code/frame_code.hpp).
    ast::EvalCache frame_code;
    // The body's code over number slots, for bodies that touch only their parameters
    // (eval/code/slot_call.hpp).
    ast::EvalCache slot_code;
    // The body's frame code as a caller runs it in place, for FUNCTIONs over their parameters
    // that call math builtins and other such FUNCTIONs (eval/code/nested_call.cpp).
    ast::EvalCache nested_code;
    // The body on frames of doubles, for SUBs that recurse through CALL
    // (eval/code/sub_frames.hpp).
    ast::EvalCache sub_frames;
    // For a dotted routine, the same body as a plain routine of its short name, with what a
    // call must find to run it without entering the namespace (eval/code/namespace_free.hpp).
    ast::EvalCache plain_twin;

    [[nodiscard]] static Callable new_builtin(std::string_view name,
                                              std::initializer_list<std::string_view> params,
                                              BuiltinBody body);
    [[nodiscard]] static Callable new_variadic_builtin(std::string_view name, BuiltinBody body);
    [[nodiscard]] static Callable new_user(std::string_view name, std::vector<Parameter> params,
                                           const std::vector<ast::Statement>& body,
                                           RoutinePosition position);
};

// Whether a user routine's body is one assignment to its own name (`NAME = expression`).
[[nodiscard]] bool assigns_result_only(const Callable& routine);
// The expression of a one-line FUNCTION (Callable::one_line_value), or null.
[[nodiscard]] const ast::Expr* one_line_value_of(const Callable& routine);

class FunctionTable {
  public:
    // A builtin descriptor; replaces any routine of that name.
    void insert(Callable callable);
    // A user routine; replaces any routine of that name. Running the same definition statement
    // again (a SUB inside a loop) keeps the entry as it is.
    void define(Callable callable);
    [[nodiscard]] std::shared_ptr<const Callable> get(std::string_view name) const;
    // The entry without a reference count; valid for the table's life.
    [[nodiscard]] const Callable* find(std::string_view name) const;
    // Changes whenever an entry is stored, so look-up caches know when to look again.
    [[nodiscard]] std::uint64_t generation() const noexcept {
        return generation_.load(std::memory_order_acquire);
    }
    [[nodiscard]] std::size_t size() const;

  private:
    void store(Callable callable, bool keep_identical);

    mutable SharedLock lock_;
    std::unordered_map<std::string, std::shared_ptr<const Callable>, TextHash, std::equal_to<>>
        routines_;
    std::vector<std::shared_ptr<const Callable>> replaced_;
    std::atomic<std::uint64_t> generation_{0};
};

}  // namespace velto::core

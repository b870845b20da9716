// The math family: rounding, roots, trigonometry, logarithms, MIN/MAX, MOD, MAG, CLAMP, LERP,
// RND and the array ends. Numbers are read with Value::to_f64; rounding results are Integers by
// the saturating conversion (NaN gives 0), the rest IEEE doubles with the C library's semantics.
#include <cmath>
#include <limits>

#include "veltocore/builtins/arg_text.hpp"
#include "veltocore/builtins/builtin_table.hpp"
#include "veltocore/builtins/float_functions.hpp"
#include "veltocore/eval/state/interpreter.hpp"

namespace velto::core {
namespace {

// Each function given as the template argument yields a body of its own, and float_function_of
// relies on this to get from a body back to its function. Arguments outside the domain are not
// reported: SQR of -1 gives NaN and LOG of 0 gives minus infinity.
template <double (*f)(double)>
Value float_fn(Interpreter&, std::span<Value> args) {
    return Value::from_float(f(args[0].to_f64()));
}

// The rounding is done on the double and only then converted, so a result too large for an Integer
// stops at the nearest end of the range. For -2.5, floor_of and round_of lead to -3, trunc_of and
// ceil_of to -2.
template <double (*round)(double)>
Value rounding_fn(Interpreter&, std::span<Value> args) {
    return Value::from_int(saturating_f64_to_i64(round(args[0].to_f64())));
}

// Wrappers so that the templates get one plain function each (the C library's are overloaded).
double sqrt_of(double x) {
    return std::sqrt(x);
}
double sin_of(double x) {
    return std::sin(x);
}
double cos_of(double x) {
    return std::cos(x);
}
double tan_of(double x) {
    return std::tan(x);
}
double atan_of(double x) {
    return std::atan(x);
}
double asin_of(double x) {
    return std::asin(x);
}
double acos_of(double x) {
    return std::acos(x);
}
double exp_of(double x) {
    return std::exp(x);
}
double log_of(double x) {
    return std::log(x);
}
double log10_of(double x) {
    return std::log10(x);
}
double fabs_of(double x) {
    return std::fabs(x);
}
double floor_of(double x) {
    return std::floor(x);
}
double ceil_of(double x) {
    return std::ceil(x);
}
double trunc_of(double x) {
    return std::trunc(x);
}
double round_of(double x) {
    return std::round(x);
}  // halves away from zero

Value abs_fn(Interpreter&, std::span<Value> args) {
    const Value& n = args[0];
    // Integers stay off the double path, which is exact only up to 2^53: 9007199254740993 would
    // come back as 9007199254740992.
    if (n.is_integer()) {
        const std::int64_t v = n.as_int();
        // The most negative Integer has no positive counterpart and stays itself.
        if (v >= 0 || v == std::numeric_limits<std::int64_t>::min()) return n;
        return Value::from_int(-v);
    }
    return Value::from_float(std::fabs(n.to_f64()));
}

// A NaN fails both comparisons and gives 0, as either zero does.
Value sgn_fn(Interpreter&, std::span<Value> args) {
    const double x = args[0].to_f64();
    return Value::from_int(x < 0 ? -1 : x > 0 ? 1 : 0);
}

// The y value comes first, as in the C library: (1, 0) gives a quarter turn, about 1.5708, and (0,
// 1) gives 0.
Value atn2_fn(Interpreter&, std::span<Value> args) {
    return Value::from_float(std::atan2(args[0].to_f64(), args[1].to_f64()));
}

Value pow_fn(Interpreter&, std::span<Value> args) {
    return Value::from_float(std::pow(args[0].to_f64(), args[1].to_f64()));
}

// The chosen argument comes back as it is; on a tie or a NaN the second one.
Value min_fn(Interpreter&, std::span<Value> args) {
    return std::move(args[args[0].to_f64() < args[1].to_f64() ? 0 : 1]);
}

Value max_fn(Interpreter&, std::span<Value> args) {
    return std::move(args[args[0].to_f64() > args[1].to_f64() ? 0 : 1]);
}

Value mod_fn(Interpreter&, std::span<Value> args) {
    return Value::modulo(args[0], args[1]);
}

Value mag_fn(Interpreter&, std::span<Value> args) {
    if (!args[0].is_coordinate()) return Value::from_float(std::fabs(args[0].to_f64()));
    // Negative zero is the neutral start of a floating-point sum. Components 3 and 4 add up to 25
    // and give 5.
    double sum = -0.0;
    for (double c : args[0].as_coordinate().components) sum += c * c;
    return Value::from_float(std::sqrt(sum));
}

// Not std::clamp: inverted or NaN bounds must not be undefined. They take the same two steps,
// so an inverted pair gives the upper bound for values below it and a NaN bound is ignored.
Value clamp_fn(Interpreter&, std::span<Value> args) {
    double v = args[0].to_f64();
    const double lo = args[1].to_f64();
    const double hi = args[2].to_f64();
    // The order of the two steps decides inverted bounds: -5 with bounds 10 and 0 is lifted to 10,
    // then cut to 0. A NaN value fails both tests and is returned as it is.
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    return Value::from_float(v);
}

// The parameter t is not limited to 0..1, so values outside that range extrapolate. Only two
// coordinates are blended by component; any other pairing is read as two plain numbers.
Value lerp_fn(Interpreter&, std::span<Value> args) {
    const double t = args[2].to_f64();
    if (args[0].is_coordinate() && args[1].is_coordinate()) {
        const auto& a = args[0].as_coordinate().components;
        const auto& b = args[1].as_coordinate().components;
        Coordinate out;
        // The shorter coordinate counts as 0 in the components it lacks: (10, 20) and (20, 40, 8)
        // at t = 0.5 give (15, 30, 4).
        out.components.resize(std::max(a.size(), b.size()));
        for (std::size_t i = 0; i < out.components.size(); ++i) {
            const double ai = i < a.size() ? a[i] : 0.0;
            const double bi = i < b.size() ? b[i] : 0.0;
            out.components[i] = (bi - ai) * t + ai;
        }
        return Value::from_coordinate(std::move(out));
    }
    const double a = args[0].to_f64();
    const double b = args[1].to_f64();
    return Value::from_float(t * (b - a) + a);
}

// The function form leaves the generator alone; only the RANDOMIZE statement reseeds.
Value randomize_fn(Interpreter&, std::span<Value>) {
    return Value::from_int(0);
}

// Draws from the interpreter's generator, the one piece of interpreter state that this family
// uses.
Value rnd_fn(Interpreter& interpreter, std::span<Value>) {
    return Value::from_float(interpreter.random_f64());
}

Value lbound_fn(Interpreter&, std::span<Value>) {
    return Value::from_int(0);
}

// Looks at the first dimension only: sizes 3 by 5 give 2. Anything that is not an array, or has no
// dimensions, gives -1, so a loop from LBOUND to UBOUND with a positive step does not run.
Value ubound_fn(Interpreter&, std::span<Value> args) {
    if (!args[0].is_array()) return Value::from_int(-1);
    const std::vector<std::uint64_t> dimensions = args[0].as_array().dimensions();
    if (dimensions.empty()) return Value::from_int(-1);
    // Sizes are bounded by kMaxArrayElements, far below the Integer range.
    return Value::from_int(static_cast<std::int64_t>(dimensions.front()) - 1);
}

// An array with nothing to pop gives Integer 0, just as a non-array does, so the result alone
// cannot tell an empty array from a stored 0.
Value pop_fn(Interpreter&, std::span<Value> args) {
    if (!args[0].is_array()) return Value::from_int(0);
    return args[0].as_array().pop().value_or(Value::from_int(0));
}

Value dequeue_fn(Interpreter&, std::span<Value> args) {
    if (!args[0].is_array()) return Value::from_int(0);
    return args[0].as_array().dequeue().value_or(Value::from_int(0));
}

// Pairs a registered body with the plain function it applies, for the two lookups below.
struct FloatBinding {
    BuiltinBody body;
    FloatFunction function;
};
// ABS is listed although its body is not a float_fn, because it keeps Integers. A body without a
// row here, such as that of POW or SGN, is not found by float_function_of.
constexpr FloatBinding kFloatFunctions[] = {
    {with_list<float_fn<sqrt_of>>, sqrt_of},   {with_list<float_fn<sin_of>>, sin_of},   {with_list<float_fn<cos_of>>, cos_of},
    {with_list<float_fn<tan_of>>, tan_of},     {with_list<float_fn<atan_of>>, atan_of}, {with_list<float_fn<asin_of>>, asin_of},
    {with_list<float_fn<acos_of>>, acos_of},   {with_list<float_fn<exp_of>>, exp_of},   {with_list<float_fn<log_of>>, log_of},
    {with_list<float_fn<log10_of>>, log10_of}, {with_list<abs_fn>, fabs_of},
};
// One row for floor_of serves both INT and FLOOR, since the two names are bound to the same body.
constexpr FloatBinding kRoundingFunctions[] = {
    {with_list<rounding_fn<floor_of>>, floor_of}, {with_list<rounding_fn<trunc_of>>, trunc_of},
    {with_list<rounding_fn<ceil_of>>, ceil_of},   {with_list<rounding_fn<round_of>>, round_of},
};

constexpr BuiltinBinding kMathBodies[] = {
    value_binding<abs_fn>("ABS"),
    value_binding<sgn_fn>("SGN"),
    value_binding<rounding_fn<floor_of>>("INT"),
    value_binding<rounding_fn<trunc_of>>("FIX"),
    value_binding<rounding_fn<floor_of>>("FLOOR"),
    value_binding<rounding_fn<ceil_of>>("CEIL"),
    value_binding<rounding_fn<round_of>>("ROUND"),
    value_binding<float_fn<sqrt_of>>("SQR"),
    value_binding<float_fn<sin_of>>("SIN"),
    value_binding<float_fn<cos_of>>("COS"),
    value_binding<float_fn<tan_of>>("TAN"),
    value_binding<float_fn<atan_of>>("ATN"),
    value_binding<atn2_fn>("ATN2"),
    value_binding<float_fn<asin_of>>("ASIN"),
    value_binding<float_fn<acos_of>>("ACOS"),
    value_binding<float_fn<exp_of>>("EXP"),
    value_binding<float_fn<log_of>>("LOG"),
    value_binding<float_fn<log10_of>>("LOG10"),
    value_binding<pow_fn>("POW"),
    value_binding<min_fn>("MIN"),
    value_binding<max_fn>("MAX"),
    value_binding<mod_fn>("MOD"),
    value_binding<mag_fn>("MAG"),
    value_binding<clamp_fn>("CLAMP"),
    value_binding<lerp_fn>("LERP"),
    direct_binding<randomize_fn>("RANDOMIZE"),
    direct_binding<rnd_fn>("RND"),
    direct_binding<lbound_fn>("LBOUND"),
    direct_binding<ubound_fn>("UBOUND"),
    direct_binding<pop_fn>("POP"),
    direct_binding<dequeue_fn>("DEQUEUE"),
};

}  // namespace

// Matches by the body's address, so the rows must name the very with_list instances that callers
// hold.
FloatFunction float_function_of(BuiltinBody body) noexcept {
    for (const FloatBinding& binding : kFloatFunctions)
        if (binding.body == body) return binding.function;
    return nullptr;
}

FloatFunction rounding_function_of(BuiltinBody body) noexcept {
    for (const FloatBinding& binding : kRoundingFunctions)
        if (binding.body == body) return binding.function;
    return nullptr;
}

FloatFunction square_root_function() noexcept {
    return sqrt_of;
}

// Must return the same pointer as the ABS row of kFloatFunctions: number_function_of compares the
// two to recognise ABS.
FloatFunction absolute_function() noexcept {
    return fabs_of;
}

std::span<const BuiltinBinding> math_builtin_bodies() {
    return kMathBodies;
}

}  // namespace velto::core

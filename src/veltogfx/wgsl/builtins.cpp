// The built-in function table and the constant evaluation of each entry.
#include "veltogfx/wgsl/builtins.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace velto::gfx::wgsl {

namespace {

// Applies a float function to each component; the result keeps the first argument's type.
template <typename F>
ConstResult per_component_float(std::span<const ConstValue> args, F function) {
    // The copy supplies the type and width of the result, and the loop below overwrites f
    // component by component. args[0] must therefore have the full width of the result: a scalar
    // can be spread over the components from a later position, but not from the first.
    ConstValue result = args[0];
    for (int c = 0; c < args[0].type.width; ++c) {
        // A scalar argument serves every component of a wider result. For mix(vec3, vec3, 0.5) the
        // first two arguments are read at c = 0, 1, 2 while the third yields f[0] = 0.5 each time.
        const auto pick = [&](std::size_t arg) {
            const ConstValue& value = args[arg];
            return value.type.width == 1 ? value.f[0] : value.f[c];
        };
        double value = 0.0;
        // The callback takes three doubles whatever the arity of the built-in, and slots without
        // an argument get 0.0. Exactly one of these three lines runs for 1 to 3 arguments; with
        // any other count value would stay 0.0, so a built-in with four arguments needs another
        // line here and a wider callback.
        if (args.size() == 1) value = function(pick(0), 0.0, 0.0);
        if (args.size() == 2) value = function(pick(0), pick(1), 0.0);
        if (args.size() == 3) value = function(pick(0), pick(1), pick(2));
        // Each component is checked by itself against the scalar kind of args[0], and the first
        // one that fails ends the evaluation with its error, which check_builtin_call reports at
        // the call.
        const ConstResult checked = checked_float(args[0].type.scalar, value);
        if (!checked.value) return checked;
        // The value handed back by checked_float is stored, not the raw double, so whatever that
        // check does to the number for the scalar kind carries over into the folded constant.
        result.f[c] = checked.value->f[0];
    }
    return ConstResult{result, {}};
}

// Integer counterpart of per_component_float, working on the i array and checked_int. It does not
// spread a scalar over a vector, so the arguments must share the width of args[0]. The callback's
// result is held as long double, so a magnitude such as 2^63 can reach checked_int without
// overflowing a 64-bit integer on the way.
template <typename F>
ConstResult per_component_int(std::span<const ConstValue> args, F function) {
    ConstValue result = args[0];
    for (int c = 0; c < args[0].type.width; ++c) {
        const auto pick = [&](std::size_t arg) { return args[arg].i[c]; };
        long double value = 0;
        if (args.size() == 1) value = function(pick(0), 0, 0);
        if (args.size() == 2) value = function(pick(0), pick(1), 0);
        if (args.size() == 3) value = function(pick(0), pick(1), pick(2));
        const ConstResult checked = checked_int(args[0].type.scalar, value);
        if (!checked.value) return checked;
        result.i[c] = checked.value->i[0];
    }
    return ConstResult{result, {}};
}

// The first argument alone picks the path. That is enough because check_builtin_call converts the
// arguments to one type before evaluation: min(1, 2.5) arrives here as two abstract floats and
// takes the float path, although its first argument was written as an integer.
template <typename F, typename I>
ConstResult per_component(std::span<const ConstValue> args, F float_function, I int_function) {
    return args[0].uses_float() ? per_component_float(args, float_function)
                                : per_component_int(args, int_function);
}

// Reads as many components of b as a has, so b must be at least as wide. The sum is a plain double
// without a range check; eval_length and eval_dot pass what they make of it to checked_float, and
// eval_normalize has its quotients checked instead.
double sum_of_products(const ConstValue& a, const ConstValue& b) {
    double sum = 0.0;
    for (int c = 0; c < a.type.width; ++c) sum += a.f[c] * b.f[c];
    return sum;
}

// The argument is in radians, as std::sin takes it. Integer literals have become floats by now, so
// sin(1) evaluates std::sin(1.0).
ConstResult eval_sin(std::span<const ConstValue> a) {
    return per_component_float(a, [](double x, double, double) { return std::sin(x); });
}
ConstResult eval_cos(std::span<const ConstValue> a) {
    return per_component_float(a, [](double x, double, double) { return std::cos(x); });
}
// Rounds toward negative infinity, not toward zero: -1.5 gives -2.
ConstResult eval_floor(std::span<const ConstValue> a) {
    return per_component_float(a, [](double x, double, double) { return std::floor(x); });
}
// Defined through floor, so the result is not negative for negative input: -1.25 gives -1.25 -
// (-2) = 0.75, where std::modf would give -0.25.
ConstResult eval_fract(std::span<const ConstValue> a) {
    return per_component_float(a, [](double x, double, double) { return x - std::floor(x); });
}
// A negative component makes std::sqrt return NaN, which goes to checked_float like any other
// result.
ConstResult eval_sqrt(std::span<const ConstValue> a) {
    return per_component_float(a, [](double x, double, double) { return std::sqrt(x); });
}
ConstResult eval_abs(std::span<const ConstValue> a) {
    // A u32 is its own absolute value, so the argument is returned as it is. The GLSL form of this
    // built-in treats u32 the same way.
    if (a[0].type.scalar == ScalarKind::u32) return ConstResult{a[0], {}};
    return per_component(
        a, [](double x, double, double) { return std::fabs(x); },
        [](std::int64_t x, std::int64_t, std::int64_t) {
            // Widening before taking the absolute value matters for the smallest 64-bit integer,
            // whose positive counterpart 2^63 does not fit in std::int64_t.
            return std::fabs(static_cast<long double>(x));
        });
}
// Works component by component on two values of one type: (1, 5) and (3, 2) give (1, 2). The
// integer path compares as std::int64_t and widens the winner afterwards, so the comparison itself
// is exact.
ConstResult eval_min(std::span<const ConstValue> a) {
    return per_component(
        a, [](double x, double y, double) { return std::min(x, y); },
        [](std::int64_t x, std::int64_t y, std::int64_t) {
            return static_cast<long double>(std::min(x, y));
        });
}
ConstResult eval_max(std::span<const ConstValue> a) {
    return per_component(
        a, [](double x, double y, double) { return std::max(x, y); },
        [](std::int64_t x, std::int64_t y, std::int64_t) {
            return static_cast<long double>(std::max(x, y));
        });
}
// The order of max and min decides what happens when low > high: for e = 5, low = 8, high = 2 the
// steps give max = 8, then min = 2, so high wins. The GLSL form writes the same min(max(e, low),
// high), which keeps folded and run-time results alike; change both together.
ConstResult eval_clamp(std::span<const ConstValue> a) {
    return per_component(
        a, [](double e, double low, double high) { return std::min(std::max(e, low), high); },
        [](std::int64_t e, std::int64_t low, std::int64_t high) {
            return static_cast<long double>(std::min(std::max(e, low), high));
        });
}
// A negative base with a fractional exponent, such as pow(-8.0, 0.5), gives NaN from std::pow, and
// that value is passed on to checked_float.
ConstResult eval_pow(std::span<const ConstValue> a) {
    return per_component_float(a, [](double x, double y, double) { return std::pow(x, y); });
}
// The edge is the first argument and belongs to the upper side: edge = 2 with x = 2 gives 1.0,
// with x = 1.9 gives 0.0.
ConstResult eval_step(std::span<const ConstValue> a) {
    return per_component_float(a,
                               [](double edge, double x, double) { return edge <= x ? 1.0 : 0.0; });
}
ConstResult eval_smoothstep(std::span<const ConstValue> a) {
    return per_component_float(a, [](double low, double high, double x) {
        // The position of x between the edges, limited to 0..1 before the polynomial is applied.
        // With low = 0, high = 4 and x = 1, t is 0.25 and the result 0.0625 * 2.5 = 0.15625.
        const double t = std::min(std::max((x - low) / (high - low), 0.0), 1.0);
        return t * t * (3.0 - 2.0 * t);
    });
}
// Linear blend: x = 2, y = 6 and t = 0.25 give 1.5 + 1.5 = 3. t may be a scalar beside vectors x
// and y, which is why the table gives this built-in a shape of its own and why pick spreads
// scalars. t is not limited to 0..1.
ConstResult eval_mix(std::span<const ConstValue> a) {
    return per_component_float(a,
                               [](double x, double y, double t) { return x * (1.0 - t) + y * t; });
}
// The result is one scalar of the argument's element kind: (3, 4) gives sqrt(25) = 5. A scalar
// argument is accepted too and yields its absolute value, since its sum of products is x * x.
ConstResult eval_length(std::span<const ConstValue> a) {
    return checked_float(a[0].type.scalar, std::sqrt(sum_of_products(a[0], a[0])));
}
// The length is computed once over the whole vector and captured, because the per-component
// callback sees just one component at a time. (3, 4) has length 5 and gives (0.6, 0.8). A zero
// vector divides 0 by 0, and the resulting NaN goes to checked_float.
ConstResult eval_normalize(std::span<const ConstValue> a) {
    const double length = std::sqrt(sum_of_products(a[0], a[0]));
    return per_component_float(a, [length](double x, double, double) { return x / length; });
}
ConstResult eval_dot(std::span<const ConstValue> a) {
    return checked_float(a[0].type.scalar, sum_of_products(a[0], a[1]));
}
// The arguments come as (value if false, value if true, condition), so a true condition picks
// a[1]. No range check is needed, because components are copied from values that were checked when
// they were made.
ConstResult eval_select(std::span<const ConstValue> a) {
    ConstValue result = a[0];
    for (int c = 0; c < a[0].type.width; ++c) {
        // The condition is a bool held in the i array. A scalar condition decides for the whole
        // vector; a vector condition decides per component, so (true, false) over (1, 2) and (3,
        // 4) gives (3, 2).
        const bool pick_true = a[2].type.width == 1 ? a[2].i[0] != 0 : a[2].i[c] != 0;
        // Both arrays are copied, which spares a case distinction on whether the element type
        // keeps its value in f or in i.
        result.f[c] = pick_true ? a[1].f[c] : a[0].f[c];
        result.i[c] = pick_true ? a[1].i[c] : a[0].i[c];
    }
    return ConstResult{result, {}};
}

// One row per supported function. The evaluator must accept the argument count that argument_count
// gives for the row's shape, and a helper row needs a matching velto_ function in the emitted
// GLSL. The texture functions have a null evaluator; check_builtin_call sends them elsewhere by
// shape before it would look at that pointer. A name that is added here should leave
// kUnsupportedBuiltins.
constexpr std::array kBuiltins{
    Builtin{"sin", BuiltinShape::same_1, floats, GlslForm::same_name, eval_sin},
    Builtin{"cos", BuiltinShape::same_1, floats, GlslForm::same_name, eval_cos},
    Builtin{"floor", BuiltinShape::same_1, floats, GlslForm::same_name, eval_floor},
    Builtin{"fract", BuiltinShape::same_1, floats, GlslForm::same_name, eval_fract},
    Builtin{"sqrt", BuiltinShape::same_1, floats, GlslForm::same_name, eval_sqrt},
    Builtin{"abs", BuiltinShape::same_1, numbers, GlslForm::abs, eval_abs},
    Builtin{"length", BuiltinShape::length, floats, GlslForm::same_name, eval_length},
    Builtin{"normalize", BuiltinShape::vector_1, floats, GlslForm::same_name, eval_normalize},
    Builtin{"min", BuiltinShape::same_2, numbers, GlslForm::same_name, eval_min},
    Builtin{"max", BuiltinShape::same_2, numbers, GlslForm::same_name, eval_max},
    Builtin{"pow", BuiltinShape::same_2, floats, GlslForm::same_name, eval_pow},
    Builtin{"step", BuiltinShape::same_2, floats, GlslForm::same_name, eval_step},
    Builtin{"clamp", BuiltinShape::same_3, numbers, GlslForm::clamp, eval_clamp},
    Builtin{"smoothstep", BuiltinShape::same_3, floats, GlslForm::helper, eval_smoothstep},
    Builtin{"mix", BuiltinShape::mix, floats, GlslForm::same_name, eval_mix},
    Builtin{"dot", BuiltinShape::dot, floats, GlslForm::same_name, eval_dot},
    Builtin{"select", BuiltinShape::select, any_element, GlslForm::helper, eval_select},
    Builtin{"textureSample", BuiltinShape::texture_sample, floats, GlslForm::texture, nullptr},
    Builtin{"textureLoad", BuiltinShape::texture_load, floats, GlslForm::texel_fetch, nullptr},
};

// WGSL's other built-in functions, so that using one says it is not supported rather than
// unknown.
constexpr std::string_view kUnsupportedBuiltins[] = {"acos",
                                                     "acosh",
                                                     "all",
                                                     "any",
                                                     "arrayLength",
                                                     "asin",
                                                     "asinh",
                                                     "atan",
                                                     "atan2",
                                                     "atanh",
                                                     "atomicAdd",
                                                     "atomicAnd",
                                                     "atomicCompareExchangeWeak",
                                                     "atomicExchange",
                                                     "atomicLoad",
                                                     "atomicMax",
                                                     "atomicMin",
                                                     "atomicOr",
                                                     "atomicStore",
                                                     "atomicSub",
                                                     "atomicXor",
                                                     "bitcast",
                                                     "ceil",
                                                     "cosh",
                                                     "countLeadingZeros",
                                                     "countOneBits",
                                                     "countTrailingZeros",
                                                     "cross",
                                                     "degrees",
                                                     "determinant",
                                                     "distance",
                                                     "dot4I8Packed",
                                                     "dot4U8Packed",
                                                     "dpdx",
                                                     "dpdxCoarse",
                                                     "dpdxFine",
                                                     "dpdy",
                                                     "dpdyCoarse",
                                                     "dpdyFine",
                                                     "exp",
                                                     "exp2",
                                                     "extractBits",
                                                     "faceForward",
                                                     "firstLeadingBit",
                                                     "firstTrailingBit",
                                                     "fma",
                                                     "frexp",
                                                     "fwidth",
                                                     "fwidthCoarse",
                                                     "fwidthFine",
                                                     "insertBits",
                                                     "inverseSqrt",
                                                     "ldexp",
                                                     "log",
                                                     "log2",
                                                     "modf",
                                                     "pack2x16float",
                                                     "pack2x16snorm",
                                                     "pack2x16unorm",
                                                     "pack4x8snorm",
                                                     "pack4x8unorm",
                                                     "quantizeToF16",
                                                     "radians",
                                                     "reflect",
                                                     "refract",
                                                     "reverseBits",
                                                     "round",
                                                     "saturate",
                                                     "sign",
                                                     "sinh",
                                                     "storageBarrier",
                                                     "tan",
                                                     "tanh",
                                                     "textureDimensions",
                                                     "textureGather",
                                                     "textureGatherCompare",
                                                     "textureNumLayers",
                                                     "textureNumLevels",
                                                     "textureNumSamples",
                                                     "textureSampleBaseClampToEdge",
                                                     "textureSampleBias",
                                                     "textureSampleCompare",
                                                     "textureSampleCompareLevel",
                                                     "textureSampleGrad",
                                                     "textureSampleLevel",
                                                     "textureStore",
                                                     "transpose",
                                                     "trunc",
                                                     "unpack2x16float",
                                                     "unpack2x16snorm",
                                                     "unpack2x16unorm",
                                                     "unpack4x8snorm",
                                                     "unpack4x8unorm",
                                                     "workgroupBarrier",
                                                     "workgroupUniformLoad"};

}  // namespace

// Linear search with an exact match. The pointer refers to the constant table, so it stays valid
// for the whole run and ExprInfo can keep it. Null tells the checker to try its next
// interpretation of the name.
const Builtin* find_builtin(std::string_view name) {
    for (const auto& builtin : kBuiltins) {
        if (builtin.name == name) return &builtin;
    }
    return nullptr;
}

// The argument count follows from the shape alone, since overloads of one shape do not differ in
// arity.
std::uint8_t argument_count(BuiltinShape shape) {
    switch (shape) {
        case BuiltinShape::same_1:
        case BuiltinShape::length:
        case BuiltinShape::vector_1:
            return 1;
        case BuiltinShape::same_2:
        case BuiltinShape::dot:
            return 2;
        // Covers same_3, mix, select and both texture shapes. A new shape with another count needs
        // its own case above, or it will be taken for one with three arguments.
        default:
            return 3;
    }
}

// Used by the checker after find_builtin has failed, or beside it, to word an error. It has no
// influence on what compiles.
bool is_unsupported_builtin(std::string_view name) {
    return std::find(std::begin(kUnsupportedBuiltins), std::end(kUnsupportedBuiltins), name) !=
           std::end(kUnsupportedBuiltins);
}

}  // namespace velto::gfx::wgsl

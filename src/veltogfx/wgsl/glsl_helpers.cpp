// The text of each helper function, for scalars and for each vector size.
#include "veltogfx/wgsl/glsl_helpers.hpp"

#include <algorithm>

namespace velto::gfx::wgsl {

namespace {

// Builds the GLSL source of helper functions on demand. HelperSet::need returns at once when its
// helper has already been written for the given operand type; otherwise it composes the definition
// and appends it to one growing text. Vector forms of integer division and remainder call their
// scalar form, so need first requests that by recursion, and the scalar definition lands earlier
// in the text, as GLSL requires. The forms of one helper share a name, and GLSL overloading tells
// them apart by parameter type.
const char* const kComponents[] = {"x", "y", "z", "w"};

// `type name(type a, type b)` applied per component through the scalar helper.
std::string per_component(const std::string& type, const std::string& result_type,
                          const std::string& name, std::uint8_t width, int args) {
    std::string out = result_type + " " + name + "(" + type + " a";
    if (args > 1) out += ", " + type + " b";
    out += ") {\n    return " + result_type + "(";
    // For velto_idiv on ivec2 the body becomes return ivec2(velto_idiv(a.x, b.x), velto_idiv(a.y,
    // b.y)).
    for (std::uint8_t c = 0; c < width; ++c) {
        if (c > 0) out += ", ";
        out += name + "(a." + kComponents[c];
        if (args > 1) out += std::string(", b.") + kComponents[c];
        out += ")";
    }
    return out + ");\n}\n";
}

// Width 1 has no vector type and stays scalar; a scalar name other than int, uint or bool gives a
// float vector.
std::string vector_of(const std::string& scalar, std::uint8_t width) {
    if (width == 1) return scalar;
    const std::string n = std::to_string(width);
    if (scalar == "int") return "ivec" + n;
    if (scalar == "uint") return "uvec" + n;
    if (scalar == "bool") return "bvec" + n;
    return "vec" + n;
}

}  // namespace

std::string helper_name(Helper helper) {
    switch (helper) {
        case Helper::float_remainder:
            return "velto_frem";
        case Helper::int_divide:
            return "velto_idiv";
        case Helper::int_remainder:
            return "velto_irem";
        case Helper::uint_divide:
            return "velto_udiv";
        case Helper::uint_remainder:
            return "velto_urem";
        case Helper::float_to_int:
            return "velto_f2i";
        case Helper::float_to_uint:
            return "velto_f2u";
        case Helper::select:
            return "velto_select";
        case Helper::smoothstep:
            return "velto_smoothstep";
    }
    return "velto_helper";
}

void HelperSet::need(Helper helper, std::uint8_t width, const std::string& glsl_type) {
    // The key holds the type but not the width, so a caller must pass the width that fits the
    // type, such as 3 with ivec3.
    const std::string key = helper_name(helper) + ":" + glsl_type;
    if (std::find(written_.begin(), written_.end(), key) != written_.end()) return;
    const std::string name = helper_name(helper);
    const std::string& t = glsl_type;
    std::string body;
    switch (helper) {
        case Helper::float_remainder:
            body = t + " " + name + "(" + t + " x, " + t +
                   " y) {\n    return x - y * trunc(x / y);\n}\n";
            break;
        case Helper::int_divide:
        case Helper::int_remainder:
            if (width > 1) {
                // The nested call appends its own key and text before this one does, and does
                // nothing if the scalar form is already there.
                need(helper, 1, "int");
                body = per_component(t, t, name, width, 2);
                break;
            }
            // Magnitudes as uint, where division is defined, then the sign back.
            body = "int " + name +
                   "(int a, int b) {\n"
                   "    if (b == 0) return " +
                   (helper == Helper::int_divide ? "a" : "0") +
                   ";\n"
                   "    uint ua = a < 0 ? ~uint(a) + 1u : uint(a);\n"
                   "    uint ub = b < 0 ? ~uint(b) + 1u : uint(b);\n";
            // MIN / -1 gives magnitudes 2147483648 and 1; the signs agree, so int(q) turns the
            // bits back into MIN. For -7 and 2 the quotient is 3, negated to -3, and the remainder
            // is 1, negated to -1.
            body += helper == Helper::int_divide
                        ? "    uint q = ua / ub;\n    return (a < 0) != (b < 0) ? int(~q + 1u) : "
                          "int(q);\n}\n"
                        : "    uint r = ua % ub;\n    return a < 0 ? int(~r + 1u) : int(r);\n}\n";
            break;
        case Helper::uint_divide:
        case Helper::uint_remainder:
            if (width > 1) {
                need(helper, 1, "uint");
                body = per_component(t, t, name, width, 2);
                break;
            }
            body = "uint " + name + "(uint a, uint b) {\n    return b == 0u ? " +
                   (helper == Helper::uint_divide ? "a : a / b" : "0u : a % b") + ";\n}\n";
            break;
        case Helper::float_to_int:
            // 2147483520 is the largest f32 below 2^31.
            body = vector_of("int", width) + " " + name + "(" + t + " x) {\n    return " +
                   vector_of("int", width) + "(clamp(x, -2147483648.0, 2147483520.0));\n}\n";
            break;
        // Negative input becomes 0, and 4294967040 is the largest f32 below 2^32.
        case Helper::float_to_uint:
            body = vector_of("uint", width) + " " + name + "(" + t + " x) {\n    return " +
                   vector_of("uint", width) + "(clamp(x, 0.0, 4294967040.0));\n}\n";
            break;
        case Helper::select:
            // A vector select gets two overloads at once: one bool that picks a whole operand, and
            // a bool vector that picks per component.
            if (width > 1) {
                const std::string condition = vector_of("bool", width);
                body = t + " " + name + "(" + t + " f, " + t +
                       " t, bool c) {\n    return c ? t : f;\n}\n";
                body += t + " " + name + "(" + t + " f, " + t + " t, " + condition +
                        " c) {\n    return " + t + "(";
                for (std::uint8_t c = 0; c < width; ++c) {
                    if (c > 0) body += ", ";
                    body += std::string("c.") + kComponents[c] + " ? t." + kComponents[c] +
                            " : f." + kComponents[c];
                }
                body += ");\n}\n";
                break;
            }
            body =
                t + " " + name + "(" + t + " f, " + t + " t, bool c) {\n    return c ? t : f;\n}\n";
            break;
        // The GLSL built-in is undefined unless low is below high; this formula also gives a
        // falling curve when low is above high. With low 0, high 10 and x 2.5, t is 0.25 and the
        // result 0.15625.
        case Helper::smoothstep:
            body = t + " " + name + "(" + t + " low, " + t + " high, " + t + " x) {\n    " + t +
                   " t = clamp((x - low) / (high - low), 0.0, 1.0);\n    return t * t * (3.0 - 2.0 "
                   "* t);\n}\n";
            break;
    }
    written_.push_back(key);
    text_ += body;
}

}  // namespace velto::gfx::wgsl

// Prefixed GLSL names for WGSL names.
#include "veltogfx/wgsl/glsl_names.hpp"

namespace velto::gfx::wgsl {

namespace {

// Puts a kind letter before the WGSL name; the three public functions differ only in that letter.
std::string prefixed(char prefix, std::string_view name) {
    std::string out(1, prefix);
    if (name.find("__") == std::string_view::npos) {
        out += name;
        return out;
    }
    out += '0';
    for (const char c : name) {
        out += c;
        // With a 1 after each underscore, no two can touch: the value a__b becomes W0a_1_1b.
        if (c == '_') out += '1';
    }
    return out;
}

}  // namespace

std::string glsl_value_name(std::string_view wgsl_name) {
    return prefixed('W', wgsl_name);
}

std::string glsl_function_name(std::string_view wgsl_name) {
    return prefixed('F', wgsl_name);
}

std::string glsl_struct_name(std::string_view wgsl_name) {
    return prefixed('S', wgsl_name);
}

}  // namespace velto::gfx::wgsl

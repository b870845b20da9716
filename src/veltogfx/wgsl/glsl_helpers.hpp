// Helper functions emitted into the GLSL of a shader for WGSL meanings that GLSL lacks or
// leaves undefined: the truncated float remainder, integer division and remainder defined for
// every operand, saturating float-to-integer conversion, select and smoothstep by formula.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velto::gfx::wgsl {

enum class Helper : std::uint8_t {
    float_remainder,  // x - y * trunc(x / y)
    int_divide,       // e / 0 = e, MIN / -1 = MIN, else truncated
    int_remainder,    // e % 0 = 0, MIN % -1 = 0, else truncated (sign of e)
    uint_divide,      // e / 0 = e
    uint_remainder,   // e % 0 = 0
    float_to_int,     // towards zero, saturated
    float_to_uint,
    select,
    smoothstep,
};

[[nodiscard]] std::string helper_name(Helper helper);

// The helpers one shader needs, each written once, in an order where each follows the helpers
// it calls. `glsl_type` is the GLSL type of the helper's operands (e.g. "vec2", "ivec3").
class HelperSet {
  public:
    void need(Helper helper, std::uint8_t width, const std::string& glsl_type);
    [[nodiscard]] const std::string& text() const { return text_; }

  private:
    std::vector<std::string> written_;
    std::string text_;
};

}  // namespace velto::gfx::wgsl

// The checks after names and types: no recursion, the inputs and outputs of each entry point,
// what each stage may use, and the bindings of the resources each entry point uses.
#pragma once

#include <vector>

#include "veltogfx/wgsl/checked_module.hpp"

namespace velto::gfx::wgsl {

struct CallEdge {
    std::uint32_t caller = 0;
    std::uint32_t callee = 0;
    Span span;
};

// Fills `entry_points`. Throws CompileFailure (recursion) or ValidationFailure.
void check_entry_points(CheckedModule& module, const std::vector<CallEdge>& calls);

}  // namespace velto::gfx::wgsl

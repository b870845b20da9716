// How a compile error leaves the lexer, parser and checker: thrown as a CompileFailure and caught
// by the public entry points (wgsl.cpp), which hand it back as an error value.
#pragma once

#include <string>

#include "veltogfx/wgsl/source_text.hpp"

namespace velto::gfx::wgsl {

struct CompileFailure {
    Diagnostic diagnostic;
};

// A failure of entry points, stage inputs and outputs or resource bindings: reported as
// "WGSL validation failed", with a plain message.
struct ValidationFailure {
    std::string message;
};

[[noreturn]] inline void fail(Span span, std::string message) {
    throw CompileFailure{Diagnostic{std::move(message), span}};
}

[[noreturn]] inline void fail_validation(std::string message) {
    throw ValidationFailure{std::move(message)};
}

}  // namespace velto::gfx::wgsl

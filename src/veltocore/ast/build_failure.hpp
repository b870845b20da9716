// The exception that carries a stopped build from deep inside the builders up to
// build_program, which turns it into an error value; it never leaves this folder.
#pragma once

#include <optional>
#include <string>

#include "veltocore/ast/builder_support.hpp"

namespace velto::ast {

struct BuildFailure {
    std::string message;
    // The place the message is about, for errors in what the user wrote.
    std::optional<TextPlace> place;
};

}  // namespace velto::ast

// Every statement of a program tree at any depth (the bodies of loops, IFs, procedures and the
// other blocks included), in source order, for checks that look at statements of one kind
// wherever they stand. Generic over the field lists, as the line-map rewrite is.
#pragma once

#include <functional>

#include "veltocore/ast/program.hpp"

namespace velto::ast {

// Calls `visit` with each statement of `block` and, before the next one, those nested in it.
void for_each_statement(const Block& block, const std::function<void(const Statement&)>& visit);

}  // namespace velto::ast

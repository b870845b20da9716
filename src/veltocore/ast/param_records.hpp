// Named arguments shared by several statement families: "@name = value" behaviour parameters
// and shader parameters.
#pragma once

#include "veltocore/ast/expr.hpp"
#include "veltocore/ast/fields.hpp"
#include "veltocore/ast/name.hpp"

namespace velto::ast {

// In a behaviour block's parameter list `value` is the default; in an argument list the
// argument.
struct BehaviorParam {
    Name name;
    Expr value;
};

// One "@name = value" after a sprite's or a layer's shader name.
struct ShaderParamValue {
    Name name;
    Expr value;
};

VELTO_AST_FIELDS(BehaviorParam, name, value)
VELTO_AST_FIELDS(ShaderParamValue, name, value)

}  // namespace velto::ast

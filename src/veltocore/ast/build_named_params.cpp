// The "@name = value" argument lists of behaviours, patterns and shaders.
#include "veltocore/ast/graphics_builders.hpp"

namespace velto::ast {

using core::Pair;
using core::Rule;

namespace {

// A `behavior_param` or `shader_param`: the name after "@", upper-cased, and the value.
template <typename Param>
Param build_named_param(const BuildContext& ctx, const Pair& pair) {
    const Pair* name = find_child(pair, Rule::ident);
    const Pair* value = find_child(pair, Rule::expression);
    if (name == nullptr || value == nullptr) ctx.unreachable();
    return Param{ctx.name(*name), build_expression(ctx, *value)};
}

template <typename Param>
std::vector<Param> build_named_param_list(const BuildContext& ctx, const Pair& pair, Rule element) {
    std::vector<Param> params;
    for (const Pair& child : pair.inner) {
        if (child.rule == element) params.push_back(build_named_param<Param>(ctx, child));
    }
    return params;
}

}  // namespace

std::vector<BehaviorParam> build_behavior_param_list(const BuildContext& ctx, const Pair& pair) {
    return build_named_param_list<BehaviorParam>(ctx, pair, Rule::behavior_param);
}

std::vector<ShaderParamValue> build_shader_param_list(const BuildContext& ctx, const Pair& pair) {
    return build_named_param_list<ShaderParamValue>(ctx, pair, Rule::shader_param);
}

}  // namespace velto::ast

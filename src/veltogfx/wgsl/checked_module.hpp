// A module that passed the name, type and entry-point checks, with what the checks found: the
// type and constant value of every expression, what each call calls, the resources each function
// uses and the inputs and outputs of each entry point. The GLSL emitter and the layout check read
// it; it is immutable once built.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "veltogfx/wgsl/builtins.hpp"
#include "veltogfx/wgsl/constant.hpp"
#include "veltogfx/wgsl/syntax_tree.hpp"
#include "veltogfx/wgsl/types.hpp"

namespace velto::gfx::wgsl {

// Sorts a list of indexes and drops repeats.
inline void sort_unique(std::vector<std::uint32_t>& list) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

enum class CallKind : std::uint8_t {
    none,
    user_function,
    builtin,
    scalar_constructor,  // f32(x), i32(), ...: a conversion or a zero value
    vector_constructor,
    struct_constructor,
};

struct ExprInfo {
    Type type;                        // after any conversion of an abstract value to its use
    std::optional<ConstValue> value;  // set for constant expressions, written folded
    CallKind call = CallKind::none;
    const Builtin* builtin = nullptr;
    std::uint32_t function = kNoId;  // user_function: Module::functions index
    std::uint32_t pair = kNoId;      // textureSample, textureLoad: CheckedModule::pairs index
    std::uint32_t member = kNoId;    // member: struct member index; kNoId for a swizzle
};

// A (texture, sampler) pair that some textureSample uses, or a texture that some textureLoad
// reads (sampler kNoId); GLSL reads each as one sampler2D.
struct SampledPair {
    std::uint32_t texture = 0;  // Module::globals indexes
    std::uint32_t sampler = 0;
};

struct FunctionInfo {
    Type return_type;
    std::vector<Type> param_types;
    std::vector<std::uint32_t> callees;   // user functions called, each once
    std::vector<std::uint32_t> uniforms;  // Module::globals indexes of uniform buffers read
    std::vector<std::uint32_t> pairs;     // sampled pairs used
    std::optional<Span> fragment_only;    // first discard or textureSample
};

// One stage input or output: a location or the position built-in.
struct IoVariable {
    bool is_position = false;
    std::uint32_t location = 0;
    Type type;
    std::uint32_t member = kNoId;  // when it is a member of a struct parameter or result
};

// A parameter or the result of an entry point: one variable, or a struct of them.
struct IoValue {
    Type type;
    std::vector<IoVariable> variables;
};

struct EntryPoint {
    std::uint32_t function = 0;
    Stage stage = Stage::vertex;
    std::vector<IoValue> inputs;
    std::optional<IoValue> output;
    std::vector<std::uint32_t> reachable;  // functions it calls, callees first, itself last
    // What the reachable functions use, each sorted without repeats:
    std::vector<std::uint32_t> uniforms;   // Module::globals indexes of uniform buffers
    std::vector<std::uint32_t> pairs;      // sampled pairs
    std::vector<std::uint32_t> resources;  // the globals of both
};

struct CheckedModule {
    Module module;
    TypeTable types;
    std::vector<ExprInfo> exprs;
    std::vector<Type> stmt_types;                        // declared type of let, var and const
    std::vector<std::optional<ConstValue>> stmt_values;  // value of a const
    std::vector<Type> global_types;
    std::vector<FunctionInfo> functions;
    std::vector<SampledPair> pairs;
    std::vector<std::uint32_t> struct_order;  // each struct after the structs it holds
    std::vector<EntryPoint> entry_points;

    [[nodiscard]] const EntryPoint* find_entry_point(std::string_view name) const {
        for (const auto& entry : entry_points) {
            if (module.text(module.functions[entry.function].name) == name) return &entry;
        }
        return nullptr;
    }
};

// Checks `module.module` and fills the rest: names and types, then entry points and bindings.
// Throws CompileFailure or ValidationFailure.
void check_module(CheckedModule& module);

}  // namespace velto::gfx::wgsl

// WGSL to GLSL: the translator that runs the player's shaders on the GPU devices and says what
// is wrong with a bad one. Shaders arrive as WGSL: the renderer's built-ins, the engine's
// transition effects and the module generated for every SHADER block of a game. `parse` reads a
// source, `validate` checks names, types, entry points and bindings, `check_layout` checks what
// the renderer needs of a user shader, and `emit_glsl` writes each entry point as a GLSL 330
// shader for OpenGL and a GLSL 450 shader for Vulkan, with its binding table. Pure functions
// without GPU state; any thread may call them.
//
// Failures come back framed for `create_shader`: syntax, names and types as
// "WGSL compile failed for shader '<name>':\n<diagnostic>", the diagnostic pointing into the
// source (file name "wgsl"); entry points, stage inputs and outputs and bindings as
// "WGSL validation failed for shader '<name>': <message>".
#pragma once

#include <string>
#include <string_view>

#include "veltobase/result.hpp"
#include "veltogfx/gpu/translated_module.hpp"
#include "veltogfx/wgsl/checked_module.hpp"
#include "veltogfx/wgsl/syntax_tree.hpp"

namespace velto::gfx::wgsl {

struct ShaderSource {
    std::string_view name;  // the shader's name, for messages
    std::string_view text;
};

[[nodiscard]] std::string compile_failure(std::string_view shader_name,
                                          std::string_view diagnostic);
// Also for a GLSL compile or link failure after validation passed, with the driver's log.
[[nodiscard]] std::string validation_failure(std::string_view shader_name,
                                             std::string_view message);

[[nodiscard]] Result<Module> parse(ShaderSource source);
[[nodiscard]] Result<CheckedModule> validate(Module module);
// The entry points vs_main and fs_main, their inputs and output, and group-0 resources that fit
// the user shader bind-group layout. Built-in renderer shaders have layouts of their own and
// skip it.
[[nodiscard]] Status check_layout(const CheckedModule& module);
[[nodiscard]] gpu::TranslatedModule emit_glsl(const CheckedModule& module);

// parse, validate and emit_glsl in one.
[[nodiscard]] Result<gpu::TranslatedModule> translate(ShaderSource source);
// translate with check_layout: the path of every shader given to `create_shader`.
[[nodiscard]] Result<gpu::TranslatedModule> translate_user_shader(ShaderSource source);

}  // namespace velto::gfx::wgsl

// SHADER blocks to WGSL: every block becomes one module of the same frame (uniforms, the sprite
// and target textures, four image textures, a pass-through vertex stage) whose fragment stage
// defines the built-in names and the parameters, runs the block's assignments and returns the
// last SET COLOR with its alpha times the sprite's. The translation cannot fail: a bad block
// gives WGSL that the engine refuses when it compiles the shader, and that error is reported.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "veltocore/ast/media_records.hpp"
#include "veltocore/graphics/graphics_bus.hpp"

namespace velto::core {

// The name the run loop registers the pass-through shader under.
inline constexpr std::string_view kPassthroughShader = "__veltobasic_passthrough";

// The module and its tables for the engine's CreateShader.
[[nodiscard]] CompiledShader compile_shader_block(std::string_view name,
                                                  std::span<const ast::ShaderParam> params,
                                                  std::span<const ast::ShaderStmt> statements);

// The module of a block with no parameters whose only statement is SET COLOR IMAGE.
[[nodiscard]] CompiledShader compile_passthrough_shader();

// Appends the WGSL of one expression.
void append_shader_expr(std::string& out, const ast::ShaderExpr& expression);
[[nodiscard]] std::string shader_expr_to_wgsl(const ast::ShaderExpr& expression);

}  // namespace velto::core

// SHADER blocks to WGSL: every block becomes one module of the same frame (uniforms, the sprite
// and target textures, four image textures, a pass-through vertex stage) whose fragment stage
// defines the built-in names and the parameters, runs the block's assignments and returns the
// last SET COLOR with its alpha times the sprite's. Expressions keep only the parentheses that
// their grouping needs. `compile_shader_block` itself cannot fail; `translate_shader_block`
// (shader_translation.hpp) checks a block first and tells its mistakes in the game's words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "veltocore/ast/media_records.hpp"
#include "veltocore/graphics/graphics_bus.hpp"

namespace velto::core {

// The name the run loop registers the pass-through shader under.
inline constexpr std::string_view kPassthroughShader = "__veltobasic_passthrough";

// The module and its tables for the engine's CreateShader.
[[nodiscard]] CompiledShader compile_shader_block(std::string_view name,
                                                  std::span<const ast::ShaderParam> params,
                                                  std::span<const ast::ShaderStmt> statements);

// A line of a SHADER block: lines below the SHADER line, and the column of what stands there
// (both 0 for the SHADER line itself).
struct ShaderBlockPlace {
    std::uint32_t line_offset = 0;
    std::uint32_t column = 0;
};

// The module with, for each of its lines, the place in the block it came from (the SHADER
// line for the frame's own lines).
struct ShaderModule {
    CompiledShader shader;
    std::vector<ShaderBlockPlace> places;
};
[[nodiscard]] ShaderModule compile_shader_module(std::string_view name,
                                                 std::span<const ast::ShaderParam> params,
                                                 std::span<const ast::ShaderStmt> statements);

// The module of a block with no parameters whose only statement is SET COLOR IMAGE.
[[nodiscard]] CompiledShader compile_passthrough_shader();

// The WGSL of one expression (with the `let` lines a very long row of operators needs first).
[[nodiscard]] std::string shader_expr_to_wgsl(const ast::ShaderExpr& expression);

// The parameter name under which component 0 (red) to 3 (alpha) of a COLOR parameter has its
// slot and default: the name itself for red, then "<name>.G", "<name>.B", "<name>.A". No
// parameter of a game can have such a name, so they never meet a NUMBER parameter's.
[[nodiscard]] std::string shader_color_component(std::string_view name, std::size_t component);

}  // namespace velto::core

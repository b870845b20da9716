// The checked translation of a SHADER block: the entry the SHADER statement and --validate both
// use. A block with a mistake (a name nothing declares, values of different sizes in one
// operation, a swizzle a value cannot take, SET COLOR without a colour, too many parameters)
// gives its first problem, told in the game's words at the block's line it concerns, instead of
// WGSL that the engine would refuse. A block the checks pass is also run through the engine's
// own WGSL compiler, whose refusal comes back the same way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "veltocore/ast/media_records.hpp"
#include "veltocore/eval/walker/shader/shader_compiler.hpp"

namespace velto::core {

struct ShaderProblem {
    std::uint32_t line_offset = 0;  // lines below the SHADER line (0: that line)
    std::uint32_t column = 0;       // of that line's statement; 0 for the SHADER line itself
    std::string message;
    std::string hint;
    bool operator==(const ShaderProblem&) const = default;
};

using ShaderTranslation = std::variant<CompiledShader, ShaderProblem>;

// `name` is the shader's name as the SHADER statement evaluated it.
[[nodiscard]] ShaderTranslation translate_shader_block(std::string_view name,
                                                       const ast::ShaderDef& block);

// The checks alone: the first problem of the block, if it has one.
[[nodiscard]] std::optional<ShaderProblem> check_shader_block(std::string_view name,
                                                              const ast::ShaderDef& block);

}  // namespace velto::core

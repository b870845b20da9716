// A block is checked, translated, and its module compiled by the engine's WGSL compiler, so that
// what the engine would refuse is known, and told, before anything is sent.
#include "veltocore/eval/walker/shader/shader_translation.hpp"

#include <charconv>

#include "veltogfx/wgsl/wgsl.hpp"

namespace velto::core {
namespace {

// From "error: <message>\n  --> wgsl:<line>:<column>" the message and the line.
struct CompilerSaid {
    std::string message;
    std::size_t line = 0;
};

CompilerSaid read_compiler_error(std::string_view text) {
    CompilerSaid said;
    constexpr std::string_view kError = "error: ";
    constexpr std::string_view kAt = "--> wgsl:";
    if (const std::size_t start = text.find(kError); start != std::string_view::npos) {
        const std::size_t from = start + kError.size();
        said.message = std::string(text.substr(from, text.find('\n', from) - from));
    } else {
        // A validation failure is one line after its frame's colon.
        const std::size_t colon = text.find("': ");
        said.message = std::string(colon == std::string_view::npos ? text : text.substr(colon + 3));
    }
    if (const std::size_t at = text.find(kAt); at != std::string_view::npos) {
        const char* first = text.data() + at + kAt.size();
        (void)std::from_chars(first, text.data() + text.size(), said.line);
    }
    return said;
}

}  // namespace

ShaderTranslation translate_shader_block(std::string_view name, const ast::ShaderDef& block) {
    if (std::optional<ShaderProblem> problem = check_shader_block(name, block)) return *problem;
    ShaderModule made = compile_shader_module(name, block.params, block.statements);
    const Result<gfx::gpu::TranslatedModule> compiled =
        gfx::wgsl::translate_user_shader({name, made.shader.wgsl});
    if (compiled) return std::move(made.shader);
    // What the checks do not cover (a constant division by zero, say) is still the block's.
    const CompilerSaid said = read_compiler_error(compiled.error());
    const ShaderBlockPlace place = said.line >= 1 && said.line <= made.places.size()
                                       ? made.places[said.line - 1]
                                       : ShaderBlockPlace{};
    return ShaderProblem{place.line_offset, place.column,
                         "Shader '" + std::string(name) + "' cannot be drawn: " + said.message,
                         "Check the values and operations on this line of the SHADER block"};
}

}  // namespace velto::core

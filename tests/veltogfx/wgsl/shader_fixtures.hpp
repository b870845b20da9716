// Shader sources for the translator tests: the module a SHADER block becomes (the renderer's
// built-ins come from veltogfx/renderer/builtin_shaders.hpp).
#pragma once

#include <string>
#include <vector>

namespace velto::gfx::wgsl::test_support {

// The parts of a SHADER block's module that vary: the name, the parameter lines ("let a =
// uniforms.params[0].x;"), the assignment lines ("var x = 1.000000;"), the final colour, and
// the names of the four image textures at bindings 4 to 7.
struct FrameParts {
    std::string name = "test";
    std::vector<std::string> parameter_lines;
    std::vector<std::string> statement_lines;
    std::string colour = "IMAGE";
    std::vector<std::string> image_textures = {"user_image_0", "user_image_1", "user_image_2",
                                               "user_image_3"};
};

[[nodiscard]] std::string shader_block_module(const FrameParts& parts);

// The frame up to the fragment stage: the uniform block, the bindings 0 to 3, the given image
// textures from binding 4 on, VertexOutput and vs_main. The engine's effects share it.
[[nodiscard]] std::string shader_frame_head(const std::vector<std::string>& image_textures);

// A fragment-stage body in the SHADER frame: `lines` go before "let balpha_out = {colour};".
[[nodiscard]] std::string frame_with(std::vector<std::string> lines, std::string colour = "IMAGE");

}  // namespace velto::gfx::wgsl::test_support

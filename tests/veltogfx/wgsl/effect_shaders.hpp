// The six screen-transition effects of the graphics engine, written in the translator's subset
// as the engine writes them: one shared prelude (uniforms, bindings, vertex stage, target
// sampling and the hash) and one fragment body per effect.
#pragma once

#include <string>
#include <vector>

namespace velto::gfx::wgsl::test_support {

struct EffectShader {
    std::string name;  // "_cls_fade" ...
    std::string source;
};

[[nodiscard]] std::vector<EffectShader> effect_shaders();

}  // namespace velto::gfx::wgsl::test_support

// A shader module as the GPU devices take it: GLSL text for each entry point, in GLSL 330 for
// the OpenGL device and GLSL 450 for the Vulkan device (compiled to SPIR-V there), plus the
// table that ties the module's group-0 bindings to GL objects and says what each stage reads.
// The WGSL translator produces it; tests may write one by hand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velto::gfx::gpu {

enum class ShaderStage : std::uint8_t { vertex, fragment };

// The bit of a stage in a binding's `stage_mask`.
[[nodiscard]] constexpr std::uint8_t stage_bit(ShaderStage stage) {
    return static_cast<std::uint8_t>(1u << static_cast<unsigned>(stage));
}

// One `@vertex` or `@fragment` function, turned into a complete shader whose `main` calls it.
// The vertex one already negates clip y, so rows run top-first in every target.
struct TranslatedEntryPoint {
    ShaderStage stage = ShaderStage::vertex;
    std::string name;         // the WGSL name, e.g. "vs_main"
    std::string glsl_source;  // starts with "#version 330 core"
    // Starts with "#version 450": the same shader with its resources at set 0, binding n of
    // their WGSL binding (textures and samplers apart), and every stage value at a location.
    std::string vulkan_source;
};

// A uniform buffer at @group(0) @binding(n): a `layout(std140) uniform <block>` in GLSL, bound
// to uniform binding point n after linking.
struct UniformBlockBinding {
    std::string glsl_block_name;
    std::uint32_t binding = 0;
    std::uint64_t size = 0;       // std140 size in bytes of the WGSL struct
    std::uint8_t stage_mask = 0;  // stage_bit of each entry point stage that reads it
};

// `sampler_binding` of a texture that the module only fetches texels from (textureLoad).
inline constexpr std::uint32_t kNoSamplerBinding = 0xFFFFFFFFu;

// Every (texture, sampler) pair that the module samples becomes one `sampler2D`, and so does
// every texture it loads texels from. The device binds the texture view of `texture_binding`
// and the sampler object of `sampler_binding` (none for kNoSamplerBinding) to the texture unit
// it gives this sampler.
struct SampledTextureBinding {
    std::string glsl_sampler_name;
    std::uint32_t texture_binding = 0;
    std::uint32_t sampler_binding = 0;
    std::uint8_t stage_mask = 0;  // stage_bit of each entry point stage that samples it
};

// A vertex input `@location(n)` of the vertex entry point, as a GLSL `in` variable.
struct VertexInputBinding {
    std::uint32_t location = 0;
    std::string glsl_name;
};

struct TranslatedModule {
    std::vector<TranslatedEntryPoint> entry_points;
    std::vector<UniformBlockBinding> uniform_blocks;
    std::vector<SampledTextureBinding> sampled_textures;
    std::vector<VertexInputBinding> vertex_inputs;

    [[nodiscard]] const TranslatedEntryPoint* find_entry_point(const std::string& name) const {
        for (const auto& entry : entry_points) {
            if (entry.name == name) return &entry;
        }
        return nullptr;
    }
};

}  // namespace velto::gfx::gpu

// Value handles of the GPU objects a device owns: an index into the device's table and a
// generation, so a handle to a released object finds nothing instead of a newer object.
#pragma once

#include <cstdint>

namespace velto::gfx::gpu {

template <typename Tag>
struct Handle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  // 0: the null handle

    [[nodiscard]] bool is_null() const { return generation == 0; }
    explicit operator bool() const { return !is_null(); }
    bool operator==(const Handle&) const = default;
};

using Buffer = Handle<struct BufferTag>;
using Texture = Handle<struct TextureTag>;
using TextureView = Handle<struct TextureViewTag>;
using Sampler = Handle<struct SamplerTag>;
using BindGroupLayout = Handle<struct BindGroupLayoutTag>;
using PipelineLayout = Handle<struct PipelineLayoutTag>;
using ShaderModule = Handle<struct ShaderModuleTag>;
using RenderPipeline = Handle<struct RenderPipelineTag>;
using BindGroup = Handle<struct BindGroupTag>;
using CommandBuffer = Handle<struct CommandBufferTag>;

}  // namespace velto::gfx::gpu

// A device on a hidden window for GPU tests, with hand-written shader modules, a read-back
// helper and the errors the device reported. Every suite on it runs once per back end
// (VELTO_ON_EACH_GPU_BACKEND), with the same expectations unless a test says otherwise.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../display_required.hpp"
#include "../gpu_backends.hpp"
#include "reference_modules.hpp"
#include "veltogfx/gpu/device.hpp"
#include "veltogfx/gpu/testing.hpp"
#include "veltogfx/window/window.hpp"

namespace velto::gfx::gpu::test {

using Pixels = std::vector<std::uint8_t>;

inline constexpr TextureUsages kTargetUsage = texture_usage::render_attachment |
                                              texture_usage::copy_src | texture_usage::copy_dst |
                                              texture_usage::texture_binding;

template <typename T>
Bytes bytes_of(const std::vector<T>& values) {
    return std::as_bytes(std::span(values));
}

class GpuTest : public ::testing::TestWithParam<Backend> {
  public:
    void SetUp() override;
    void TearDown() override;

    [[nodiscard]] Backend backend() const { return GetParam(); }
    [[nodiscard]] bool on_vulkan() const { return backend() == Backend::vulkan; }

    Texture make_target(std::uint32_t width, std::uint32_t height,
                        TextureFormat format = TextureFormat::rgba8unorm,
                        TextureUsages usage = kTargetUsage);
    Texture make_texture(std::uint32_t width, std::uint32_t height, const Pixels& pixels);
    Pixels read_back(Texture texture, std::uint32_t width, std::uint32_t height,
                     Origin3d origin = {});
    void clear(Texture target, Color color);

    Buffer uniform_buffer(std::vector<float> values);
    Buffer vertex_buffer(std::vector<float> values);
    Buffer index_buffer(std::vector<std::uint16_t> values);

    BindGroupLayout colored_layout();
    BindGroupLayout textured_layout();
    RenderPipeline colored_pipeline(std::optional<BlendState> blend,
                                    TextureFormat format = TextureFormat::rgba8unorm);
    RenderPipeline textured_pipeline(std::optional<BlendState> blend);
    BindGroup colored_group(Buffer uniform);
    BindGroup textured_group(Texture texture, float alpha = 1.0f);

    // One pass on `target` drawing `vertex_count` vertices with one pipeline and bind group.
    void draw_once(Texture target, RenderPipeline pipeline, BindGroup group, Buffer vertices,
                   std::uint32_t vertex_count, LoadOp load = LoadOp::load);
    // Draws `vertices` (x, y pairs in clip space) as triangles in one colour.
    void draw_colored(Texture target, const std::vector<float>& vertices,
                      std::array<float, 4> color, std::optional<BlendState> blend);
    // Draws the texture over the whole target, replacing or blending.
    void draw_textured(Texture target, Texture texture, std::optional<BlendState> blend);

    [[nodiscard]] std::size_t error_count() const { return errors_.size(); }
    [[nodiscard]] std::string errors_text() const;
    void forget_errors() { errors_.clear(); }

    bool hidden_window_ = true;
    window::PixelSize window_size_{64, 64};
    std::optional<window::EventLoop> loop_;
    std::shared_ptr<window::Window> window_;
    std::optional<Surface> surface_;
    std::optional<Adapter> adapter_;
    std::optional<Device> device_;
    std::vector<GpuError> errors_;
    Sampler sampler_;
};

}  // namespace velto::gfx::gpu::test

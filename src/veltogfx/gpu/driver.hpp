// What a back end (OpenGL, Vulkan) does for the device layer. The layer checks every call the
// same way for both (error texts included) and then asks the driver to do it, so a driver only
// ever sees valid calls: it makes and frees the native part of objects, records passes, draws,
// copies and writes in call order, and says when a buffer's contents can be read.
//
// Call order is the contract: a queue write between two draws of one encoder is seen by the
// second draw only, and every command runs in the order it was called, whichever encoder it
// belongs to. Submitting makes the work start; a wait or a present finishes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "veltobase/result.hpp"
#include "veltogfx/gpu/core.hpp"

namespace velto::gfx::gpu::detail {

struct SurfaceState;

// One stage of a pipeline: a module and the index of its entry point.
struct PipelineStage {
    const ShaderModuleObject* module = nullptr;
    std::size_t entry = 0;

    [[nodiscard]] const TranslatedEntryPoint& entry_point() const {
        return module->module.entry_points[entry];
    }
};

struct PipelineInputs {
    PipelineStage vertex;
    PipelineStage fragment;
    const VertexBufferLayout* vertex_layout = nullptr;  // none: the pipeline reads no buffer
    const PipelineLayoutObject* layout = nullptr;
};

// A checked draw: every object exists, fits the pipeline and the pass.
struct DrawCall {
    const RenderPipelineObject* pipeline = nullptr;
    const BindGroupObject* group = nullptr;  // null when the pipeline has no group 0
    const BufferObject* vertex_buffer = nullptr;
    std::uint64_t vertex_offset = 0;
    const BufferObject* index_buffer = nullptr;  // set for indexed draws
    std::uint64_t index_offset = 0;
    IndexFormat index_format = IndexFormat::uint16;
    bool indexed = false;
    std::uint32_t count = 0;  // vertices or indices
    std::uint32_t instance_count = 1;
    std::uint32_t first = 0;  // first vertex or index
    std::int32_t base_vertex = 0;
};

class Driver {
  public:
    virtual ~Driver() = default;
    // Before the device frees its objects (OpenGL: makes its context current).
    virtual void begin_teardown() {}

    // Each create fills the native part of a checked object; an error text when the back end
    // refuses. Each destroy frees it; the back end may keep it until the GPU is done with it.
    [[nodiscard]] virtual std::optional<std::string> create_buffer(BufferObject& buffer,
                                                                   const std::byte* contents,
                                                                   std::size_t contents_size) = 0;
    virtual void destroy_buffer(BufferObject& buffer) = 0;
    // New textures read as transparent black unless made with `pixels` (tightly packed rows).
    [[nodiscard]] virtual std::optional<std::string> create_texture(TextureObject& texture,
                                                                    const std::byte* pixels) = 0;
    virtual void destroy_texture(TextureObject& texture) = 0;
    [[nodiscard]] virtual std::optional<std::string> create_sampler(
        SamplerObject& sampler, const SamplerDescriptor& descriptor) = 0;
    virtual void destroy_sampler(SamplerObject& sampler) = 0;
    [[nodiscard]] virtual std::optional<std::string> create_bind_group_layout(
        BindGroupLayoutObject& /*layout*/) {
        return std::nullopt;
    }
    virtual void destroy_bind_group_layout(BindGroupLayoutObject& /*layout*/) {}
    [[nodiscard]] virtual std::optional<std::string> create_pipeline_layout(
        PipelineLayoutObject& /*layout*/, const BindGroupLayoutObject* /*group0*/) {
        return std::nullopt;
    }
    virtual void destroy_pipeline_layout(PipelineLayoutObject& /*layout*/) {}
    // The error names the entry point that does not compile.
    [[nodiscard]] virtual std::optional<std::string> create_shader_module(
        ShaderModuleObject& module) = 0;
    virtual void destroy_shader_module(ShaderModuleObject& module) = 0;
    // Checks the stages' resources against the layout (check_stage_resources) and fills
    // `pipeline.uniforms`.
    [[nodiscard]] virtual std::optional<std::string> create_render_pipeline(
        RenderPipelineObject& pipeline, const PipelineInputs& inputs) = 0;
    virtual void destroy_render_pipeline(RenderPipelineObject& pipeline) = 0;
    [[nodiscard]] virtual std::optional<std::string> create_bind_group(BindGroupObject& /*group*/) {
        return std::nullopt;
    }
    virtual void destroy_bind_group(BindGroupObject& /*group*/) {}

    // Passes: `core.pass` holds the open one. Beginning clears the whole attachment when a
    // colour is given; false when the target cannot be drawn into (reported already).
    [[nodiscard]] virtual bool begin_pass(TextureObject& target, const Color* clear) = 0;
    virtual void end_pass() = 0;
    virtual void set_viewport(float x, float y, float width, float height, float min_depth,
                              float max_depth) = 0;
    virtual void set_scissor(std::uint32_t x, std::uint32_t y, std::uint32_t width,
                             std::uint32_t height) = 0;
    virtual void draw(const DrawCall& call) = 0;

    virtual void copy_texture_to_texture(TextureObject& from, const Origin3d& from_origin,
                                         TextureObject& to, const Origin3d& to_origin,
                                         const Extent3d& size) = 0;
    virtual void copy_texture_to_buffer(TextureObject& from, const Origin3d& origin,
                                        BufferObject& to, std::uint64_t offset,
                                        std::uint32_t bytes_per_row, const Extent3d& size) = 0;
    virtual void write_buffer(BufferObject& buffer, std::uint64_t offset, Bytes data) = 0;
    // `first` points at the first texel of the first row; rows lie `bytes_per_row` apart.
    virtual void write_texture(TextureObject& texture, const Origin3d& origin,
                               const std::byte* first, std::uint32_t bytes_per_row,
                               const Extent3d& size) = 0;
    virtual void submit() = 0;

    // Waits until every command so far has run.
    virtual void wait_idle() = 0;
    // Forgets finished work without waiting.
    virtual void poll() {}
    // True when no command still to run writes the buffer.
    [[nodiscard]] virtual bool buffer_settled(const BufferObject& buffer) = 0;
    // The bytes of a buffer that may be mapped for reading.
    [[nodiscard]] virtual Bytes readable_bytes(const BufferObject& buffer) = 0;
};

// What a back end does for one surface: the formats it offers and the presentation of the
// surface texture in the window.
class SurfaceBackend {
  public:
    virtual ~SurfaceBackend() = default;
    [[nodiscard]] virtual SurfaceCapabilities capabilities() const = 0;
    // The device of a configuration (also a new size); before the first present.
    virtual void configure(const std::shared_ptr<Core>& core,
                           const SurfaceConfiguration& configuration) = 0;
    // Whether frames may be drawn straight into the window's back buffer.
    [[nodiscard]] virtual bool offers_window_texture(const Core& core,
                                                     const SurfaceConfiguration& config) const = 0;
    // Shows `texture` (the surface texture, or the window's back buffer) in the window.
    virtual void present(Core& core, TextureObject& texture) = 0;
    // Frees what the surface holds of the device, before the device goes.
    virtual void forget_device() {}
};

// What an adapter makes its device with.
class AdapterBackend {
  public:
    virtual ~AdapterBackend() = default;
    // The driver of a new device for `core`; an error text when none can be made.
    [[nodiscard]] virtual Result<std::unique_ptr<Driver>> open_device(Core& core) = 0;
};

// The resources the stages of a pipeline read, checked against its group-0 layout, with the
// texture unit of each sampled pair (in the order the modules list them). `LinkedProgram`
// answers what the compiled stages still use: GL drops what a shader does not read.
struct LinkedProgram {
    virtual ~LinkedProgram() = default;
    struct BlockUse {
        ShaderStages stages = 0;  // 0: unknown, not checked
        std::uint64_t size = 0;   // bytes the program reads
    };
    [[nodiscard]] virtual std::optional<BlockUse> uniform_block(
        const UniformBlockBinding& block) = 0;
    [[nodiscard]] virtual bool samples(const SampledTextureBinding& sampled) = 0;
    [[nodiscard]] virtual bool reads_input(const VertexInputBinding& input) = 0;
};

struct ActiveSampler {
    const SampledTextureBinding* sampled = nullptr;
    std::uint32_t unit = 0;
};

struct StageResources {
    std::vector<const UniformBlockBinding*> uniforms;  // each binding once
    std::vector<ActiveSampler> samplers;
};

// Fills `pipeline.uniforms`; the error text when the layout does not fit.
[[nodiscard]] Result<StageResources> check_stage_resources(Core& core,
                                                           RenderPipelineObject& pipeline,
                                                           const PipelineInputs& inputs,
                                                           LinkedProgram& program);

}  // namespace velto::gfx::gpu::detail

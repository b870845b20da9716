// The Vulkan back end. Every command and every queue write is recorded, in call order, into one
// command buffer of the device (whatever encoder it came from), which a submit hands to the
// queue; so the layer's call-order rule holds as on OpenGL. Queue writes into a buffer that no
// recorded or running command uses go straight into its mapped memory; others are recorded as
// copies. A render pass that a write, copy or submit interrupts is ended and begun again with
// its contents loaded.
//
// Images stay in the GENERAL layout; consecutive commands are ordered by full memory barriers,
// which software drivers take at little cost and which keep the many small dependencies of the
// renderer (draw into a texture, sample it; copy, then draw) correct without tracking each.
// Objects a recorded command still uses are freed once the GPU has finished with them.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "veltogfx/gpu/driver.hpp"
#include "veltogfx/gpu/vulkan/vk_instance.hpp"
#include "veltogfx/gpu/vulkan/vk_memory.hpp"

namespace velto::gfx::gpu::detail::vulkan {

struct VkBufferNative final : Native {
    VkBuffer buffer = VK_NULL_HANDLE;
    Allocation memory;
    std::uint64_t last_use = 0;    // the recording that last read or wrote it
    std::uint64_t last_write = 0;  // the recording in which the GPU last wrote it
};

struct VkTextureNative final : Native {
    VkImage image = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
    VkFormat format = VK_FORMAT_UNDEFINED;
    Allocation memory;
    std::uint64_t last_use = 0;
};

struct VkSamplerNative final : Native {
    VkSampler sampler = VK_NULL_HANDLE;
};

// Set and pipeline layouts are kept per set of entries for the device's life, so that objects
// made on equal layouts stay compatible and outlive the layout objects they were made with.
struct VkSetLayoutNative final : Native {
    VkDescriptorSetLayout layout = VK_NULL_HANDLE;
};

struct VkPipelineLayoutNative final : Native {
    VkPipelineLayout layout = VK_NULL_HANDLE;
};

struct VkShaderNative final : Native {
    std::vector<VkShaderModule> modules;  // one per entry point
};

struct VkPipelineNative final : Native {
    VkPipeline pipeline = VK_NULL_HANDLE;
    VkPipelineLayout layout = VK_NULL_HANDLE;  // kept by the driver
};

struct VkBindGroupNative final : Native {
    VkDescriptorSet set = VK_NULL_HANDLE;
    VkDescriptorPool pool = VK_NULL_HANDLE;
    std::uint64_t last_use = 0;
};

[[nodiscard]] VkFormat vk_format(TextureFormat format);

class VulkanDriver final : public Driver {
  public:
    struct Device {
        std::shared_ptr<VulkanInstance> instance;
        VkPhysicalDevice physical = VK_NULL_HANDLE;
        std::uint32_t queue_family = 0;
        VkPhysicalDeviceLimits limits{};
        VkPhysicalDeviceMemoryProperties memory{};
    };

    // The device and its queue on the chosen physical device.
    [[nodiscard]] static Result<std::unique_ptr<VulkanDriver>> open(Core& core, Device device);
    ~VulkanDriver() override;

    std::optional<std::string> create_buffer(BufferObject& buffer, const std::byte* contents,
                                             std::size_t contents_size) override;
    void destroy_buffer(BufferObject& buffer) override;
    std::optional<std::string> create_texture(TextureObject& texture,
                                              const std::byte* pixels) override;
    void destroy_texture(TextureObject& texture) override;
    std::optional<std::string> create_sampler(SamplerObject& sampler,
                                              const SamplerDescriptor& descriptor) override;
    void destroy_sampler(SamplerObject& sampler) override;
    std::optional<std::string> create_bind_group_layout(BindGroupLayoutObject& layout) override;
    std::optional<std::string> create_pipeline_layout(PipelineLayoutObject& layout,
                                                      const BindGroupLayoutObject* group0) override;
    std::optional<std::string> create_shader_module(ShaderModuleObject& module) override;
    void destroy_shader_module(ShaderModuleObject& module) override;
    std::optional<std::string> create_render_pipeline(RenderPipelineObject& pipeline,
                                                      const PipelineInputs& inputs) override;
    void destroy_render_pipeline(RenderPipelineObject& pipeline) override;
    std::optional<std::string> create_bind_group(BindGroupObject& group) override;
    void destroy_bind_group(BindGroupObject& group) override;

    bool begin_pass(TextureObject& target, const Color* clear) override;
    void end_pass() override;
    void set_viewport(float x, float y, float width, float height, float min_depth,
                      float max_depth) override;
    void set_scissor(std::uint32_t x, std::uint32_t y, std::uint32_t width,
                     std::uint32_t height) override;
    void draw(const DrawCall& call) override;

    void copy_texture_to_texture(TextureObject& from, const Origin3d& from_origin,
                                 TextureObject& to, const Origin3d& to_origin,
                                 const Extent3d& size) override;
    void copy_texture_to_buffer(TextureObject& from, const Origin3d& origin, BufferObject& to,
                                std::uint64_t offset, std::uint32_t bytes_per_row,
                                const Extent3d& size) override;
    void write_buffer(BufferObject& buffer, std::uint64_t offset, Bytes data) override;
    void write_texture(TextureObject& texture, const Origin3d& origin, const std::byte* first,
                       std::uint32_t bytes_per_row, const Extent3d& size) override;
    void submit() override;
    void wait_idle() override;
    void poll() override { retire(false); }
    bool buffer_settled(const BufferObject& buffer) override;
    Bytes readable_bytes(const BufferObject& buffer) override;

    // For the surface.
    [[nodiscard]] const DeviceFunctions& fn() const { return fn_; }
    [[nodiscard]] VkDevice device() const { return device_; }
    [[nodiscard]] VkQueue queue() const { return queue_; }
    [[nodiscard]] const Device& physical() const { return physical_; }
    // The command buffer being recorded, outside any render pass, after a barrier that orders
    // it behind everything recorded before. `resume_pass` begins the interrupted pass again.
    [[nodiscard]] VkCommandBuffer commands_outside_pass();
    void resume_pass();
    // Hands the recording to the queue, signalling `signal` when it has run; false when the
    // device is lost.
    bool submit_recording(VkSemaphore signal = VK_NULL_HANDLE);
    // Waits until the GPU has run everything submitted, and frees what it held.
    void wait_submitted();
    void note_use(TextureObject& texture);

  private:
    explicit VulkanDriver(Core& core, Device physical);

    struct InFlight {
        std::uint64_t serial = 0;
        VkCommandBuffer commands = VK_NULL_HANDLE;
        VkFence fence = VK_NULL_HANDLE;
    };
    struct StagingChunk {
        VkBuffer buffer = VK_NULL_HANDLE;
        Allocation memory;
        VkDeviceSize used = 0;
    };
    struct Staged {
        VkBuffer buffer = VK_NULL_HANDLE;
        VkDeviceSize offset = 0;
        std::byte* data = nullptr;
    };
    // The pass the front end has open, and what is bound in the current command buffer.
    struct OpenPass {
        bool open = false;
        bool rendering = false;  // begun in the current command buffer
        VkViewport viewport{};
        VkRect2D scissor{};
        VkPipeline pipeline = VK_NULL_HANDLE;
        VkDescriptorSet set = VK_NULL_HANDLE;
        VkPipelineLayout layout = VK_NULL_HANDLE;
        VkBuffer vertex_buffer = VK_NULL_HANDLE;
        VkDeviceSize vertex_offset = 0;
        VkBuffer index_buffer = VK_NULL_HANDLE;
        VkDeviceSize index_offset = 0;
        VkIndexType index_type = VK_INDEX_TYPE_UINT16;
    };

    [[nodiscard]] VkCommandBuffer recording();
    void barrier_if_needed(VkCommandBuffer commands);
    void begin_rendering(bool clear, const Color* color);
    void suspend_pass();
    [[nodiscard]] Result<Staged> stage(VkDeviceSize size);
    void retire(bool wait_all);
    // Runs `destroy` once no recorded or running command can use what it frees.
    void later(std::uint64_t last_use, std::function<void()> destroy);
    void check(VkResult result, std::string_view what);
    [[nodiscard]] Result<VkDescriptorSetLayout> set_layout(
        const std::vector<BindGroupLayoutEntry>& entries);
    [[nodiscard]] Result<VkPipelineLayout> pipeline_layout(
        const std::vector<BindGroupLayoutEntry>* entries);
    // The latest recording that may use an object whose uses are not tracked.
    [[nodiscard]] std::uint64_t latest_use() const {
        return recording_ != VK_NULL_HANDLE ? recording_serial_ : recording_serial_ - 1;
    }
    void note_group_use(const BindGroupObject& group);
    [[nodiscard]] Result<VkDescriptorSet> allocate_set(VkDescriptorSetLayout layout,
                                                       VkDescriptorPool& pool);
    void record_image_copy_in(TextureObject& texture, const Origin3d& origin, const Extent3d& size,
                              const Staged& staged);

    Core& core_;
    Device physical_;
    DeviceFunctions fn_;
    VkDevice device_ = VK_NULL_HANDLE;
    VkQueue queue_ = VK_NULL_HANDLE;
    VkCommandPool command_pool_ = VK_NULL_HANDLE;
    std::unique_ptr<MemoryAllocator> memory_;

    VkCommandBuffer recording_ = VK_NULL_HANDLE;
    std::uint64_t recording_serial_ = 1;  // the serial the recording gets when submitted
    std::uint64_t completed_serial_ = 0;  // every submission up to it has run
    bool needs_barrier_ = false;
    OpenPass pass_;
    std::deque<InFlight> in_flight_;
    std::vector<VkCommandBuffer> free_command_buffers_;
    std::vector<VkFence> free_fences_;

    StagingChunk staging_;  // of the recording
    std::deque<std::pair<std::uint64_t, StagingChunk>> staging_in_flight_;
    std::vector<StagingChunk> free_staging_;

    std::vector<std::pair<std::uint64_t, std::function<void()>>> garbage_;

    // Keyed by the entries, four numbers each.
    std::map<std::vector<std::uint64_t>, VkDescriptorSetLayout> set_layouts_;
    std::map<std::vector<std::uint64_t>, VkPipelineLayout> pipeline_layouts_;
    VkPipelineLayout empty_pipeline_layout_ = VK_NULL_HANDLE;
    std::vector<VkDescriptorPool> descriptor_pools_;
};

}  // namespace velto::gfx::gpu::detail::vulkan

// The GPU layer: a small WebGPU-style device over OpenGL 3.3 core or Vulkan, drawing into a
// window of the window layer. The GPU renderer creates an instance, a surface for its window, an
// adapter and a device, and from then on makes buffers, textures, pipelines and passes through
// them. The back end follows the window: a window made for OpenGL gets the OpenGL device, one
// made for Vulkan the Vulkan device (`window_api` says which window a back-end mask needs).
// Both behave alike, down to their error texts and the pixels they draw: clip space, texture
// rows and read-back rows are WebGPU's on both.
//
// Objects the device owns are value handles (handles.hpp); each create call has a matching
// `release`. A bad call reaches the uncaptured-error callback with a text and yields an
// invalid object or does nothing; it never aborts. Requests complete at once, and encoder
// commands and queue writes run in call order, so a write between two draws of one encoder is
// seen by the second draw only. Map callbacks run inside `poll`. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "veltobase/result.hpp"
#include "veltogfx/gpu/translated_module.hpp"
#include "veltogfx/gpu/types.hpp"

namespace velto::gfx::window {
class Window;
enum class GraphicsApi : std::uint8_t;
}  // namespace velto::gfx::window

namespace velto::gfx::gpu {

namespace detail {
struct Core;
struct SurfaceState;
class AdapterBackend;
struct BackendAccess;
}  // namespace detail

class Adapter;
class Device;

// The window a back-end mask draws into: made for Vulkan when the mask asks for Vulkan and the
// Vulkan loader can present in windows here, for no API when it cannot (the adapter request
// then says why), else for OpenGL. Opens the Vulkan loader only when the mask names Vulkan.
[[nodiscard]] window::GraphicsApi window_api(Backends backends);

// The entry point; the OpenGL and Vulkan back ends exist.
class Instance {
  public:
    explicit Instance(const InstanceDescriptor& descriptor = {});

    // The surface presents with the back end the window was made for.
    [[nodiscard]] Result<Surface> create_surface(std::shared_ptr<window::Window> window) const;
    // Fails with a reason when the back-end mask lacks the surface's back end, no surface is
    // given, or the back end finds no device that can present there.
    [[nodiscard]] Result<Adapter> request_adapter(const RequestAdapterOptions& options) const;

    [[nodiscard]] const InstanceDescriptor& descriptor() const { return descriptor_; }

  private:
    InstanceDescriptor descriptor_;
};

// One GPU that can present in the surface's window: the window's OpenGL context, or a Vulkan
// physical device.
class Adapter {
  public:
    [[nodiscard]] const AdapterInfo& info() const { return info_; }
    [[nodiscard]] const Limits& limits() const { return limits_; }
    // Fails when a requested limit is beyond the adapter's, or (OpenGL) a device for its window
    // still exists.
    [[nodiscard]] Result<Device> request_device(const DeviceDescriptor& descriptor) const;

  private:
    friend struct detail::BackendAccess;
    Adapter(std::shared_ptr<window::Window> window, AdapterInfo info, Limits limits,
            std::shared_ptr<detail::AdapterBackend> backend)
        : window_(std::move(window)),
          info_(std::move(info)),
          limits_(limits),
          backend_(std::move(backend)) {}
    std::shared_ptr<window::Window> window_;
    AdapterInfo info_;
    Limits limits_;
    std::shared_ptr<detail::AdapterBackend> backend_;
};

class Queue {
  public:
    void write_buffer(Buffer buffer, std::uint64_t offset, Bytes data) const;
    void write_texture(const TexelCopyTextureInfo& destination, Bytes data,
                       const TexelCopyBufferLayout& layout, const Extent3d& size) const;
    void submit(std::span<const CommandBuffer> command_buffers) const;

  private:
    friend class Device;
    explicit Queue(std::shared_ptr<detail::Core> core) : core_(std::move(core)) {}
    std::shared_ptr<detail::Core> core_;
};

// Commands of one render pass, executed as they are called. Ends at `end` or when dropped.
class RenderPass {
  public:
    RenderPass(RenderPass&& other) noexcept;
    RenderPass& operator=(RenderPass&&) = delete;
    RenderPass(const RenderPass&) = delete;
    ~RenderPass();

    void set_pipeline(RenderPipeline pipeline);
    void set_bind_group(std::uint32_t index, BindGroup group);  // only group 0 exists
    void set_vertex_buffer(std::uint32_t slot, const BufferSlice& slice);
    void set_index_buffer(const BufferSlice& slice, IndexFormat format);
    void set_viewport(float x, float y, float width, float height, float min_depth,
                      float max_depth);
    void set_scissor_rect(std::uint32_t x, std::uint32_t y, std::uint32_t width,
                          std::uint32_t height);
    void draw(std::uint32_t vertex_count, std::uint32_t instance_count = 1,
              std::uint32_t first_vertex = 0, std::uint32_t first_instance = 0);
    void draw_indexed(std::uint32_t index_count, std::uint32_t instance_count = 1,
                      std::uint32_t first_index = 0, std::int32_t base_vertex = 0,
                      std::uint32_t first_instance = 0);
    void end();

  private:
    friend class CommandEncoder;
    RenderPass(std::shared_ptr<detail::Core> core, std::uint32_t serial)
        : core_(std::move(core)), serial_(serial) {}
    std::shared_ptr<detail::Core> core_;
    std::uint32_t serial_ = 0;  // 0: ended or never begun
};

// Records nothing: each command runs when called; `finish` seals it into a command buffer
// that `Queue::submit` accepts once.
class CommandEncoder {
  public:
    CommandEncoder(CommandEncoder&& other) noexcept = default;
    CommandEncoder& operator=(CommandEncoder&&) = delete;
    CommandEncoder(const CommandEncoder&) = delete;
    ~CommandEncoder();

    [[nodiscard]] RenderPass begin_render_pass(const RenderPassDescriptor& descriptor);
    void copy_texture_to_texture(const TexelCopyTextureInfo& source,
                                 const TexelCopyTextureInfo& destination, const Extent3d& size);
    // bytes_per_row must be a multiple of 256.
    void copy_texture_to_buffer(const TexelCopyTextureInfo& source,
                                const TexelCopyBufferInfo& destination, const Extent3d& size);
    [[nodiscard]] CommandBuffer finish();

  private:
    friend class Device;
    CommandEncoder(std::shared_ptr<detail::Core> core, std::uint32_t serial)
        : core_(std::move(core)), serial_(serial) {}
    std::shared_ptr<detail::Core> core_;
    std::uint32_t serial_ = 0;
};

class Device {
  public:
    [[nodiscard]] const Limits& limits() const;
    [[nodiscard]] Queue queue() const { return Queue(core_); }
    // The draws the device has handed to its driver since it was made.
    [[nodiscard]] std::uint64_t draw_calls() const;

    // Both run on the calling thread, inside the call that caused them.
    void set_uncaptured_error_callback(std::function<void(const GpuError&)> callback) const;
    void set_device_lost_callback(
        std::function<void(DeviceLostReason, std::string_view)> callback) const;

    [[nodiscard]] Buffer create_buffer(const BufferDescriptor& descriptor) const;
    [[nodiscard]] Buffer create_buffer_init(const BufferInitDescriptor& descriptor) const;
    [[nodiscard]] Texture create_texture(const TextureDescriptor& descriptor) const;
    // Uploads tightly packed rows as it creates the texture.
    [[nodiscard]] Texture create_texture_with_data(const TextureDescriptor& descriptor,
                                                   Bytes data) const;
    [[nodiscard]] TextureView create_view(Texture texture, std::string_view label = {}) const;
    [[nodiscard]] Sampler create_sampler(const SamplerDescriptor& descriptor) const;
    [[nodiscard]] BindGroupLayout create_bind_group_layout(
        const BindGroupLayoutDescriptor& descriptor) const;
    [[nodiscard]] PipelineLayout create_pipeline_layout(
        const PipelineLayoutDescriptor& descriptor) const;
    [[nodiscard]] ShaderModule create_shader_module(std::string_view label,
                                                    const TranslatedModule& module) const;
    [[nodiscard]] RenderPipeline create_render_pipeline(
        const RenderPipelineDescriptor& descriptor) const;
    [[nodiscard]] BindGroup create_bind_group(const BindGroupDescriptor& descriptor) const;
    [[nodiscard]] CommandEncoder create_command_encoder(std::string_view label = {}) const;

    // Frees the texture's storage at once; its handle and views stay but can no longer be used.
    void destroy(Texture texture) const;

    void release(Buffer handle) const;
    void release(Texture handle) const;
    void release(TextureView handle) const;
    void release(Sampler handle) const;
    void release(BindGroupLayout handle) const;
    void release(PipelineLayout handle) const;
    void release(ShaderModule handle) const;
    void release(RenderPipeline handle) const;
    void release(BindGroup handle) const;

    // False for a null, released or invalid (failed to create) object.
    template <typename Tag>
    [[nodiscard]] bool is_valid(Handle<Tag> handle) const;

    // The callback runs inside a later `poll`, with success or the reason of the failure.
    void map_async(const BufferSlice& slice, MapMode mode,
                   std::function<void(const Status&)> callback) const;
    // Empty unless that range of the buffer is mapped.
    [[nodiscard]] Bytes mapped_range(const BufferSlice& slice) const;
    void unmap(Buffer buffer) const;
    // Runs the pending map callbacks; `wait` first waits until the GPU has finished all work.
    // True when nothing is pending afterwards.
    bool poll(Maintain maintain) const;

  private:
    friend class Adapter;
    friend class Surface;
    friend struct detail::BackendAccess;
    explicit Device(std::shared_ptr<detail::Core> core) : core_(std::move(core)) {}
    std::shared_ptr<detail::Core> core_;
};

// A texture of the surface: present it, or drop it to show nothing.
class SurfaceTexture {
  public:
    SurfaceTexture(SurfaceTexture&& other) noexcept;
    SurfaceTexture& operator=(SurfaceTexture&&) = delete;
    SurfaceTexture(const SurfaceTexture&) = delete;
    ~SurfaceTexture();

    [[nodiscard]] SurfaceStatus status() const { return status_; }
    // Null unless the status is success or suboptimal.
    [[nodiscard]] Texture texture() const { return texture_; }
    // The texture is the window's back buffer: what is drawn into it is shown without a copy,
    // and it can only be drawn into.
    [[nodiscard]] bool in_window() const { return in_window_; }
    // Shows the texture; held to 60 presents a second unless `paced` is false (a picture no
    // frame clock counts, such as the start-up progress bar).
    void present(bool paced = true);

  private:
    friend class Surface;
    SurfaceTexture(std::shared_ptr<detail::SurfaceState> state, SurfaceStatus status,
                   Texture texture, bool in_window = false)
        : state_(std::move(state)), status_(status), texture_(texture), in_window_(in_window) {}
    std::shared_ptr<detail::SurfaceState> state_;
    SurfaceStatus status_ = SurfaceStatus::validation;
    Texture texture_;
    bool in_window_ = false;
};

// The window as a presentation target: an off-screen texture of the configured size, shown in
// the window at each present (OpenGL: a flipped blit and a buffer swap; Vulkan: a blit into the
// next swapchain image). Presents are paced to 60 per second when the display does not wait.
class Surface {
  public:
    [[nodiscard]] SurfaceCapabilities get_capabilities(const Adapter& adapter) const;
    // A new size re-creates the texture, so a resized window can be refitted.
    void configure(const Device& device, const SurfaceConfiguration& configuration) const;
    [[nodiscard]] SurfaceTexture get_current_texture() const;
    // As above, but the frame may be drawn straight into the window's back buffer, sparing the
    // copy; it is on OpenGL, unless the surface is sRGB or not of the window's size, or the GL
    // lacks clip control. Frames that must be read back (captures) take the off-screen texture.
    [[nodiscard]] SurfaceTexture get_current_texture(bool into_window) const;

    [[nodiscard]] const std::shared_ptr<window::Window>& window() const;

  private:
    friend class Instance;
    friend struct detail::BackendAccess;
    explicit Surface(std::shared_ptr<detail::SurfaceState> state) : state_(std::move(state)) {}
    std::shared_ptr<detail::SurfaceState> state_;
};

}  // namespace velto::gfx::gpu

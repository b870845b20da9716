// Vulkan render passes and draws, recorded with dynamic rendering.
#include "veltogfx/gpu/vulkan/vk_driver.hpp"

namespace velto::gfx::gpu::detail::vulkan {

// Records render passes and their draws into the driver's one open command buffer. A pass has two
// states in pass_: open, from begin_pass() to end_pass(), and rendering, while dynamic rendering
// is active in the command buffer. A copy or a submission can end the rendering of an open pass;
// draw() or resume_pass() then starts it again with the target's contents loaded. pass_ also
// remembers the viewport, the scissor and the last bindings, so a resumed pass keeps its state and
// equal bindings are not recorded twice.
bool VulkanDriver::begin_pass(TextureObject& target, const Color* clear) {
    pass_.open = true;
    pass_.viewport = {
        0.0f, 0.0f, static_cast<float>(target.width), static_cast<float>(target.height),
        0.0f, 1.0f};
    pass_.scissor = {{0, 0}, {target.width, target.height}};
    begin_rendering(clear != nullptr, clear);
    return true;
}

// Begins rendering into the open pass's target, cleared or with its contents, under the pass's
// viewport and scissor, after what was recorded before it (also when a pass resumes after a
// write or copy that interrupted it).
void VulkanDriver::begin_rendering(bool clear, const Color* color) {
    TextureObject* target = core_.textures.get(core_.pass.target);
    // Without a live target pass_.rendering stays false, which draw() tests before it records
    // anything.
    if (target == nullptr || target->native == nullptr) return;
    VkCommandBuffer commands = recording();
    // Has to come before vkCmdBeginRendering, since this kind of barrier may not be recorded
    // inside rendering.
    barrier_if_needed(commands);
    auto& native = static_cast<VkTextureNative&>(*target->native);
    VkRenderingAttachmentInfo attachment{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    attachment.imageView = native.view;
    attachment.imageLayout = VK_IMAGE_LAYOUT_GENERAL;
    attachment.loadOp = clear ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
    // Stored at every interruption too, because a resumed pass loads what was drawn before it.
    attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    if (clear) {
        attachment.clearValue.color.float32[0] = static_cast<float>(color->r);
        attachment.clearValue.color.float32[1] = static_cast<float>(color->g);
        attachment.clearValue.color.float32[2] = static_cast<float>(color->b);
        attachment.clearValue.color.float32[3] = static_cast<float>(color->a);
    }
    VkRenderingInfo info{VK_STRUCTURE_TYPE_RENDERING_INFO};
    info.renderArea = {{0, 0}, {target->width, target->height}};
    info.layerCount = 1;
    info.colorAttachmentCount = 1;
    info.pColorAttachments = &attachment;
    fn_.vkCmdBeginRendering(commands, &info);
    fn_.vkCmdSetViewport(commands, 0, 1, &pass_.viewport);
    fn_.vkCmdSetScissor(commands, 0, 1, &pass_.scissor);
    // Marks the target as used by the submission being recorded, the serial that later() compares
    // with the completed one.
    native.last_use = recording_serial_;
    pass_.rendering = true;
}

// A pass that is already suspended needs no barrier request here; suspend_pass() made it.
void VulkanDriver::end_pass() {
    if (pass_.rendering) {
        fn_.vkCmdEndRendering(recording_);
        needs_barrier_ = true;
    }
    pass_.open = false;
    pass_.rendering = false;
}

// Kept even while rendering is interrupted; begin_rendering() applies it when the pass resumes.
void VulkanDriver::set_viewport(float x, float y, float width, float height, float min_depth,
                                float max_depth) {
    pass_.viewport = {x, y, width, height, min_depth, max_depth};
    if (pass_.rendering) fn_.vkCmdSetViewport(recording_, 0, 1, &pass_.viewport);
}

void VulkanDriver::set_scissor(std::uint32_t x, std::uint32_t y, std::uint32_t width,
                               std::uint32_t height) {
    pass_.scissor = {{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)}, {width, height}};
    if (pass_.rendering) fn_.vkCmdSetScissor(recording_, 0, 1, &pass_.scissor);
}

// Binds only what differs from the last draw in this command buffer. The pipeline must be set, and
// the index buffer too for an indexed draw; the group and the vertex buffer may be null.
void VulkanDriver::draw(const DrawCall& call) {
    if (!pass_.rendering) begin_rendering(false, nullptr);
    if (!pass_.rendering) return;
    VkCommandBuffer commands = recording_;
    const auto& pipeline = static_cast<const VkPipelineNative&>(*call.pipeline->native);
    if (pass_.pipeline != pipeline.pipeline) {
        fn_.vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline.pipeline);
        pass_.pipeline = pipeline.pipeline;
    }
    if (call.group != nullptr) {
        const auto& group = static_cast<const VkBindGroupNative&>(*call.group->native);
        // The layout is compared too, as a set bound under another layout may not hold for this
        // pipeline. Noting the use only on binding is enough: recording() forgets the set for each
        // new command buffer, so the first draw there binds and notes it again.
        if (pass_.set != group.set || pass_.layout != pipeline.layout) {
            fn_.vkCmdBindDescriptorSets(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline.layout,
                                        0, 1, &group.set, 0, nullptr);
            pass_.set = group.set;
            pass_.layout = pipeline.layout;
            note_group_use(*call.group);
        }
    }
    if (call.vertex_buffer != nullptr) {
        auto& vertices = static_cast<VkBufferNative&>(*call.vertex_buffer->native);
        if (pass_.vertex_buffer != vertices.buffer || pass_.vertex_offset != call.vertex_offset) {
            const VkDeviceSize offset = call.vertex_offset;
            fn_.vkCmdBindVertexBuffers(commands, 0, 1, &vertices.buffer, &offset);
            pass_.vertex_buffer = vertices.buffer;
            pass_.vertex_offset = offset;
        }
        vertices.last_use = recording_serial_;
    }
    if (!call.indexed) {
        fn_.vkCmdDraw(commands, call.count, call.instance_count, call.first, 0);
        return;
    }
    auto& indices = static_cast<VkBufferNative&>(*call.index_buffer->native);
    const VkIndexType type =
        call.index_format == IndexFormat::uint16 ? VK_INDEX_TYPE_UINT16 : VK_INDEX_TYPE_UINT32;
    if (pass_.index_buffer != indices.buffer || pass_.index_offset != call.index_offset ||
        pass_.index_type != type) {
        fn_.vkCmdBindIndexBuffer(commands, indices.buffer, call.index_offset, type);
        pass_.index_buffer = indices.buffer;
        pass_.index_offset = call.index_offset;
        pass_.index_type = type;
    }
    indices.last_use = recording_serial_;
    // first counts indices, not bytes: with index_offset 100 and first 6, uint16 indices are read
    // from byte 100 + 6 * 2 = 112.
    fn_.vkCmdDrawIndexed(commands, call.count, call.instance_count, call.first, call.base_vertex,
                         0);
}

}  // namespace velto::gfx::gpu::detail::vulkan

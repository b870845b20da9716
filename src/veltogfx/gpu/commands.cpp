// Command encoders, render passes, copies and queue writes: the checks WebGPU makes, then the
// driver, in call order. A refused command changes nothing.
#include <algorithm>
#include <cmath>

#include "veltogfx/gpu/copy_checks.hpp"
#include "veltogfx/gpu/core.hpp"
#include "veltogfx/gpu/driver.hpp"

namespace velto::gfx::gpu {

using detail::Core;
using detail::quoted;
using testing::TraceOp;

namespace {

// Bytes one index takes: 2 for uint16, otherwise 4. set_index_buffer uses it as the required
// offset alignment and draw_indexed uses it to turn index counts into bytes.
std::uint32_t index_size(IndexFormat format) {
    return format == IndexFormat::uint16 ? 2 : 4;
}

// Two formats may be copied between when they differ at most in being sRGB. Both are reduced to
// their plain unorm form first, so rgba8unorm_srgb and rgba8unorm match, while rgba8unorm and
// bgra8unorm do not, as their channel order differs.
bool copy_compatible(TextureFormat a, TextureFormat b) {
    auto base = [](TextureFormat f) {
        return f == TextureFormat::rgba8unorm_srgb   ? TextureFormat::rgba8unorm
               : f == TextureFormat::bgra8unorm_srgb ? TextureFormat::bgra8unorm
                                                     : f;
    };
    return base(a) == base(b);
}

// The open encoder of `serial`, or null after an error naming `what`.
detail::EncoderState* open_encoder(Core& core, std::uint32_t serial, std::string_view what,
                                   bool pass_allowed = false) {
    // An encoder exists in this table from create_command_encoder until finish() or its destructor
    // erases it, so a missing serial means that recording has ended.
    auto it = core.encoders.find(serial);
    if (it == core.encoders.end()) {
        core.fail(std::string(what) + ": the command encoder is finished");
        return nullptr;
    }
    // While a render pass is open its encoder takes no other command: copies, a second pass and
    // finish() have to wait until RenderPass::end clears the flag.
    if (it->second.pass_open && !pass_allowed) {
        core.fail(std::string(what) + ": command encoder " + quoted(it->second.label) +
                  " has a render pass open");
        return nullptr;
    }
    return &it->second;
}

// Resolves a buffer slice to its byte range; false after an error.
bool resolve_slice(Core& core, const BufferSlice& slice, BufferUsages usage,
                   std::uint64_t alignment, std::string_view what, BufferSlice& out) {
    // `out` is written on success alone, and then its size is filled in, even when the caller left
    // it open. The draw checks rely on that when they dereference the stored size.
    const detail::BufferObject* buffer = core.live_buffer(slice.buffer, what);
    if (buffer == nullptr) return false;
    if ((buffer->usage & usage) == 0) {
        core.fail(std::string(what) + ": buffer " + quoted(buffer->label) +
                  " lacks the usage it needs");
        return false;
    }
    // Without a size the slice runs to the end of the buffer: offset 256 in a buffer of 1024 bytes
    // gives 768. An offset past the end would make the subtraction wrap, so it gives 0 here and
    // the next test refuses it.
    const std::uint64_t size =
        slice.size.value_or(slice.offset <= buffer->size ? buffer->size - slice.offset : 0);
    // The offset is compared with the buffer size before the subtraction in the last test, which
    // therefore cannot wrap. Testing offset + size instead could overflow for a huge size and let
    // it through.
    if (slice.offset % alignment != 0 || slice.offset > buffer->size ||
        size > buffer->size - slice.offset) {
        core.fail(std::string(what) + ": the range is misaligned or outside buffer " +
                  quoted(buffer->label));
        return false;
    }
    out = {slice.buffer, slice.offset, size};
    return true;
}

}  // namespace

// ---- Render passes ----------------------------------------------------------------------

namespace {

// The core when `serial` names the pass that is open now, else null without an error, so commands
// on an ended or refused pass do nothing. A core without a pass has serial 0, the same value an
// inert RenderPass carries, so 0 must be ruled out before the comparison.
Core* active_pass(const std::shared_ptr<Core>& core, std::uint32_t serial) {
    if (!core || serial == 0 || core->pass.serial != serial || core->lost) return nullptr;
    return core.get();
}

// Linear search by binding number, since the position of a resource in the group need not equal
// its binding. Null when the group has no such binding.
const detail::BoundResource* resource_at(const detail::BindGroupObject& group,
                                         std::uint32_t binding) {
    for (const detail::BoundResource& resource : group.resources) {
        if (resource.binding == binding) return &resource;
    }
    return nullptr;
}

// Checks everything a draw reads; the draw without its counts, or nothing after an error.
std::optional<detail::DrawCall> prepare_draw(Core& core, std::string_view what) {
    // The setters store handles and slices, and what these refer to can be released before the
    // draw. Each is therefore looked up again here, and the pointers put into the call are meant
    // for the driver call that follows at once, not for keeping.
    detail::PassState& pass = core.pass;
    const auto fail = [&](const std::string& message) -> std::optional<detail::DrawCall> {
        core.fail(std::string(what) + " in pass " + quoted(pass.label) + ": " + message);
        return std::nullopt;
    };
    detail::RenderPipelineObject* pipeline = core.pipelines.get(pass.pipeline);
    if (pipeline == nullptr) return fail("no pipeline is set");
    detail::BindGroupObject* group = nullptr;
    // A pipeline without a group 0 layout skips all the bind group checks, and the call then
    // carries a null group, even if the pass has one set.
    if (pipeline->group0) {
        group = core.bind_groups.get(pass.group0);
        if (group == nullptr) return fail("bind group 0 is not set");
        // The same layout handle is enough. Two separately made layouts also match when their
        // entries are equal, so the draw is refused when both comparisons fail.
        if (group->layout != pipeline->group0 &&
            group->layout_entries != pipeline->group0_entries) {
            return fail("bind group " + quoted(group->label) +
                        " does not match the layout of pipeline " + quoted(pipeline->label));
        }
        // A bind group does not prove that its resources still exist, so every one is checked by
        // its type on each draw.
        for (const detail::BoundResource& resource : group->resources) {
            if (resource.type == BindingType::uniform_buffer &&
                core.buffers.get(resource.buffer) == nullptr) {
                return fail("bind group " + quoted(group->label) + " holds a released buffer");
            }
            if (resource.type == BindingType::texture) {
                // A texture is reached through its view, so either of the two may be gone. A
                // texture can also still be in the table but marked destroyed, which a lookup
                // alone would not show.
                const detail::TextureViewObject* view = core.views.get(resource.view);
                const detail::TextureObject* texture =
                    view != nullptr ? core.textures.get(view->texture) : nullptr;
                if (texture == nullptr || texture->destroyed) {
                    return fail("bind group " + quoted(group->label) +
                                " holds a released or destroyed texture");
                }
                // Sampling the texture that the pass is drawing into would read and write the same
                // image at once. The textures are compared, not the views, so a second view of the
                // attachment is caught too.
                if (view->texture == pass.target) {
                    return fail("bind group " + quoted(group->label) + " samples texture " +
                                quoted(texture->label) + ", the pass's own colour attachment");
                }
            }
            if (resource.type == BindingType::sampler &&
                core.samplers.get(resource.sampler) == nullptr) {
                return fail("bind group " + quoted(group->label) + " holds a released sampler");
            }
        }
        // The layout match says nothing about sizes, so each uniform block is compared with the
        // bytes bound for it. If the pipeline reads 64 bytes and the binding holds 48, the draw is
        // refused.
        for (const detail::UniformUse& use : pipeline->uniforms) {
            const detail::BoundResource* resource = resource_at(*group, use.binding);
            if (resource != nullptr && resource->size < use.min_size) {
                return fail("binding " + std::to_string(use.binding) + " holds " +
                            std::to_string(resource->size) + " bytes but pipeline " +
                            quoted(pipeline->label) + " reads " + std::to_string(use.min_size));
            }
        }
    }
    detail::DrawCall call;
    call.pipeline = pipeline;
    call.group = group;
    // A pipeline that takes no vertex buffer leaves the call's vertex fields at their defaults,
    // even when the pass has a vertex buffer set.
    if (pipeline->has_vertex_buffer) {
        if (!pass.vertex) return fail("vertex buffer 0 is not set");
        const detail::BufferObject* buffer = core.buffers.get(pass.vertex->buffer);
        if (buffer == nullptr) return fail("vertex buffer 0 was released");
        call.vertex_buffer = buffer;
        call.vertex_offset = pass.vertex->offset;
    }
    // A missing index buffer is no error at this point, because plain draws come through here as
    // well. draw_indexed has already refused that case before it calls this.
    if (pass.index) {
        const detail::BufferObject* buffer = core.buffers.get(pass.index->buffer);
        if (buffer == nullptr) return fail("the index buffer was released");
        call.index_buffer = buffer;
        call.index_offset = pass.index->offset;
        call.index_format = pass.index_format;
    }
    return call;
}

}  // namespace

// Serial 0 makes the moved-from pass inert, so its destructor does not end the pass that the new
// object now owns.
RenderPass::RenderPass(RenderPass&& other) noexcept
    : core_(std::move(other.core_)), serial_(std::exchange(other.serial_, 0)) {}

RenderPass::~RenderPass() {
    end();
}

// Closes the pass if this object still owns the open one, and otherwise just makes the object
// inert. It can be called repeatedly, and the destructor calls it too, so a pass that goes out of
// scope frees its encoder for further commands.
void RenderPass::end() {
    if (!core_ || serial_ == 0 || core_->pass.serial != serial_) {
        serial_ = 0;
        return;
    }
    Core& core = *core_;
    // The encoder may have been destroyed before its pass, and then there is no flag to clear.
    if (auto it = core.encoders.find(core.pass.encoder); it != core.encoders.end()) {
        it->second.pass_open = false;
    }
    // After a device loss the driver is left alone, but the bookkeeping below still runs so that
    // the core does not keep a pass open. The trace needs the label, so it comes before the reset.
    if (!core.lost) core.driver->end_pass();
    if (detail::tracing()) detail::trace(TraceOp::end_pass, core.pass.label);
    core.pass = {};
    serial_ = 0;
}

// Records the handle in the pass after checking it. The driver is not told here: it receives the
// pipeline with the next draw, through the call that prepare_draw builds. Setting bind groups,
// vertex buffers and index buffers works the same way.
void RenderPass::set_pipeline(RenderPipeline pipeline) {
    Core* core = active_pass(core_, serial_);
    if (core == nullptr) return;
    const detail::RenderPipelineObject* object = core->pipelines.get(pipeline);
    if (object == nullptr || !object->valid) {
        core->fail("RenderPass::set_pipeline: the pipeline is invalid or released");
        return;
    }
    // The pass took its format from the attachment's texture in begin_render_pass. Checking here
    // lets prepare_draw assume that the pipeline and the target agree.
    if (object->target_format != core->pass.format) {
        core->fail("RenderPass::set_pipeline: pipeline " + quoted(object->label) + " draws " +
                   std::string(debug_name(object->target_format)) + " but pass " +
                   quoted(core->pass.label) + " targets " +
                   std::string(debug_name(core->pass.format)));
        return;
    }
    core->pass.pipeline = pipeline;
    if (detail::tracing()) detail::trace(TraceOp::set_pipeline, object->label);
}

void RenderPass::set_bind_group(std::uint32_t index, BindGroup group) {
    Core* core = active_pass(core_, serial_);
    if (core == nullptr) return;
    const detail::BindGroupObject* object = core->bind_groups.get(group);
    if (index != 0) {
        core->fail("RenderPass::set_bind_group: only bind group 0 exists");
        return;
    }
    if (object == nullptr || !object->valid) {
        core->fail("RenderPass::set_bind_group: the bind group is invalid or released");
        return;
    }
    // The match with the pipeline's layout is left to the draw, so the group and the pipeline may
    // be set in either order.
    core->pass.group0 = group;
    if (detail::tracing()) detail::trace(TraceOp::set_bind_group, object->label);
}

void RenderPass::set_vertex_buffer(std::uint32_t slot, const BufferSlice& slice) {
    Core* core = active_pass(core_, serial_);
    if (core == nullptr) return;
    if (slot != 0) {
        core->fail("RenderPass::set_vertex_buffer: only slot 0 exists");
        return;
    }
    BufferSlice resolved;
    // A vertex slice must start at a multiple of 4 bytes. When it is refused, the buffer set
    // earlier in the pass stays in place.
    if (!resolve_slice(*core, slice, buffer_usage::vertex, 4, "RenderPass::set_vertex_buffer",
                       resolved)) {
        return;
    }
    // The resolved slice is stored, not the caller's, so that draw() can read its size without
    // asking whether one was given.
    core->pass.vertex = resolved;
    if (detail::tracing()) {
        detail::trace(TraceOp::set_vertex_buffer, core->buffers.get(slice.buffer)->label, {},
                      static_cast<std::int64_t>(resolved.offset));
    }
}

void RenderPass::set_index_buffer(const BufferSlice& slice, IndexFormat format) {
    Core* core = active_pass(core_, serial_);
    if (core == nullptr) return;
    BufferSlice resolved;
    // The offset must be a multiple of the index size, so offset 2 is accepted for uint16 but
    // refused for the 4-byte format.
    if (!resolve_slice(*core, slice, buffer_usage::index, index_size(format),
                       "RenderPass::set_index_buffer", resolved)) {
        return;
    }
    core->pass.index = resolved;
    // The format is stored together with the slice, since draw_indexed needs both to work out how
    // many bytes a range of indices covers.
    core->pass.index_format = format;
    if (detail::tracing()) {
        detail::trace(TraceOp::set_index_buffer, core->buffers.get(slice.buffer)->label, {},
                      format == IndexFormat::uint16 ? 16 : 32);
    }
}

void RenderPass::set_viewport(float x, float y, float width, float height, float min_depth,
                              float max_depth) {
    Core* core = active_pass(core_, serial_);
    if (core == nullptr) return;
    // The viewport may reach outside the attachment, but no edge may lie further from the origin
    // than twice the largest texture dimension. With a maximum of 8192 the edges must stay within
    // -16384 and 16384.
    const float limit = 2.0f * static_cast<float>(core->limits.max_texture_dimension_2d);
    // Comparisons with NaN are false, so a NaN position or size would slip past the range tests
    // below. The depth test is written as a negated condition for the same reason: a NaN depth
    // makes the inner part false and is refused.
    const bool finite =
        std::isfinite(x) && std::isfinite(y) && std::isfinite(width) && std::isfinite(height);
    if (!finite || width < 0.0f || height < 0.0f || x < -limit || y < -limit || x + width > limit ||
        y + height > limit || !(min_depth >= 0.0f && max_depth <= 1.0f && min_depth <= max_depth)) {
        core->fail("RenderPass::set_viewport: the viewport or its depth range is out of range");
        return;
    }
    // Unlike pipelines and buffers, the viewport goes to the driver at once and is not kept in the
    // pass state.
    core->driver->set_viewport(x, y, width, height, min_depth, max_depth);
    if (detail::tracing()) {
        detail::trace(TraceOp::set_viewport, {}, {}, std::lround(x), std::lround(y),
                      std::lround(width), std::lround(height));
    }
}

void RenderPass::set_scissor_rect(std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                  std::uint32_t height) {
    Core* core = active_pass(core_, serial_);
    if (core == nullptr) return;
    // The sums are made in 64 bits, as x + width could wrap in 32 bits and pass for a small value.
    // A rectangle that ends exactly at the attachment's edge is accepted, and so is an empty one.
    if (std::uint64_t{x} + width > core->pass.width ||
        std::uint64_t{y} + height > core->pass.height) {
        core->fail("RenderPass::set_scissor_rect: the rectangle reaches outside the attachment");
        return;
    }
    core->pass.scissor = true;
    core->driver->set_scissor(x, y, width, height);
    if (detail::tracing()) detail::trace(TraceOp::set_scissor, {}, {}, x, y, width, height);
}

void RenderPass::draw(std::uint32_t vertex_count, std::uint32_t instance_count,
                      std::uint32_t first_vertex, std::uint32_t first_instance) {
    Core* core = active_pass(core_, serial_);
    if (core == nullptr) return;
    if (first_instance != 0) {
        core->fail("RenderPass::draw: a first instance other than 0 is not supported");
        return;
    }
    // The range test needs a pipeline, its vertex layout and a vertex buffer. If one is missing,
    // the test is skipped and prepare_draw decides whether that is an error. Zero vertices are
    // skipped as well, because the "- 1" below would wrap when first_vertex is 0 too.
    if (const detail::RenderPipelineObject* pipeline = core->pipelines.get(core->pass.pipeline);
        pipeline != nullptr && pipeline->has_vertex_buffer && core->pass.vertex &&
        vertex_count > 0) {
        // The last vertex needs just the bytes its attributes cover, not a full stride. With
        // stride 20, 16 bytes per vertex and vertices 0 to 2, the end is 2 * 20 + 16 = 56, so a
        // slice of 56 bytes is enough although 3 strides would be 60.
        const std::uint64_t end =
            (std::uint64_t{first_vertex} + vertex_count - 1) * pipeline->vertex_stride +
            pipeline->vertex_bytes;
        if (end > *core->pass.vertex->size) {
            core->fail("RenderPass::draw: vertices " + std::to_string(first_vertex) + " .. " +
                       std::to_string(std::uint64_t{first_vertex} + vertex_count) +
                       " reach past the end of the vertex buffer");
            return;
        }
    }
    std::optional<detail::DrawCall> call = prepare_draw(*core, "RenderPass::draw");
    if (!call) return;
    // An empty draw is still checked and traced, so mistakes show up whatever the counts are, but
    // it neither reaches the driver nor adds to draw_calls.
    if (vertex_count > 0 && instance_count > 0) {
        call->count = vertex_count;
        call->instance_count = instance_count;
        call->first = first_vertex;
        core->driver->draw(*call);
        ++core->draw_calls;
    }
    if (detail::tracing())
        detail::trace(TraceOp::draw, {}, {}, first_vertex, vertex_count, instance_count);
}

void RenderPass::draw_indexed(std::uint32_t index_count, std::uint32_t instance_count,
                              std::uint32_t first_index, std::int32_t base_vertex,
                              std::uint32_t first_instance) {
    Core* core = active_pass(core_, serial_);
    if (core == nullptr) return;
    detail::PassState& pass = core->pass;
    if (first_instance != 0) {
        core->fail("RenderPass::draw_indexed: a first instance other than 0 is not supported");
        return;
    }
    // This has to come before the range test, which dereferences the index slice.
    if (!pass.index) {
        core->fail("RenderPass::draw_indexed in pass " + quoted(pass.label) +
                   ": no index buffer is set");
        return;
    }
    const std::uint32_t size = index_size(pass.index_format);
    // Indices have no padding between them, so the end is a plain product in 64 bits. First index
    // 6 and count 6 with uint16 need (6 + 6) * 2 = 24 bytes, counted from the start of the slice.
    if ((std::uint64_t{first_index} + index_count) * size > *pass.index->size) {
        core->fail("RenderPass::draw_indexed: indices " + std::to_string(first_index) + " .. " +
                   std::to_string(std::uint64_t{first_index} + index_count) +
                   " reach past the end of the index buffer");
        return;
    }
    std::optional<detail::DrawCall> call = prepare_draw(*core, "RenderPass::draw_indexed");
    if (!call) return;
    if (index_count > 0 && instance_count > 0) {
        // The indexed flag makes count and first mean indices here, where draw() uses the same two
        // fields for vertices.
        call->indexed = true;
        call->count = index_count;
        call->instance_count = instance_count;
        call->first = first_index;
        call->base_vertex = base_vertex;
        core->driver->draw(*call);
        ++core->draw_calls;
    }
    if (detail::tracing()) {
        detail::trace(TraceOp::draw_indexed, {}, {}, first_index, index_count, base_vertex);
    }
}

// ---- Command encoders -------------------------------------------------------------------

CommandEncoder Device::create_command_encoder(std::string_view label) const {
    // The state lives in the core under this serial and the CommandEncoder holds just the number.
    // Passes draw their serials from the same counter.
    const std::uint32_t serial = core_->next_serial++;
    core_->encoders.emplace(serial, detail::EncoderState{std::string(label)});
    return CommandEncoder(core_, serial);
}

CommandEncoder::~CommandEncoder() {
    // Drops an encoder that was never finished. After finish() the entry is already gone and the
    // erase does nothing, and a moved-from encoder has no core.
    if (core_) core_->encoders.erase(serial_);
}

// Each failure returns a pass with serial 0, on which every command and end() do nothing. The
// caller can therefore go on recording without testing the result.
RenderPass CommandEncoder::begin_render_pass(const RenderPassDescriptor& descriptor) {
    Core& core = *core_;
    const std::string what = "CommandEncoder::begin_render_pass " + quoted(descriptor.label);
    if (core.lost) return RenderPass(core_, 0);
    detail::EncoderState* encoder = open_encoder(core, serial_, what);
    if (encoder == nullptr) return RenderPass(core_, 0);
    // The core has one pass state for all encoders, so a pass still open on another encoder blocks
    // this one as well.
    if (core.pass.serial != 0) {
        core.fail(what + ": pass " + quoted(core.pass.label) + " is still open");
        return RenderPass(core_, 0);
    }
    const detail::TextureViewObject* view = core.views.get(descriptor.color_attachment.view);
    if (view == nullptr || !view->valid) {
        core.fail(what + ": the colour attachment view is invalid or released");
        return RenderPass(core_, 0);
    }
    detail::TextureObject* texture = core.live_texture(view->texture, what);
    if (texture == nullptr) return RenderPass(core_, 0);
    if ((texture->usage & texture_usage::render_attachment) == 0) {
        core.fail(what + ": texture " + quoted(texture->label) + " lacks RENDER_ATTACHMENT usage");
        return RenderPass(core_, 0);
    }
    detail::PassState& pass = core.pass;
    // Starting from an empty state means that no pipeline, bind group or buffer carries over from
    // the pass before.
    pass = {};
    pass.serial = core.next_serial++;
    pass.encoder = serial_;
    pass.label = std::string(descriptor.label);
    pass.target = view->texture;
    pass.width = texture->width;
    pass.height = texture->height;
    pass.format = texture->format;
    pass.window = texture->window;
    const bool clear = descriptor.color_attachment.load == LoadOp::clear;
    // The clear colour is passed by pointer, and null tells the driver that the attachment is not
    // to be cleared. If the driver refuses, the pass state is emptied again. Otherwise the core
    // would hold an open pass that no RenderPass could end.
    if (!core.driver->begin_pass(*texture,
                                 clear ? &descriptor.color_attachment.clear_value : nullptr)) {
        pass = {};
        return RenderPass(core_, 0);
    }
    // Set once the driver has accepted the pass, so a failed begin leaves the encoder usable for
    // other commands.
    encoder->pass_open = true;
    if (detail::tracing()) {
        detail::trace(TraceOp::begin_pass, pass.label, texture->label, clear ? 1 : 0);
    }
    return RenderPass(core_, pass.serial);
}

void CommandEncoder::copy_texture_to_texture(const TexelCopyTextureInfo& source,
                                             const TexelCopyTextureInfo& destination,
                                             const Extent3d& size) {
    Core& core = *core_;
    const std::string what = "CommandEncoder::copy_texture_to_texture";
    if (core.lost || open_encoder(core, serial_, what) == nullptr) return;
    // Both textures are looked up before either result is tested, so a bad destination is noticed
    // even when the source is bad too.
    detail::TextureObject* from = core.live_texture(source.texture, what);
    detail::TextureObject* to = core.live_texture(destination.texture, what);
    if (from == nullptr || to == nullptr) return;
    std::string error;
    // The tests form one chain, so the first rule broken gives the message and the later ones are
    // not evaluated. The other copies and the queue writes follow the same pattern.
    if ((from->usage & texture_usage::copy_src) == 0) {
        error = "source " + quoted(from->label) + " lacks COPY_SRC usage";
    } else if ((to->usage & texture_usage::copy_dst) == 0) {
        error = "destination " + quoted(to->label) + " lacks COPY_DST usage";
    } else if (source.texture == destination.texture) {
        // A copy within one texture is refused even if the two rectangles do not overlap.
        error = "source and destination are the same texture " + quoted(from->label);
    } else if (!copy_compatible(from->format, to->format)) {
        error = "formats " + std::string(debug_name(from->format)) + " and " +
                std::string(debug_name(to->format)) + " cannot be copied between";
    } else if (auto rect =
                   detail::check_copy_rect(from->width, from->height, source.origin, size)) {
        error = "source: " + *rect;
    } else if (auto rect_to =
                   detail::check_copy_rect(to->width, to->height, destination.origin, size)) {
        error = "destination: " + *rect_to;
    }
    if (!error.empty()) {
        core.fail(what + ": " + error);
        return;
    }
    // A copy of zero width or height is valid once it has passed the checks. It is traced but not
    // given to the driver.
    if (size.width > 0 && size.height > 0) {
        core.driver->copy_texture_to_texture(*from, source.origin, *to, destination.origin, size);
    }
    if (detail::tracing()) detail::trace(TraceOp::copy_texture_to_texture, from->label, to->label);
}

void CommandEncoder::copy_texture_to_buffer(const TexelCopyTextureInfo& source,
                                            const TexelCopyBufferInfo& destination,
                                            const Extent3d& size) {
    Core& core = *core_;
    const std::string what = "CommandEncoder::copy_texture_to_buffer";
    if (core.lost || open_encoder(core, serial_, what) == nullptr) return;
    detail::TextureObject* from = core.live_texture(source.texture, what);
    detail::BufferObject* to = core.live_buffer(destination.buffer, what);
    if (from == nullptr || to == nullptr) return;
    std::string error;
    detail::LinearRows rows;
    if ((from->usage & texture_usage::copy_src) == 0) {
        error = "source " + quoted(from->label) + " lacks COPY_SRC usage";
    } else if ((to->usage & buffer_usage::copy_dst) == 0) {
        error = "buffer " + quoted(to->label) + " lacks COPY_DST usage";
    } else if (to->map != detail::MapState::unmapped) {
        // While a buffer is mapped, or in any other state than unmapped, the copy must not write
        // to it.
        error = "buffer " + quoted(to->label) + " is mapped";
    } else if (auto rect =
                   detail::check_copy_rect(from->width, from->height, source.origin, size)) {
        // The rows in the buffer must be aligned to 256 bytes, hence the `true`. write_texture,
        // which reads from plain memory, passes false.
        error = *rect;
    } else if (auto layout = detail::check_linear_layout(to->size, destination.layout, size, true);
               !layout) {
        error = "buffer " + quoted(to->label) + ": " + layout.error();
    } else {
        rows = *layout;
    }
    if (!error.empty()) {
        core.fail(what + ": " + error);
        return;
    }
    if (size.width > 0 && size.height > 0) {
        // The stride comes from the checked rows and not from the layout, where it may be absent
        // for a copy of a single row.
        core.driver->copy_texture_to_buffer(*from, source.origin, *to, destination.layout.offset,
                                            rows.bytes_per_row, size);
    }
    if (detail::tracing()) detail::trace(TraceOp::copy_texture_to_buffer, from->label, to->label);
}

// Always returns a handle. If the encoder is finished already or has a pass open, the handle names
// an invalid command buffer, which submit() reports. In the case of the open pass the encoder
// stays in the table and can be finished after the pass ends.
CommandBuffer CommandEncoder::finish() {
    Core& core = *core_;
    detail::CommandBufferObject buffer;
    detail::EncoderState* encoder = open_encoder(core, serial_, "CommandEncoder::finish");
    if (encoder != nullptr) {
        // The label is copied before the erase, because `encoder` points into the entry that is
        // removed.
        buffer.label = encoder->label;
        buffer.valid = true;
        core.encoders.erase(serial_);
    }
    return core.command_buffers.insert(std::move(buffer));
}

// ---- Queue ------------------------------------------------------------------------------

void Queue::write_buffer(Buffer buffer, std::uint64_t offset, Bytes data) const {
    Core& core = *core_;
    if (core.lost) return;
    const std::string what = "Queue::write_buffer";
    detail::BufferObject* object = core.live_buffer(buffer, what);
    if (object == nullptr) return;
    std::string error;
    if ((object->usage & buffer_usage::copy_dst) == 0) {
        error = "buffer " + quoted(object->label) + " lacks COPY_DST usage";
    } else if (object->map != detail::MapState::unmapped) {
        error = "buffer " + quoted(object->label) + " is mapped";
    } else if (offset % 4 != 0 || data.size() % 4 != 0) {
        error = "the offset and the size must be multiples of 4";
    } else if (offset > object->size || data.size() > object->size - offset) {
        error = "writing " + std::to_string(data.size()) + " bytes at " + std::to_string(offset) +
                " reaches past the end of buffer " + quoted(object->label) + " (" +
                std::to_string(object->size) + " bytes)";
    }
    if (!error.empty()) {
        core.fail(what + ": " + error);
        return;
    }
    if (!data.empty()) core.driver->write_buffer(*object, offset, data);
    if (detail::tracing()) {
        detail::trace(TraceOp::write_buffer, object->label, {}, static_cast<std::int64_t>(offset),
                      static_cast<std::int64_t>(data.size()));
    }
}

void Queue::write_texture(const TexelCopyTextureInfo& destination, Bytes data,
                          const TexelCopyBufferLayout& layout, const Extent3d& size) const {
    Core& core = *core_;
    if (core.lost) return;
    const std::string what = "Queue::write_texture";
    detail::TextureObject* texture = core.live_texture(destination.texture, what);
    if (texture == nullptr) return;
    std::string error;
    detail::LinearRows rows;
    if ((texture->usage & texture_usage::copy_dst) == 0) {
        error = "texture " + quoted(texture->label) + " lacks COPY_DST usage";
    } else if (auto rect = detail::check_copy_rect(texture->width, texture->height,
                                                   destination.origin, size)) {
        error = "texture " + quoted(texture->label) + ": " + *rect;
    } else if (auto checked = detail::check_linear_layout(data.size(), layout, size, false);
               !checked) {
        error = checked.error();
    } else {
        rows = *checked;
    }
    if (!error.empty()) {
        core.fail(what + ": " + error);
        return;
    }
    if (size.width > 0 && size.height > 0) {
        // The offset is applied to the pointer here, so the driver gets the first byte of the
        // first row. check_linear_layout has made sure that the offset and the rows lie within
        // `data`.
        core.driver->write_texture(*texture, destination.origin, data.data() + layout.offset,
                                   rows.bytes_per_row, size);
    }
    if (detail::tracing()) {
        detail::trace(TraceOp::write_texture, texture->label, {}, destination.origin.x,
                      destination.origin.y, size.width, size.height);
    }
}

void Queue::submit(std::span<const CommandBuffer> command_buffers) const {
    Core& core = *core_;
    if (core.lost) return;
    for (CommandBuffer handle : command_buffers) {
        detail::CommandBufferObject buffer;
        // Taking the buffer out of the table makes each handle good for one submission: the same
        // handle twice in the span fails the second time. An invalid buffer is used up too.
        if (!core.command_buffers.take(handle, buffer)) {
            core.fail("Queue::submit: a command buffer was submitted already or never made");
        } else if (!buffer.valid) {
            core.fail("Queue::submit: command buffer " + quoted(buffer.label) + " is invalid");
        }
    }
    // The recorded commands went to the driver as they were made, so this call passes no command
    // buffers. It is made once per submit, also for an empty span or after an error in the loop.
    core.driver->submit();
    if (detail::tracing()) {
        detail::trace(TraceOp::submit, {}, {}, static_cast<std::int64_t>(command_buffers.size()));
    }
}

}  // namespace velto::gfx::gpu

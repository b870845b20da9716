// Drawing into a texture: the engine's routine records onto a canvas, the batcher turns that into
// geometry and ranges, and one command buffer draws them: a pass per clear, one pass for each run
// of draws between clears, one indexed draw per range.
#include <algorithm>
#include <bit>
#include <cmath>

#include "veltobase/overloaded.hpp"
#include "veltogfx/gpu_renderer/gpu_renderer.hpp"
#include "veltogfx/renderer/renderer_errors.hpp"

namespace velto::gfx {
namespace {

using namespace gpu_renderer;

// The result is a view of the vector's own storage, so it must be used before the vector grows or
// is emptied. An empty vector gives an empty span.
template <typename T>
gpu::Bytes bytes_of(const std::vector<T>& values) {
    return std::as_bytes(std::span(values));
}

// The textures an operation samples.
template <typename F>
void for_each_sampled(const DrawOp& op, F&& visit) {
    // The last handler takes every operation without a texture. A new operation that samples one
    // must get its own handler here, since it would otherwise compile and fall through silently,
    // and its texture would reach encode_batch without the bind groups that a textured range
    // needs.
    std::visit(
        Overloaded{[&](const draw_op::TextureRect& o) { visit(o.texture); },
                   [&](const draw_op::TextureQuad& o) { visit(o.texture); },
                   [&](const draw_op::TexturedPolygon& o) { visit(o.texture); },
                   [&](const draw_op::TintedGlyph& o) { visit(o.texture); }, [](const auto&) {}},
        op);
}

// The pixels that the indexed vertices can touch, with a pixel to spare on each side for the
// rasteriser's rounding.
template <typename Vertex>
TextureRegion covered_pixels(const std::vector<Vertex>& vertices,
                             const std::vector<std::uint32_t>& indices, std::uint32_t first,
                             std::uint32_t count, Size target) {
    // The box starts inside out, so a range with no usable vertex leaves right below left and
    // returns an empty region. A NaN coordinate fails each comparison and leaves the box as it
    // was.
    float left = 1.0f, right = -1.0f, top = -1.0f, bottom = 1.0f;  // clip space, y up
    // The sum is taken in size_t so that first + count cannot wrap at 32 bits, and the end is cut
    // to the indices there are.
    const std::size_t end = std::min<std::size_t>(std::size_t{first} + count, indices.size());
    for (std::size_t i = first; i < end; ++i) {
        if (indices[i] >= vertices.size()) continue;
        const Vertex& vertex = vertices[indices[i]];
        left = std::min(left, vertex.x);
        right = std::max(right, vertex.x);
        bottom = std::min(bottom, vertex.y);
        top = std::max(top, vertex.y);
    }
    // Geometry wholly beyond one edge still passes this test, because the starting value of 1 or
    // -1 stays as the nearer side. It then gives a thin strip at that edge, which overstates the
    // touched area but never understates it.
    if (right < left || top < bottom) return {};
    const auto w = static_cast<float>(target.width);
    const auto h = static_cast<float>(target.height);
    const auto to_pixels = [](float value, float size) { return std::clamp(value, 0.0f, size); };
    // Clip space runs from -1 to 1, so x maps to (x + 1) / 2 * width. In a target 100 wide, -0.5
    // to 0.5 covers 25 to 75, which the spare pixel widens to 24 to 76, a region 52 wide. Clamping
    // comes last, so the spare pixel cannot push a value below 0 or past the size before the cast
    // to unsigned.
    const float x0 = to_pixels(std::floor((left + 1.0f) * 0.5f * w) - 1.0f, w);
    const float x1 = to_pixels(std::ceil((right + 1.0f) * 0.5f * w) + 1.0f, w);
    // Rows count downwards while clip y points up, so the top of the box gives the smaller row:
    // top = 1 becomes row 0 and bottom = -1 becomes row h.
    const float y0 = to_pixels(std::floor((1.0f - top) * 0.5f * h) - 1.0f, h);
    const float y1 = to_pixels(std::ceil((1.0f - bottom) * 0.5f * h) + 1.0f, h);
    return {static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0),
            static_cast<std::uint32_t>(x1 - x0), static_cast<std::uint32_t>(y1 - y0)};
}

// Where the draw list leaves anything but transparent black in the target.
void note_batch(TextureRecord& target, const BatchOutput& batch) {
    const Size size{target.width, target.height};
    // The entries are noted in drawing order, because a clear covers the whole target and so
    // decides what earlier draws still mean.
    for (const DrawListEntry& entry : batch.draw_list) {
        std::visit(
            Overloaded{
                [&](const draw_entry::Clear& clear) {
                    // The comparison is exact in all four channels. A clear to a colour with zero
                    // alpha but nonzero red takes the other branch.
                    if (clear.color == ColorF{0, 0, 0, 0}) {
                        note_blank(target);
                    } else {
                        note_unknown(target);
                    }
                },
                [&](const draw_entry::ColoredRange& range) {
                    note_drawn(target, covered_pixels(batch.colored_vertices, batch.colored_indices,
                                                      range.first, range.count, size));
                },
                [&](const draw_entry::ClearRange& range) {
                    note_drawn(target, covered_pixels(batch.colored_vertices, batch.colored_indices,
                                                      range.first, range.count, size));
                },
                [&](const auto& range) {
                    // Textured and tinted ranges both index the textured lists, so one generic
                    // handler serves them. A new kind of entry with first and count would also
                    // land here, and would be measured against the wrong vertices if it used the
                    // coloured lists.
                    note_drawn(target,
                               covered_pixels(batch.textured_vertices, batch.textured_indices,
                                              range.first, range.count, size));
                },
            },
            entry);
    }
}

}  // namespace

// Fails only before anything is recorded: for an id that is no plain texture, and for a texture
// that is not a render target. After that the steps depend on each other: record, prepare bind
// groups, batch, upload, encode, then note what was touched.
Status GpuRenderer::draw_to_texture(TextureHandle target, DrawingRoutine routine) {
    const TextureRecord* record = table_.plain(target);
    if (record == nullptr) return make_error(std::string(errors::kTargetNotFound));
    if (!record->render_target) {
        return make_error("Cannot draw into " + debug_text(target) + ": it is not a render target");
    }
    // The list is emptied but keeps its capacity, so repeated drawing reuses the storage.
    recorded_ops_.clear();
    DrawRecorder recorder(recorded_ops_);
    routine(recorder);
    // A routine that drew nothing leaves the target, the GPU and last_batch_ as they were.
    if (recorded_ops_.empty()) return ok_status();
    for (const DrawOp& op : recorded_ops_) {
        for_each_sampled(op, [&](TextureHandle texture) {
            // The batcher turns a split texture into quads of its pieces, so the pieces need the
            // bind groups and the split id itself has none. encode_batch skips a textured range
            // whose group is absent, so this has to run before encoding.
            if (const SplitTextureRecord* split = table_.split(texture)) {
                for (const TexturePiece& piece : split->pieces) {
                    ensure_tex_screen_bind_groups(piece.id);
                }
            } else {
                ensure_tex_screen_bind_groups(texture);
            }
        });
    }
    const BatchOutput& batch =
        batcher_.batch(recorded_ops_, {record->width, record->height}, table_);
    // This points into the batcher's own storage, so the next call to batch changes what it refers
    // to.
    last_batch_ = &batch;
    if (batch.draw_list.empty()) return ok_status();
    batched_ops_ += recorded_ops_.size();
    upload_batch(batch);
    encode_batch(target, *record, batch);
    note_batch(*table_.plain(target), batch);
    return ok_status();
}

void GpuRenderer::ensure_buffer(GrowingBuffer& buffer, std::string_view label, std::uint64_t needed,
                                std::uint64_t minimum, gpu::BufferUsages usage) {
    // Growing does not carry the old contents over. That is enough here because upload_batch
    // rewrites the used part from offset 0 after each call.
    if (buffer.buffer && buffer.capacity >= needed) return;
    if (buffer.buffer) device_->release(buffer.buffer);
    // Rounding up to a power of two keeps slowly growing batches from making a new buffer each
    // time. For example, 600 coloured vertices need 4800 bytes and get 8192, while 10 need 80 and
    // get the minimum of 4096.
    buffer.capacity = std::max(minimum, std::bit_ceil(needed));
    buffer.buffer = device_->create_buffer({label, buffer.capacity, usage});
}

// All writes are queued before encode_batch submits, and queued writes take effect before the
// commands of a later submission. A buffer written twice here would therefore show its last
// contents to every draw, which is why each colour and each tinted range has a buffer of its own.
void GpuRenderer::upload_batch(const BatchOutput& batch) {
    constexpr gpu::BufferUsages kVertex = gpu::buffer_usage::vertex | gpu::buffer_usage::copy_dst;
    constexpr gpu::BufferUsages kIndex = gpu::buffer_usage::index | gpu::buffer_usage::copy_dst;
    // The byte sizes below follow from the vertex types: two floats make 8 bytes, four floats make
    // 16, and an index takes 4. They must change together with those structs.
    if (!batch.colored_vertices.empty()) {
        ensure_buffer(colored_vb_, "dtt_colored_vb", batch.colored_vertices.size() * 8, 4096,
                      kVertex);
        ensure_buffer(colored_ib_, "dtt_colored_ib", batch.colored_indices.size() * 4, 2048,
                      kIndex);
        queue_->write_buffer(colored_vb_.buffer, 0, bytes_of(batch.colored_vertices));
        queue_->write_buffer(colored_ib_.buffer, 0, bytes_of(batch.colored_indices));
    }
    if (!batch.textured_vertices.empty()) {
        ensure_buffer(textured_vb_, "dtt_tex_vb", batch.textured_vertices.size() * 16, 4096,
                      kVertex);
        ensure_buffer(textured_ib_, "dtt_tex_ib", batch.textured_indices.size() * 4, 2048, kIndex);
        queue_->write_buffer(textured_vb_.buffer, 0, bytes_of(batch.textured_vertices));
        queue_->write_buffer(textured_ib_.buffer, 0, bytes_of(batch.textured_indices));
    }
    // The pool only grows. Entry k serves colour number k of whichever batch is current, so its
    // bind group is made once and later batches just rewrite the 16 bytes of its uniform.
    while (color_pool_.size() < batch.colors.size()) {
        ColorPoolEntry entry;
        entry.uniform = device_->create_buffer(
            {"dtt_color_pool_ub", 16, gpu::buffer_usage::uniform | gpu::buffer_usage::copy_dst});
        entry.bind_group = device_->create_bind_group(
            {"dtt_color_pool_bg", builtins_.colored_bgl, {{0, gpu::BufferBinding{entry.uniform}}}});
        color_pool_.push_back(entry);
    }
    for (std::size_t k = 0; k < batch.colors.size(); ++k) {
        queue_->write_buffer(color_pool_[k].uniform, 0, std::as_bytes(std::span(batch.colors[k])));
    }
    // Each tinted range has its own entry, written before any pass begins.
    std::size_t tinted = 0;
    // The n-th tinted range of the list gets pool entry n. encode_batch counts in the same way, so
    // both loops must walk the same list in the same order.
    for (const DrawListEntry& entry : batch.draw_list) {
        const auto* range = std::get_if<draw_entry::TintedRange>(&entry);
        if (range == nullptr) continue;
        // A new entry starts without bind group and view; encode_batch fills them in once it knows
        // which texture is sampled.
        if (tint_pool_.size() <= tinted) {
            tint_pool_.push_back(
                {device_->create_buffer(
                     {"dtt_tint_ub", 32, gpu::buffer_usage::uniform | gpu::buffer_usage::copy_dst}),
                 {},
                 {}});
        }
        // The foreground takes the first 16 bytes of the uniform and the background the next 16,
        // matching the buffer size of 32.
        const std::array<float, 8> colors = {
            range->foreground[0], range->foreground[1], range->foreground[2], range->foreground[3],
            range->background[0], range->background[1], range->background[2], range->background[3]};
        queue_->write_buffer(tint_pool_[tinted].uniform, 0, std::as_bytes(std::span(colors)));
        ++tinted;
    }
}

gpu::TextureView GpuRenderer::self_draw_copy(gpu::CommandEncoder& encoder,
                                             const TextureRecord& target) {
    // One copy texture is kept and reused while the size and format match the target. Drawing in
    // turn into targets of different sizes remakes it at each change.
    SelfDrawCopy& copy = self_draw_copy_;
    if (!copy.texture || copy.width != target.width || copy.height != target.height ||
        copy.format != target.format) {
        if (copy.texture) {
            device_->release(copy.view);
            device_->release(copy.texture);
        }
        copy.texture = device_->create_texture(
            {.label = "dtt_self_copy",
             .size = {target.width, target.height, 1},
             .format = target.format,
             .usage = gpu::texture_usage::copy_dst | gpu::texture_usage::texture_binding});
        copy.view = device_->create_view(copy.texture);
        copy.width = target.width;
        copy.height = target.height;
        copy.format = target.format;
    }
    // The copy is recorded on each call, even when the texture is reused, so the draw that follows
    // sees everything drawn before it. It is an encoder command, so no render pass may be open;
    // sampled_view closes the pass first.
    encoder.copy_texture_to_texture({target.texture}, {copy.texture},
                                    {target.width, target.height, 1});
    return copy.view;
}

void GpuRenderer::encode_batch(TextureHandle target_id, const TextureRecord& target,
                               const BatchOutput& batch) {
    // The blending and tinted pipelines used below may not exist yet. They are made before this
    // encoder is opened, since making one also submits and waits for a warm-up of its own.
    make_later_pipelines_for_layers();
    const gpu::Device& device = *device_;
    gpu::CommandEncoder encoder = device.create_command_encoder("draw_to_texture");
    std::optional<gpu::RenderPass> pass;
    // Opens the pass on first need, so neighbouring ranges share one. Whoever needs the encoder
    // itself, for a clear or a copy, resets the pass first, and the next draw opens another.
    auto draws = [&]() -> gpu::RenderPass& {
        if (!pass) pass.emplace(encoder.begin_render_pass({"dtt_draws", {target.view}}));
        return *pass;
    };
    // Sets the complete state for each draw, so no range relies on what the one before it left
    // bound. The indices already count from the start of the shared vertex buffer, hence the base
    // vertex of 0.
    auto draw_range = [&](gpu::RenderPipeline pipeline, gpu::BindGroup group,
                          const GrowingBuffer& vertices, const GrowingBuffer& indices,
                          std::uint32_t first, std::uint32_t count) {
        gpu::RenderPass& p = draws();
        p.set_pipeline(pipeline);
        p.set_bind_group(0, group);
        p.set_vertex_buffer(0, {vertices.buffer});
        p.set_index_buffer({indices.buffer}, gpu::IndexFormat::uint32);
        p.draw_indexed(count, 1, first, 0);
    };
    // A draw that samples the target itself reads a copy made just before it (a pass cannot read
    // the texture it draws into). Bind groups made here die right after their draw.
    auto sampled_view = [&](TextureHandle texture, const TextureRecord& record) {
        // For the target itself the record's view is not used. Two self-draws in a row each end
        // the pass and copy again, so the second samples the result of the first.
        if (texture != target_id) return record.view;
        pass.reset();
        return self_draw_copy(encoder, target);
    };
    std::size_t tinted = 0;  // the tint pool entry of the next tinted range
    for (const DrawListEntry& entry : batch.draw_list) {
        std::visit(
            Overloaded{
                [&](const draw_entry::Clear& clear) {
                    // An encoder can have only one pass open, and ending it here also keeps the
                    // earlier draws ahead of the clear.
                    pass.reset();
                    const gpu::Color color{clear.color[0], clear.color[1], clear.color[2],
                                           clear.color[3]};
                    encoder
                        .begin_render_pass({"clear_pass", {target.view, gpu::LoadOp::clear, color}})
                        .end();
                },
                [&](const draw_entry::ColoredRange& range) {
                    draw_range(builtins_.colored_pipeline_blend,
                               color_pool_[range.color].bind_group, colored_vb_, colored_ib_,
                               range.first, range.count);
                },
                [&](const draw_entry::ClearRange& range) {
                    // Uses the same geometry and colour group as a coloured range; the pipeline
                    // without blending is what lets transparent black replace the pixels instead
                    // of leaving them unchanged.
                    draw_range(builtins_.colored_pipeline, color_pool_[range.color].bind_group,
                               colored_vb_, colored_ib_, range.first, range.count);
                },
                [&](const draw_entry::TexturedRange& range) {
                    const TextureRecord* record = table_.plain(range.texture);
                    if (batch.textured_vertices.empty() || record == nullptr) return;
                    // The two groups are built from the same uniform, view and sampler; whether
                    // the draw blends is decided by the pipeline chosen below.
                    const auto& group =
                        range.blend ? record->blend_bind_group : record->noblend_bind_group;
                    if (!group) return;
                    const gpu::RenderPipeline pipeline = range.blend
                                                             ? builtins_.textured_pipeline
                                                             : builtins_.textured_pipeline_noblend;
                    if (range.texture != target_id) {
                        draw_range(pipeline, *group, textured_vb_, textured_ib_, range.first,
                                   range.count);
                        return;
                    }
                    // The copy has to be recorded before draw_range opens the next pass, so this
                    // call must stay ahead of it.
                    const gpu::TextureView copy = sampled_view(range.texture, *record);
                    // Only the view differs from the stored group. The alpha uniform is the
                    // target's own and exists here, because ensure_tex_screen_bind_groups sets it
                    // together with the groups tested above.
                    const gpu::BindGroup own =
                        device.create_bind_group({"dtt_self_copy_bg",
                                                  builtins_.textured_bgl,
                                                  {{0, gpu::BufferBinding{*record->alpha_uniform}},
                                                   {1, copy},
                                                   {2, builtins_.sampler}}});
                    draw_range(pipeline, own, textured_vb_, textured_ib_, range.first, range.count);
                    device.release(own);
                },
                [&](const draw_entry::TintedRange& range) {
                    // The counter advances before the record is checked, so a skipped range still
                    // uses up its entry and the following ranges keep the colours that
                    // upload_batch wrote for them.
                    TintPoolEntry& tint = tint_pool_[tinted++];
                    const TextureRecord* record = table_.plain(range.texture);
                    if (record == nullptr) return;
                    const auto group_for = [&](gpu::TextureView view) {
                        return device.create_bind_group({"dtt_tinted_text_bg",
                                                         builtins_.textured_bgl,
                                                         {{0, gpu::BufferBinding{tint.uniform}},
                                                          {1, view},
                                                          {2, builtins_.sampler}}});
                    };
                    if (range.texture == target_id) {
                        const gpu::BindGroup own = group_for(sampled_view(range.texture, *record));
                        draw_range(builtins_.tinted_text_pipeline, own, textured_vb_, textured_ib_,
                                   range.first, range.count);
                        device.release(own);
                        return;
                    }
                    // The entry keeps its group from one call to the next and remakes it only when
                    // this position in the list samples another view. New colours need no new
                    // group, since they are written into the same uniform.
                    if (!tint.bind_group || tint.view != record->view) {
                        if (tint.bind_group) device.release(tint.bind_group);
                        tint.bind_group = group_for(record->view);
                        tint.view = record->view;
                    }
                    draw_range(builtins_.tinted_text_pipeline, tint.bind_group, textured_vb_,
                               textured_ib_, range.first, range.count);
                },
            },
            entry);
    }
    // An open pass has to end before the encoder can finish.
    pass.reset();
    const gpu::CommandBuffer commands = encoder.finish();
    queue_->submit(std::span(&commands, 1));
}

}  // namespace velto::gfx

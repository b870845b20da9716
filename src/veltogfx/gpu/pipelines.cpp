// Shader modules, bind-group and pipeline layouts, render pipelines and bind groups: the checks
// both back ends share, and the check of a pipeline's resources against its layout. Every
// sampled (texture, sampler) pair gets a texture unit of its own.
#include <algorithm>
#include <set>

#include "veltogfx/gpu/core.hpp"
#include "veltogfx/gpu/driver.hpp"

namespace velto::gfx::gpu {

using detail::Core;
using detail::quoted;

namespace {

constexpr ShaderStages kKnownStages = shader_stages::vertex | shader_stages::fragment;

std::string binding_type_name(BindingType type) {
    switch (type) {
        case BindingType::uniform_buffer:
            return "a uniform buffer";
        case BindingType::texture:
            return "a texture";
        case BindingType::sampler:
            return "a sampler";
    }
    return "?";
}

const BindGroupLayoutEntry* find_entry(const std::vector<BindGroupLayoutEntry>& entries,
                                       std::uint32_t binding) {
    for (const BindGroupLayoutEntry& entry : entries) {
        if (entry.binding == binding) return &entry;
    }
    return nullptr;
}

// The stage of an entry point, or an error text.
Result<detail::PipelineStage> entry_stage(Core& core, ShaderModule handle,
                                          std::string_view entry_point, ShaderStage stage) {
    const detail::ShaderModuleObject* module = core.shader_modules.get(handle);
    if (module == nullptr || !module->valid)
        return make_error("the shader module is invalid or released");
    for (std::size_t i = 0; i < module->module.entry_points.size(); ++i) {
        const TranslatedEntryPoint& entry = module->module.entry_points[i];
        if (entry.name == entry_point) {
            if (entry.stage != stage) {
                return make_error("entry point " + quoted(entry_point) + " of module " +
                                  quoted(module->label) + " is not a " +
                                  (stage == ShaderStage::vertex ? "vertex" : "fragment") +
                                  " entry point");
            }
            return detail::PipelineStage{module, i};
        }
    }
    return make_error("module " + quoted(module->label) + " has no entry point " +
                      quoted(entry_point));
}

std::optional<std::string> vertex_layout_error(const Limits& limits,
                                               const std::vector<VertexBufferLayout>& buffers) {
    if (buffers.size() > 1) return std::string("at most one vertex buffer is supported");
    if (buffers.empty()) return std::nullopt;
    const VertexBufferLayout& layout = buffers.front();
    if (layout.array_stride % 4 != 0 ||
        layout.array_stride > limits.max_vertex_buffer_array_stride) {
        return "array stride " + std::to_string(layout.array_stride) +
               " is not a multiple of 4 or above the limit";
    }
    std::set<std::uint32_t> locations;
    for (const VertexAttribute& attribute : layout.attributes) {
        if (attribute.offset % 4 != 0 || attribute.offset + 8 > layout.array_stride) {
            return "attribute at location " + std::to_string(attribute.shader_location) +
                   " does not fit in the stride";
        }
        if (attribute.shader_location >= limits.max_vertex_attributes ||
            !locations.insert(attribute.shader_location).second) {
            return "attribute location " + std::to_string(attribute.shader_location) +
                   " is repeated or above the limit";
        }
    }
    return std::nullopt;
}

}  // namespace

BindGroupLayout Device::create_bind_group_layout(
    const BindGroupLayoutDescriptor& descriptor) const {
    detail::BindGroupLayoutObject layout;
    layout.label = std::string(descriptor.label);
    layout.entries = descriptor.entries;
    std::sort(layout.entries.begin(), layout.entries.end(),
              [](const auto& a, const auto& b) { return a.binding < b.binding; });
    std::string error;
    for (std::size_t i = 0; i < layout.entries.size() && error.empty(); ++i) {
        const BindGroupLayoutEntry& entry = layout.entries[i];
        if (i > 0 && layout.entries[i - 1].binding == entry.binding) {
            error = "binding " + std::to_string(entry.binding) + " appears twice";
        } else if (entry.visibility == 0 || (entry.visibility & ~kKnownStages) != 0) {
            error = "binding " + std::to_string(entry.binding) + " has no valid visibility";
        } else if (entry.binding >= core_->limits.max_bindings_per_bind_group) {
            error = "binding " + std::to_string(entry.binding) + " is above the limit";
        }
    }
    if (!error.empty()) {
        core_->fail("Device::create_bind_group_layout " + quoted(descriptor.label) + ": " + error);
    } else if (!core_->lost) {
        if (auto failed = core_->driver->create_bind_group_layout(layout)) {
            core_->fail(
                "Device::create_bind_group_layout " + quoted(descriptor.label) + ": " + *failed,
                ErrorType::out_of_memory);
        } else {
            layout.valid = true;
        }
    }
    return core_->bind_group_layouts.insert(std::move(layout));
}

PipelineLayout Device::create_pipeline_layout(const PipelineLayoutDescriptor& descriptor) const {
    detail::PipelineLayoutObject layout;
    layout.label = std::string(descriptor.label);
    std::string error;
    const detail::BindGroupLayoutObject* group = nullptr;
    if (descriptor.bind_group_layouts.size() > 1) {
        error = "only bind group 0 is supported";
    } else if (!descriptor.bind_group_layouts.empty()) {
        group = core_->bind_group_layouts.get(descriptor.bind_group_layouts[0]);
        if (group == nullptr || !group->valid) {
            error = "bind group layout 0 is invalid or released";
        } else {
            layout.group0 = descriptor.bind_group_layouts[0];
            layout.group0_entries = group->entries;
        }
    }
    if (!error.empty()) {
        core_->fail("Device::create_pipeline_layout " + quoted(descriptor.label) + ": " + error);
    } else if (!core_->lost) {
        if (auto failed = core_->driver->create_pipeline_layout(layout, group)) {
            core_->fail(
                "Device::create_pipeline_layout " + quoted(descriptor.label) + ": " + *failed,
                ErrorType::out_of_memory);
        } else {
            layout.valid = true;
        }
    }
    return core_->pipeline_layouts.insert(std::move(layout));
}

ShaderModule Device::create_shader_module(std::string_view label,
                                          const TranslatedModule& module) const {
    detail::ShaderModuleObject object;
    object.label = std::string(label);
    object.module = module;
    if (core_->lost) return core_->shader_modules.insert(std::move(object));
    std::optional<std::string> error;
    if (module.entry_points.empty()) {
        error = "the module has no entry point";
    } else {
        error = core_->driver->create_shader_module(object);
    }
    if (error) {
        core_->fail("Device::create_shader_module " + quoted(label) + ": " + *error);
    } else {
        object.valid = true;
    }
    return core_->shader_modules.insert(std::move(object));
}

RenderPipeline Device::create_render_pipeline(const RenderPipelineDescriptor& descriptor) const {
    Core& core = *core_;
    detail::RenderPipelineObject pipeline;
    pipeline.label = std::string(descriptor.label);
    if (core.lost) return core.pipelines.insert(std::move(pipeline));
    auto refuse = [&](const std::string& error) {
        core.fail("Device::create_render_pipeline " + quoted(descriptor.label) + ": " + error);
        pipeline.uniforms.clear();
        return core.pipelines.insert(std::move(pipeline));
    };
    const detail::PipelineLayoutObject* layout = core.pipeline_layouts.get(descriptor.layout);
    if (layout == nullptr || !layout->valid)
        return refuse("the pipeline layout is invalid or released");
    pipeline.group0 = layout->group0;
    pipeline.group0_entries = layout->group0_entries;
    if (descriptor.fragment.targets.size() != 1)
        return refuse("exactly one colour target is supported");
    pipeline.target_format = descriptor.fragment.targets[0].format;
    pipeline.blend = descriptor.fragment.targets[0].blend;
    if (auto error = vertex_layout_error(core.limits, descriptor.vertex.buffers))
        return refuse(*error);
    auto vertex = entry_stage(core, descriptor.vertex.module, descriptor.vertex.entry_point,
                              ShaderStage::vertex);
    if (!vertex) return refuse(vertex.error());
    auto fragment = entry_stage(core, descriptor.fragment.module, descriptor.fragment.entry_point,
                                ShaderStage::fragment);
    if (!fragment) return refuse(fragment.error());

    const VertexBufferLayout* vertex_layout =
        descriptor.vertex.buffers.empty() ? nullptr : &descriptor.vertex.buffers.front();
    if (vertex_layout != nullptr) {
        pipeline.has_vertex_buffer = true;
        pipeline.vertex_stride = vertex_layout->array_stride;
        for (const VertexAttribute& attribute : vertex_layout->attributes) {
            pipeline.vertex_bytes = std::max(pipeline.vertex_bytes, attribute.offset + 8);
        }
    }
    if (auto error = core.driver->create_render_pipeline(
            pipeline, {*vertex, *fragment, vertex_layout, layout})) {
        return refuse(*error);
    }
    pipeline.valid = true;
    return core.pipelines.insert(std::move(pipeline));
}

BindGroup Device::create_bind_group(const BindGroupDescriptor& descriptor) const {
    Core& core = *core_;
    detail::BindGroupObject group;
    group.label = std::string(descriptor.label);
    auto refuse = [&](const std::string& error) {
        core.fail("Device::create_bind_group " + quoted(descriptor.label) + ": " + error);
        group.resources.clear();
        return core.bind_groups.insert(std::move(group));
    };
    const detail::BindGroupLayoutObject* layout = core.bind_group_layouts.get(descriptor.layout);
    if (layout == nullptr || !layout->valid)
        return refuse("the bind group layout is invalid or released");
    group.layout = descriptor.layout;
    group.layout_entries = layout->entries;
    if (descriptor.entries.size() != layout->entries.size()) {
        return refuse("the layout has " + std::to_string(layout->entries.size()) +
                      " entries but the group gives " + std::to_string(descriptor.entries.size()));
    }
    for (const BindGroupEntry& entry : descriptor.entries) {
        const BindGroupLayoutEntry* expected = find_entry(layout->entries, entry.binding);
        if (expected == nullptr)
            return refuse("binding " + std::to_string(entry.binding) + " is not in the layout");
        if (std::any_of(
                group.resources.begin(), group.resources.end(),
                [&](const detail::BoundResource& r) { return r.binding == entry.binding; })) {
            return refuse("binding " + std::to_string(entry.binding) + " is given twice");
        }
        detail::BoundResource resource;
        resource.binding = entry.binding;
        resource.type = expected->type;
        const std::string where = "binding " + std::to_string(entry.binding) + " ";
        switch (expected->type) {
            case BindingType::uniform_buffer: {
                const auto* binding = std::get_if<BufferBinding>(&entry.resource);
                if (binding == nullptr)
                    return refuse(where + "must be " + binding_type_name(expected->type));
                const detail::BufferObject* buffer = core.buffers.get(binding->buffer);
                if (buffer == nullptr || !buffer->valid)
                    return refuse(where + "names an invalid or released buffer");
                if ((buffer->usage & buffer_usage::uniform) == 0) {
                    return refuse(where + "buffer " + quoted(buffer->label) +
                                  " lacks UNIFORM usage");
                }
                const std::uint64_t size = binding->size.value_or(
                    binding->offset <= buffer->size ? buffer->size - binding->offset : 0);
                if (binding->offset % kUniformOffsetAlignment != 0 ||
                    binding->offset > buffer->size || size > buffer->size - binding->offset ||
                    size == 0) {
                    return refuse(where + "range is misaligned, empty or outside buffer " +
                                  quoted(buffer->label));
                }
                if (size < expected->min_binding_size ||
                    size > core.limits.max_uniform_buffer_binding_size) {
                    return refuse(where + "size " + std::to_string(size) +
                                  " is outside the allowed range");
                }
                resource.buffer = binding->buffer;
                resource.offset = binding->offset;
                resource.size = size;
                break;
            }
            case BindingType::texture: {
                const auto* view = std::get_if<TextureView>(&entry.resource);
                if (view == nullptr)
                    return refuse(where + "must be " + binding_type_name(expected->type));
                const detail::TextureViewObject* view_object = core.views.get(*view);
                const detail::TextureObject* texture =
                    view_object != nullptr ? core.textures.get(view_object->texture) : nullptr;
                if (texture == nullptr || !view_object->valid || !texture->valid) {
                    return refuse(where + "names an invalid or released texture view");
                }
                if ((texture->usage & texture_usage::texture_binding) == 0) {
                    return refuse(where + "texture " + quoted(texture->label) +
                                  " lacks TEXTURE_BINDING usage");
                }
                resource.view = *view;
                break;
            }
            case BindingType::sampler: {
                const auto* sampler = std::get_if<Sampler>(&entry.resource);
                if (sampler == nullptr)
                    return refuse(where + "must be " + binding_type_name(expected->type));
                const detail::SamplerObject* object = core.samplers.get(*sampler);
                if (object == nullptr || !object->valid)
                    return refuse(where + "names an invalid or released sampler");
                resource.sampler = *sampler;
                break;
            }
        }
        group.resources.push_back(resource);
    }
    std::sort(group.resources.begin(), group.resources.end(),
              [](const auto& a, const auto& b) { return a.binding < b.binding; });
    if (core.lost) return core.bind_groups.insert(std::move(group));
    if (auto failed = core.driver->create_bind_group(group)) {
        core.fail("Device::create_bind_group " + quoted(descriptor.label) + ": " + *failed,
                  ErrorType::out_of_memory);
        group.resources.clear();
        return core.bind_groups.insert(std::move(group));
    }
    group.valid = true;
    return core.bind_groups.insert(std::move(group));
}

namespace detail {

Result<StageResources> check_stage_resources(Core& core, RenderPipelineObject& pipeline,
                                             const PipelineInputs& inputs, LinkedProgram& program) {
    const TranslatedModule& vertex_module = inputs.vertex.module->module;
    std::vector<const TranslatedModule*> modules{&vertex_module};
    if (inputs.fragment.module != inputs.vertex.module) {
        modules.push_back(&inputs.fragment.module->module);
    }
    StageResources resources;
    std::set<std::string> seen;
    for (const TranslatedModule* module : modules) {
        for (const UniformBlockBinding& block : module->uniform_blocks) {
            if (!seen.insert("u:" + block.glsl_block_name).second) continue;
            const std::optional<LinkedProgram::BlockUse> use = program.uniform_block(block);
            if (!use) continue;  // optimised out
            const BindGroupLayoutEntry* entry = find_entry(pipeline.group0_entries, block.binding);
            if (entry == nullptr || entry->type != BindingType::uniform_buffer) {
                return make_error("binding " + std::to_string(block.binding) + " (uniform block " +
                                  block.glsl_block_name +
                                  ") is not a uniform buffer in the layout");
            }
            if ((use->stages & ~entry->visibility) != 0) {
                return make_error("binding " + std::to_string(block.binding) +
                                  " is used by a shader stage it is not visible to");
            }
            const std::uint64_t size = std::max<std::uint64_t>(block.size, use->size);
            if (entry->min_binding_size != 0 && entry->min_binding_size < size) {
                return make_error("binding " + std::to_string(block.binding) +
                                  " has a minimum size of " +
                                  std::to_string(entry->min_binding_size) +
                                  " bytes but the shader reads " + std::to_string(size));
            }
            pipeline.uniforms.push_back({block.binding, size});
            resources.uniforms.push_back(&block);
        }
    }
    std::uint32_t unit = 0;
    for (const TranslatedModule* module : modules) {
        for (const SampledTextureBinding& sampled : module->sampled_textures) {
            if (!seen.insert("s:" + sampled.glsl_sampler_name).second) continue;
            if (!program.samples(sampled)) continue;  // optimised out
            const BindGroupLayoutEntry* texture =
                find_entry(pipeline.group0_entries, sampled.texture_binding);
            const BindGroupLayoutEntry* sampler =
                find_entry(pipeline.group0_entries, sampled.sampler_binding);
            if (texture == nullptr || texture->type != BindingType::texture) {
                return make_error("binding " + std::to_string(sampled.texture_binding) +
                                  " is not a texture in the layout");
            }
            const bool loaded = sampled.sampler_binding == kNoSamplerBinding;
            if (!loaded && (sampler == nullptr || sampler->type != BindingType::sampler)) {
                return make_error("binding " + std::to_string(sampled.sampler_binding) +
                                  " is not a sampler in the layout");
            }
            if (unit >= core.limits.max_sampled_textures_per_shader_stage) {
                return make_error(std::string("the shaders sample more textures than the limit"));
            }
            resources.samplers.push_back({&sampled, unit});
            ++unit;
        }
    }
    for (const VertexInputBinding& input : vertex_module.vertex_inputs) {
        if (!program.reads_input(input)) continue;
        const VertexBufferLayout* layout = inputs.vertex_layout;
        const bool provided =
            layout != nullptr && std::any_of(layout->attributes.begin(), layout->attributes.end(),
                                             [&](const VertexAttribute& a) {
                                                 return a.shader_location == input.location;
                                             });
        if (!provided) {
            return make_error("vertex input location " + std::to_string(input.location) +
                              " is not provided by the vertex buffer layout");
        }
    }
    return resources;
}

}  // namespace detail

}  // namespace velto::gfx::gpu

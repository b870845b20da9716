// Shader modules, bind-group and pipeline layouts, render pipelines and bind groups. Bindings
// map to GL units: a uniform block's binding point is its binding number, and every sampled
// (texture, sampler) pair gets a texture unit of its own.
#include <algorithm>
#include <cstring>
#include <set>

#include "veltogfx/gpu/core.hpp"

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

// The info log of a shader or a program.
template <typename GetLength, typename GetLog>
std::string info_log(GLuint object, GetLength get_length, GetLog get_log) {
    GLint length = 0;
    get_length(object, GL_INFO_LOG_LENGTH, &length);
    std::string text(static_cast<std::size_t>(std::max(length, 1)), '\0');
    get_log(object, length, nullptr, text.data());
    text.resize(std::strlen(text.c_str()));
    return text;
}

// The compiled shader of an entry point, or an error text.
Result<GLuint> entry_shader(Core& core, ShaderModule handle, std::string_view entry_point,
                            ShaderStage stage, const detail::ShaderModuleObject*& module_out) {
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
            module_out = module;
            return module->shaders[i];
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

// Checks the linked program's resources against the layout and binds them to GL units.
std::optional<std::string> bind_program_resources(
    Core& core, detail::RenderPipelineObject& pipeline,
    const std::vector<const TranslatedModule*>& modules, const VertexBufferLayout* vertex_layout) {
    const GLuint program = pipeline.program;
    std::set<std::string> seen;
    for (const TranslatedModule* module : modules) {
        for (const UniformBlockBinding& block : module->uniform_blocks) {
            if (!seen.insert("u:" + block.glsl_block_name).second) continue;
            const GLuint index = glGetUniformBlockIndex(program, block.glsl_block_name.c_str());
            if (index == GL_INVALID_INDEX) continue;  // optimised out
            const BindGroupLayoutEntry* entry = find_entry(pipeline.group0_entries, block.binding);
            if (entry == nullptr || entry->type != BindingType::uniform_buffer) {
                return "binding " + std::to_string(block.binding) + " (uniform block " +
                       block.glsl_block_name + ") is not a uniform buffer in the layout";
            }
            GLint in_vertex = 0;
            GLint in_fragment = 0;
            GLint data_size = 0;
            glGetActiveUniformBlockiv(program, index, GL_UNIFORM_BLOCK_REFERENCED_BY_VERTEX_SHADER,
                                      &in_vertex);
            glGetActiveUniformBlockiv(program, index,
                                      GL_UNIFORM_BLOCK_REFERENCED_BY_FRAGMENT_SHADER, &in_fragment);
            glGetActiveUniformBlockiv(program, index, GL_UNIFORM_BLOCK_DATA_SIZE, &data_size);
            const ShaderStages used = (in_vertex != 0 ? shader_stages::vertex : 0) |
                                      (in_fragment != 0 ? shader_stages::fragment : 0);
            if ((used & ~entry->visibility) != 0) {
                return "binding " + std::to_string(block.binding) +
                       " is used by a shader stage it is not visible to";
            }
            if (block.binding >= detail::kTrackedUniformBindings) {
                return "uniform binding " + std::to_string(block.binding) + " is above " +
                       std::to_string(detail::kTrackedUniformBindings - 1);
            }
            const std::uint64_t size = std::max<std::uint64_t>(
                block.size, static_cast<std::uint64_t>(std::max(data_size, 0)));
            if (entry->min_binding_size != 0 && entry->min_binding_size < size) {
                return "binding " + std::to_string(block.binding) + " has a minimum size of " +
                       std::to_string(entry->min_binding_size) + " bytes but the shader reads " +
                       std::to_string(size);
            }
            glUniformBlockBinding(program, index, block.binding);
            pipeline.uniforms.push_back({block.binding, size});
        }
    }
    std::uint32_t unit = 0;
    for (const TranslatedModule* module : modules) {
        for (const SampledTextureBinding& sampled : module->sampled_textures) {
            if (!seen.insert("s:" + sampled.glsl_sampler_name).second) continue;
            const GLint location = glGetUniformLocation(program, sampled.glsl_sampler_name.c_str());
            if (location < 0) continue;  // optimised out
            const BindGroupLayoutEntry* texture =
                find_entry(pipeline.group0_entries, sampled.texture_binding);
            const BindGroupLayoutEntry* sampler =
                find_entry(pipeline.group0_entries, sampled.sampler_binding);
            if (texture == nullptr || texture->type != BindingType::texture) {
                return "binding " + std::to_string(sampled.texture_binding) +
                       " is not a texture in the layout";
            }
            const bool loaded = sampled.sampler_binding == kNoSamplerBinding;
            if (!loaded && (sampler == nullptr || sampler->type != BindingType::sampler)) {
                return "binding " + std::to_string(sampled.sampler_binding) +
                       " is not a sampler in the layout";
            }
            if (unit >= core.limits.max_sampled_textures_per_shader_stage) {
                return std::string("the shaders sample more textures than the limit");
            }
            core.use_program(program, pipeline.label);
            glUniform1i(location, static_cast<GLint>(unit));
            pipeline.samplers.push_back({unit, sampled.texture_binding, sampled.sampler_binding});
            ++unit;
        }
    }
    for (const VertexInputBinding& input : modules.front()->vertex_inputs) {
        if (glGetAttribLocation(program, input.glsl_name.c_str()) < 0) continue;
        const bool provided =
            vertex_layout != nullptr &&
            std::any_of(
                vertex_layout->attributes.begin(), vertex_layout->attributes.end(),
                [&](const VertexAttribute& a) { return a.shader_location == input.location; });
        if (!provided) {
            return "vertex input location " + std::to_string(input.location) +
                   " is not provided by the vertex buffer layout";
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
    } else {
        layout.valid = true;
    }
    return core_->bind_group_layouts.insert(std::move(layout));
}

PipelineLayout Device::create_pipeline_layout(const PipelineLayoutDescriptor& descriptor) const {
    detail::PipelineLayoutObject layout;
    layout.label = std::string(descriptor.label);
    std::string error;
    if (descriptor.bind_group_layouts.size() > 1) {
        error = "only bind group 0 is supported";
    } else if (!descriptor.bind_group_layouts.empty()) {
        const detail::BindGroupLayoutObject* group =
            core_->bind_group_layouts.get(descriptor.bind_group_layouts[0]);
        if (group == nullptr || !group->valid) {
            error = "bind group layout 0 is invalid or released";
        } else {
            layout.group0 = descriptor.bind_group_layouts[0];
            layout.group0_entries = group->entries;
        }
    }
    if (!error.empty()) {
        core_->fail("Device::create_pipeline_layout " + quoted(descriptor.label) + ": " + error);
    } else {
        layout.valid = true;
    }
    return core_->pipeline_layouts.insert(std::move(layout));
}

ShaderModule Device::create_shader_module(std::string_view label,
                                          const TranslatedModule& module) const {
    detail::ShaderModuleObject object;
    object.label = std::string(label);
    object.module = module;
    if (core_->lost) return core_->shader_modules.insert(std::move(object));
    std::string error;
    for (const TranslatedEntryPoint& entry : module.entry_points) {
        const GLuint shader = glCreateShader(
            entry.stage == ShaderStage::vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
        const char* source = entry.glsl_source.c_str();
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint compiled = GL_FALSE;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        if (compiled != GL_TRUE && error.empty()) {
            error = "entry point " + quoted(entry.name) +
                    " does not compile: " + info_log(shader, glGetShaderiv, glGetShaderInfoLog);
        }
        core_->label_object(GL_SHADER, shader, label);
        object.shaders.push_back(shader);
    }
    if (module.entry_points.empty()) error = "the module has no entry point";
    if (!error.empty()) {
        core_->fail("Device::create_shader_module " + quoted(label) + ": " + error);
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
        if (pipeline.program != 0) {
            core.forget_gl_program(pipeline.program);
            glDeleteProgram(pipeline.program);
            pipeline.program = 0;
        }
        pipeline.uniforms.clear();
        pipeline.samplers.clear();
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
    const detail::ShaderModuleObject* vertex_module = nullptr;
    const detail::ShaderModuleObject* fragment_module = nullptr;
    auto vertex_shader = entry_shader(core, descriptor.vertex.module, descriptor.vertex.entry_point,
                                      ShaderStage::vertex, vertex_module);
    if (!vertex_shader) return refuse(vertex_shader.error());
    auto fragment_shader =
        entry_shader(core, descriptor.fragment.module, descriptor.fragment.entry_point,
                     ShaderStage::fragment, fragment_module);
    if (!fragment_shader) return refuse(fragment_shader.error());

    pipeline.program = glCreateProgram();
    glAttachShader(pipeline.program, *vertex_shader);
    glAttachShader(pipeline.program, *fragment_shader);
    for (const VertexInputBinding& input : vertex_module->module.vertex_inputs) {
        glBindAttribLocation(pipeline.program, input.location, input.glsl_name.c_str());
    }
    glLinkProgram(pipeline.program);
    glDetachShader(pipeline.program, *vertex_shader);
    glDetachShader(pipeline.program, *fragment_shader);
    GLint linked = GL_FALSE;
    glGetProgramiv(pipeline.program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
        return refuse("the shaders do not link: " +
                      info_log(pipeline.program, glGetProgramiv, glGetProgramInfoLog));
    core.label_object(GL_PROGRAM, pipeline.program, pipeline.label);

    const VertexBufferLayout* vertex_layout =
        descriptor.vertex.buffers.empty() ? nullptr : &descriptor.vertex.buffers.front();
    std::vector<const TranslatedModule*> modules{&vertex_module->module};
    if (fragment_module != vertex_module) modules.push_back(&fragment_module->module);
    if (auto error = bind_program_resources(core, pipeline, modules, vertex_layout))
        return refuse(*error);
    if (vertex_layout != nullptr) {
        pipeline.has_vertex_buffer = true;
        pipeline.vertex_layout = core.intern_vertex_layout(*vertex_layout);
        pipeline.vertex_stride = vertex_layout->array_stride;
        for (const VertexAttribute& attribute : vertex_layout->attributes) {
            pipeline.vertex_bytes = std::max(pipeline.vertex_bytes, attribute.offset + 8);
        }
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
    group.valid = true;
    return core.bind_groups.insert(std::move(group));
}

}  // namespace velto::gfx::gpu

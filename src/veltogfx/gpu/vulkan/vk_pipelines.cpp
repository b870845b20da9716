// Vulkan descriptor-set and pipeline layouts, shader modules (GLSL 450 compiled to SPIR-V),
// graphics pipelines for dynamic rendering, and descriptor sets for bind groups.
#include "veltogfx/gpu/vulkan/shader_compiler.hpp"
#include "veltogfx/gpu/vulkan/vk_driver.hpp"

namespace velto::gfx::gpu::detail::vulkan {
namespace {

// Turns the driver's layout, shader, pipeline and bind group objects into Vulkan handles and hangs
// them on each object's native member. Descriptor-set and pipeline layouts come from two caches
// keyed by entry contents, so the natives borrow those handles and destroying a group or pipeline
// leaves them alone. A pipeline needs its shader modules made first, and a bind group finds its
// set layout through the same cache as the layout object. Pipelines and descriptor sets are
// released through later() with a serial, and note_group_use supplies that serial for groups and
// the buffers and textures they bind.
constexpr std::uint32_t kSetsPerPool = 512;

// Flattens the entries into four numbers each, so two entries give a key of eight, and lists of
// different length can't give equal keys. Order counts: the same entries listed another way make a
// second key. Visibility and minimum size are part of the key although set_layout gives Vulkan
// neither, so lists differing just there get separate but identically defined layouts, which
// Vulkan treats as compatible.
std::vector<std::uint64_t> key_of(const std::vector<BindGroupLayoutEntry>& entries) {
    std::vector<std::uint64_t> key;
    for (const BindGroupLayoutEntry& entry : entries) {
        key.insert(key.end(), {entry.binding, entry.visibility,
                               static_cast<std::uint64_t>(entry.type), entry.min_binding_size});
    }
    return key;
}

// Used both for the layout's bindings and for the writes in create_bind_group. Vulkan requires the
// two to agree, so a new binding type has to be mapped here once and also given room in the pool
// sizes of allocate_set.
VkDescriptorType descriptor_type(BindingType type) {
    switch (type) {
        case BindingType::uniform_buffer:
            return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
        case BindingType::texture:
            return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
        case BindingType::sampler:
            return VK_DESCRIPTOR_TYPE_SAMPLER;
    }
    // Reached only by a value outside the enumerators.
    return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
}

VkBlendFactor blend_factor(BlendFactor factor) {
    switch (factor) {
        case BlendFactor::zero:
            return VK_BLEND_FACTOR_ZERO;
        case BlendFactor::one:
            return VK_BLEND_FACTOR_ONE;
        case BlendFactor::src_alpha:
            return VK_BLEND_FACTOR_SRC_ALPHA;
        case BlendFactor::one_minus_src_alpha:
            return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    }
    return VK_BLEND_FACTOR_ONE;
}

// Translates bit by bit from the stage mask to the ShaderStages flags; a mask with neither bit
// gives 0.
ShaderStages stages_of(std::uint8_t stage_mask) {
    return ((stage_mask & stage_bit(ShaderStage::vertex)) != 0 ? shader_stages::vertex : 0u) |
           ((stage_mask & stage_bit(ShaderStage::fragment)) != 0 ? shader_stages::fragment : 0u);
}

// SPIR-V keeps what the GLSL declares: every resource of a stage is used, in the stages the
// translator recorded (none recorded: not checked).
class SpirvProgram final : public LinkedProgram {
  public:
    // Reports a use for each block it is asked about, never an empty optional, since nothing is
    // dropped from the module. A block recorded for both stages reports both flags.
    std::optional<BlockUse> uniform_block(const UniformBlockBinding& block) override {
        return BlockUse{stages_of(block.stage_mask), 0};
    }
    bool samples(const SampledTextureBinding& /*sampled*/) override { return true; }
    bool reads_input(const VertexInputBinding& /*input*/) override { return true; }
};

}  // namespace

// Returns the cached layout for these entries, or creates and caches it. The map keeps the handle,
// so callers must not destroy what they get. A failed creation is not cached, and the next call
// tries again.
Result<VkDescriptorSetLayout> VulkanDriver::set_layout(
    const std::vector<BindGroupLayoutEntry>& entries) {
    const std::vector<std::uint64_t> key = key_of(entries);
    if (auto found = set_layouts_.find(key); found != set_layouts_.end()) return found->second;
    std::vector<VkDescriptorSetLayoutBinding> bindings;
    for (const BindGroupLayoutEntry& entry : entries) {
        VkDescriptorSetLayoutBinding binding{};
        binding.binding = entry.binding;
        binding.descriptorType = descriptor_type(entry.type);
        // One descriptor per binding number, no arrays; create_bind_group writes the same count.
        binding.descriptorCount = 1;
        // Visible to both stages: the layer checks visibility against what the shaders read.
        binding.stageFlags = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;
        bindings.push_back(binding);
    }
    VkDescriptorSetLayoutCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    info.bindingCount = static_cast<std::uint32_t>(bindings.size());
    // Points into the vector, which therefore must not grow between here and the create call.
    info.pBindings = bindings.data();
    VkDescriptorSetLayout layout = VK_NULL_HANDLE;
    if (const VkResult result = fn_.vkCreateDescriptorSetLayout(device_, &info, nullptr, &layout);
        result != VK_SUCCESS) {
        return make_error("vkCreateDescriptorSetLayout failed: " + result_name(result));
    }
    set_layouts_.emplace(key, layout);
    return layout;
}

// Null entries mean the pipeline has no group 0 and get the shared empty layout. An empty vector
// is a different case: it yields a layout with one set that has no bindings. As in set_layout, the
// cache keeps the handle and callers borrow it.
Result<VkPipelineLayout> VulkanDriver::pipeline_layout(
    const std::vector<BindGroupLayoutEntry>* entries) {
    if (entries == nullptr) return empty_pipeline_layout_;
    const std::vector<std::uint64_t> key = key_of(*entries);
    if (auto found = pipeline_layouts_.find(key); found != pipeline_layouts_.end()) {
        return found->second;
    }
    Result<VkDescriptorSetLayout> set = set_layout(*entries);
    if (!set) return make_error(set.error());
    VkPipelineLayoutCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    info.setLayoutCount = 1;
    // Takes the address of the handle inside the local result, which stays alive past the create
    // call.
    info.pSetLayouts = &*set;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    if (const VkResult result = fn_.vkCreatePipelineLayout(device_, &info, nullptr, &layout);
        result != VK_SUCCESS) {
        return make_error("vkCreatePipelineLayout failed: " + result_name(result));
    }
    pipeline_layouts_.emplace(key, layout);
    return layout;
}

// Fetches the layout early so that a failure shows up here. Bind groups don't read this native:
// they look the handle up again from their own copy of the entries.
std::optional<std::string> VulkanDriver::create_bind_group_layout(BindGroupLayoutObject& layout) {
    Result<VkDescriptorSetLayout> made = set_layout(layout.entries);
    if (!made) return made.error();
    auto native = std::make_unique<VkSetLayoutNative>();
    native->layout = *made;
    layout.native = std::move(native);
    return std::nullopt;
}

std::optional<std::string> VulkanDriver::create_pipeline_layout(
    PipelineLayoutObject& layout, const BindGroupLayoutObject* group0) {
    Result<VkPipelineLayout> made = pipeline_layout(group0 != nullptr ? &group0->entries : nullptr);
    if (!made) return made.error();
    auto native = std::make_unique<VkPipelineLayoutNative>();
    native->layout = *made;
    layout.native = std::move(native);
    return std::nullopt;
}

// Builds one module per entry point and keeps going after a failure, returning the first error.
// The native is attached even then, so destroy_shader_module can release the modules that did get
// made.
std::optional<std::string> VulkanDriver::create_shader_module(ShaderModuleObject& object) {
    auto native = std::make_unique<VkShaderNative>();
    std::optional<std::string> error;
    for (const TranslatedEntryPoint& entry : object.module.entry_points) {
        VkShaderModule module = VK_NULL_HANDLE;
        if (entry.vulkan_source.empty()) {
            if (!error) error = "entry point " + quoted(entry.name) + " has no Vulkan GLSL";
        } else if (Result<std::vector<std::uint32_t>> words =
                       compile_to_spirv(entry.stage, entry.vulkan_source);
                   !words) {
            if (!error)
                error = "entry point " + quoted(entry.name) + " does not compile: " + words.error();
        } else {
            VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
            // Vulkan wants the size in bytes, not words: 300 words give 1200.
            info.codeSize = words->size() * sizeof(std::uint32_t);
            info.pCode = words->data();
            if (const VkResult result = fn_.vkCreateShaderModule(device_, &info, nullptr, &module);
                result != VK_SUCCESS && !error) {
                error = "entry point " + quoted(entry.name) +
                        " cannot be loaded: " + result_name(result);
            }
        }
        // Pushed for failed entries too, as a null handle. The list has to stay parallel to
        // entry_points, because create_render_pipeline picks a module by the entry's index.
        native->modules.push_back(module);
    }
    object.native = std::move(native);
    return error;
}

// Skips the null handles that failed entries left behind, and does nothing for a module without a
// native.
void VulkanDriver::destroy_shader_module(ShaderModuleObject& module) {
    auto* native = static_cast<VkShaderNative*>(module.native.get());
    if (native == nullptr) return;
    // Pipelines keep what they need of their shaders: the modules can go at once.
    for (VkShaderModule shader : native->modules) {
        if (shader != VK_NULL_HANDLE) fn_.vkDestroyShaderModule(device_, shader, nullptr);
    }
    module.native.reset();
}

// Checks the shaders' resources against the layout first, then fills the fixed state and creates
// the pipeline. The create info is a web of pointers to locals of this function, so all of them
// have to stay in scope until vkCreateGraphicsPipelines returns. On an error pipeline.native is
// left as it was.
std::optional<std::string> VulkanDriver::create_render_pipeline(RenderPipelineObject& pipeline,
                                                                const PipelineInputs& inputs) {
    SpirvProgram program;
    Result<StageResources> resources = check_stage_resources(core_, pipeline, inputs, program);
    if (!resources) return resources.error();
    // Goes through the cache, so a pipeline built from the same group 0 entries as its layout
    // object gets the same handle.
    Result<VkPipelineLayout> layout =
        pipeline_layout(inputs.layout->group0 ? &inputs.layout->group0_entries : nullptr);
    if (!layout) return layout.error();

    // Relies on create_shader_module having run for the stage's module and on stage.entry being a
    // valid index into its list; neither is checked here.
    const auto module_of = [](const PipelineStage& stage) {
        return static_cast<const VkShaderNative&>(*stage.module->native).modules[stage.entry];
    };
    VkPipelineShaderStageCreateInfo stages[2] = {
        {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO},
        {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO}};
    stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
    stages[0].module = module_of(inputs.vertex);
    // The entry point's name inside the SPIR-V. Each entry point has a module of its own, whose
    // GLSL function is main, so the source's name for it plays no part here.
    stages[0].pName = "main";
    stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    stages[1].module = module_of(inputs.fragment);
    stages[1].pName = "main";

    VkVertexInputBindingDescription binding{0, 0, VK_VERTEX_INPUT_RATE_VERTEX};
    std::vector<VkVertexInputAttributeDescription> attributes;
    VkPipelineVertexInputStateCreateInfo vertex_input{
        VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    // Without a vertex layout both counts stay 0 and the vertex shader gets no attributes, as when
    // it derives positions from the vertex index.
    if (inputs.vertex_layout != nullptr) {
        binding.stride = static_cast<std::uint32_t>(inputs.vertex_layout->array_stride);
        for (const VertexAttribute& attribute : inputs.vertex_layout->attributes) {
            attributes.push_back({attribute.shader_location, 0, VK_FORMAT_R32G32_SFLOAT,
                                  static_cast<std::uint32_t>(attribute.offset)});
        }
        vertex_input.vertexBindingDescriptionCount = 1;
        vertex_input.pVertexBindingDescriptions = &binding;
        vertex_input.vertexAttributeDescriptionCount =
            static_cast<std::uint32_t>(attributes.size());
        // Taken after the loop: a push_back could have moved the storage.
        vertex_input.pVertexAttributeDescriptions = attributes.data();
    }
    VkPipelineInputAssemblyStateCreateInfo assembly{
        VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    VkPipelineViewportStateCreateInfo viewport{
        VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    // The counts have to be given although the rectangles are dynamic. The pointers stay null, and
    // the commands must set viewport and scissor before a draw.
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;
    VkPipelineRasterizationStateCreateInfo raster{
        VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    raster.polygonMode = VK_POLYGON_MODE_FILL;
    // With culling off, the winding chosen below doesn't drop triangles; it decides what a
    // fragment shader sees as front facing.
    raster.cullMode = VK_CULL_MODE_NONE;
    // WebGPU's counter-clockwise front, seen through the negated clip y.
    raster.frontFace = VK_FRONT_FACE_CLOCKWISE;
    raster.lineWidth = 1.0f;
    VkPipelineMultisampleStateCreateInfo multisample{
        VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    // One sample, matching the images that create_texture makes.
    multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
    VkPipelineColorBlendAttachmentState target{};
    target.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT |
                            VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
    // Without a blend state blendEnable stays false and the shader's color replaces the target's.
    // With src_alpha and one_minus_src_alpha, a source of 1.0 at alpha 0.25 over 0.5 gives 0.25 +
    // 0.375 = 0.625.
    if (pipeline.blend) {
        target.blendEnable = VK_TRUE;
        target.srcColorBlendFactor = blend_factor(pipeline.blend->color.src_factor);
        target.dstColorBlendFactor = blend_factor(pipeline.blend->color.dst_factor);
        target.colorBlendOp = VK_BLEND_OP_ADD;
        target.srcAlphaBlendFactor = blend_factor(pipeline.blend->alpha.src_factor);
        target.dstAlphaBlendFactor = blend_factor(pipeline.blend->alpha.dst_factor);
        target.alphaBlendOp = VK_BLEND_OP_ADD;
    }
    VkPipelineColorBlendStateCreateInfo blend{
        VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    blend.attachmentCount = 1;
    blend.pAttachments = &target;
    const VkDynamicState dynamic_states[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
    VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    dynamic.dynamicStateCount = 2;
    dynamic.pDynamicStates = dynamic_states;
    // Needs a named variable, because the rendering info below keeps its address.
    const VkFormat format = vk_format(pipeline.target_format);
    VkPipelineRenderingCreateInfo rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
    rendering.colorAttachmentCount = 1;
    rendering.pColorAttachmentFormats = &format;

    VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    // Takes the place of a render pass, which stays null: the target's format comes from this
    // chained struct, and it has to match the attachment the pipeline later draws into.
    info.pNext = &rendering;
    info.stageCount = 2;
    info.pStages = stages;
    info.pVertexInputState = &vertex_input;
    info.pInputAssemblyState = &assembly;
    info.pViewportState = &viewport;
    info.pRasterizationState = &raster;
    info.pMultisampleState = &multisample;
    info.pColorBlendState = &blend;
    info.pDynamicState = &dynamic;
    info.layout = *layout;
    auto native = std::make_unique<VkPipelineNative>();
    native->layout = *layout;
    if (const VkResult result = fn_.vkCreateGraphicsPipelines(device_, VK_NULL_HANDLE, 1, &info,
                                                              nullptr, &native->pipeline);
        result != VK_SUCCESS) {
        // The native is dropped on return. The layout stays in the cache for others to use.
        return "the shaders do not link: vkCreateGraphicsPipelines failed: " + result_name(result);
    }
    pipeline.native = std::move(native);
    return std::nullopt;
}

// Pipelines carry no serial of their own here, so the latest use of anything stands in for it. The
// lambda copies the handle because the native is gone as soon as this returns.
void VulkanDriver::destroy_render_pipeline(RenderPipelineObject& pipeline) {
    auto* native = static_cast<VkPipelineNative*>(pipeline.native.get());
    if (native == nullptr) return;
    later(latest_use(),
          [this, handle = native->pipeline] { fn_.vkDestroyPipeline(device_, handle, nullptr); });
    pipeline.native.reset();
}

// Tries the existing pools from newest to oldest and adds a pool when none has room. The pool that
// served is written to `pool`, since freeing the set later needs it; on an error `pool` is left
// untouched.
Result<VkDescriptorSet> VulkanDriver::allocate_set(VkDescriptorSetLayout layout,
                                                   VkDescriptorPool& pool) {
    VkDescriptorSetAllocateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    info.descriptorSetCount = 1;
    info.pSetLayouts = &layout;
    VkDescriptorSet set = VK_NULL_HANDLE;
    // The newest pool first: the older ones are full, or nearly.
    for (auto it = descriptor_pools_.rbegin(); it != descriptor_pools_.rend(); ++it) {
        info.descriptorPool = *it;
        const VkResult result = fn_.vkAllocateDescriptorSets(device_, &info, &set);
        if (result == VK_SUCCESS) {
            pool = *it;
            return set;
        }
        // These two results mean just that this pool is full, so the search goes on. Anything
        // else, such as running out of host memory, would not get better with another pool and
        // ends it.
        if (result != VK_ERROR_OUT_OF_POOL_MEMORY && result != VK_ERROR_FRAGMENTED_POOL) {
            return make_error("vkAllocateDescriptorSets failed: " + result_name(result));
        }
    }
    // A pool is spent when either its sets or one kind of descriptor runs out. With 512 sets and
    // 2048 images, groups of four textures fill both together, while groups of five stop after 409
    // sets. Groups with two samplers stop after 256.
    const VkDescriptorPoolSize sizes[] = {
        {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, kSetsPerPool},
        {VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, kSetsPerPool * 4},
        {VK_DESCRIPTOR_TYPE_SAMPLER, kSetsPerPool},
    };
    VkDescriptorPoolCreateInfo create{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    // Lets destroy_bind_group return single sets. Vulkan forbids vkFreeDescriptorSets on a pool
    // made without it.
    create.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
    create.maxSets = kSetsPerPool;
    create.poolSizeCount = 3;
    create.pPoolSizes = sizes;
    VkDescriptorPool made = VK_NULL_HANDLE;
    if (const VkResult result = fn_.vkCreateDescriptorPool(device_, &create, nullptr, &made);
        result != VK_SUCCESS) {
        return make_error("vkCreateDescriptorPool failed: " + result_name(result));
    }
    // Goes to the back, where the reverse walk looks first next time. It is kept even if the
    // allocation below fails, so the pool stays available to later calls.
    descriptor_pools_.push_back(made);
    info.descriptorPool = made;
    // Tried once: a set that doesn't fit in a fresh pool would not fit in another of the same
    // size.
    if (const VkResult result = fn_.vkAllocateDescriptorSets(device_, &info, &set);
        result != VK_SUCCESS) {
        return make_error("vkAllocateDescriptorSets failed: " + result_name(result));
    }
    pool = made;
    return set;
}

// Allocates a set and points each binding at its resource. The resources must still exist and have
// natives, as the lookups below are used without a check. The set is new, so no pending command
// can be reading it while it is written.
std::optional<std::string> VulkanDriver::create_bind_group(BindGroupObject& group) {
    Result<VkDescriptorSetLayout> layout = set_layout(group.layout_entries);
    if (!layout) return layout.error();
    auto native = std::make_unique<VkBindGroupNative>();
    Result<VkDescriptorSet> set = allocate_set(*layout, native->pool);
    if (!set) return set.error();
    native->set = *set;
    std::vector<VkDescriptorBufferInfo> buffers;
    std::vector<VkDescriptorImageInfo> images;
    // The writes keep pointers to elements of these vectors, and a reallocation would leave them
    // dangling. One slot per resource is enough for either vector, even if all of them are images
    // and samplers.
    buffers.reserve(group.resources.size());
    images.reserve(group.resources.size());
    std::vector<VkWriteDescriptorSet> writes;
    for (const BoundResource& resource : group.resources) {
        VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
        write.dstSet = native->set;
        write.dstBinding = resource.binding;
        write.descriptorCount = 1;
        write.descriptorType = descriptor_type(resource.type);
        switch (resource.type) {
            case BindingType::uniform_buffer: {
                const BufferObject* buffer = core_.buffers.get(resource.buffer);
                buffers.push_back({static_cast<const VkBufferNative&>(*buffer->native).buffer,
                                   resource.offset, resource.size});
                write.pBufferInfo = &buffers.back();
                break;
            }
            case BindingType::texture: {
                // The group names a view, but the descriptor uses the image view held by the
                // texture behind it.
                const TextureObject* texture =
                    core_.textures.get(core_.views.get(resource.view)->texture);
                // The sampler slot is empty as it is bound separately. GENERAL is the layout
                // create_texture moves each image to, and the one the copies use as well.
                images.push_back({VK_NULL_HANDLE,
                                  static_cast<const VkTextureNative&>(*texture->native).view,
                                  VK_IMAGE_LAYOUT_GENERAL});
                write.pImageInfo = &images.back();
                break;
            }
            case BindingType::sampler: {
                const SamplerObject* sampler = core_.samplers.get(resource.sampler);
                // Shares the image vector, as Vulkan describes both with one struct; a pure
                // sampler ignores view and layout.
                images.push_back({static_cast<const VkSamplerNative&>(*sampler->native).sampler,
                                  VK_NULL_HANDLE, VK_IMAGE_LAYOUT_UNDEFINED});
                write.pImageInfo = &images.back();
                break;
            }
        }
        writes.push_back(write);
    }
    fn_.vkUpdateDescriptorSets(device_, static_cast<std::uint32_t>(writes.size()), writes.data(), 0,
                               nullptr);
    group.native = std::move(native);
    return std::nullopt;
}

// The set goes back to the pool it came from, whose room allocate_set can then find again. Waiting
// for the group's own last use matters, because a set must not be freed while a pending command
// refers to it.
void VulkanDriver::destroy_bind_group(BindGroupObject& group) {
    auto* native = static_cast<VkBindGroupNative*>(group.native.get());
    if (native == nullptr) return;
    later(native->last_use, [this, pool = native->pool, set = native->set] {
        fn_.vkFreeDescriptorSets(device_, pool, 1, &set);
    });
    group.native.reset();
}

// Marks the group and what it binds as used by the commands now being recorded. Without the mark
// on a buffer, write_buffer could copy straight into memory those commands have yet to read, and
// the destroy methods could release things too soon.
void VulkanDriver::note_group_use(const BindGroupObject& group) {
    static_cast<VkBindGroupNative&>(*group.native).last_use = recording_serial_;
    for (const BoundResource& resource : group.resources) {
        if (resource.type == BindingType::uniform_buffer) {
            // A handle that no longer resolves is skipped. Samplers aren't marked at all:
            // destroy_sampler goes by latest_use() instead.
            if (BufferObject* buffer = core_.buffers.get(resource.buffer)) {
                static_cast<VkBufferNative&>(*buffer->native).last_use = recording_serial_;
            }
        } else if (resource.type == BindingType::texture) {
            if (const TextureViewObject* view = core_.views.get(resource.view)) {
                if (TextureObject* texture = core_.textures.get(view->texture)) note_use(*texture);
            }
        }
    }
}

}  // namespace velto::gfx::gpu::detail::vulkan

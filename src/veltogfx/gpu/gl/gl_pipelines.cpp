// OpenGL shaders and programs: each entry point compiles to a shader, each pipeline links one
// program, and its resources are tied to GL binding points and texture units after linking.
#include <cstring>

#include "veltogfx/gpu/gl/gl_driver.hpp"

namespace velto::gfx::gpu::detail::gl {
namespace {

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

// What the linked program still uses: GL drops the resources and inputs a shader never reads.
class GlProgram final : public LinkedProgram {
  public:
    explicit GlProgram(GLuint program) : program_(program) {}

    std::optional<BlockUse> uniform_block(const UniformBlockBinding& block) override {
        const GLuint index = glGetUniformBlockIndex(program_, block.glsl_block_name.c_str());
        if (index == GL_INVALID_INDEX) return std::nullopt;
        GLint in_vertex = 0;
        GLint in_fragment = 0;
        GLint data_size = 0;
        glGetActiveUniformBlockiv(program_, index, GL_UNIFORM_BLOCK_REFERENCED_BY_VERTEX_SHADER,
                                  &in_vertex);
        glGetActiveUniformBlockiv(program_, index, GL_UNIFORM_BLOCK_REFERENCED_BY_FRAGMENT_SHADER,
                                  &in_fragment);
        glGetActiveUniformBlockiv(program_, index, GL_UNIFORM_BLOCK_DATA_SIZE, &data_size);
        return BlockUse{(in_vertex != 0 ? shader_stages::vertex : 0u) |
                            (in_fragment != 0 ? shader_stages::fragment : 0u),
                        static_cast<std::uint64_t>(std::max(data_size, 0))};
    }
    bool samples(const SampledTextureBinding& sampled) override {
        return glGetUniformLocation(program_, sampled.glsl_sampler_name.c_str()) >= 0;
    }
    bool reads_input(const VertexInputBinding& input) override {
        return glGetAttribLocation(program_, input.glsl_name.c_str()) >= 0;
    }

  private:
    GLuint program_;
};

}  // namespace

std::optional<std::string> GlDriver::create_shader_module(ShaderModuleObject& object) {
    auto native = std::make_unique<GlShaderModule>();
    std::optional<std::string> error;
    for (const TranslatedEntryPoint& entry : object.module.entry_points) {
        const GLuint shader = glCreateShader(
            entry.stage == ShaderStage::vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
        const char* source = entry.glsl_source.c_str();
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint compiled = GL_FALSE;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        if (compiled != GL_TRUE && !error) {
            error = "entry point " + quoted(entry.name) +
                    " does not compile: " + info_log(shader, glGetShaderiv, glGetShaderInfoLog);
        }
        label_object(GL_SHADER, shader, object.label);
        native->shaders.push_back(shader);
    }
    object.native = std::move(native);
    return error;
}

void GlDriver::destroy_shader_module(ShaderModuleObject& module) {
    auto* native = static_cast<GlShaderModule*>(module.native.get());
    if (native == nullptr) return;
    for (GLuint shader : native->shaders) {
        if (shader != 0) glDeleteShader(shader);
    }
    module.native.reset();
}

std::optional<std::string> GlDriver::create_render_pipeline(RenderPipelineObject& pipeline,
                                                            const PipelineInputs& inputs) {
    const GLuint vertex_shader = static_cast<const GlShaderModule&>(*inputs.vertex.module->native)
                                     .shaders[inputs.vertex.entry];
    const GLuint fragment_shader =
        static_cast<const GlShaderModule&>(*inputs.fragment.module->native)
            .shaders[inputs.fragment.entry];
    const GLuint program = glCreateProgram();
    auto refuse = [&](std::string error) -> std::optional<std::string> {
        forget_gl_program(program);
        glDeleteProgram(program);
        return error;
    };
    glAttachShader(program, vertex_shader);
    glAttachShader(program, fragment_shader);
    for (const VertexInputBinding& input : inputs.vertex.module->module.vertex_inputs) {
        glBindAttribLocation(program, input.location, input.glsl_name.c_str());
    }
    glLinkProgram(program);
    glDetachShader(program, vertex_shader);
    glDetachShader(program, fragment_shader);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        return refuse("the shaders do not link: " +
                      info_log(program, glGetProgramiv, glGetProgramInfoLog));
    }
    label_object(GL_PROGRAM, program, pipeline.label);

    GlProgram linked_program(program);
    Result<StageResources> resources =
        check_stage_resources(core_, pipeline, inputs, linked_program);
    if (!resources) return refuse(resources.error());
    for (const UniformBlockBinding* block : resources->uniforms) {
        if (block->binding >= kTrackedUniformBindings) {
            return refuse("uniform binding " + std::to_string(block->binding) + " is above " +
                          std::to_string(kTrackedUniformBindings - 1));
        }
        glUniformBlockBinding(program,
                              glGetUniformBlockIndex(program, block->glsl_block_name.c_str()),
                              block->binding);
    }
    auto native = std::make_unique<GlPipeline>();
    native->program = program;
    for (const ActiveSampler& active : resources->samplers) {
        use_program(program, pipeline.label);
        glUniform1i(glGetUniformLocation(program, active.sampled->glsl_sampler_name.c_str()),
                    static_cast<GLint>(active.unit));
        native->samplers.push_back(
            {active.unit, active.sampled->texture_binding, active.sampled->sampler_binding});
    }
    if (inputs.vertex_layout != nullptr) {
        native->vertex_layout = intern_vertex_layout(*inputs.vertex_layout);
    }
    pipeline.native = std::move(native);
    return std::nullopt;
}

void GlDriver::destroy_render_pipeline(RenderPipelineObject& pipeline) {
    auto* native = static_cast<GlPipeline*>(pipeline.native.get());
    if (native == nullptr) return;
    forget_gl_program(native->program);
    glDeleteProgram(native->program);
    pipeline.native.reset();
}

}  // namespace velto::gfx::gpu::detail::gl

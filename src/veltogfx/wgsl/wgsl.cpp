// The public entry points of the translator: each stage's failure becomes an error value here.
#include "veltogfx/wgsl/wgsl.hpp"

#include "veltogfx/wgsl/failure.hpp"
#include "veltogfx/wgsl/glsl_emitter.hpp"
#include "veltogfx/wgsl/parser.hpp"
#include "veltogfx/wgsl/user_layout.hpp"

namespace velto::gfx::wgsl {

// Chains the translator's stages and turns the exceptions they throw into Result errors framed
// with the shader's name. A source is parsed, validated, optionally held to the user layout, and
// then emitted as GLSL; each step needs the value of the one before, so the first error ends the
// chain. Compile failures carry a diagnostic that is rendered against the source text, while
// validation failures carry a plain message.
std::string compile_failure(std::string_view shader_name, std::string_view diagnostic) {
    return "WGSL compile failed for shader '" + std::string(shader_name) + "':\n" +
           std::string(diagnostic);
}

std::string validation_failure(std::string_view shader_name, std::string_view message) {
    return "WGSL validation failed for shader '" + std::string(shader_name) +
           "': " + std::string(message);
}

Result<Module> parse(ShaderSource source) {
    try {
        return parse_module(source.name, source.text);
    } catch (const CompileFailure& failure) {
        return make_error(
            compile_failure(source.name, render_diagnostic(source.text, failure.diagnostic)));
    }
}

Result<CheckedModule> validate(Module module) {
    CheckedModule checked;
    // The tree moves into the result before checking, because check_module works on that same
    // object in place.
    checked.module = std::move(module);
    // The parameter has been moved from, so the handlers below must take the name and source from
    // here.
    const Module& m = checked.module;
    try {
        check_module(checked);
        return checked;
    } catch (const CompileFailure& failure) {
        return make_error(compile_failure(m.name, render_diagnostic(m.source, failure.diagnostic)));
    } catch (const ValidationFailure& failure) {
        return make_error(validation_failure(m.name, failure.message));
    }
}

Status check_layout(const CheckedModule& module) {
    try {
        check_user_layout(module);
        return ok_status();
    } catch (const ValidationFailure& failure) {
        return make_error(validation_failure(module.module.name, failure.message));
    }
}

// Unlike the earlier stages this one has no error value, so it expects a module that validate has
// accepted.
gpu::TranslatedModule emit_glsl(const CheckedModule& module) {
    return emit_module(module);
}

namespace {

Result<gpu::TranslatedModule> translate_checked(ShaderSource source, bool user_layout) {
    Result<Module> parsed = parse(source);
    if (!parsed) return std::move(parsed).take_error();
    Result<CheckedModule> checked = validate(std::move(parsed).value());
    if (!checked) return std::move(checked).take_error();
    // The layout check needs the resolved types from validate, and runs before any GLSL is
    // written.
    if (user_layout) VELTO_TRY(check_layout(checked.value()));
    return emit_glsl(checked.value());
}

}  // namespace

Result<gpu::TranslatedModule> translate(ShaderSource source) {
    return translate_checked(source, false);
}

Result<gpu::TranslatedModule> translate_user_shader(ShaderSource source) {
    return translate_checked(source, true);
}

}  // namespace velto::gfx::wgsl

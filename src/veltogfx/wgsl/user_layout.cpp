// The user shader layout check.
#include "veltogfx/wgsl/user_layout.hpp"

#include <algorithm>
#include <string>

#include "veltogfx/wgsl/failure.hpp"

namespace velto::gfx::wgsl {

namespace {

// Holds a validated module to the entry points and bindings that the renderer offers user shaders.
// check_user_layout runs a short-lived UserLayoutChecker, which finds both entry points first and
// then tests vertex inputs, the fragment output, the values passed between the stages, and the
// resources. A violation ends the run through fail_validation, so a module with several problems
// reports just the first. Resources are indices that address the module's globals and their
// resolved types in parallel, and the uniform buffer is recognised by the shape of its struct.
constexpr std::uint32_t kUniformBinding = 0;
constexpr std::uint32_t kSamplerBinding = 2;
// Four image bindings starting at 4 end at 4 + 4 - 1 = 7, so binding 8 is the first one refused.
constexpr std::uint32_t kLastBinding = kFirstImageBinding + kImageBindings - 1;
constexpr std::uint32_t kUniformHeaderFloats = 8;

// The numbers in this text are written by hand, so they must change together with the binding
// constants.
const char* const kLayoutText =
    "binding 0 the uniform buffer, 1 the sprite texture, 2 the sampler, 3 the target texture, 4 to "
    "7 "
    "image textures";

std::string quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

// struct Uniforms { eight f32 (time, tick, screen size, balpha and its pads), then
// params: array<vec4<f32>, 16> }.
bool is_uniforms_struct(const CheckedModule& module, const Type& type) {
    // The kind must be tested before the lookup, because index addresses the struct table for a
    // struct but the array table for an array.
    if (type.kind != TypeKind::structure) return false;
    const auto& members = module.types.structure(type).members;
    // The exact count, nine, also makes the indexing and the back() below valid.
    if (members.size() != kUniformHeaderFloats + 1) return false;
    for (std::uint32_t i = 0; i < kUniformHeaderFloats; ++i) {
        // Members are matched by type and position; their names are not compared.
        if (members[i] != Type::of_scalar(ScalarKind::f32)) return false;
    }
    // The eight f32 fill 32 bytes, a multiple of the 16-byte alignment of vec4<f32>, so params
    // starts at offset 32 with no gap.
    const Type& params = members.back();
    if (params.kind != TypeKind::array) return false;
    const ArrayType& array = module.types.array(params);
    // An array<vec4<f32>, 8> fails on the count and an array<vec4<i32>, 16> on the element type.
    return array.count == kParamVectors && array.element == Type::of_vector(ScalarKind::f32, 4);
}

// Keeps references into the checked module and changes nothing, so the module must outlive the
// checker.
class UserLayoutChecker {
  public:
    explicit UserLayoutChecker(const CheckedModule& module) : c_(module), m_(module.module) {}

    void run() const {
        const EntryPoint& vertex = entry_point("vs_main", Stage::vertex);
        const EntryPoint& fragment = entry_point("fs_main", Stage::fragment);
        check_vertex_inputs(vertex);
        check_fragment_output(fragment);
        check_interface(vertex, fragment);
        check_vertex_resources(vertex);
        check_fragment_resources(fragment);
    }

  private:
    std::string_view text(Span span) const { return m_.text(span); }
    std::string name(const Type& type) const { return c_.types.name(type); }

    const EntryPoint& entry_point(std::string_view wanted, Stage stage) const {
        const EntryPoint* entry = c_.find_entry_point(wanted);
        const char* stage_name = stage == Stage::vertex ? "vertex" : "fragment";
        // A function with the right name but the wrong stage is reported like an absent one. The
        // dereference below relies on fail_validation not returning.
        if (!entry || entry->stage != stage) {
            fail_validation("the shader has no " + std::string(stage_name) + " entry point " +
                            quoted(wanted));
        }
        return *entry;
    }

    void check_vertex_inputs(const EntryPoint& vertex) const {
        for (const IoValue& input : vertex.inputs) {
            for (const IoVariable& variable : input.variables) {
                if (variable.location > 1) {
                    fail_validation(
                        "the vertex entry point 'vs_main' reads @location(" +
                        std::to_string(variable.location) +
                        "), which the vertex buffer does not provide (location 0 is the "
                        "position and location 1 the texture coordinate)");
                }
            }
        }
    }

    void check_fragment_output(const EntryPoint& fragment) const {
        // The order of the tests matters: the output must exist before its variables are counted,
        // and there must be exactly one before element 0 is read. A struct output with a second
        // colour location is refused too.
        const bool one_colour =
            fragment.output && fragment.output->variables.size() == 1 &&
            fragment.output->variables[0].location == 0 &&
            fragment.output->variables[0].type == Type::of_vector(ScalarKind::f32, 4);
        if (!one_colour) {
            fail_validation(
                "the fragment entry point 'fs_main' must return one vec4<f32> at @location(0)");
        }
    }

    void check_interface(const EntryPoint& vertex, const EntryPoint& fragment) const {
        for (const IoValue& input : fragment.inputs) {
            for (const IoVariable& variable : input.variables) {
                // The position builtin has no location to match against a vertex output.
                if (variable.is_position) continue;
                const std::string where = "the fragment entry point 'fs_main' reads @location(" +
                                          std::to_string(variable.location) + ")";
                // Outputs are matched by location, not by name or order. Outputs that the fragment
                // stage does not read are accepted.
                const IoVariable* written = nullptr;
                for (const IoVariable& output : vertex.output->variables) {
                    if (!output.is_position && output.location == variable.location)
                        written = &output;
                }
                if (!written) fail_validation(where + ", which 'vs_main' does not write");
                // The types must be equal, with no widening: if 'vs_main' writes vec2<f32> at
                // location 0, reading vec4<f32> there fails.
                if (written->type != variable.type) {
                    fail_validation(where + " as " + name(variable.type) +
                                    ", but 'vs_main' writes " + name(written->type));
                }
            }
        }
    }

    void check_vertex_resources(const EntryPoint& vertex) const {
        const std::vector<std::uint32_t>& used = vertex.resources;
        // Even one resource is an error here, and the message names the first.
        if (!used.empty()) {
            fail_validation(
                "the vertex entry point 'vs_main' uses " + quoted(text(m_.globals[used[0]].name)) +
                "; the bindings of a user shader are visible to the fragment stage only");
        }
    }

    void check_fragment_resources(const EntryPoint& fragment) const {
        // Only resources listed for the fragment entry point are tested; a global that is absent
        // from this list is not looked at.
        for (const std::uint32_t global : fragment.resources) {
            const GlobalVar& var = m_.globals[global];
            const Type& type = c_.global_types[global];
            const std::string where = "the resource " + quoted(text(var.name)) + " at @binding(" +
                                      std::to_string(var.binding) + ")";
            // This range test comes first so that the kind tests below deal only with bindings 0
            // to 7.
            if (var.binding > kLastBinding) {
                fail_validation(where + " is outside the user shader layout (" + kLayoutText + ")");
            }
            if (var.binding == kUniformBinding) {
                if (var.space != AddressSpace::uniform || !is_uniforms_struct(c_, type)) {
                    fail_validation(where +
                                    " must be the uniform buffer of struct Uniforms: eight f32 "
                                    "(time, tick, screen_width, screen_height, balpha and three "
                                    "pads), then params: array<vec4<f32>, 16>");
                }
                // Binding 0 is settled here; falling through would demand a texture of it.
                continue;
            }
            // Binding 2 wants a sampler. What remains, 1 and 3 to 7, wants a 2D texture, so
            // binding 5 holding a sampler is refused.
            const TypeKind wanted =
                var.binding == kSamplerBinding ? TypeKind::sampler : TypeKind::texture_2d;
            if (type.kind != wanted) {
                fail_validation(where + " must be " +
                                (wanted == TypeKind::sampler ? "a sampler" : "a texture_2d<f32>") +
                                " (" + kLayoutText + ")");
            }
        }
    }

    const CheckedModule& c_;
    const Module& m_;
};

}  // namespace

void check_user_layout(const CheckedModule& module) {
    UserLayoutChecker(module).run();
}

}  // namespace velto::gfx::wgsl

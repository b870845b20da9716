// The GLSL emitter. Every binary and unary operation is written in parentheses, so GLSL's
// precedence never matters; constant expressions are written as their folded value; each
// operation whose GLSL meaning differs from WGSL's goes through a helper (glsl_helpers.hpp).
// Each entry point is written twice, in two dialects that differ only in their declarations
// and clip space: GLSL 330 for OpenGL, and GLSL 450 for Vulkan with the WGSL bindings as
// set 0 bindings and textures and samplers apart, as in WGSL.
#include "veltogfx/wgsl/glsl_emitter.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <unordered_set>

#include "veltogfx/wgsl/glsl_helpers.hpp"
#include "veltogfx/wgsl/glsl_names.hpp"

namespace velto::gfx::wgsl {

namespace {

// GLSL's comparison operators give one bool for vectors; WGSL's compare component-wise.
const char* vector_comparison(BinaryOp op) {
    // The operands must be vectors of one width: these GLSL functions take no scalar, and each
    // gives a bvec of that width.
    constexpr std::pair<BinaryOp, const char*> kFunctions[] = {
        {BinaryOp::equal, "equal"},         {BinaryOp::not_equal, "notEqual"},
        {BinaryOp::less, "lessThan"},       {BinaryOp::less_equal, "lessThanEqual"},
        {BinaryOp::greater, "greaterThan"}, {BinaryOp::greater_equal, "greaterThanEqual"},
    };
    for (const auto& [key, function] : kFunctions) {
        if (key == op) return function;
    }
    // Reached for an operator outside the table, so a new comparison operator needs a row above or
    // it would be written as `equal`.
    return "equal";
}

// Block, texture and sampler names are built from the binding number. `check_bindings` has refused
// two resources with one binding in an entry point, so the names cannot clash inside a shader, and
// the stages that share a binding agree on its name.
std::string block_name(std::uint32_t binding) {
    return "velto_block_" + std::to_string(binding);
}

std::string vertex_input_name(std::uint32_t location) {
    return "vin_" + std::to_string(location);
}

// Used for the vertex stage's outputs and the fragment stage's inputs alike. GLSL 330 links the
// two by name, so both sides have to build it here.
std::string varying_name(std::uint32_t location) {
    return "vary_" + std::to_string(location);
}

std::string fragment_output_name(std::uint32_t location) {
    return "fout_" + std::to_string(location);
}

std::string float_text(double value) {
    // Narrowed first so that `to_chars` gives the shortest digits that read back as the same f32,
    // not as the wider double.
    const float narrowed = static_cast<float>(value);
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, narrowed);
    std::string text(buffer, result.ptr);
    // Without a point or exponent GLSL would read the text as an integer: 3 comes out as "3" and
    // becomes "3.0".
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    // The point goes in front of the exponent: 1e20 is printed as "1e+20" and becomes "1.0e+20".
    if (text.find('e') != std::string::npos && text.find('.') == std::string::npos) {
        text.insert(text.find('e'), ".0");
    }
    // The sign bit also catches negative zero, written as "(-0.0)". The parentheses keep the minus
    // from joining one in front of it into `--`.
    return std::signbit(narrowed) ? "(" + text + ")" : text;
}

std::string int_text(std::int64_t value) {
    // GLSL has no negative literals, only a minus applied to a positive one, and 2147483648 does
    // not fit an int. The smallest i32 is therefore written as a difference of two values that do
    // fit.
    if (value == std::numeric_limits<std::int32_t>::min()) return "(-2147483647 - 1)";
    return value < 0 ? "(" + std::to_string(value) + ")" : std::to_string(value);
}

enum class Dialect : std::uint8_t { gl330, vulkan450 };

// Writes the shaders of one checked module. `run` goes through the entry points and calls
// `entry_point_source` once for each dialect; that walks functions, statements and expressions,
// which return or append text. On the way, `type_name`, `zero` and `helper_call` note the structs,
// zero functions and helpers that the text needs, so even a call made for a name has side effects.
// Those notes are reset for each shader, while the binding records build up over the whole module.
class Emitter {
  public:
    explicit Emitter(const CheckedModule& module) : c_(module), m_(module.module) {
        struct_position_.resize(m_.structs.size());
        struct_epoch_.resize(m_.structs.size());
        struct_components_.resize(m_.structs.size());
        // Inverts `struct_order`: the struct at place i gets position i. `struct_declarations`
        // sorts by it to write a struct after those it holds.
        for (std::size_t i = 0; i < c_.struct_order.size(); ++i) {
            struct_position_[c_.struct_order[i]] = static_cast<std::uint32_t>(i);
        }
    }

    gpu::TranslatedModule run() {
        gpu::TranslatedModule result;
        for (const EntryPoint& entry : c_.entry_points) {
            const gpu::ShaderStage stage = entry.stage == Stage::vertex
                                               ? gpu::ShaderStage::vertex
                                               : gpu::ShaderStage::fragment;
            gpu::TranslatedEntryPoint translated;
            translated.stage = stage;
            translated.name = std::string(text(m_.functions[entry.function].name));
            // `dialect_` is read deep inside the expression code, by `pair_value`, so it has to be
            // set before each call. The whole text is built anew for the second dialect because
            // sampling expressions differ, not just the declarations.
            dialect_ = Dialect::gl330;
            translated.glsl_source = entry_point_source(entry);
            dialect_ = Dialect::vulkan450;
            translated.vulkan_source = entry_point_source(entry);
            result.entry_points.push_back(std::move(translated));
            record_bindings(entry, stage, result);
        }
        return result;
    }

  private:
    std::string_view text(Span span) const { return m_.text(span); }
    const ExprInfo& info(ExprId id) const { return c_.exprs[id]; }

    // ---- bindings

    void record_bindings(const EntryPoint& entry, gpu::ShaderStage stage,
                         gpu::TranslatedModule& out) {
        // One bit for each stage. A resource used by both stages ends with both bits set in its
        // mask, whichever entry point came first.
        const std::uint8_t bit = gpu::stage_bit(stage);
        for (const std::uint32_t global : entry.uniforms) {
            const GlobalVar& var = m_.globals[global];
            // The map finds the record an earlier entry point made for this binding. `emplace`
            // leaves an existing entry alone, so the index offered here, the current size of the
            // list, counts only for a new record, which the `push_back` then places at exactly
            // that index.
            const auto [it, inserted] = block_index_.emplace(
                var.binding, static_cast<std::uint32_t>(out.uniform_blocks.size()));
            if (inserted) {
                out.uniform_blocks.push_back(
                    gpu::UniformBlockBinding{block_name(var.binding), var.binding,
                                             c_.types.layout(c_.global_types[global]).size, 0});
            }
            out.uniform_blocks[it->second].stage_mask |= bit;
        }
        for (const std::uint32_t pair : entry.pairs) {
            // Keyed by the pair, not by the texture: one texture used with two samplers gives two
            // records, matching the two sampler2D uniforms of the GL shader. A texture that is
            // loaded without a sampler gets `kNoSamplerBinding`.
            const auto [it, inserted] = sampled_index_.emplace(
                pair, static_cast<std::uint32_t>(out.sampled_textures.size()));
            if (inserted) {
                const std::uint32_t sampler = c_.pairs[pair].sampler;
                out.sampled_textures.push_back(gpu::SampledTextureBinding{
                    pair_name(pair), m_.globals[c_.pairs[pair].texture].binding,
                    sampler == kNoId ? gpu::kNoSamplerBinding : m_.globals[sampler].binding, 0});
            }
            out.sampled_textures[it->second].stage_mask |= bit;
        }
        if (entry.stage != Stage::vertex) return;
        for (const IoValue& input : entry.inputs) {
            for (const IoVariable& variable : input.variables) {
                // Several vertex entry points may read the same location, and it is listed once.
                // The location is meaningful for each variable here, since `io_variable` refuses a
                // position as an input of the vertex stage.
                if (vertex_locations_.insert(variable.location).second) {
                    out.vertex_inputs.push_back(gpu::VertexInputBinding{
                        variable.location, vertex_input_name(variable.location)});
                }
            }
        }
    }

    // Names the combined sampler2D in GL and is also the name handed out in `sampled_textures`, so
    // the two must stay the same. Texture binding 1 with sampler binding 2 gives
    // "velto_texture_1_sampler_2"; a load from that texture gives "velto_texture_1_loaded".
    std::string pair_name(std::uint32_t pair) const {
        const std::string texture = texture_name(pair);
        const std::uint32_t sampler = c_.pairs[pair].sampler;
        if (sampler == kNoId) return texture + "_loaded";
        return texture + "_sampler_" + std::to_string(m_.globals[sampler].binding);
    }

    std::string texture_name(std::uint32_t pair) const {
        return "velto_texture_" + std::to_string(m_.globals[c_.pairs[pair].texture].binding);
    }

    // Valid only for a pair that has a sampler; the callers test for `kNoId` first.
    std::string sampler_name(std::uint32_t pair) const {
        return "velto_sampler_" + std::to_string(m_.globals[c_.pairs[pair].sampler].binding);
    }

    // A pair where a shader samples or fetches from it: GL has one sampler2D per pair; Vulkan
    // joins the texture and the sampler where they are used, and fetches from the texture.
    std::string pair_value(std::uint32_t pair) const {
        if (dialect_ == Dialect::gl330) return pair_name(pair);
        if (c_.pairs[pair].sampler == kNoId) return texture_name(pair);
        // GLSL for Vulkan allows this constructor only at the place of use, as an argument of a
        // texture function; the combined value cannot be kept in a variable.
        return "sampler2D(" + texture_name(pair) + ", " + sampler_name(pair) + ")";
    }

    static std::string set0(std::uint32_t binding) {
        return "set = 0, binding = " + std::to_string(binding);
    }

    // ---- one shader

    // The functions come first, into their own text, so that the helpers, structs and zero values
    // they use are known when the head of the shader is written.
    std::string entry_point_source(const EntryPoint& entry) {
        // These belong to one shader text. If anything stayed from the last one, a zero function
        // would count as written while its text is absent from the new shader.
        helpers_ = HelperSet{};
        zero_functions_.clear();
        zero_written_.clear();
        used_structs_.clear();
        // Forgets the used structs of the last shader without clearing `struct_epoch_`. The first
        // shader runs with epoch 1, so the initial zeros mean "not named yet".
        ++epoch_;

        std::string functions;
        // `reachable` lists callees first, so each function is defined before the text that calls
        // it.
        for (const std::uint32_t function : entry.reachable) emit_function(function, functions);
        const bool vulkan = dialect_ == Dialect::vulkan450;
        std::string resources;
        for (const std::uint32_t global : entry.uniforms) {
            const GlobalVar& var = m_.globals[global];
            // The block has no instance name, so its single member is visible under its own name.
            // An identifier in a function body is written through the same `glsl_value_name` and
            // so finds it with no block prefix.
            resources += std::string(vulkan ? "layout(std140, " + set0(var.binding) + ")"
                                            : "layout(std140)") +
                         " uniform " + block_name(var.binding) + " {\n    " +
                         declaration(c_.global_types[global], glsl_value_name(text(var.name))) +
                         ";\n};\n";
        }
        bool fetches = false;
        // Pairs repeat textures and samplers: (texture 1, sampler 2) and (texture 1, sampler 3)
        // need one texture2D and two samplers. The set holds the names already declared in this
        // shader.
        std::set<std::string> declared;
        for (const std::uint32_t pair : entry.pairs) {
            if (!vulkan) {
                resources += "uniform sampler2D " + pair_name(pair) + ";\n";
                continue;
            }
            const SampledPair& p = c_.pairs[pair];
            // Loading from a texture2D without a sampler needs an extension in Vulkan GLSL. The GL
            // branch leaves the loop earlier, because there a load goes through an ordinary
            // sampler2D.
            fetches = fetches || p.sampler == kNoId;
            if (declared.insert(texture_name(pair)).second) {
                resources += "layout(" + set0(m_.globals[p.texture].binding) +
                             ") uniform texture2D " + texture_name(pair) + ";\n";
            }
            if (p.sampler != kNoId && declared.insert(sampler_name(pair)).second) {
                resources += "layout(" + set0(m_.globals[p.sampler].binding) +
                             ") uniform sampler " + sampler_name(pair) + ";\n";
            }
        }
        // Both texts are built before the head is joined, because naming the types of the
        // interface and of the entry function's arguments can still add structs to
        // `used_structs_`.
        const std::string interface = stage_interface(entry);
        const std::string main = main_function(entry);

        // GLSL wants the version first and extensions before any declaration. After them the order
        // follows use: resources may hold structs, zero functions return structs, functions call
        // helpers and zero functions, and main calls the entry function.
        std::string out = vulkan ? "#version 450\n" : "#version 330 core\n";
        if (fetches) out += "#extension GL_EXT_samplerless_texture_functions : require\n";
        out += helpers_.text();
        out += struct_declarations();
        out += resources;
        out += interface;
        out += zero_functions_;
        out += functions;
        out += main;
        return out;
    }

    // The epoch test makes repeated naming of a struct cheap and keeps the list free of
    // duplicates; it works without clearing an array for each shader.
    void use_struct(std::uint32_t index) {
        if (struct_epoch_[index] == epoch_) return;
        struct_epoch_[index] = epoch_;
        used_structs_.push_back(index);
    }

    // The structs this shader names and the structs they hold, each after those it holds.
    std::string struct_declarations() {
        // Walks by index because `use_struct` appends to the list being read. Structs added this
        // way are visited in turn, so the loop ends when no member brings in a new one.
        for (std::size_t i = 0; i < used_structs_.size(); ++i) {
            // A struct held as a member need not be named in any function, yet its declaration is
            // required by the one that holds it. For an array member it is the element type that
            // counts.
            for (const Type& member : c_.types.struct_at(used_structs_[i]).members) {
                const Type inner =
                    member.kind == TypeKind::array ? c_.types.array(member).element : member;
                if (inner.kind == TypeKind::structure) use_struct(inner.index);
            }
        }
        // The list is in order of first use, which may put an outer struct before an inner one;
        // GLSL needs the inner one declared first.
        std::sort(used_structs_.begin(), used_structs_.end(),
                  [&](std::uint32_t a, std::uint32_t b) {
                      return struct_position_[a] < struct_position_[b];
                  });
        std::string out;
        for (const std::uint32_t index : used_structs_) {
            const StructType& type = c_.types.struct_at(index);
            out += "struct " + glsl_struct_name(type.name) + " {\n";
            for (std::size_t i = 0; i < type.members.size(); ++i) {
                out += "    " +
                       declaration(type.members[i], glsl_value_name(type.member_names[i])) + ";\n";
            }
            out += "};\n";
        }
        return out;
    }

    // Vertex inputs and fragment outputs have their locations in both dialects; Vulkan matches
    // the values between the stages by location too, GL by name.
    std::string stage_interface(const EntryPoint& entry) {
        std::string out;
        const bool vertex = entry.stage == Stage::vertex;
        const bool vulkan = dialect_ == Dialect::vulkan450;
        const auto located = [](std::uint32_t location) {
            return "layout(location = " + std::to_string(location) + ") ";
        };
        for (const IoValue& input : entry.inputs) {
            for (const IoVariable& variable : input.variables) {
                // The position has no declared variable: `main` reads gl_FragCoord and writes
                // gl_Position instead, both built into GLSL.
                if (variable.is_position) continue;
                // GLSL 330 accepts an explicit location on vertex inputs but not on fragment
                // inputs, so the GL text leaves it off for the latter.
                out += vertex ? located(variable.location) + "in " + type_name(variable.type) +
                                    " " + vertex_input_name(variable.location) + ";\n"
                              : (vulkan ? located(variable.location) : std::string()) + "in " +
                                    type_name(variable.type) + " " +
                                    varying_name(variable.location) + ";\n";
            }
        }
        if (entry.output) {
            for (const IoVariable& variable : entry.output->variables) {
                if (variable.is_position) continue;
                out += vertex ? (vulkan ? located(variable.location) : std::string()) + "out " +
                                    type_name(variable.type) + " " +
                                    varying_name(variable.location) + ";\n"
                              : located(variable.location) + "out " + type_name(variable.type) +
                                    " " + fragment_output_name(variable.location) + ";\n";
            }
        }
        return out;
    }

    // The expression `main` reads for one stage input. It must match the name `stage_interface`
    // declared for the same stage and location.
    std::string input_value(const EntryPoint& entry, const IoVariable& variable) const {
        if (variable.is_position) return "gl_FragCoord";
        return entry.stage == Stage::vertex ? vertex_input_name(variable.location)
                                            : varying_name(variable.location);
    }

    // `main` calls the entry function with the stage inputs and stores its result. The vertex
    // stage negates clip y, so that row 0 is the top of every target (GL counts rows from the
    // bottom, Vulkan's clip y points down), and GL's depth runs from [0, w] to [-w, w].
    std::string main_function(const EntryPoint& entry) {
        const Function& fn = m_.functions[entry.function];
        std::string args;
        for (const IoValue& input : entry.inputs) {
            if (!args.empty()) args += ", ";
            // WGSL passes the struct as one argument, while GLSL receives its members as separate
            // variables. The constructor takes them by position, and `io_value` stored one
            // variable for each member in declaration order.
            if (input.type.kind == TypeKind::structure) {
                args += type_name(input.type) + "(";
                for (std::size_t i = 0; i < input.variables.size(); ++i) {
                    if (i > 0) args += ", ";
                    args += input_value(entry, input.variables[i]);
                }
                args += ")";
            } else {
                // A value that is no struct has exactly one variable.
                args += input_value(entry, input.variables[0]);
            }
        }
        const std::string call = glsl_function_name(text(fn.name)) + "(" + args + ")";
        std::string out = "void main() {\n";
        if (!entry.output) return out + "    " + call + ";\n}\n";
        // The result is kept in a local, so that the entry function runs once even when several
        // members are stored from it.
        out += "    " + type_name(entry.output->type) + " velto_result = " + call + ";\n";
        for (const IoVariable& variable : entry.output->variables) {
            std::string value = "velto_result";
            // For a struct result this names the field; `kNoId` marks a plain result, which is
            // stored whole.
            if (variable.member != kNoId) {
                value +=
                    "." + glsl_value_name(
                              c_.types.structure(entry.output->type).member_names[variable.member]);
            }
            if (variable.is_position) {
                // Held in a local because its components are read several times below. It is
                // declared at most once, since `check_unique` refuses a result with two positions.
                out += "    vec4 velto_position = " + value + ";\n";
                // With w = 1, z = 0 becomes -1 and z = 1 stays 1, so WGSL's near and far planes
                // land on those of GL. Position (0.5, 0.25, 0, 1) is stored as (0.5, -0.25, -1,
                // 1). Vulkan already has depth from 0 to w, so only y changes there.
                out += dialect_ == Dialect::gl330
                           ? "    gl_Position = vec4(velto_position.x, -velto_position.y, "
                             "2.0 * velto_position.z - velto_position.w, velto_position.w);\n"
                           : "    gl_Position = vec4(velto_position.x, -velto_position.y, "
                             "velto_position.z, velto_position.w);\n";
            } else if (entry.stage == Stage::vertex) {
                out += "    " + varying_name(variable.location) + " = " + value + ";\n";
            } else {
                out += "    " + fragment_output_name(variable.location) + " = " + value + ";\n";
            }
        }
        return out + "}\n";
    }

    // ---- types and values

    std::string type_name(const Type& type) {
        switch (type.kind) {
            case TypeKind::scalar:
                // `concrete_default` turns an abstract kind into a concrete one before the choice,
                // as GLSL has no abstract types; a kind that is neither bool, i32 nor u32 after
                // that is written as a float.
                switch (concrete_default(type.scalar)) {
                    case ScalarKind::boolean:
                        return "bool";
                    case ScalarKind::i32:
                        return "int";
                    case ScalarKind::u32:
                        return "uint";
                    default:
                        return "float";
                }
            case TypeKind::vector: {
                const std::string n = std::to_string(type.width);
                switch (concrete_default(type.scalar)) {
                    case ScalarKind::boolean:
                        return "bvec" + n;
                    case ScalarKind::i32:
                        return "ivec" + n;
                    case ScalarKind::u32:
                        return "uvec" + n;
                    default:
                        return "vec" + n;
                }
            }
            case TypeKind::array: {
                const ArrayType& array = c_.types.array(type);
                return type_name(array.element) + "[" + std::to_string(array.count) + "]";
            }
            case TypeKind::structure:
                use_struct(type.index);
                return glsl_struct_name(c_.types.structure(type).name);
            case TypeKind::none:
                return "void";
            default:
                return "sampler2D";
        }
    }

    // `T name`, or `T name[n]` for an array.
    std::string declaration(const Type& type, const std::string& name) {
        if (type.kind == TypeKind::array) {
            const ArrayType& array = c_.types.array(type);
            return type_name(array.element) + " " + name + "[" + std::to_string(array.count) + "]";
        }
        return type_name(type) + " " + name;
    }

    // Picks the field of `ConstValue` that its kind fills: bool and integers read `i`, floats read
    // `f`. The suffix on u32 matters because GLSL picks operators and overloads by the literal's
    // type: 3 is an int, 3u a uint.
    std::string scalar_text(const ConstValue& value, int c) const {
        switch (concrete_default(value.type.scalar)) {
            case ScalarKind::boolean:
                return value.i[c] != 0 ? "true" : "false";
            case ScalarKind::i32:
                return int_text(value.i[c]);
            case ScalarKind::u32:
                return std::to_string(value.i[c]) + "u";
            default:
                return float_text(value.uses_float() ? value.f[c]
                                                     : static_cast<double>(value.i[c]));
        }
    }

    std::string literal(const ConstValue& value) {
        if (value.type.is_scalar()) return scalar_text(value, 0);
        // The constructor spells out each component, so a vec3 splat of 1 is written as "vec3(1.0,
        // 1.0, 1.0)".
        std::string out = type_name(value.type) + "(";
        for (int c = 0; c < value.type.width; ++c) {
            if (c > 0) out += ", ";
            out += scalar_text(value, c);
        }
        return out + ")";
    }

    // Components a zero value writes out when it is written in place; an array counts as one,
    // since it always goes through its zero function.
    std::uint64_t inline_components(const Type& type) {
        if (type.is_scalar_or_vector()) return type.width;
        if (type.kind == TypeKind::array) return 1;
        // This reference survives the recursion, because the vector got its full size in the
        // constructor and never grows.
        std::uint64_t& count = struct_components_[type.index];
        // Zero stands for "not computed". Without the cached sum, a struct nested many times over
        // would be walked again for each mention of it.
        if (count == 0) {
            for (const Type& member : c_.types.structure(type).members)
                count += inline_components(member);
        }
        return count;
    }

    // The zero value of a type. Small structs are written in place; arrays and large structs
    // call a zero function of their own, so that the text stays linear in the size of the
    // source however the types nest.
    std::string zero(const Type& type) {
        if (type.is_scalar_or_vector()) return literal(zero_value(type));
        // Four vec4 members make 16 components and are still written in place; one more vec2 makes
        // 18 and moves the struct into a function.
        if (type.kind == TypeKind::structure && inline_components(type) <= kInlineZeroComponents) {
            const StructType& structure = c_.types.structure(type);
            std::string out = type_name(type) + "(";
            for (std::size_t i = 0; i < structure.members.size(); ++i) {
                if (i > 0) out += ", ";
                out += zero(structure.members[i]);
            }
            return out + ")";
        }
        const bool is_array = type.kind == TypeKind::array;
        const std::string name = std::string("velto_zero_") + (is_array ? "array_" : "struct_") +
                                 std::to_string(type.index);
        // Arrays and structs are numbered separately, so bit 32 of the key tells array 3 from
        // struct 3. The insertion happens before the body is built, and a second request for the
        // type gets just the call.
        if (!zero_written_.insert((std::uint64_t{is_array} << 32) | type.index).second)
            return name + "()";
        std::string body;
        if (is_array) {
            const ArrayType& array = c_.types.array(type);
            // Built before this function's own text is appended. If the element needs a zero
            // function, the nested call has already added it to `zero_functions_`, so definitions
            // come before their uses. The member zeros of a struct, below, rely on the same order.
            const std::string element = zero(array.element);
            body = "    " + declaration(type, "v") + ";\n    for (int i = 0; i < " +
                   std::to_string(array.count) + "; ++i) v[i] = " + element + ";\n";
        } else {
            const StructType& structure = c_.types.structure(type);
            body = "    " + type_name(type) + " v;\n";
            for (std::size_t i = 0; i < structure.members.size(); ++i) {
                body += "    v." + glsl_value_name(structure.member_names[i]) + " = " +
                        zero(structure.members[i]) + ";\n";
            }
        }
        // A single append after the whole body is ready; appending piece by piece would let nested
        // zero functions land in the middle of this one.
        zero_functions_ += type_name(type) + " " + name + "() {\n" + body + "    return v;\n}\n";
        return name + "()";
    }

    // ---- functions and statements

    void emit_function(std::uint32_t index, std::string& out) {
        const Function& fn = m_.functions[index];
        const FunctionInfo& fn_info = c_.functions[index];
        out += type_name(fn_info.return_type) + " " + glsl_function_name(text(fn.name)) + "(";
        for (std::size_t i = 0; i < fn.params.size(); ++i) {
            if (i > 0) out += ", ";
            out += declaration(fn_info.param_types[i], glsl_value_name(text(fn.params[i].name)));
        }
        out += ") {\n";
        // Starts at depth 1, as the braces of the function are written here and not by
        // `emit_block`.
        for (const StmtId stmt : m_.blocks[fn.body].statements) emit_stmt(stmt, 1, out);
        out += "}\n";
    }

    static void indent(int depth, std::string& out) {
        out.append(static_cast<std::size_t>(depth) * 4, ' ');
    }

    // Writes no newline after the closing brace, so that the caller can go on with `else` or end
    // the line itself.
    void emit_block(BlockId id, int depth, std::string& out) {
        out += "{\n";
        for (const StmtId stmt : m_.blocks[id].statements) emit_stmt(stmt, depth + 1, out);
        indent(depth, out);
        out += "}";
    }

    void emit_stmt(StmtId id, int depth, std::string& out) {
        const Stmt& stmt = m_.stmts[id];
        // Uses of a constant are written as their folded value, so the declaration has nothing to
        // add. Leaving before `indent` avoids a line of bare spaces.
        if (stmt.kind == StmtKind::const_decl) return;
        indent(depth, out);
        switch (stmt.kind) {
            case StmtKind::if_else:
                emit_if(id, depth, out);
                return;
            case StmtKind::for_loop:
                // GLSL's loop body shares the scope of the loop's initializer, WGSL's does not:
                // the inner braces keep a name declared in both apart.
                out += "for (" + (stmt.init == kNoId ? std::string() : simple_stmt(stmt.init)) +
                       "; " + (stmt.value == kNoId ? std::string() : expr(stmt.value)) + "; " +
                       (stmt.update == kNoId ? std::string() : simple_stmt(stmt.update)) + ") {\n";
                indent(depth + 1, out);
                emit_block(stmt.body, depth + 1, out);
                out += "\n";
                indent(depth, out);
                out += "}\n";
                return;
            case StmtKind::loop:
                // WGSL's `loop` has no condition and ends through a break or return in its body; a
                // `for` with an empty header behaves the same.
                out += "for (;;) ";
                emit_block(stmt.body, depth, out);
                out += "\n";
                return;
            case StmtKind::block:
                emit_block(stmt.body, depth, out);
                out += "\n";
                return;
            case StmtKind::break_loop:
                out += "break;\n";
                return;
            case StmtKind::discard:
                out += "discard;\n";
                return;
            case StmtKind::return_value:
                out += stmt.value == kNoId ? "return;\n" : "return " + expr(stmt.value) + ";\n";
                return;
            default:
                out += simple_stmt(id) + ";\n";
                return;
        }
    }

    void emit_if(StmtId id, int depth, std::string& out) {
        const Stmt& stmt = m_.stmts[id];
        out += "if (" + expr(stmt.value) + ") ";
        emit_block(stmt.body, depth, out);
        if (stmt.else_body != kNoId) {
            const Block& otherwise = m_.blocks[stmt.else_body];
            // An else block holding a single `if` is an else-if chain. Writing it at the same
            // depth keeps a long chain flat, where nested blocks would indent each further branch
            // by another level.
            if (otherwise.statements.size() == 1 &&
                m_.stmts[otherwise.statements[0]].kind == StmtKind::if_else) {
                out += " else ";
                emit_if(otherwise.statements[0], depth, out);
                // The nested call has already ended the line; going on would add an empty one.
                return;
            }
            out += " else ";
            emit_block(stmt.else_body, depth, out);
        }
        out += "\n";
    }

    // A declaration, assignment or call, without the semicolon (also the parts of a for header).
    std::string simple_stmt(StmtId id) {
        const Stmt& stmt = m_.stmts[id];
        switch (stmt.kind) {
            case StmtKind::let_decl:
            case StmtKind::var_decl: {
                const Type& type = c_.stmt_types[id];
                // WGSL starts a `var` without an initializer at zero, while GLSL leaves such a
                // local undefined, so the zero value is written out.
                const std::string value = stmt.value == kNoId ? zero(type) : expr(stmt.value);
                return declaration(type, glsl_value_name(text(stmt.name))) + " = " + value;
            }
            case StmtKind::assign:
                return expr(stmt.target) + " = " + expr(stmt.value);
            case StmtKind::compound_assign: {
                const std::string target = expr(stmt.target);
                const std::string value = expr(stmt.value);
                const Type& type = info(stmt.target).type;
                // Operators that need a helper have no compound form in GLSL: for i32, `a /= b` is
                // written as `a = helper(a, b)`. The others keep their short form, such as `a +=
                // b`.
                if (const auto helper = operator_helper(stmt.op, type.scalar)) {
                    return target + " = " +
                           helper_call(*helper, type, target, info(stmt.value).type, value);
                }
                return target + " " + std::string(operator_text(stmt.op)) + "= " + value;
            }
            case StmtKind::call:
                return expr(stmt.value);
            default:
                return {};
        }
    }

    // ---- expressions

    static std::optional<Helper> operator_helper(BinaryOp op, ScalarKind kind) {
        if (op == BinaryOp::remainder && kind == ScalarKind::f32) return Helper::float_remainder;
        if (op == BinaryOp::divide || op == BinaryOp::remainder) {
            if (kind == ScalarKind::i32)
                return op == BinaryOp::divide ? Helper::int_divide : Helper::int_remainder;
            if (kind == ScalarKind::u32)
                return op == BinaryOp::divide ? Helper::uint_divide : Helper::uint_remainder;
        }
        return std::nullopt;
    }

    // helper(a, b) over `type`; a scalar operand next to a vector is widened to it.
    std::string helper_call(Helper helper, const Type& a_type, const std::string& a,
                            const Type& b_type, const std::string& b) {
        // The wider operand sets the type for both: for a vec3<i32> divided by an i32 the call is
        // made over ivec3, and the scalar b is written as "ivec3(b)".
        const Type type = a_type.width >= b_type.width ? a_type : b_type;
        const std::string glsl_type = type_name(type);
        // The call and its `need` must go together, as the head of the shader writes only the
        // helpers that were asked for. `need` is told the width too, since a helper has to exist
        // for the vector type it is called with.
        helpers_.need(helper, type.width, glsl_type);
        const auto widen = [&](const Type& t, const std::string& text) {
            return t.width == type.width ? text : glsl_type + "(" + text + ")";
        };
        return helper_name(helper) + "(" + widen(a_type, a) + ", " + widen(b_type, b) + ")";
    }

    // Turns an expression into GLSL text that can stand as an operand anywhere, because operators
    // bring their own parentheses. Building the text also records the helpers, structs and zero
    // functions it needs, so call it only for text that goes into the shader.
    std::string expr(ExprId id) {
        const Expr& e = m_.exprs[id];
        const ExprInfo& i = info(id);
        // Comes before the switch so that a folded expression is never opened: its operands may
        // use constants whose declarations are not written.
        if (i.value) return literal(*i.value);
        switch (e.kind) {
            case ExprKind::identifier:
                return glsl_value_name(text(e.name));
            case ExprKind::unary: {
                const std::string operand = expr(e.lhs);
                if (e.unary_op == UnaryOp::negate) return "(-" + operand + ")";
                // GLSL's `!` takes one bool; a bvec needs the `not` function.
                return i.type.is_vector() ? "not(" + operand + ")" : "(!" + operand + ")";
            }
            case ExprKind::binary:
                return binary(e);
            case ExprKind::member: {
                const std::string base = expr(e.lhs);
                // No member index means a swizzle such as `.xyz`, spelled the same in GLSL. A real
                // struct field goes through `glsl_value_name`, the same mapping its declaration
                // used.
                if (i.member == kNoId) return base + "." + std::string(text(e.name));
                return base + "." + glsl_value_name(text(e.name));
            }
            case ExprKind::index:
                return base_index(e);
            case ExprKind::call:
                return call(id);
            default:
                return "0";
        }
    }

    std::string binary(const Expr& e) {
        const std::string a = expr(e.lhs);
        const std::string b = expr(e.rhs);
        const Type& a_type = info(e.lhs).type;
        const Type& b_type = info(e.rhs).type;
        if (const auto helper = operator_helper(e.binary_op, a_type.scalar)) {
            return helper_call(*helper, a_type, a, b_type, b);
        }
        // Relies on the order of `BinaryOp`, where the comparisons start at `equal`. Arithmetic on
        // vectors stays below that value and is written with its operator, which GLSL applies to
        // each component as WGSL does.
        if (a_type.is_vector() && e.binary_op >= BinaryOp::equal) {
            const char* function = vector_comparison(e.binary_op);
            return std::string(function) + "(" + a + ", " + b + ")";
        }
        return "(" + a + " " + std::string(operator_text(e.binary_op)) + " " + b + ")";
    }

    // A run-time index is kept within bounds, as WGSL requires of every access.
    std::string base_index(const Expr& e) {
        const std::string base = expr(e.lhs);
        const Type& base_type = info(e.lhs).type;
        const std::uint32_t count =
            base_type.kind == TypeKind::array ? c_.types.array(base_type).count : base_type.width;
        const ExprInfo& index = info(e.rhs);
        std::string at;
        if (index.value) {
            // A constant index is written as a bare number, with no bound applied here.
            at = std::to_string(index.value->i[0]);
        } else if (index.type.scalar == ScalarKind::u32) {
            // An unsigned index cannot be below zero, so one bound is enough. For four elements
            // this gives "min(i, 3u)"; the suffix is needed because GLSL's `min` wants both
            // arguments of one type.
            at = "min(" + expr(e.rhs) + ", " + std::to_string(count - 1) + "u)";
        } else {
            // For four elements this gives "clamp(i, 0, 3)": -2 reads element 0 and 9 reads
            // element 3.
            at = "clamp(" + expr(e.rhs) + ", 0, " + std::to_string(count - 1) + ")";
        }
        return base + "[" + at + "]";
    }

    std::string args_text(const Expr& e) {
        std::string out;
        for (std::uint32_t a = 0; a < e.arg_count; ++a) {
            if (a > 0) out += ", ";
            out += expr(m_.arg(e, a));
        }
        return out;
    }

    // f32(x), i32(x), u32(x), bool(x) and their vector forms at run time.
    std::string conversion(const Type& to, ExprId arg) {
        const Type& from = info(arg).type;
        const std::string value = expr(arg);
        // Same kind, for example vec3<f32> of a vec3<f32>: the value needs no wrapping.
        if (from.scalar == to.scalar) return value;
        // GLSL leaves the result undefined when the float does not fit the integer type, whereas
        // WGSL defines it, so this direction takes a helper. The other conversions have the same
        // meaning as a GLSL constructor.
        if (is_float(from.scalar) &&
            (to.scalar == ScalarKind::i32 || to.scalar == ScalarKind::u32)) {
            const Helper helper =
                to.scalar == ScalarKind::i32 ? Helper::float_to_int : Helper::float_to_uint;
            // The helper is requested by the source type, since its parameter is the float scalar
            // or vector being converted.
            helpers_.need(helper, from.width, type_name(from));
            return helper_name(helper) + "(" + value + ")";
        }
        return type_name(to) + "(" + value + ")";
    }

    std::string call(ExprId id) {
        const Expr& e = m_.exprs[id];
        const ExprInfo& i = info(id);
        switch (i.call) {
            case CallKind::user_function:
                return glsl_function_name(text(m_.functions[i.function].name)) + "(" +
                       args_text(e) + ")";
            case CallKind::struct_constructor:
                // A constructor without arguments is the zero value in WGSL; GLSL has no empty
                // constructor, so `zero` writes it. The scalar and vector cases below do the same.
                if (e.arg_count == 0) return zero(i.type);
                return type_name(i.type) + "(" + args_text(e) + ")";
            case CallKind::scalar_constructor:
                if (e.arg_count == 0) return zero(i.type);
                return conversion(i.type, m_.arg(e, 0));
            case CallKind::vector_constructor: {
                if (e.arg_count == 0) return zero(i.type);
                const ExprId first = m_.arg(e, 0);
                // A lone vector is a conversion between element types and may need the float to
                // integer helper. Other argument lists, such as `vec4(v, 1.0)` or a single scalar
                // for all components, mean the same in GLSL.
                if (e.arg_count == 1 && info(first).type.is_vector())
                    return conversion(i.type, first);
                return type_name(i.type) + "(" + args_text(e) + ")";
            }
            case CallKind::builtin:
                return builtin_call(e, i);
            default:
                return "0";
        }
    }

    std::string builtin_call(const Expr& e, const ExprInfo& i) {
        const Builtin& builtin = *i.builtin;
        switch (builtin.form) {
            case GlslForm::same_name:
                return std::string(builtin.name) + "(" + args_text(e) + ")";
            case GlslForm::abs:
                // GLSL has no `abs` for uint, and an unsigned value is its own absolute value.
                if (info(m_.arg(e, 0)).type.scalar == ScalarKind::u32) return expr(m_.arg(e, 0));
                return "abs(" + args_text(e) + ")";
            case GlslForm::clamp:
                // GLSL's `clamp` is undefined when the low bound exceeds the high one, so WGSL's
                // formula is spelled out. With value 3, low 5 and high 2, `max` gives 5 and `min`
                // then gives 2.
                return "min(max(" + expr(m_.arg(e, 0)) + ", " + expr(m_.arg(e, 1)) + "), " +
                       expr(m_.arg(e, 2)) + ")";
            case GlslForm::helper: {
                // Two builtins take this form, so anything that is not `select` becomes
                // `smoothstep`; a third would need its own case here.
                const Helper helper =
                    builtin.shape == BuiltinShape::select ? Helper::select : Helper::smoothstep;
                helpers_.need(helper, i.type.width, type_name(i.type));
                return helper_name(helper) + "(" + args_text(e) + ")";
            }
            case GlslForm::texture:
                // The texture and sampler arguments are not written as expressions: `i.pair`
                // already stands for both, and argument 2 holds the coordinates.
                return "texture(" + pair_value(i.pair) + ", " + expr(m_.arg(e, 2)) + ")";
            case GlslForm::texel_fetch: {
                // GLSL leaves a fetch outside the texture undefined; WGSL lets it return any
                // texel of the level, so the coordinates are clamped into it.
                const std::string name = pair_value(i.pair);
                const std::string level = "int(" + expr(m_.arg(e, 2)) + ")";
                // For a level of 256 by 128 texels, coordinates (500, -3) become (255, 0): the
                // size less one is the last valid texel on each axis.
                return "texelFetch(" + name + ", clamp(ivec2(" + expr(m_.arg(e, 1)) +
                       "), ivec2(0), textureSize(" + name + ", " + level + ") - 1), " + level + ")";
            }
        }
        return "0";
    }

    // Largest number of components `zero` writes in place. Raising it makes each mention of a
    // struct's zero value longer; it bounds the text that repeated uses can add.
    static constexpr std::uint64_t kInlineZeroComponents = 16;

    Dialect dialect_ = Dialect::gl330;
    const CheckedModule& c_;
    const Module& m_;
    std::vector<std::uint32_t> struct_position_;            // place of each struct in struct_order
    // These two maps and the set of locations below live as long as the emitter, so they join the
    // entry points of a module. They must not be reset for each shader, or a shared resource would
    // be listed twice.
    std::map<std::uint32_t, std::uint32_t> block_index_;    // binding -> uniform_blocks index
    std::map<std::uint32_t, std::uint32_t> sampled_index_;  // pair -> sampled_textures index
    std::set<std::uint32_t> vertex_locations_;
    // Per shader:
    HelperSet helpers_;
    // Text of the zero functions in the order they were completed, which puts each one after those
    // it calls.
    std::string zero_functions_;
    std::unordered_set<std::uint64_t> zero_written_;
    // Order of first use until `struct_declarations` sorts it.
    std::vector<std::uint32_t> used_structs_;
    std::vector<std::uint32_t> struct_epoch_;  // the shader (epoch_) that last named each struct
    std::uint32_t epoch_ = 0;
    std::vector<std::uint64_t> struct_components_;  // inline_components, 0 until computed
};

}  // namespace

// Expects a module that passed `check_entry_points`, since it works from `entry_points` and
// repeats none of those checks. Each call uses a fresh `Emitter`, so no binding records carry over
// between modules.
gpu::TranslatedModule emit_module(const CheckedModule& module) {
    return Emitter(module).run();
}

}  // namespace velto::gfx::wgsl

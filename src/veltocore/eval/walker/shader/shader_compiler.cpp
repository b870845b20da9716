#include "veltocore/eval/walker/shader/shader_compiler.hpp"

#include <array>
#include <cstdio>
#include <map>
#include <set>

#include "veltocore/eval/walker/shader/shader_functions.hpp"

namespace velto::core {
namespace {

using ast::ShaderExpr;

constexpr std::uint32_t kFirstImageBinding = 4;
constexpr std::uint32_t kImageBindings = 4;

void append_number(std::string& out, double value) {
    std::array<char, 64> small{};
    const int length = std::snprintf(small.data(), small.size(), "%.6f", value);
    if (length < static_cast<int>(small.size())) {
        out.append(small.data(), static_cast<std::size_t>(length));
        return;
    }
    // Huge magnitudes print every integer digit.
    std::string big(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(big.data(), big.size(), "%.6f", value);
    big.resize(static_cast<std::size_t>(length));
    out += big;
}

std::string_view builtin_name(ast::ShaderBuiltin which) {
    switch (which) {
        case ast::ShaderBuiltin::Image:
            return "IMAGE";
        case ast::ShaderBuiltin::Uv:
            return "UV";
        case ast::ShaderBuiltin::Screen:
            return "SCREEN";
        case ast::ShaderBuiltin::ScreenSize:
            return "SCREEN_SIZE";
        case ast::ShaderBuiltin::Time:
            return "TIME";
        case ast::ShaderBuiltin::Tick:
            return "TICK";
    }
    return "IMAGE";
}

char operator_char(ast::ShaderOp op) {
    switch (op) {
        case ast::ShaderOp::Add:
            return '+';
        case ast::ShaderOp::Sub:
            return '-';
        case ast::ShaderOp::Mul:
            return '*';
        case ast::ShaderOp::Div:
            return '/';
    }
    return '+';
}

// The template with its "{}" filled by the arguments in order; a missing one by `pad`.
void append_template(std::string& out, std::string_view pattern,
                     const std::vector<ShaderExpr>& args, std::string_view pad) {
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '{' && i + 1 < pattern.size() && pattern[i + 1] == '}') {
            if (next < args.size())
                append_shader_expr(out, args[next]);
            else
                out += pad;
            ++next;
            ++i;
        } else {
            out += pattern[i];
        }
    }
}

void append_call(std::string& out, const ShaderExpr::FuncCall& call) {
    const ShaderFunctionForm& form = shader_function_form(call.func);
    const std::size_t given = call.args.size();
    if (given >= form.arguments) {
        append_template(out, form.wgsl, call.args, form.fallback);
        return;
    }
    switch (form.short_call) {
        case ShortCall::PadEach:
            append_template(out, form.wgsl, call.args, form.fallback);
            return;
        case ShortCall::FirstOnly:
        case ShortCall::Random:
            if (given == 0) {
                out += form.fallback;
            } else if (form.short_call == ShortCall::Random) {
                append_template(out, kRandomOneArgument, call.args, form.fallback);
            } else {
                append_shader_expr(out, call.args.front());
            }
            return;
        case ShortCall::Whole:
            out += form.fallback;
            return;
    }
}

// Uniform slots, image bindings and numeric defaults, in declaration order; a name declared
// twice keeps its last declaration's. A COLOR takes a whole vec4: its slot is rounded up to a
// multiple of 4, so it never shares one with the NUMBER parameters before it.
struct ParamLayout {
    std::map<std::string, std::uint32_t> slots;
    std::map<std::string, std::uint32_t> bindings;
    gfxproto::FloatParams defaults;
};

ParamLayout lay_out(std::span<const ast::ShaderParam> params) {
    ParamLayout layout;
    std::uint32_t slot = 0;
    std::uint32_t binding = kFirstImageBinding;
    for (const ast::ShaderParam& param : params) {
        const std::string& name = param.name.text();
        switch (param.kind) {
            case ast::ShaderParamType::Number:
                layout.slots.insert_or_assign(name, slot);
                slot += 1;
                if (const auto* number =
                        std::get_if<ast::ShaderDefault::Number>(&param.default_value.node))
                    layout.defaults.insert_or_assign(name, static_cast<float>(number->value));
                break;
            case ast::ShaderParamType::Color:
                slot = (slot + 3) / 4 * 4;
                layout.slots.insert_or_assign(name, slot);
                slot += 4;
                break;
            case ast::ShaderParamType::Image:
                layout.bindings.insert_or_assign(name, binding);
                binding += 1;
                break;
        }
    }
    return layout;
}

constexpr std::string_view kHeader =
    "\n"
    "struct Uniforms {\n"
    "    time: f32,\n"
    "    tick: f32,\n"
    "    screen_width: f32,\n"
    "    screen_height: f32,\n"
    "    balpha: f32,\n"
    "    balpha_pad_a: f32,\n"
    "    balpha_pad_b: f32,\n"
    "    balpha_pad_c: f32,\n"
    "    params: array<vec4<f32>, 16>,\n"
    "};\n"
    "\n"
    "@group(0) @binding(0) var<uniform> uniforms: Uniforms;\n"
    "@group(0) @binding(1) var sprite_texture: texture_2d<f32>;\n"
    "@group(0) @binding(2) var sprite_sampler: sampler;\n"
    "@group(0) @binding(3) var target_texture: texture_2d<f32>;\n";

constexpr std::string_view kStages =
    "\n"
    "struct VertexOutput {\n"
    "    @builtin(position) position: vec4<f32>,\n"
    "    @location(0) uv: vec2<f32>,\n"
    "};\n"
    "\n"
    "@vertex\n"
    "fn vs_main(@location(0) pos: vec2<f32>, @location(1) uv: vec2<f32>) -> VertexOutput {\n"
    "    var out: VertexOutput;\n"
    "    out.position = vec4<f32>(pos, 0.0, 1.0);\n"
    "    out.uv = uv;\n"
    "    return out;\n"
    "}\n"
    "\n"
    "@fragment\n"
    "fn fs_main(in: VertexOutput) -> @location(0) vec4<f32> {\n"
    "    let uv = in.uv;\n"
    "    let IMAGE = textureSample(sprite_texture, sprite_sampler, uv);\n"
    "    let UV = uv;\n"
    "    let TIME = uniforms.time;\n"
    "    let TICK = uniforms.tick;\n"
    "    let SCREEN = in.position.xy;\n"
    "    let SCREEN_SIZE = vec2<f32>(uniforms.screen_width, uniforms.screen_height);\n";

void append_image_lines(std::string& out, const ParamLayout& layout) {
    for (std::uint32_t binding = kFirstImageBinding; binding < kFirstImageBinding + kImageBindings;
         ++binding) {
        out += "@group(0) @binding(";
        out += std::to_string(binding);
        out += ") var ";
        std::string_view name;
        for (const auto& [param, bound] : layout.bindings)
            if (bound == binding) name = param;
        if (name.empty()) {
            out += "user_image_";
            out += std::to_string(binding - kFirstImageBinding);
        } else {
            out += name;
        }
        out += "_texture: texture_2d<f32>;\n";
    }
}

void append_param_lines(std::string& out, std::span<const ast::ShaderParam> params,
                        const ParamLayout& layout) {
    static constexpr std::array<char, 4> kComponents{'x', 'y', 'z', 'w'};
    for (const ast::ShaderParam& param : params) {
        if (param.kind == ast::ShaderParamType::Image) continue;
        const std::uint32_t slot = layout.slots.at(param.name.text());
        out += "    let ";
        out += param.name.text();
        out += " = uniforms.params[";
        out += std::to_string(slot / 4);
        out += ']';
        if (param.kind == ast::ShaderParamType::Number) {
            out += '.';
            out += kComponents[slot % 4];
        }
        out += ";\n";
    }
}

}  // namespace

void append_shader_expr(std::string& out, const ShaderExpr& expression) {
    std::visit(
        [&](const auto& node) {
            using T = std::decay_t<decltype(node)>;
            if constexpr (std::is_same_v<T, ShaderExpr::Const>) {
                append_number(out, node.value);
            } else if constexpr (std::is_same_v<T, ShaderExpr::Builtin>) {
                out += builtin_name(node.which);
            } else if constexpr (std::is_same_v<T, ShaderExpr::Ident>) {
                out += node.name.text();
            } else if constexpr (std::is_same_v<T, ShaderExpr::Swizzle>) {
                append_shader_expr(out, *node.base);
                out += '.';
                out += node.components;
            } else if constexpr (std::is_same_v<T, ShaderExpr::Arith>) {
                out += '(';
                append_shader_expr(out, *node.left);
                out += ' ';
                out += operator_char(node.op);
                out += ' ';
                append_shader_expr(out, *node.right);
                out += ')';
            } else if constexpr (std::is_same_v<T, ShaderExpr::FuncCall>) {
                append_call(out, node);
            } else {
                out += "(-";
                append_shader_expr(out, *node.operand);
                out += ')';
            }
        },
        expression.node);
}

std::string shader_expr_to_wgsl(const ShaderExpr& expression) {
    std::string out;
    append_shader_expr(out, expression);
    return out;
}

CompiledShader compile_shader_block(std::string_view name, std::span<const ast::ShaderParam> params,
                                    std::span<const ast::ShaderStmt> statements) {
    ParamLayout layout = lay_out(params);
    std::string out;
    out.reserve(2048);
    out += "// Shader: ";
    out += name;
    out += '\n';
    out += kHeader;
    append_image_lines(out, layout);
    out += kStages;
    append_param_lines(out, params, layout);

    // The colour is the text of the last SET COLOR; assignments are written where they stand.
    const ShaderExpr* color = nullptr;
    std::set<std::string_view> declared;
    for (const ast::ShaderStmt& statement : statements) {
        if (const auto* set = std::get_if<ast::ShaderStmt::SetColor>(&statement.node)) {
            color = &set->value;
            continue;
        }
        const auto& assign = std::get<ast::ShaderStmt::Assign>(statement.node);
        out += declared.insert(assign.name.view()).second ? "    var " : "    ";
        out += assign.name.text();
        out += " = ";
        append_shader_expr(out, assign.value);
        out += ";\n";
    }
    out += "    let balpha_out = ";
    if (color)
        append_shader_expr(out, *color);
    else
        out += "IMAGE";
    out += ";\n";
    out += "    return vec4<f32>(balpha_out.rgb, balpha_out.a * uniforms.balpha);\n";
    out += "}\n";
    return CompiledShader{std::move(out), std::move(layout.slots), std::move(layout.bindings),
                          std::move(layout.defaults)};
}

CompiledShader compile_passthrough_shader() {
    const ast::ShaderStmt set_image{
        ast::ShaderStmt::SetColor{ShaderExpr{ShaderExpr::Builtin{ast::ShaderBuiltin::Image}}}};
    return compile_shader_block(kPassthroughShader, {}, std::span(&set_image, 1));
}

}  // namespace velto::core

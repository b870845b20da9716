/*
 * Builds the text of a WGSL module in one pass. Slots and bindings are fixed first, then come the
 * constant frame, the texture lines and a `let` for the parameters, and last the statements, which
 * one Emitter writes into a reused line buffer. The Emitter turns expression trees into text,
 * takes calls from the table of function forms and compares levels to decide on parentheses. Rows
 * too long for one expression leave `let` lines that must go out before their statement. A list of
 * places grows beside the text, one entry per line, so code that adds a line break must add an
 * entry too.
 */
#include "veltocore/eval/walker/shader/shader_compiler.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "veltocore/eval/walker/shader/shader_functions.hpp"
#include "veltogfx/wgsl/user_layout.hpp"

namespace velto::core {
namespace {

using ast::ShaderExpr;

using gfx::wgsl::kFirstImageBinding;
using gfx::wgsl::kImageBindings;

// Six decimals are written even for whole values: 2 becomes "2.000000", which WGSL reads as a
// float and not as an integer.
void append_number(std::string& out, double value) {
    std::array<char, 64> small{};
    const int length = std::snprintf(small.data(), small.size(), "%.6f", value);
    // snprintf returns the length of the full text without its terminator, so 63 characters still
    // fit the array and 64 do not.
    if (length < static_cast<int>(small.size())) {
        out.append(small.data(), static_cast<std::size_t>(length));
        return;
    }
    // Huge magnitudes print every integer digit.
    std::string big(static_cast<std::size_t>(length) + 1, '\0');
    // The extra byte is room for the terminator; the resize below drops it again.
    std::snprintf(big.data(), big.size(), "%.6f", value);
    big.resize(static_cast<std::size_t>(length));
    out += big;
}

// These names must match the `let` names at the top of fs_main in kStages, or an expression would
// use a name that is not defined.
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

// How tightly a piece of WGSL text holds together: an operand of a looser operator needs no
// parentheses, one of a tighter operator does.
enum class Level : std::uint8_t { Sum, Product, Unary, Primary };

Level operator_level(ast::ShaderOp op) {
    return op == ast::ShaderOp::Mul || op == ast::ShaderOp::Div ? Level::Product : Level::Sum;
}

// A call given fewer arguments than it uses can stand for its first argument alone.
const ShaderExpr* call_stands_for(const ShaderExpr::FuncCall& call) {
    // Has to agree with the FirstOnly case of Emitter::write, which writes just this argument:
    // MAX(a + b) comes out as a + b, so around it a sum's parentheses are needed, not a call's.
    const ShaderFunctionForm& form = shader_function_form(call.func);
    if (call.args.size() >= form.arguments || call.args.empty()) return nullptr;
    return form.short_call == ShortCall::FirstOnly ? &call.args.front() : nullptr;
}

// Levels are compared by their order in the enumeration, loosest first, so a new level has to be
// put at its right place there.
Level level_of(const ShaderExpr& expression) {
    if (const auto* arith = std::get_if<ShaderExpr::Arith>(&expression.node))
        return operator_level(arith->op);
    if (std::holds_alternative<ShaderExpr::Negate>(expression.node)) return Level::Unary;
    if (const auto* call = std::get_if<ShaderExpr::FuncCall>(&expression.node))
        if (const ShaderExpr* first = call_stands_for(*call)) return level_of(*first);
    // Names, literals, swizzles and calls stand on their own, and so do the fallback texts a short
    // call can become, such as 0.0 or IMAGE.
    return Level::Primary;
}

// Operators in a row of one level, as in a + b - c: longer rows go into `let` temporaries a
// segment at a time, so that no expression nests deeper than the engine's compiler allows.
constexpr std::size_t kRowSegment = 64;

// Appends to a string it does not own and which must outlive it. The statements of one module
// share an Emitter, so that the numbering of temporaries runs on and no two get the same name in
// fs_main.
class Emitter {
  public:
    explicit Emitter(std::string& out) : out_(out) {}

    // Lines the expressions written since the last call need before their statement.
    std::string take_prelude() { return std::exchange(prelude_, {}); }

    void expression(const ShaderExpr& expression) {
        std::visit([&](const auto& node) { write(node); }, expression.node);
    }

    // The expression, in parentheses when it holds together less tightly than `needed`.
    void operand(const ShaderExpr& expression, Level needed) {
        // With `needed` at Product, a + b becomes (a + b), while a * b and -a stay bare.
        if (level_of(expression) >= needed) {
            this->expression(expression);
            return;
        }
        out_ += '(';
        this->expression(expression);
        out_ += ')';
    }

  private:
    void write(const ShaderExpr::Const& node) { append_number(out_, node.value); }
    void write(const ShaderExpr::Builtin& node) { out_ += builtin_name(node.which); }
    void write(const ShaderExpr::Ident& node) { out_ += node.name.text(); }
    void write(const ShaderExpr::Swizzle& node) {
        // The dot applies to what stands directly before it: (a + b).xy needs its parentheses,
        // UV.x does not. Any other base, a call included, gets them.
        const bool named = std::holds_alternative<ShaderExpr::Builtin>(node.base->node) ||
                           std::holds_alternative<ShaderExpr::Ident>(node.base->node);
        if (named) {
            expression(*node.base);
        } else {
            out_ += '(';
            expression(*node.base);
            out_ += ')';
        }
        out_ += '.';
        out_ += node.components;
    }
    void write(const ShaderExpr::Negate& node) {
        out_ += '-';
        // Never two minus signs in a row: "--" is one token in WGSL.
        operand(*node.operand, Level::Primary);
    }
    void write(const ShaderExpr::Arith& node);
    void write(const ShaderExpr::FuncCall& call);
    void fill(std::string_view pattern, const std::vector<ShaderExpr>& args, std::string_view pad,
              bool factors);

    std::string& out_;
    // Finished `let` lines in order. A row nested in an operand is finished before the segment
    // around it, so each line uses only temporaries defined above it.
    std::string prelude_;
    // Runs on for the Emitter's whole life; take_prelude does not reset it.
    std::size_t temporaries_ = 0;
};

// A row of one level is walked along its left operands rather than recursively, so that a sum
// of many terms costs no stack depth.
void Emitter::write(const ShaderExpr::Arith& node) {
    const Level level = operator_level(node.op);
    // For a + b - c the tree is (a + b) - c: the row holds the minus, then the plus, and `first`
    // ends at a. Read backwards, the row gives + b, then - c.
    std::vector<const ShaderExpr::Arith*> row{&node};
    const ShaderExpr* first = &node.left.get();
    while (const auto* left = std::get_if<ShaderExpr::Arith>(&first->node)) {
        // In a * b + c the walk ends here at once: the product is `first` and is written as an
        // operand of the sum.
        if (operator_level(left->op) != level) break;
        row.push_back(left);
        first = &left->left.get();
    }
    std::string text;
    // The row is written into an empty out_ while the earlier text waits in `text`. Otherwise a
    // full segment moved to the prelude would take the start of the statement along.
    std::swap(text, out_);
    operand(*first, level);
    std::size_t in_segment = 0;
    for (auto step = row.rbegin(); step != row.rend(); ++step) {
        // A sum of 130 terms has 129 operators. Before the 65th, velto_row_1 takes the first 64;
        // before the 129th, velto_row_2 takes velto_row_1 and the next 64; the statement keeps
        // velto_row_2 plus the last term.
        if (in_segment == kRowSegment) {
            const std::string temporary = "velto_row_" + std::to_string(++temporaries_);
            prelude_ += "    let " + temporary + " = " + out_ + ";\n";
            out_ = temporary;
            in_segment = 0;
        }
        // The spaces matter: a negated right operand gets no parentheses, and a - -b must not run
        // together into "--".
        out_ += ' ';
        out_ += operator_char((*step)->op);
        out_ += ' ';
        // Rows group from the left: a right operand of the same level keeps its parentheses.
        const ShaderExpr& right = *(*step)->right;
        // Without parentheses a - (b - c) would become a - b - c, another value; a + b * c needs
        // none.
        if (level_of(right) <= level) {
            out_ += '(';
            expression(right);
            out_ += ')';
        } else {
            expression(right);
        }
        ++in_segment;
    }
    // After this swap out_ has the earlier text back and `text` holds the row.
    std::swap(text, out_);
    out_ += text;
}

// The template with its "{}" filled by the arguments in order; a missing one by `pad`.
void Emitter::fill(std::string_view pattern, const std::vector<ShaderExpr>& args,
                   std::string_view pad, bool factors) {
    // Arguments beyond the last "{}" are not written. Text right after a "{}" joins the argument:
    // with "{}_texture", hero gives hero_texture, the name that append_image_lines declares.
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '{' && i + 1 < pattern.size() && pattern[i + 1] == '}') {
            // Between commas a bare sum is fine, but next to * or / it has to be (a + b).
            if (next < args.size())
                operand(args[next], factors ? Level::Product : Level::Sum);
            else
                out_ += pad;
            ++next;
            ++i;
        } else {
            out_ += pattern[i];
        }
    }
}

void Emitter::write(const ShaderExpr::FuncCall& call) {
    const ShaderFunctionForm& form = shader_function_form(call.func);
    const std::size_t given = call.args.size();
    if (given >= form.arguments) {
        fill(form.wgsl, call.args, form.fallback, form.factors);
        return;
    }
    switch (form.short_call) {
        case ShortCall::PadEach:
            fill(form.wgsl, call.args, form.fallback, form.factors);
            return;
        case ShortCall::FirstOnly:
        case ShortCall::Random:
            // MIN() gives 0.0, MIN(a) gives a, and RND(a) fills the pattern that has a single
            // place.
            if (given == 0) {
                out_ += form.fallback;
            } else if (form.short_call == ShortCall::Random) {
                fill(kRandomOneArgument, call.args, form.fallback, form.factors);
            } else {
                expression(call.args.front());
            }
            return;
        case ShortCall::Whole:
            // The arguments that were given are dropped: VEC2(a) becomes vec2<f32>(0.0, 0.0).
            out_ += form.fallback;
            return;
    }
}

// Uniform slots, image bindings and defaults, in declaration order; a name declared twice keeps
// its last declaration's. A COLOR takes a whole vec4: its slot is rounded up to a multiple of 4,
// so it never shares one with the NUMBER parameters before it. Its green, blue and alpha have
// slots of their own under shader_color_component's names, so that a colour default or a
// colour argument reaches all four.
struct ParamLayout {
    std::map<std::string, std::uint32_t> slots;
    std::map<std::string, std::uint32_t> bindings;
    gfxproto::FloatParams defaults;

    // Clears all four component names whatever the new kind is. A COLOR declared again as a NUMBER
    // or an image would otherwise leave its ".G", ".B" and ".A" entries behind.
    void forget(const std::string& name) {
        for (std::size_t component = 0; component < 4; ++component) {
            const std::string key = shader_color_component(name, component);
            slots.erase(key);
            defaults.erase(key);
        }
        bindings.erase(name);
    }
};

ParamLayout lay_out(std::span<const ast::ShaderParam> params) {
    ParamLayout layout;
    // Both counters only go up: a name declared again gets a new slot or binding, and its old one
    // stays unused.
    std::uint32_t slot = 0;
    std::uint32_t binding = kFirstImageBinding;
    for (const ast::ShaderParam& param : params) {
        const std::string& name = param.name.text();
        layout.forget(name);
        switch (param.kind) {
            case ast::ShaderParamType::Number:
                layout.slots.insert_or_assign(name, slot);
                slot += 1;
                if (const auto* number =
                        std::get_if<ast::ShaderDefault::Number>(&param.default_value.node))
                    layout.defaults.insert_or_assign(name, static_cast<float>(number->value));
                break;
            case ast::ShaderParamType::Color: {
                // For NUMBER a, COLOR c, NUMBER b: a has slot 0, c is rounded from 1 up to 4 and
                // takes 4 to 7, and b gets 8.
                slot = (slot + 3) / 4 * 4;
                const auto* color =
                    std::get_if<ast::ShaderDefault::Color>(&param.default_value.node);
                const std::array<double, 4> given =
                    color ? std::array{color->red, color->green, color->blue, color->alpha}
                          : std::array{0.0, 0.0, 0.0, 0.0};
                for (std::size_t component = 0; component < 4; ++component) {
                    const std::string key = shader_color_component(name, component);
                    layout.slots.insert_or_assign(key, slot + component);
                    // A COLOR without a default still gets its four slots but no default entries;
                    // the zeros in `given` are not stored.
                    if (color)
                        layout.defaults.insert_or_assign(key, static_cast<float>(given[component]));
                }
                slot += 4;
                break;
            }
            case ast::ShaderParamType::Image:
                layout.bindings.insert_or_assign(name, binding);
                binding += 1;
                break;
        }
    }
    return layout;
}

// Text that can stand in a line comment: anything but printable ASCII is written as \xNN, so
// that no line break of any kind ends the comment and starts code.
void append_comment_text(std::string& out, std::string_view text) {
    static constexpr std::string_view kHex = "0123456789ABCDEF";
    for (const char c : text) {
        // As a signed char, a byte from 0x80 up would be negative and index kHex out of range. The
        // bytes C3 A9 give \xC3\xA9. A backslash becomes \x5C, so an escape can't be confused with
        // the same characters in a name.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            out += c;
            continue;
        }
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 0x0F];
    }
}

// The three pads after balpha fill up eight floats, 32 bytes, so that `params` starts on the
// 16-byte boundary its vec4 elements need. Its 16 vec4 make 64 slots, and slot / 4 picks the
// element.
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

// Leaves fs_main open: the parameter and statement lines become its body, and
// compile_shader_module writes the closing brace. The function forms use IMAGE, SCREEN_SIZE,
// sprite_texture and sprite_sampler by name, so a renaming has to reach them too.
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

// Each binding gets its line, used or not, so that every module declares the same number of
// textures. The second one without an image of the block is user_image_1_texture.
void append_image_lines(std::string& out, const ParamLayout& layout) {
    for (std::uint32_t binding = kFirstImageBinding; binding < kFirstImageBinding + kImageBindings;
         ++binding) {
        out += "@group(0) @binding(";
        out += std::to_string(binding);
        out += ") var ";
        std::string_view name;
        // lay_out gives each binding out once, so at most one name matches. Looping by reference
        // lets `name` view the map's own key and not a copy that ends with the loop.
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
                        const ParamLayout& layout, std::vector<ShaderBlockPlace>& places) {
    static constexpr std::array<char, 4> kComponents{'x', 'y', 'z', 'w'};
    for (const ast::ShaderParam& param : params) {
        const auto found = layout.slots.find(param.name.text());
        // An image, or a name whose last declaration is an image.
        if (param.kind == ast::ShaderParamType::Image || found == layout.slots.end()) continue;
        const std::uint32_t slot = found->second;
        out += "    let ";
        out += param.name.text();
        out += " = uniforms.params[";
        out += std::to_string(slot / 4);
        out += ']';
        // Slot 6 reads as params[1].z. A COLOR at slot 4 is the whole of params[1]; its slot is a
        // multiple of 4, so no component is named.
        if (param.kind == ast::ShaderParamType::Number) {
            out += '.';
            out += kComponents[slot % 4];
        }
        out += ";\n";
        places.push_back({param.line_offset, param.column});
    }
}

}  // namespace

std::string shader_expr_to_wgsl(const ShaderExpr& expression) {
    std::string out;
    Emitter emitter(out);
    emitter.expression(expression);
    // The `let` lines gather while the expression is written, so they can be taken only after it,
    // though they stand before it.
    return emitter.take_prelude() + out;
}

std::string shader_color_component(std::string_view name, std::size_t component) {
    static constexpr std::array<std::string_view, 4> kSuffixes{"", ".G", ".B", ".A"};
    // The remainder keeps the index inside the table. For Tint, component 0 gives Tint and
    // component 2 gives Tint.B.
    return std::string(name) + std::string(kSuffixes[component % 4]);
}

ShaderModule compile_shader_module(std::string_view name, std::span<const ast::ShaderParam> params,
                                   std::span<const ast::ShaderStmt> statements) {
    ParamLayout layout = lay_out(params);
    ShaderModule made;
    std::string& out = made.shader.wgsl;
    out.reserve(2048);
    out += "// Shader: ";
    append_comment_text(out, name);
    out += '\n';
    out += kHeader;
    append_image_lines(out, layout);
    out += kStages;
    // Every line so far is the frame's; the lines after it belong to a line of the block.
    made.places.assign(static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n')), {});
    append_param_lines(out, params, layout, made.places);

    // The colour is the text of the last SET COLOR; assignments are written where they stand.
    const ast::ShaderStmt* color = nullptr;
    std::set<std::string_view> declared;
    // The emitter keeps a reference to this string, so append_line empties it and the next
    // statement reuses it.
    std::string line;
    Emitter emitter(line);
    const auto append_line = [&](ShaderBlockPlace place) {
        std::string prelude = emitter.take_prelude();
        // Prelude lines get their statement's place as well: two `let` lines and the statement
        // make three entries.
        const auto lines =
            static_cast<std::size_t>(std::count(prelude.begin(), prelude.end(), '\n')) + 1;
        made.places.insert(made.places.end(), lines, place);
        out += prelude;
        out += line;
        line.clear();
    };
    for (const ast::ShaderStmt& statement : statements) {
        if (std::holds_alternative<ast::ShaderStmt::SetColor>(statement.node)) {
            // The SET COLOR kept is written after the loop, so it sees the values that all the
            // assignments leave, even those standing below it in the block.
            color = &statement;
            continue;
        }
        const auto& assign = std::get<ast::ShaderStmt::Assign>(statement.node);
        // The first assignment to a name declares it and later ones only store: "var x =
        // 1.000000;", then "x = 2.000000;".
        line += declared.insert(assign.name.view()).second ? "    var " : "    ";
        line += assign.name.text();
        line += " = ";
        emitter.expression(assign.value);
        line += ";\n";
        append_line({statement.line_offset, statement.column});
    }
    line += "    let balpha_out = ";
    if (color)
        emitter.expression(std::get<ast::ShaderStmt::SetColor>(color->node).value);
    else
        line += "IMAGE";
    line += ";\n";
    // Without a SET COLOR this line has no source in the block and gets the SHADER line's place.
    append_line(color ? ShaderBlockPlace{color->line_offset, color->column} : ShaderBlockPlace{});
    out += "    return vec4<f32>(balpha_out.rgb, balpha_out.a * uniforms.balpha);\n";
    out += "}\n";
    // One entry each for the return line and the closing brace; the 2 has to follow if lines are
    // added above.
    made.places.insert(made.places.end(), 2, ShaderBlockPlace{});
    // The maps are moved out only here, after the last code that reads the layout.
    made.shader.param_slots = std::move(layout.slots);
    made.shader.image_bindings = std::move(layout.bindings);
    made.shader.defaults = std::move(layout.defaults);
    return made;
}

CompiledShader compile_shader_block(std::string_view name, std::span<const ast::ShaderParam> params,
                                    std::span<const ast::ShaderStmt> statements) {
    return compile_shader_module(name, params, statements).shader;
}

CompiledShader compile_passthrough_shader() {
    // The span points at this local statement, which therefore has to live until the call returns.
    const ast::ShaderStmt set_image{
        ast::ShaderStmt::SetColor{ShaderExpr{ShaderExpr::Builtin{ast::ShaderBuiltin::Image}}}};
    return compile_shader_block(kPassthroughShader, {}, std::span(&set_image, 1));
}

}  // namespace velto::core

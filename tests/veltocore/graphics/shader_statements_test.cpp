// SHADER blocks as WGSL: whole modules against their expected text, every function of the
// shader language with full and short argument lists, the parentheses grouping needs, each
// module through the engine's WGSL validator, a hostile name; the checked translation and its
// problems in the game's words; then the SHADER and SET SPRITE SHADER statements on a scripted
// host.
#include <gtest/gtest.h>

#include "sprite_fixture.hpp"
#include "veltocore/eval/walker/shader/shader_compiler.hpp"
#include "veltocore/eval/walker/shader/shader_translation.hpp"
#include "veltogfx/wgsl/wgsl.hpp"

namespace velto::core::testing {
namespace {

// The frame every module shares, up to the image lines.
constexpr std::string_view kUniforms =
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

// From the vertex stage to the built-in names of the fragment stage.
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

// Ends a module: the rgb of balpha_out passes through unchanged and its alpha is multiplied by the
// balpha uniform. The body put before this text therefore has to declare balpha_out, even when the
// block sets no colour.
constexpr std::string_view kReturn =
    "    return vec4<f32>(balpha_out.rgb, balpha_out.a * uniforms.balpha);\n"
    "}\n";

// Declares the four image textures at bindings 4 to 7, going on from bindings 0 to 3 in kUniforms.
// With names[1] as MASK the second line reads "@group(0) @binding(5) var MASK_texture:
// texture_2d<f32>;".
std::string image_lines(const std::array<std::string_view, 4>& names) {
    std::string out;
    for (int i = 0; i < 4; ++i)
        out += "@group(0) @binding(" + std::to_string(4 + i) + ") var " + std::string(names[i]) +
               "_texture: texture_2d<f32>;\n";
    return out;
}

// Builds the expected module in the fixed order of the generated one: name line, uniforms, images,
// stages, body, return. The tests compare whole strings, so a changed space or line break in the
// generator fails them. The name goes in as it is, which suits names that need no escaping.
std::string module(std::string_view name, const std::array<std::string_view, 4>& images,
                   std::string_view body) {
    return "// Shader: " + std::string(name) + "\n" + std::string(kUniforms) + image_lines(images) +
           std::string(kStages) + std::string(body) + std::string(kReturn);
}

// The placeholder names of image bindings that no USE IMAGE claims. A module declares all four
// textures whatever the block uses, so a block with two images still has user_image_2 and
// user_image_3 in the last two places.
constexpr std::array<std::string_view, 4> kNoImages{"user_image_0", "user_image_1", "user_image_2",
                                                    "user_image_3"};

// Parses SHADER source and turns it into WGSL without an interpreter or a host. compile() and
// wgsl_of() both go through block(), and the parsed trees stay in the fixture so that references
// into them last for the whole test.
class ShaderBlocks : public ::testing::Test {
  protected:
    // Returns a reference into the tree just parsed, valid while the fixture lives. The SHADER
    // block must be the first statement: an empty program throws from at(0), another kind of
    // statement throws the error below.
    const ast::ShaderDef& block(std::string_view source) {
        programs.push_back(test::parse_program(source));
        const ast::ShaderDef* def = programs.back()->statements.at(0).kind.get_if<ast::ShaderDef>();
        if (def == nullptr) throw std::runtime_error("not a SHADER block");
        return *def;
    }
    // Takes the direct path, which produces text even for a block with mistakes; the validator
    // test below relies on that with an undeclared name. translate_shader_block is the path that
    // reports a ShaderProblem instead.
    CompiledShader compile(std::string_view source) {
        const ast::ShaderDef& def = block(source);
        return compile_shader_block("s", def.params, def.statements);
    }
    // The WGSL of one expression, written as the right-hand side of an assignment.
    std::string wgsl_of(std::string_view expression) {
        // The assignment to x is just a carrier that makes the parser accept a bare expression. It
        // has to be the first statement of the block, because the lookup below takes statement 0
        // and std::get throws if that is not an assignment.
        const ast::ShaderDef& def =
            block("SHADER \"s\"\nWHEN DRAWING\nx = " + std::string(expression) +
                  "\nEND WHEN\nEND SHADER");
        return shader_expr_to_wgsl(
            std::get<ast::ShaderStmt::Assign>(def.statements.at(0).node).value);
    }
    // Owns the parsed programs behind the references from block(). A test may parse many sources
    // in a row: when the vector grows it moves the shared pointers, not the programs they point
    // to.
    std::vector<std::shared_ptr<const ast::Program>> programs;
};

// The pass-through shader and an empty SHADER block must come out with the same body, differing
// just in the name line.
TEST_F(ShaderBlocks, PassThroughModule) {
    const CompiledShader shader = compile_passthrough_shader();
    EXPECT_EQ(shader.wgsl,
              module("__veltobasic_passthrough", kNoImages, "    let balpha_out = IMAGE;\n"));
    EXPECT_TRUE(shader.param_slots.empty());
    EXPECT_TRUE(shader.image_bindings.empty());
    // A block without SET COLOR shows the sprite's own image.
    EXPECT_EQ(compile("SHADER \"s\"\nEND SHADER").wgsl,
              module("s", kNoImages, "    let balpha_out = IMAGE;\n"));
}

// A slot number is four times the vec4 index plus the component. Here a and b take 0 and 1
// (params[0].x and .y), the colour skips 2 and 3 to start at 4 (params[1]), and d follows at 8
// (params[2].x).
TEST_F(ShaderBlocks, ParametersTakeSlotsAndBindings) {
    const CompiledShader shader = compile(
        "SHADER \"s\"\nUSE NUMBER a DEFAULT 2.5\nUSE NUMBER b\nUSE COLOR c DEFAULT RGB(1, 0, 0)\n"
        "USE NUMBER d DEFAULT 1\nUSE IMAGE noise\nUSE IMAGE mask\nWHEN DRAWING\n"
        "SET COLOR = SAMPLE(noise, UV) * c\nEND WHEN\nEND SHADER");
    // The colour starts a vec4 of its own rather than reading a and b.
    EXPECT_EQ(
        shader.wgsl,
        module("s", {"NOISE", "MASK", "user_image_2", "user_image_3"},
               "    let A = uniforms.params[0].x;\n"
               "    let B = uniforms.params[0].y;\n"
               "    let C = uniforms.params[1];\n"
               "    let D = uniforms.params[2].x;\n"
               "    let balpha_out = textureSample(NOISE_texture, sprite_sampler, UV) * C;\n"));
    // A colour's green, blue and alpha have slots of their own, so that all four reach it.
    EXPECT_EQ(shader.param_slots,
              (std::map<std::string, std::uint32_t>{
                  {"A", 0}, {"B", 1}, {"C", 4}, {"C.G", 5}, {"C.B", 6}, {"C.A", 7}, {"D", 8}}));
    // Image bindings count up from 4 in the order of the USE IMAGE lines and must agree with the
    // @binding numbers in the text, or a texture would be bound under the wrong name.
    EXPECT_EQ(shader.image_bindings,
              (std::map<std::string, std::uint32_t>{{"NOISE", 4}, {"MASK", 5}}));
    // Numeric defaults of NUMBER parameters, colour defaults of COLOR parameters (RGB: alpha 1).
    EXPECT_EQ(
        shader.defaults,
        (gfxproto::FloatParams{
            {"A", 2.5f}, {"C", 1.0f}, {"C.G", 0.0f}, {"C.B", 0.0f}, {"C.A", 1.0f}, {"D", 1.0f}}));

    // Slots after a colour go on from its vec4; a redeclared name keeps its last declaration,
    // and a default of the other kind is not recorded.
    const CompiledShader again = compile(
        "SHADER \"s\"\nUSE COLOR c DEFAULT RGBA(1, 0.5, 0.25, 0.5)\nUSE NUMBER n\n"
        "USE NUMBER n DEFAULT 3\nUSE IMAGE i DEFAULT 2\nUSE NUMBER k DEFAULT RGB(1, 1, 1)\n"
        "USE COLOR w DEFAULT 1\nEND SHADER");
    // Traced: c fills 0 to 3, the first n takes 4 and the second n takes 5, which is the one
    // recorded. The image i uses no slot, k takes 6, and w rounds 7 up to 8. Slot 4 stays reserved
    // but has no name.
    EXPECT_EQ(again.param_slots, (std::map<std::string, std::uint32_t>{{"C", 0},
                                                                       {"C.G", 1},
                                                                       {"C.B", 2},
                                                                       {"C.A", 3},
                                                                       {"N", 5},
                                                                       {"K", 6},
                                                                       {"W", 8},
                                                                       {"W.G", 9},
                                                                       {"W.B", 10},
                                                                       {"W.A", 11}}));
    // K and W have slots but no defaults, since a colour was given for a number and a number for a
    // colour. The number given for the image i is left out in the same way.
    EXPECT_EQ(again.defaults,
              (gfxproto::FloatParams{
                  {"C", 1.0f}, {"C.G", 0.5f}, {"C.B", 0.25f}, {"C.A", 0.5f}, {"N", 3.0f}}));
}

// The first assignment to a name declares a var and later ones reuse it, because WGSL refuses a
// second declaration in the same scope. The first SET COLOR leaves no text at all, and the last is
// written after every assignment, even after y, which follows it in the source.
TEST_F(ShaderBlocks, AssignmentsInOrderAndTheLastColourWins) {
    EXPECT_EQ(compile("SHADER \"s\"\nWHEN DRAWING\nx = 1\nSET COLOR = RGB(x, 0, 0)\n"
                      "x = x + 0.5\nSET COLOR = RGBA(x, x, 0.25, 1)\ny = -x\nEND WHEN\nEND SHADER")
                  .wgsl,
              module("s", kNoImages,
                     "    var X = 1.000000;\n"
                     "    X = X + 0.500000;\n"
                     "    var Y = -X;\n"
                     "    let balpha_out = vec4<f32>(X, X, 0.250000, 1.000000);\n"));
}

// A call with too few arguments still gives usable text: a neutral constant, the sprite's IMAGE,
// or its first argument, as in MIN(3). Surplus arguments are dropped, so MAX(1, 2, 3) compares
// just 1 and 2.
TEST_F(ShaderBlocks, EveryFunctionWithFullAndShortArguments) {
    struct Case {
        const char* expression;
        const char* wgsl;
    };
    // Numbers from the source are printed with six decimals, while constants the translator adds
    // itself are short. That is why RGB(1, 2, 3) ends in 1.0 and not 1.000000.
    const Case cases[] = {
        {"RGBA(1, 2, 3, 4)", "vec4<f32>(1.000000, 2.000000, 3.000000, 4.000000)"},
        {"RGBA(1, 2, 3)", "vec4<f32>(0.0, 0.0, 0.0, 1.0)"},
        {"RGB(1, 2, 3)", "vec4<f32>(1.000000, 2.000000, 3.000000, 1.0)"},
        {"RGB(1)", "vec4<f32>(0.0, 0.0, 0.0, 1.0)"},
        {"SIN(TIME)", "sin(TIME)"},
        {"SIN()", "sin(0.0)"},
        {"COS(TICK)", "cos(TICK)"},
        {"COS()", "cos(0.0)"},
        {"ABS(-1)", "abs(-1.000000)"},
        {"ABS()", "abs(0.0)"},
        {"FLOOR(2.5)", "floor(2.500000)"},
        {"FLOOR()", "floor(0.0)"},
        {"FRACT(UV.x)", "fract(UV.x)"},
        {"FRACT()", "fract(0.0)"},
        {"LENGTH(UV)", "length(UV)"},
        {"LENGTH()", "length(0.0)"},
        {"SQRT(4)", "sqrt(4.000000)"},
        {"SQRT()", "sqrt(0.0)"},
        {"NORMALIZE(UV)", "normalize(UV)"},
        {"NORMALIZE()", "normalize(vec2<f32>(1.0, 0.0))"},
        {"MIN(1, 2)", "min(1.000000, 2.000000)"},
        {"MIN(3)", "3.000000"},
        {"MIN()", "0.0"},
        {"MAX(1, 2, 3)", "max(1.000000, 2.000000)"},
        {"MAX(UV.y)", "UV.y"},
        {"POW(2, 3)", "pow(2.000000, 3.000000)"},
        {"POW()", "0.0"},
        {"CLAMP(UV.x, 0, 1)", "clamp(UV.x, 0.000000, 1.000000)"},
        {"CLAMP(1, 2)", "1.000000"},
        {"CLAMP()", "0.0"},
        {"MIX(IMAGE, IMAGE, 0.5)", "mix(IMAGE, IMAGE, 0.500000)"},
        {"MIX(IMAGE)", "IMAGE"},
        {"DOT(UV, UV)", "dot(UV, UV)"},
        {"DOT(UV)", "0.0"},
        {"STEP(0.5, UV.x)", "step(0.500000, UV.x)"},
        {"STEP()", "0.0"},
        {"SMOOTHSTEP(0, 1, UV.x)", "smoothstep(0.000000, 1.000000, UV.x)"},
        {"SMOOTHSTEP(0, 1)", "0.0"},
        {"SAMPLE(noise, UV)", "textureSample(NOISE_texture, sprite_sampler, UV)"},
        {"SAMPLE(noise)", "IMAGE"},
        {"OWNTEXTURE(UV * 2)", "textureSample(sprite_texture, sprite_sampler, UV * 2.000000)"},
        {"OWNTEXTURE()", "IMAGE"},
        {"PX(4, 8)", "vec2<f32>(4.000000 / SCREEN_SIZE.x, 8.000000 / SCREEN_SIZE.y)"},
        {"PX(4)", "vec2<f32>(0.0, 0.0)"},
        {"VEC2(1, 2)", "vec2<f32>(1.000000, 2.000000)"},
        {"VEC2(1)", "vec2<f32>(0.0, 0.0)"},
        {"VEC3(1, 2, 3)", "vec3<f32>(1.000000, 2.000000, 3.000000)"},
        {"VEC3()", "vec3<f32>(0.0, 0.0, 0.0)"},
        {"VEC4(1, 2, 3, 4)", "vec4<f32>(1.000000, 2.000000, 3.000000, 4.000000)"},
        {"VEC4(1, 2, 3)", "vec4<f32>(0.0, 0.0, 0.0, 1.0)"},
        {"RND(UV.x)", "fract(sin(UV.x * 78.233) * 43758.5453)"},
        {"RND(UV.x, UV.y, 3)", "fract(sin(UV.x * 12.9898 + UV.y * 78.233) * 43758.5453)"},
        {"RND()", "0.0"},
        // The rest of the language.
        {"SCREEN_SIZE.xy", "SCREEN_SIZE.xy"},
        {"speed", "SPEED"},
    };
    // Only the text is compared here, so a row may use names that nothing declares, such as noise
    // or speed; they come out in upper case. The streamed expression tells which row failed.
    for (const Case& c : cases) EXPECT_EQ(wgsl_of(c.expression), c.wgsl) << c.expression;
}

// * and / before + and -, each grouped from the left; the text keeps only the parentheses that
// grouping needs, so that the shading language groups it the same way.
TEST_F(ShaderBlocks, OnlyTheParenthesesGroupingNeeds) {
    struct Case {
        const char* expression;
        const char* wgsl;
    };
    // Parentheses matter on the right of - and /: with 5, 3 and 1, a - (b - c) is 3 but a - b - c
    // is 1. A doubled minus is written -(-A) because WGSL reads "--" as a token of its own. A
    // component read keeps them around a product or a call, not around a plain name.
    const Case cases[] = {
        {"0.25 + SCREEN.x / 2 - 1 * 3", "0.250000 + SCREEN.x / 2.000000 - 1.000000 * 3.000000"},
        {"a - b - c", "A - B - C"},
        {"a - (b - c)", "A - (B - C)"},
        {"a / b * c", "A / B * C"},
        {"a / (b * c)", "A / (B * C)"},
        {"(a + b) * c", "(A + B) * C"},
        {"a * (b + c) / d", "A * (B + C) / D"},
        {"-(a + b)", "-(A + B)"},
        {"-a * b", "-A * B"},
        {"a * -b", "A * -B"},
        {"a - -b", "A - -B"},
        {"--a", "-(-A)"},
        {"((a))", "A"},
        {"(IMAGE * 2).rgb", "(IMAGE * 2.000000).rgb"},
        {"(uv).x", "UV.x"},
        {"(OWNTEXTURE(UV)).a", "(textureSample(sprite_texture, sprite_sampler, UV)).a"},
        // The arguments of RND and PX stand as operands of * and / in their text.
        {"RND(a + b)", "fract(sin((A + B) * 78.233) * 43758.5453)"},
        {"RND(a, b * c)", "fract(sin(A * 12.9898 + B * C * 78.233) * 43758.5453)"},
        {"PX(a - 1, b)", "vec2<f32>((A - 1.000000) / SCREEN_SIZE.x, B / SCREEN_SIZE.y)"},
        // A short call that stands for its first argument groups as that argument.
        {"MIN(a + b) * c", "(A + B) * C"},
        {"MIX(a + b, c)", "A + B"},
        {"SIN(a + b) * c", "sin(A + B) * C"},
    };
    for (const Case& c : cases) EXPECT_EQ(wgsl_of(c.expression), c.wgsl) << c.expression;
}

// Long rows of one operator are split over helper lets named velto_row_N, each starting from the
// one before. The value must stay that of a single row grouped from the left, since regrouping
// would change floating-point rounding and, for - or /, the result itself.
TEST_F(ShaderBlocks, ALongSumIsCompiledInPieces) {
    std::string terms = "x = UV.x";
    // Counting from 1 gives 299 additions after UV.x, so 300 operands in all; the product below is
    // built to the same length.
    for (int i = 1; i < 300; ++i) terms += " + 0.001";
    std::string factors = "y = 1";
    for (int i = 1; i < 300; ++i) factors += " * UV.y";
    const ast::ShaderDef& def = block("SHADER \"s\"\nWHEN DRAWING\n" + terms + "\n" + factors +
                                      "\nSET COLOR = RGB(x, y, 0)\nEND WHEN\nEND SHADER");
    // Uses the checked translation, so the long rows also have to pass everything that can turn a
    // block into a ShaderProblem. The std::get in the failure message is evaluated only when the
    // assertion fails; on success it would throw.
    const ShaderTranslation translated = translate_shader_block("s", def);
    ASSERT_TRUE(std::holds_alternative<CompiledShader>(translated))
        << std::get<ShaderProblem>(translated).message;
    const std::string& wgsl = std::get<CompiledShader>(translated).wgsl;
    // Still one row grouped from the left: each piece goes on from the one before.
    EXPECT_NE(wgsl.find("    let velto_row_1 = UV.x + 0.001000 + "), std::string::npos);
    // Row 2 opens with velto_row_1 as its leftmost operand, which keeps the grouping. X ends on
    // velto_row_4, so the sum needs four helpers; for Y the test leaves the number open.
    EXPECT_NE(wgsl.find("    let velto_row_2 = velto_row_1 + 0.001000"), std::string::npos);
    EXPECT_NE(wgsl.find("    var X = velto_row_4 + 0.001000"), std::string::npos);
    EXPECT_NE(wgsl.find("    var Y = velto_row_"), std::string::npos);
    // Pieces joined by nesting would show up as doubled opening parentheses, which nothing else in
    // this module contains.
    EXPECT_EQ(wgsl.find("(("), std::string::npos);
}

// A name is the text of the first comment line and nothing else: line breaks of every kind in
// it cannot add code to the module.
TEST_F(ShaderBlocks, TheNameCannotAddCode) {
    // The name mixes a line feed, a carriage return, the Unicode line separator and next-line
    // characters, a backslash, a tab and a comment end. WGSL ends a // comment at each of those
    // line breaks, so one left as it is would turn the rest of the name into code.
    const std::string hostile =
        "glow\nfn sin(x: f32) -> f32 { loop {} }\r\n@fragment\u2028\u0085\\x\t*/";
    const CompiledShader shader = compile_shader_block(hostile, {}, {});
    // Cutting at the first line feed is part of the check: if the name kept a raw one, this line
    // would stop after "glow" and the comparison would fail. Escapes are written byte by byte in
    // UTF-8, so U+2028 becomes \xE2\x80\xA8, and the backslash becomes \x5C so that a name cannot
    // imitate an escape.
    const std::string first_line = shader.wgsl.substr(0, shader.wgsl.find('\n'));
    EXPECT_EQ(first_line,
              "// Shader: glow\\x0Afn sin(x: f32) -> f32 { loop {} }\\x0D\\x0A@fragment\\xE2\\x80"
              "\\xA8\\xC2\\x85\\x5Cx\\x09*/");
    // With the first line removed, the module must equal that of the harmless name "glow", so the
    // name has no influence on any later line.
    EXPECT_EQ(
        shader.wgsl.substr(first_line.size()),
        compile_shader_block("glow", {}, {}).wgsl.substr(std::string("// Shader: glow").size()));
    const Result<gfx::gpu::TranslatedModule> translated =
        gfx::wgsl::translate_user_shader({"glow", shader.wgsl});
    EXPECT_TRUE(translated) << (translated ? "" : translated.error());
}

// A mistake in a block is told in the game's words, at the line of the block where it is.
TEST_F(ShaderBlocks, MistakesAreToldAtTheirLineInTheGamesWords) {
    struct Case {
        const char* body;  // the lines after SHADER "s"
        std::uint32_t line_offset;
        const char* message;
    };
    // Names are checked in statement order, so x = y fails although y is assigned on the next
    // line. The messages are matched as fragments, which lets the last row leave open what the
    // engine's compiler says after "cannot be drawn: ".
    const Case cases[] = {
        {"WHEN DRAWING\nSET COLOR = IMAGE * glow\nEND WHEN", 2, "GLOW is not defined"},
        {"WHEN DRAWING\nx = y\ny = 1\nEND WHEN", 2, "Y is not defined"},
        {"USE COLOR tint\nWHEN DRAWING\n\n  SET COLOR = IMAGE * UV\nEND WHEN", 4,
         "'*' cannot combine a colour (VEC4) with a VEC2"},
        {"WHEN DRAWING\nSET COLOR = UV.x + UV\nEND WHEN", 2,
         "SET COLOR needs a colour (VEC4), not a VEC2"},
        {"WHEN DRAWING\nv = VEC3(1, 2, 3) + UV\nEND WHEN", 2,
         "'+' cannot combine a VEC3 with a VEC2"},
        {"WHEN DRAWING\nx = UV.z\nEND WHEN", 2, "'.z' reads a component that a VEC2 does not have"},
        {"WHEN DRAWING\nx = TIME.x\nEND WHEN", 2,
         "'.x' needs a vector or a colour, and its value is a number"},
        {"WHEN DRAWING\nx = IMAGE.xg\nEND WHEN", 2, "'.xg' mixes the letters x y z w with r g b a"},
        {"WHEN DRAWING\nSET COLOR = UV.x\nEND WHEN", 2,
         "SET COLOR needs a colour (VEC4), not a number"},
        {"WHEN DRAWING\nx = 1\nx = UV\nEND WHEN", 3, "X holds a number and cannot take a VEC2"},
        {"USE NUMBER speed\nWHEN DRAWING\nspeed = 2\nEND WHEN", 3,
         "SPEED is a parameter of the shader; WHEN DRAWING cannot change it"},
        {"WHEN DRAWING\ntime = 2\nEND WHEN", 2, "TIME is a built-in value and cannot be set"},
        {"USE NUMBER tick\nEND SHADER", 1, "a parameter cannot be called TICK"},
        {"USE NUMBER a\nUSE COLOR a\nEND SHADER", 2, "USE declares A a second time"},
        {"USE IMAGE a\nUSE IMAGE b\nUSE IMAGE c\nUSE IMAGE d\nUSE IMAGE e", 5,
         "a shader takes at most 4 USE IMAGE parameters"},
        {"USE IMAGE noise\nWHEN DRAWING\nSET COLOR = noise\nEND WHEN", 3,
         "NOISE is an image; read its colours with SAMPLE(NOISE, UV)"},
        {"USE NUMBER noise\nWHEN DRAWING\nSET COLOR = SAMPLE(noise, UV)\nEND WHEN", 3,
         "SAMPLE reads a USE IMAGE parameter, named as its first argument"},
        {"USE IMAGE noise\nWHEN DRAWING\nSET COLOR = SAMPLE(noise, TIME)\nEND WHEN", 3,
         "SAMPLE needs a VEC2 coordinate such as UV, not a number"},
        {"WHEN DRAWING\nSET COLOR = RGB(UV, 0, 1)\nEND WHEN", 2,
         "RGB takes numbers, and its argument 1 is a VEC2"},
        {"WHEN DRAWING\nx = MIN(UV, 0.5)\nEND WHEN", 2,
         "MIN needs values of one size, not a VEC2 and a number"},
        {"WHEN DRAWING\nSET COLOR = MIX(IMAGE, IMAGE, UV)\nEND WHEN", 2,
         "MIX blends by a number or by a colour (VEC4), not by a VEC2"},
        {"WHEN DRAWING\nx = DOT(1, 2)\nEND WHEN", 2, "DOT needs two vectors, not two numbers"},
        {"WHEN DRAWING\nx = NORMALIZE(TIME)\nEND WHEN", 2,
         "NORMALIZE needs a vector, not a number"},
        // What only the engine's compiler finds is still placed at its line.
        {"WHEN DRAWING\nx = 1\ny = 1 / 0\nEND WHEN", 3, "cannot be drawn: "},
    };
    // END SHADER is added where a body lacks it; rows that test USE lines alone mostly bring their
    // own.
    for (const Case& c : cases) {
        const ast::ShaderDef& def =
            block("SHADER \"s\"\n" + std::string(c.body) +
                  (std::string_view(c.body).ends_with("END SHADER") ? "" : "\nEND SHADER"));
        const ShaderTranslation translated = translate_shader_block("s", def);
        const auto* problem = std::get_if<ShaderProblem>(&translated);
        ASSERT_NE(problem, nullptr) << c.body;
        EXPECT_EQ(problem->line_offset, c.line_offset) << c.body;
        // Calling rfind with position 0 looks for a prefix only. Two openings are allowed: the
        // colon form for a mistake found in the block, and the form without it for "Shader 's'
        // cannot be drawn: ".
        EXPECT_EQ(problem->message.rfind("Shader 's': ", 0) == 0 ||
                      problem->message.rfind("Shader 's' ", 0) == 0,
                  true)
            << problem->message;
        EXPECT_NE(problem->message.find(c.message), std::string::npos) << c.body << "\n"
                                                                       << problem->message;
        EXPECT_FALSE(problem->hint.empty()) << c.body;
        // Never the WGSL the block became.
        EXPECT_EQ(problem->message.find("vec4<f32>"), std::string::npos) << problem->message;
    }
    // Sound blocks, and the column of an indented line.
    const ast::ShaderDef& sound = block(
        "SHADER \"s\"\nUSE COLOR tint DEFAULT RGB(1, 0, 0)\nWHEN DRAWING\np = UV * 2 - 1\n"
        "d = 1 - LENGTH(p)\nSET COLOR = MIX(IMAGE, tint, CLAMP(d, 0, 1)) * VEC4(1, 1, 1, d)\n"
        "END WHEN\nEND SHADER");
    // The sound block mixes vectors with numbers on purpose: UV * 2 - 1 stays a VEC2 and LENGTH(p)
    // turns it into a number, so the checker must not refuse such pairs along with the real
    // mismatches above.
    EXPECT_TRUE(std::holds_alternative<CompiledShader>(translate_shader_block("s", sound)));
    const ast::ShaderDef& indented =
        block("SHADER \"s\"\nWHEN DRAWING\n    SET COLOR = UV\nEND WHEN\nEND SHADER");
    const ShaderTranslation refused = translate_shader_block("s", indented);
    ASSERT_TRUE(std::holds_alternative<ShaderProblem>(refused));
    // Columns count from 1 and point at the statement, not at the wrong expression: four spaces
    // put SET at column 5.
    EXPECT_EQ(std::get<ShaderProblem>(refused).column, 5u);
}

// The text tests cannot tell whether WGSL accepts a module, so these blocks go through the real
// validator. The second one uses most functions in a single block, with types that have to agree
// throughout, such as p as a VEC2 coordinate for OWNTEXTURE.
TEST_F(ShaderBlocks, ModulesPassTheEnginesValidator) {
    const char* blocks[] = {
        "SHADER \"s\"\nEND SHADER",
        "SHADER \"s\"\nUSE NUMBER a DEFAULT 2\nUSE NUMBER b\nUSE COLOR tint\nUSE NUMBER d\n"
        "USE IMAGE noise\nWHEN DRAWING\nn = SAMPLE(noise, UV + VEC2(SIN(TIME), COS(TICK)))\n"
        "g = MIX(IMAGE, n * tint, CLAMP(a * b + d, 0, 1))\nk = SMOOTHSTEP(0, 1, LENGTH(UV - 0.5))\n"
        "r = RND(UV.x, UV.y) + RND(SCREEN.x) + STEP(0.5, FRACT(FLOOR(SCREEN.y) / 2))\n"
        "p = PX(SCREEN.x, SCREEN.y) + NORMALIZE(SCREEN_SIZE) * DOT(UV, UV)\n"
        "q = POW(ABS(MAX(MIN(r, 1), 0)), SQRT(2))\n"
        "SET COLOR = RGBA(g.r * k, g.g, (OWNTEXTURE(p)).b * q, g.a)\nEND WHEN\nEND SHADER",
        "SHADER \"s\"\nWHEN DRAWING\nc = VEC4(1, 0, 0, 1)\nc = c * 0.5\nv = VEC3(1, 2, 3)\n"
        "SET COLOR = RGB(v.x, v.y, -c.z)\nEND WHEN\nEND SHADER",
    };
    for (const char* source : blocks) {
        // Goes through the unchecked path, so it is the validator and not the block checker that
        // judges the text.
        const CompiledShader shader = compile(source);
        const Result<gfx::gpu::TranslatedModule> translated =
            gfx::wgsl::translate_user_shader({"s", shader.wgsl});
        EXPECT_TRUE(translated) << source << "\n" << (translated ? "" : translated.error());
    }
    const Result<gfx::gpu::TranslatedModule> pass =
        gfx::wgsl::translate_user_shader({kPassthroughShader, compile_passthrough_shader().wgsl});
    EXPECT_TRUE(pass) << (pass ? "" : pass.error());

    // A name no parameter declares.
    const CompiledShader bad =
        compile("SHADER \"s\"\nWHEN DRAWING\nSET COLOR = IMAGE * glow\nEND WHEN\nEND SHADER");
    // The same mistake as the first row of the table above, but without the checker in front. The
    // engine then answers in its own terms about the WGSL, with the name in upper case as the
    // module has it.
    const Result<gfx::gpu::TranslatedModule> refused =
        gfx::wgsl::translate_user_shader({"s", bad.wgsl});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().rfind("WGSL compile failed for shader 's':\n", 0), 0u)
        << refused.error();
    EXPECT_NE(refused.error().find("GLOW"), std::string::npos) << refused.error();
}

// ---- the statements

class ShaderStatements : public SpriteTest {};

// Defining "Glow" twice sends two CreateShader requests and reports nothing, so a later block with
// the same name is allowed. The shader name keeps its case, while parameter and image names arrive
// in upper case as POWER and NOISE.
TEST_F(ShaderStatements, ShaderRegistersTheModule) {
    const std::vector<gfxproto::CreateShader> sent = draw_of<gfxproto::CreateShader>(
        "SHADER \"Glow\"\nUSE NUMBER power DEFAULT 2\nUSE IMAGE noise\nWHEN DRAWING\n"
        "SET COLOR = IMAGE * power\nEND WHEN\nEND SHADER\n"
        "SHADER \"Glow\"\nEND SHADER");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].name, "Glow");
    EXPECT_NE(sent[0].wgsl.find("// Shader: Glow\n"), std::string::npos);
    EXPECT_NE(sent[0].wgsl.find("let balpha_out = IMAGE * POWER;"), std::string::npos);
    EXPECT_EQ(sent[0].param_slots, (std::map<std::string, std::uint32_t>{{"POWER", 0}}));
    EXPECT_EQ(sent[0].image_bindings, (std::map<std::string, std::uint32_t>{{"NOISE", 4}}));
    EXPECT_EQ(sent[0].defaults, (gfxproto::FloatParams{{"POWER", 2.0f}}));
    EXPECT_TRUE(reports().empty());
}

// An empty program is enough, since this registration belongs to starting a run and not to a
// statement. The window has to come first in the traffic.
TEST_F(ShaderStatements, TheRunRegistersThePassThroughShaderAfterTheScreen) {
    run("");
    const std::vector<std::string> kinds = host.kinds();
    ASSERT_GE(kinds.size(), 2u);
    EXPECT_EQ(kinds[0], "CreateWindow");
    const std::vector<gfxproto::CreateShader> shaders = host.sent<gfxproto::CreateShader>();
    ASSERT_EQ(shaders.size(), 1u);
    EXPECT_EQ(shaders[0].name, kPassthroughShader);
    EXPECT_EQ(shaders[0].wgsl, compile_passthrough_shader().wgsl);
}

TEST_F(ShaderStatements, EngineRefusalIsReported) {
    // Replies queue per kind and are used in order. Without this Ack for the pass-through shader,
    // the error below would go to that one instead of to the program's own SHADER block.
    host.reply_next<gfxproto::CreateShader>(gfxproto::GfxEvent(ev::Ack{}));  // pass-through
    host.reply_next<gfxproto::CreateShader>(
        gfxproto::GfxEvent(ev::Error{"bad WGSL", std::nullopt, std::nullopt, std::nullopt}));
    run("SHADER \"x\"\nEND SHADER");
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_NE(reports()[0].find("Failed to create shader 'x': bad WGSL"), std::string::npos)
        << reports()[0];
}

// The type of the value decides where an argument goes: numbers to the float parameters, strings
// to the images. The computed string "1" is therefore an image name and not a number. When @power
// is given twice the later value, 3, is the one sent.
TEST_F(ShaderStatements, SetSpriteShaderSplitsNumbersAndImages) {
    const std::vector<gfxproto::SetSpriteShader> sent = draw_of<gfxproto::SetSpriteShader>(
        "ENABLE SPRITE 65539\nSET SPRITE 3 SHADER \"glow\", @power = 2, @Tex = \"noise\", "
        "@power = 3, @flag = \"1\" + \"\"\nSET SPRITE 3 SHADER NONE");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(text_of(sent[0]),
              text_of(gfxproto::SetSpriteShader{
                  3, "glow", {{"POWER", 3.0f}}, {{"TEX", "noise"}, {"FLAG", "1"}}}));
    // NONE is sent as a request without a name and with both maps empty, which differs from a
    // shader with an empty name.
    EXPECT_EQ(text_of(sent[1]), text_of(gfxproto::SetSpriteShader{3, std::nullopt, {}, {}}));
    // Taking the shader off leaves the world's record alone.
    EXPECT_TRUE(world().get_sprite(3)->shaders.contains("glow"));
    EXPECT_TRUE(reports().empty());
}

TEST_F(ShaderStatements, AMistakeInTheBlockIsTheGamesErrorAtItsLine) {
    run("PRINT 1\nSHADER \"glow\"\n  USE NUMBER power\n  WHEN DRAWING\n"
        "    SET COLOR = IMAGE * power * tint\n  END WHEN\nEND SHADER\nPRINT 2");
    ASSERT_EQ(sink->reports().size(), 1u);
    const ErrorReport report = sink->reports()[0];
    EXPECT_EQ(report.keyword, "SHADER");
    EXPECT_EQ(report.message, "Shader 'glow': TINT is not defined");
    EXPECT_EQ(report.line, 5u);
    EXPECT_EQ(report.column, 5u);
    const std::string friendly = report.friendly_message.value_or("");
    // A missing friendly message counts as an empty text here, so this checks just that a mistake
    // in the game is not described as a bug.
    EXPECT_EQ(friendly.find("bug"), std::string::npos) << friendly;
    // Only the pass-through shader reached the engine, and the run stopped there.
    EXPECT_EQ(host.sent<gfxproto::CreateShader>().size(), 1u);
    // One Print means that PRINT 1 had run before the block was refused: blocks are translated
    // when the run reaches them, not before it starts.
    EXPECT_EQ(host.sent<gfxproto::Print>().size(), 1u);
}

// Colour arguments arrive whole: a coordinate or an array of numbers fills red, green, blue and
// alpha (1 when only three are given); a number after a colour replaces all of it.
TEST_F(ShaderStatements, ColourArgumentsArriveAsGiven) {
    // The pair (2, 9) shows the filling of missing parts: blue becomes 0 and alpha becomes 1. For
    // @gone, the plain 0.5 must also remove the .G, .B and .A entries left by the colour before
    // it.
    const std::vector<gfxproto::SetSpriteShader> sent = draw_of<gfxproto::SetSpriteShader>(
        "ENABLE SPRITE 3\nSET SPRITE 3 SHADER \"glow\", @tint = (1, 0.5, 0), "
        "@edge = [0.25, 0.5, 0.75, 0.125], @power = (2, 9), @gone = (1, 1, 1), @gone = 0.5");
    ASSERT_EQ(sent.size(), 1u);
    // Comparing the whole map also catches entries too many, such as a leftover GONE.G. The values
    // are exact in binary, so comparing floats for equality is sound here.
    EXPECT_EQ(sent[0].params, (gfxproto::FloatParams{{"TINT", 1.0f},
                                                     {"TINT.G", 0.5f},
                                                     {"TINT.B", 0.0f},
                                                     {"TINT.A", 1.0f},
                                                     {"EDGE", 0.25f},
                                                     {"EDGE.G", 0.5f},
                                                     {"EDGE.B", 0.75f},
                                                     {"EDGE.A", 0.125f},
                                                     {"POWER", 2.0f},
                                                     {"POWER.G", 9.0f},
                                                     {"POWER.B", 0.0f},
                                                     {"POWER.A", 1.0f},
                                                     {"GONE", 0.5f}}));
    EXPECT_TRUE(reports().empty());
}

// Layers must split a colour into the same four entries as sprites do. The fourth number is given
// here, so alpha is 0.5 and not the filled-in 1.
TEST_F(ShaderStatements, ColourArgumentsReachLayersToo) {
    const auto layers =
        draw_of<gfxproto::SetLayerShader>("SET LAYER 2 SHADER \"glow\", @tint = (0, 0, 1, 0.5)");
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].params,
              (gfxproto::FloatParams{
                  {"TINT", 0.0f}, {"TINT.G", 0.0f}, {"TINT.B", 1.0f}, {"TINT.A", 0.5f}}));
}

TEST_F(ShaderStatements, TheShaderModifierOfSetSpritePutsTheShaderOnAfterTheSprite) {
    // Both forms: the engine gets the sprite first, then the shader with its parameters.
    EXPECT_EQ(kinds_of("SET SPRITE 3, 0, 0, \"a\" SHADER \"glow\", @power = 2\n"
                       "SET SPRITE 3 ALPHA(0.5) SHADER NONE"),
              (std::vector<std::string>{"BeginFrame", "SetSprite", "EndFrame", "SetSpriteShader",
                                        "BeginFrame", "SetSprite", "EndFrame", "SetSpriteShader"}));
    // Reads the run that kinds_of has just made: the host keeps its recorded traffic until
    // forget() is called, so no second run is needed.
    const std::vector<gfxproto::SetSpriteShader> sent = host.sent<gfxproto::SetSpriteShader>();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(text_of(sent[0]),
              text_of(gfxproto::SetSpriteShader{3, "glow", {{"POWER", 2.0f}}, {}}));
    EXPECT_EQ(text_of(sent[1]), text_of(gfxproto::SetSpriteShader{3, std::nullopt, {}, {}}));
    EXPECT_TRUE(world().get_sprite(3)->shaders.contains("glow"));
    EXPECT_TRUE(reports().empty());
}

TEST_F(ShaderStatements, SetSpriteShaderErrors) {
    struct Case {
        gfxproto::GfxEvent reply;
        std::string report;
    };
    // The hint after " | " belongs to the "not found" answer alone; another refusal is passed on
    // with just the statement's name in front.
    const Case cases[] = {
        {ev::Error{"Shader 'glow' not found", std::nullopt, std::nullopt, std::nullopt},
         "SET SPRITE SHADER: Shader 'glow' not found | Define a shader first with: SHADER \"Name\" "
         "... END SHADER"},
        {ev::Error{"sprite table full", std::nullopt, std::nullopt, std::nullopt},
         "SET SPRITE SHADER: sprite table full"},
    };
    // Each round drops the interpreter and starts a new sink, so reports() holds the line of this
    // case alone. The host is shared by the rounds, and its reply has to be queued before run(),
    // or the request would get the usual Ack.
    for (const Case& c : cases) {
        interpreter.reset();
        sink = std::make_shared<RecordingSystemSink>();
        host.reply_next<gfxproto::SetSpriteShader>(c.reply);
        run("ENABLE SPRITE 3\nSET SPRITE 3 SHADER \"glow\"");
        EXPECT_EQ(reports(), (std::vector<std::string>{c.report}));
        // The world keeps the name even when the engine refused it.
        EXPECT_TRUE(world().get_sprite(3)->shaders.contains("glow"));
    }
}

}  // namespace
}  // namespace velto::core::testing

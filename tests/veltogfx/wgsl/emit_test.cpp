// WGSL constructs in, GLSL out: each case is a few lines in the fragment stage of a SHADER
// block's module, the GLSL its fragment shader must contain, and a clean offline compile.
#include <gtest/gtest.h>

#include "offline_glsl.hpp"
#include "shader_fixtures.hpp"
#include "veltogfx/wgsl/wgsl.hpp"

namespace velto::gfx::wgsl {
namespace {

// One row of the table below. The test wraps lines in a complete module, translates it and
// searches the GLSL of fs_main for each expected piece. The pieces are searched for separately, so
// their order in the row says nothing about their order in the output.
struct EmitCase {
    // Names the row in failure messages through SCOPED_TRACE.
    const char* what;
    // WGSL statements that share one scope, so a later line can use the names of an earlier one.
    std::vector<std::string> lines;
    std::vector<std::string> expected;  // in the fragment shader's GLSL
};

// The expected text shows the naming scheme: variables and members get the prefix W, structs S,
// functions F, and generated helpers velto_. A double underscore, reserved in GLSL, is escaped, so
// a__b becomes W0a_1_1b. Constants appear already folded: -5.5 % 2.0 truncates to -1.5, 7 / 2 is 3
// before it meets a float, and u32(-1i) wraps to 4294967295u. The smallest i32 is written as
// (-2147483647 - 1) because 2147483648 does not fit a GLSL int. The literal 43758.5453 comes out
// as 43758.547, the nearest f32 in short form.
const EmitCase kCases[] = {
    {"float remainder truncates, through a helper",
     {"var a = TIME;", "let r = a % 2.0;", "let v = UV % 0.25;"},
     {"float Wr = velto_frem(Wa, 2.0);", "velto_frem(WUV, vec2(0.25))",
      "return x - y * trunc(x / y);"}},
    {"integer division and remainder through helpers",
     {"var i = i32(TIME);", "let q = i / 3;", "let m = i % -3;", "let u = u32(TIME) / 2u;",
      "let w = vec2<i32>(i, 1) % vec2<i32>(2);"},
     {"int Wq = velto_idiv(Wi, 3);", "int Wm = velto_irem(Wi, (-3));",
      "velto_udiv(velto_f2u(WTIME), 2u)", "ivec2 velto_irem(ivec2 a, ivec2 b) {",
      "if (b == 0) return a;"}},
    {"compound assignment",
     {"var i = 7;", "i %= 3;", "i /= 2;", "var f = TIME;", "f %= 2.0;", "f *= 2.0;", "var v = UV;",
      "v -= 1.0;", "v.x += f;"},
     {"Wi = velto_irem(Wi, 3);", "Wi = velto_idiv(Wi, 2);", "Wf = velto_frem(Wf, 2.0);",
      "Wf *= 2.0;", "Wv -= 1.0;", "Wv.x += Wf;"}},
    {"constant expressions are folded with WGSL's rules",
     {"let r = -5.5 % 2.0;", "let q = -7 % 3;", "let h = (7 / 2) * TIME;",
      "let s = sqrt(16.0) + abs(-2);", "let v = vec3(1, 2, 3).zy;", "let x = u32(-1i);",
      "let m = i32(-2147483648);"},
     {"float Wr = (-1.5);", "int Wq = (-1);", "(3.0 * WTIME)", "float Ws = 6.0;",
      "ivec2 Wv = ivec2(3, 2);", "uint Wx = 4294967295u;", "int Wm = (-2147483647 - 1);"}},
    {"abstract literals take the type they meet",
     {"let a: f32 = 2;", "let u: u32 = 3;", "let v = vec2(1, 2);", "let w = vec2<f32>(1, 2);",
      "let z = TIME * 2;", "let m = min(TIME, 1);"},
     {"float Wa = 2.0;", "uint Wu = 3u;", "ivec2 Wv = ivec2(1, 2);", "vec2 Ww = vec2(1.0, 2.0);",
      "float Wz = (WTIME * 2.0);", "min(WTIME, 1.0)"}},
    {"user names that are GLSL words or reserved spellings",
     {"let sample = 1.0;", "let input = sample;", "let output = input;", "let texture = output;",
      "let filter = texture;", "let common = filter;", "let smooth = common;", "let flat = smooth;",
      "let main = flat;", "let gl_x = main;", "let a__b = gl_x;", "let _hidden = a__b;"},
     {"float Wsample = 1.0;", "float Winput = Wsample;", "float Wtexture = Woutput;",
      "float Wmain = Wflat;", "float Wgl_x = Wmain;", "float W0a_1_1b = Wgl_x;",
      "float W_hidden = W0a_1_1b;"}},
    {"vector comparisons and negation",
     {"let c = UV < vec2<f32>(0.5);", "let e = UV == SCREEN;", "let n = !c;",
      "let s = TIME >= 1.0;"},
     {"bvec2 Wc = lessThan(WUV, vec2(0.5, 0.5));", "bvec2 We = equal(WUV, WSCREEN);",
      "bvec2 Wn = not(Wc);", "bool Ws = (WTIME >= 1.0);"}},
    {"select evaluates all operands; clamp and smoothstep by formula",
     {"let s = select(0.0, 1.0, TIME > 1.0);", "let v = select(UV, SCREEN, UV < SCREEN);",
      "let c = clamp(TIME, 0.0, 1.0);", "let t = smoothstep(0.0, 2.0, TIME);"},
     {"velto_select(0.0, 1.0, (WTIME > 1.0))", "vec2 velto_select(vec2 f, vec2 t, bvec2 c)",
      "min(max(WTIME, 0.0), 1.0)", "velto_smoothstep(0.0, 2.0, WTIME)"}},
    {"conversions: float to integer saturates",
     {"let i = i32(TIME);", "let u = u32(TIME);", "let f = f32(i);", "let b = bool(TIME);",
      "let iv = vec2<i32>(UV);", "let fv = vec2<f32>(iv);", "let back = i32(u);",
      "let au = abs(u);"},
     {"int Wi = velto_f2i(WTIME);", "uint Wu = velto_f2u(WTIME);", "float Wf = float(Wi);",
      "bool Wb = bool(WTIME);", "ivec2 Wiv = velto_f2i(WUV);", "ivec2 velto_f2i(vec2 x)",
      "vec2 Wfv = vec2(Wiv);", "int Wback = int(Wu);", "uint Wau = Wu;"}},
    {"indexing: constant indices as written, run-time ones kept in bounds",
     {"let p = uniforms.params[3];", "var k = i32(TIME);", "let q = uniforms.params[k].y;",
      "let e = IMAGE[k];", "let f = IMAGE[u32(k)];", "var v = UV;", "v[k] = 1.0;"},
     {"vec4 Wp = Wuniforms.Wparams[3];", "Wuniforms.Wparams[clamp(Wk, 0, 15)].y",
      "WIMAGE[clamp(Wk, 0, 3)]", "WIMAGE[min(uint(Wk), 3u)]", "Wv[clamp(Wk, 0, 1)] = 1.0;"}},
    {"loops, break and a loop variable redeclared in the body",
     {"var n = 0;", "loop {", "n += 1;", "if n > 3 {", "break;", "}", "}",
      "for (var i = 0; i < 4; i += 1) {", "let i = 2.0;", "n = n + 1;", "}"},
     {"for (;;) {",
      "for (int Wi = 0; (Wi < 4); Wi += 1) {\n        {\n            float Wi = 2.0;"}},
    {"if, else if and discard",
     {"if TIME > 2.0 {", "discard;", "} else if TIME > 1.0 {", "discard;", "} else {", "}"},
     {"if ((WTIME > 2.0)) {\n        discard;\n    } else if ((WTIME > 1.0)) {"}},
    {"struct values and zero values",
     {"var o: VertexOutput;", "o.uv = UV;", "var z: vec3<f32>;",
      "let c = VertexOutput(vec4<f32>(1.0), UV);", "let f = f32();", "let b = vec2<bool>();"},
     {"SVertexOutput Wo = SVertexOutput(vec4(0.0, 0.0, 0.0, 0.0), vec2(0.0, 0.0));",
      "Wo.Wuv = WUV;", "vec3 Wz = vec3(0.0, 0.0, 0.0);",
      "SVertexOutput(vec4(1.0, 1.0, 1.0, 1.0), WUV)", "float Wf = 0.0;",
      "bvec2 Wb = bvec2(false, false);"}},
    {"constants declare nothing and are used by value",
     {"const k = 3;", "const half: f32 = 0.5;", "let a = k * 2;", "let b = TIME * half;",
      "let c = f32(k) * TIME;"},
     {"int Wa = 6;", "float Wb = (WTIME * 0.5);", "float Wc = (3.0 * WTIME);"}},
    {"logical and bitwise operators",
     {"let b = i32(TIME) & 7;", "let both = TIME > 1.0 && TICK < 2.0;",
      "let one = TIME > 1.0 || !(TICK < 2.0);", "let n = -TIME;"},
     {"int Wb = (velto_f2i(WTIME) & 7);", "bool Wboth = ((WTIME > 1.0) && (WTICK < 2.0));",
      "bool Wone = ((WTIME > 1.0) || (!(WTICK < 2.0)));", "float Wn = (-WTIME);"}},
    {"the random hash of a SHADER block",
     {"var r = fract(sin(UV.x * 78.233) * 43758.5453);"},
     {"float Wr = fract((sin((WUV.x * 78.233)) * 43758.547));"}},
};

// Runs each row through translate_user_shader, then hands the whole module to the offline GLSL
// check, so a row passes only when its text is present and the result also compiles.
TEST(EmitTest, ConstructsBecomeTheirGlsl) {
    for (const EmitCase& c : kCases) {
        // Lasts for one turn of the loop, so a failure below is reported with the name of its own
        // row.
        SCOPED_TRACE(c.what);
        const std::string source = test_support::frame_with(c.lines);
        const Result<gpu::TranslatedModule> module = translate_user_shader({"case", source});
        // A failed ASSERT leaves the whole test, so the rows after an untranslatable one are not
        // run. Going on would read a module that does not exist.
        ASSERT_TRUE(module) << module.error();
        const std::string& glsl = module->find_entry_point("fs_main")->glsl_source;
        // EXPECT lets the loop go on, so one run lists all the missing pieces of a row along with
        // the full GLSL.
        for (const std::string& expected : c.expected) {
            EXPECT_NE(glsl.find(expected), std::string::npos) << "missing: " << expected << "\n"
                                                              << glsl;
        }
        EXPECT_EQ(test_support::offline_glsl_problems(*module), "");
    }
}

// Reads one texture in two ways, by texel and through a sampler. The two loads differ in the types
// of their coordinates and level (signed, then unsigned) but must share a single GLSL sampler
// uniform and a single binding entry.
TEST(EmitTest, TextureLoadFetchesTheTextureAloneInsideItsBounds) {
    // The second argument uses t, u and s together, so all three reads count towards the shader's
    // result.
    const std::string source = test_support::frame_with(
        {"let t = textureLoad(sprite_texture, vec2<i32>(i32(TIME), 2), 0);",
         "let u = textureLoad(sprite_texture, vec2<u32>(3u), 0u);",
         "let s = textureSample(sprite_texture, sprite_sampler, UV);"},
        "t + u + s");
    const Result<gpu::TranslatedModule> module = translate_user_shader({"case", source});
    ASSERT_TRUE(module) << module.error();
    const std::string& glsl = module->find_entry_point("fs_main")->glsl_source;
    // The number in the uniform's name matches the texture binding 1 that the loop below expects.
    EXPECT_NE(glsl.find("uniform sampler2D velto_texture_1_loaded;"), std::string::npos) << glsl;
    // A texelFetch outside the texture is undefined in GLSL, so the coordinates must be clamped in
    // the generated code. The ivec2 conversion also covers the vec2<u32> call, since texelFetch
    // takes signed coordinates.
    EXPECT_NE(glsl.find("texelFetch(velto_texture_1_loaded, clamp(ivec2("), std::string::npos)
        << glsl;
    // The upper limit is the size less one: for a texture 64 texels wide, x stays within 0 to 63.
    // The size is asked for at the same level that is fetched, and the level is converted to int
    // because the second load passes 0u.
    EXPECT_NE(glsl.find("textureSize(velto_texture_1_loaded, int(0)) - 1), int(0))"),
              std::string::npos)
        << glsl;
    // The loaded texture binds without a sampler, beside the sampled pair of the same texture.
    int loaded = 0;
    // Each entry must refer to the same texture. The entry for the loads is recognised by the
    // constant that stands for having no sampler.
    for (const gpu::SampledTextureBinding& binding : module->sampled_textures) {
        EXPECT_EQ(binding.texture_binding, 1u);
        if (binding.sampler_binding == gpu::kNoSamplerBinding) ++loaded;
    }
    EXPECT_EQ(loaded, 1);
    // Three calls give two entries: one without a sampler for both loads, and one for the sampled
    // pair.
    EXPECT_EQ(module->sampled_textures.size(), 2u);
    EXPECT_EQ(test_support::offline_glsl_problems(*module), "");
}

// WGSL clip space has depth from 0 to w, while OpenGL's default is -w to w, and the translator
// also turns y over. This test fixes the exact expression, since a wrong sign there would still
// compile.
TEST(EmitTest, VertexStageFlipsClipYAndMapsDepth) {
    const Result<gpu::TranslatedModule> module = translate({"frame", test_support::frame_with({})});
    ASSERT_TRUE(module) << module.error();
    const std::string& glsl = module->find_entry_point("vs_main")->glsl_source;
    // The shader's own output struct keeps the WGSL position unchanged. The conversion is applied
    // later, once, where gl_Position is written.
    EXPECT_NE(glsl.find("Wout.Wposition = vec4(Wpos, 0.0, 1.0);"), std::string::npos) << glsl;
    // With w = 1, the depth 0 becomes -1, 0.25 becomes -0.5 and 1 stays 1.
    EXPECT_NE(
        glsl.find(
            "gl_Position = vec4(velto_position.x, -velto_position.y, 2.0 * velto_position.z - "
            "velto_position.w, velto_position.w);"),
        std::string::npos)
        << glsl;
    // The other stage output is copied from the returned struct to a varying, without any
    // conversion.
    EXPECT_NE(glsl.find("vary_0 = velto_result.Wuv;"), std::string::npos) << glsl;
}

// GLSL locals have no defined value until one is assigned, so WGSL's implicit zero must be written
// out. Small structs are zeroed in place, while arrays and a struct as large as array_row go
// through generated functions. Grid also names array_row before its declaration, which WGSL allows
// and GLSL does not.
TEST(EmitTest, ZeroValuesOfArraysAndLargeStructsGoThroughZeroFunctions) {
    const std::string source = R"(
struct Cell { colour: vec4<f32>, weight: f32, }
struct Grid { cells: array<Cell, 64>, rows: array<array_row, 4>, count: i32, }
struct array_row { a: vec4<f32>, b: vec4<f32>, c: vec4<f32>, d: vec4<f32>, e: f32, }
@fragment
fn fs_main(@builtin(position) p: vec4<f32>) -> @location(0) vec4<f32> {
    var grid: Grid;
    var row: array_row;
    var cell = Cell();
    grid.cells[3].weight = p.x;
    return grid.cells[3].colour + row.a + cell.colour * grid.cells[3].weight;
}
)";
    const Result<gpu::TranslatedModule> module = translate({"zero", source});
    ASSERT_TRUE(module) << module.error();
    const std::string& glsl = module->entry_points[0].glsl_source;
    // Cell has 5 float components and is written inline; array_row has 17 and gets its own
    // function. The 64 cells are filled by a loop instead of 64 written constructors. The numbers
    // in the function names run on across arrays and structs: 0, 1, then 2.
    for (const char* expected : {
             "SCell[64] velto_zero_array_0() {\n    SCell v[64];\n    for (int i = 0; i < 64; ++i) "
             "v[i] = "
             "SCell(vec4(0.0, 0.0, 0.0, 0.0), 0.0);\n    return v;\n}\n",
             "Sarray_row velto_zero_struct_2() {\n    Sarray_row v;\n    v.Wa = vec4(0.0, 0.0, "
             "0.0, 0.0);\n",
             "SGrid Wgrid = SGrid(velto_zero_array_0(), velto_zero_array_1(), 0);",
             "Sarray_row Wrow = velto_zero_struct_2();",
             "SCell Wcell = SCell(vec4(0.0, 0.0, 0.0, 0.0), 0.0);",
         }) {
        EXPECT_NE(glsl.find(expected), std::string::npos) << expected << "\n" << glsl;
    }
    // Each struct is declared once, after the structs it holds.
    EXPECT_LT(glsl.find("struct SCell {"), glsl.find("struct SGrid {"));
    // The source declares array_row after Grid, so this holds only if the structs are reordered.
    // If the left-hand struct were missing, find would give npos, the largest size_t, and the
    // comparison would fail.
    EXPECT_LT(glsl.find("struct Sarray_row {"), glsl.find("struct SGrid {"));
    EXPECT_EQ(test_support::offline_glsl_problems(*module), "");
}

// Both stages come from one module, yet each GLSL source should carry only what its own entry
// point reaches.
TEST(EmitTest, EachShaderDeclaresOnlyTheStructsItUses) {
    const Result<gpu::TranslatedModule> module = translate({"frame", test_support::frame_with({})});
    ASSERT_TRUE(module) << module.error();
    EXPECT_EQ(module->find_entry_point("vs_main")->glsl_source.find("struct SUniforms"),
              std::string::npos);
    // The counterpart of the check above: it shows that the struct is written under this name at
    // all, so the absence in the vertex shader means something.
    EXPECT_NE(module->find_entry_point("fs_main")->glsl_source.find("struct SUniforms"),
              std::string::npos);
}

// The WGSL source lists callers before callees, which GLSL rejects without prototypes. The output
// must therefore follow the call graph, from inner to outer to fs_main.
TEST(EmitTest, FunctionsAreWrittenAfterTheFunctionsTheyCall) {
    const std::string source = R"(
@fragment
fn fs_main(@builtin(position) p: vec4<f32>) -> @location(0) vec4<f32> {
    return vec4<f32>(outer(p.x), 0.0, 0.0, 1.0);
}
fn outer(x: f32) -> f32 { return inner(x) * 2.0; }
fn inner(x: f32) -> f32 { return x + 1.0; }
fn unused() -> f32 { return 0.0; }
)";
    const Result<gpu::TranslatedModule> module = translate({"order", source});
    ASSERT_TRUE(module) << module.error();
    const std::string& glsl = module->entry_points[0].glsl_source;
    // The return type is part of the searched text, so it finds the definition and not a call.
    const std::size_t inner = glsl.find("float Finner(");
    const std::size_t outer = glsl.find("float Fouter(");
    const std::size_t main = glsl.find("vec4 Ffs_main(");
    ASSERT_NE(inner, std::string::npos);
    EXPECT_LT(inner, outer);
    // A missing outer or fs_main is caught as well: outer at npos cannot be less than anything,
    // and fs_main at npos would leave no definition for the offline check to compile.
    EXPECT_LT(outer, main);
    // No call path leads from fs_main to this function, so it is left out.
    EXPECT_EQ(glsl.find("Funused"), std::string::npos);
    // The entry point becomes an ordinary function, and the generated code passes it gl_FragCoord
    // for its @builtin(position) parameter.
    EXPECT_NE(glsl.find("vec4 velto_result = Ffs_main(gl_FragCoord);"), std::string::npos) << glsl;
    EXPECT_EQ(test_support::offline_glsl_problems(*module), "");
}

}  // namespace
}  // namespace velto::gfx::wgsl

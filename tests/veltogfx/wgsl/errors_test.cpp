// Bad shaders and what the translator says about them: syntax, names and types are compile
// failures with a diagnostic pointing into the source; entry points, stage inputs and outputs
// and bindings are validation failures.
#include <gtest/gtest.h>

#include <algorithm>

#include "shader_fixtures.hpp"
#include "veltogfx/wgsl/wgsl.hpp"

namespace velto::gfx::wgsl {
namespace {

// Decides which framing a message must start with. Only compile failures are also checked for a
// place in the source.
enum class Kind { compile, validation };

// One bad shader and what its error must contain. The table in cases() fills these rows, and the
// first test below translates each source and compares the framing, the message and, for compile
// failures, the place computed from at.
struct ErrorCase {
    const char* what;
    // A whole module: statements wrapped by frame(), a body wrapped by fragment(), or complete
    // text for errors at module scope.
    std::string source;
    Kind kind;
    std::string message;  // part of the message
    // The first occurrence in the whole source counts, including the text that the wrappers add. A
    // short name may therefore need some of its surroundings: the duplicate let uses "x = 2.0",
    // since a plain "x" would be found much earlier. It stays empty for validation failures.
    std::string at;       // compile failures: the text the diagnostic points at
};

// Puts the statements into the fragment stage of a SHADER block's module, where names such as UV,
// TIME and IMAGE already exist. That is why declaring UV again there is a redefinition.
std::string frame(std::vector<std::string> lines) {
    return test_support::frame_with(std::move(lines));
}

// A fragment entry point around `body`, with one uniform buffer and one texture to sample.
std::string fragment(const std::string& body, const std::string& before = "") {
    // The text in before comes first, so its declarations precede u, t and s. The case with two
    // resources at one binding relies on this: its message names 'v' ahead of 'u'. It also means
    // that a search for at looks through before ahead of the body.
    return before +
           "\n@group(0) @binding(0) var<uniform> u: vec4<f32>;\n"
           "@group(0) @binding(1) var t: texture_2d<f32>;\n"
           "@group(0) @binding(2) var s: sampler;\n"
           "@fragment\nfn fs_main(@builtin(position) p: vec4<f32>) -> @location(0) vec4<f32> {\n" +
           body + "\n}\n";
}

// Changes only the first occurrence, in a copy of the text. It turns the good bindings of
// fragment() into bad ones, by moving a resource to group 1 or by removing its attributes.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // The text in from must occur: otherwise find gives npos and replace throws std::out_of_range,
    // which fails the test instead of quietly testing an unchanged shader.
    text.replace(text.find(from), from.size(), to);
    return text;
}

// "wgsl:line:column" of the first occurrence of `at`.
std::string location_of(const std::string& source, const std::string& at) {
    const std::size_t offset = source.find(at);
    // This text does not have the form of a place, so a row whose at no longer occurs in its
    // source fails instead of passing by accident.
    if (offset == std::string::npos) return "(not in the source: " + at + ")";
    // Lines count from 1, so the number is one more than the newlines before the offset.
    const std::size_t line = 1 + std::count(source.begin(), source.begin() + offset, '\n');
    // The search runs backwards from the character before the offset, so a newline at the offset
    // itself still belongs to the line it ends. Offset 0 is kept apart because 0 - 1 would wrap
    // round to the largest size_t.
    const std::size_t line_start = source.rfind('\n', offset == 0 ? 0 : offset - 1);
    // In "ab\ncd" the letter d is at offset 4 and the newline at 2, so the column is 4 - 2 = 2. On
    // the first line there is no newline to subtract, and offset 3 is column 4. The count is in
    // bytes, which agrees with the character columns of the diagnostics as long as the line is
    // ASCII up to that point.
    const std::size_t column =
        line_start == std::string::npos || offset == 0 ? offset + 1 : offset - line_start;
    return "wgsl:" + std::to_string(line) + ":" + std::to_string(column);
}

// Messages are given in part, so that they do not depend on the wrapper: the redefinition case
// stops before the line number, which would change with the length of the frame's head. The case
// for e_texture has a longer at for another reason. That name is also the tail of sprite_texture,
// so the text runs on into the next line of the frame to reach the right call. Changing that line
// of the frame means changing this row too.
const std::vector<ErrorCase>& cases() {
    // Built on the first call and not at program start, so the wrappers run when the test does and
    // do not depend on the order in which globals of different files are set up. Some rows sit at
    // a limit: index 4 of a vec4 and index 16 of a 16-element array are the first ones out of
    // range, and 2147483647i + 1i is the first i32 overflow. In the last row, the f32 before the
    // struct member puts it at byte 4, where the uniform rules want a multiple of 16.
    static const std::vector<ErrorCase> list = {
        // The failures a SHADER block can produce.
        {"undeclared identifier", frame({"var x = speed * 2.0;"}), Kind::compile,
         "unknown identifier 'speed'", "speed"},
        {"vec3 + vec4", frame({"var c = IMAGE.rgb + IMAGE;"}), Kind::compile,
         "the operator '+' cannot be applied to vec3<f32> and vec4<f32>", "IMAGE.rgb + IMAGE"},
        {".a of a vec3", frame({"var c = IMAGE.rgb;", "var a = c.a;"}), Kind::compile,
         "the swizzle 'a' reads component 'a', which vec3<f32> does not have", "a;"},
        {".rgbx", frame({"var c = IMAGE.rgbx;"}), Kind::compile,
         "the swizzle 'rgbx' mixes the letters xyzw and rgba", "rgbx"},
        {"swizzle letters", frame({"var c = IMAGE.rgq;"}), Kind::compile, "has no member 'rgq'",
         "rgq"},
        {"swizzle too long", frame({"var c = IMAGE.rgbar;"}), Kind::compile,
         "has more than 4 components", "rgbar"},
        {"duplicate let", frame({"let x = 1.0;", "let x = 2.0;"}), Kind::compile,
         "redefinition of 'x' (first defined on line", "x = 2.0"},
        {"a parameter named like a built-in name", frame({"let UV = 1.0;"}), Kind::compile,
         "redefinition of 'UV'", "UV = 1.0"},
        {"assignment to a let", frame({"let k = 1.0;", "k = 2.0;"}), Kind::compile,
         "cannot assign to 'k': it is a 'let', which cannot change", "k = 2.0"},
        {"assignment to IMAGE", frame({"IMAGE = vec4<f32>(1.0);"}), Kind::compile,
         "cannot assign to 'IMAGE': it is a 'let'", "IMAGE = vec4"},
        {"assignment to a parameter", frame({"in.uv = UV;"}), Kind::compile,
         "cannot assign to the parameter 'in'", "in.uv = UV"},
        {"assignment to a uniform", frame({"uniforms.time = 1.0;"}), Kind::compile,
         "cannot assign to the uniform buffer 'uniforms'", "uniforms.time = 1.0"},
        {"assignment to a swizzle", frame({"var v = UV;", "v.yx = UV;"}), Kind::compile,
         "cannot assign to the swizzle 'yx'", "v.yx"},
        {"assignment of the wrong type", frame({"var v = UV;", "v = IMAGE;"}), Kind::compile,
         "cannot assign vec4<f32> to 'v' of type vec2<f32>", "v = IMAGE"},
        {"wrong argument count", frame({"var c = clamp(TIME, 0.0);"}), Kind::compile,
         "the built-in function 'clamp' takes 3 arguments, found 2", "clamp(TIME, 0.0)"},
        {"wrong argument type", frame({"var c = sin(vec2<i32>(1, 2));"}), Kind::compile,
         "no overload of 'sin' takes (vec2<i32>)", "sin("},
        {"normalize of a scalar", frame({"var n = normalize(TIME);"}), Kind::compile,
         "no overload of 'normalize' takes (f32)", "normalize("},
        {"mix of different sizes", frame({"var m = mix(IMAGE, UV, 0.5);"}), Kind::compile,
         "no overload of 'mix' takes (vec4<f32>, vec2<f32>, abstract-float)", "mix("},
        {"step of a scalar and a vector", frame({"var m = step(0.5, UV);"}), Kind::compile,
         "no overload of 'step' takes (abstract-float, vec2<f32>)", "step("},
        {"a name ending in $", frame({"var speed$ = 1.0;"}), Kind::compile,
         "invalid character '$' in identifier 'speed$'", "speed$"},
        {"a fifth image parameter samples binding 8, which the frame does not declare",
         frame({"var e = textureSample(e_texture, sprite_sampler, uv);"}), Kind::compile,
         "unknown identifier 'e_texture'", "e_texture, sprite_sampler, uv);\n    let balpha"},

        // Types and values.
        {"typed let", frame({"let a: i32 = 1.5;"}), Kind::compile,
         "the value of 'a' must be i32, found abstract-float", "1.5"},
        {"condition not bool", frame({"if TIME {", "}"}), Kind::compile,
         "the condition of 'if' must be bool, found f32", "TIME {"},
        {"u32 negation", frame({"let a = -u32(TIME);"}), Kind::compile,
         "'-' cannot be applied to u32", "-u32"},
        {"integer and float", frame({"let a = i32(TIME) + 1.5;"}), Kind::compile,
         "'+' cannot be applied to i32 and abstract-float", "i32(TIME) + 1.5"},
        {"vector index out of bounds", frame({"let v = IMAGE[4];"}), Kind::compile,
         "the index 4 is out of bounds for vec4<f32>", "4]"},
        {"array index out of bounds", frame({"let v = uniforms.params[16];"}), Kind::compile,
         "the index 16 is out of bounds for array<vec4<f32>, 16>", "16];"},
        {"float index", frame({"let v = IMAGE[1.0];"}), Kind::compile,
         "an index must be i32 or u32", "1.0]"},
        {"constant division by zero", frame({"const z = 1 / 0;"}), Kind::compile,
         "integer division by zero", "1 / 0"},
        {"constant i32 overflow", frame({"let big = 2147483647i + 1i;"}), Kind::compile,
         "out of the range of i32", "2147483647i + 1i"},
        {"negative u32", frame({"let x: u32 = -1;"}), Kind::compile, "out of the range of u32",
         "-1;"},
        {"constant f32 overflow", frame({"let x = 3e38f * 10.0;"}), Kind::compile,
         "out of the range of f32", "3e38f * 10.0"},
        {"a texture as a value", frame({"let x = sprite_texture;"}), Kind::compile,
         "the texture 'sprite_texture' can only be an argument of textureSample",
         "sprite_texture;"},
        {"textureSample arguments swapped",
         frame({"let x = textureSample(sprite_sampler, sprite_texture, uv);"}), Kind::compile,
         "the first argument of 'textureSample' must name a module-scope texture_2d<f32>",
         "sprite_sampler, sprite"},
        {"textureLoad of float coordinates", frame({"let x = textureLoad(sprite_texture, UV, 0);"}),
         Kind::compile, "the coordinates of 'textureLoad' must be vec2<i32>, found vec2<f32>",
         "UV, 0"},
        {"textureLoad of a sampler",
         frame({"let x = textureLoad(sprite_sampler, vec2<i32>(0), 0);"}), Kind::compile,
         "the first argument of 'textureLoad' must name a module-scope texture_2d<f32>",
         "sprite_sampler, vec2"},
        {"textureLoad of a float level",
         frame({"let x = textureLoad(sprite_texture, vec2<i32>(0), 0.5);"}), Kind::compile,
         "the level of 'textureLoad' must be i32, found abstract-float", "0.5)"},
        {"a result not used", frame({"sin(TIME);"}), Kind::compile,
         "the value of 'sin(TIME)' is not used", "sin(TIME);"},
        {"a type as a value", frame({"let x = f32;"}), Kind::compile,
         "'f32' is a type, not a value", "f32;"},
        {"a vector needs its size", frame({"let x = vec3<f32>(1.0, 2.0);"}), Kind::compile,
         "vec3 needs 3 components, found 2", "vec3<f32>(1.0, 2.0)"},
        {"unknown function", fragment("return hue(p);"), Kind::compile, "unknown function 'hue'",
         "hue"},
        {"unknown type", fragment("var x: float = 1.0;\nreturn p;"), Kind::compile,
         "unknown type 'float'", "float"},
        {"missing return", fragment("if p.x > 1.0 { return p; }"), Kind::compile,
         "the function 'fs_main' can reach its end without returning a value", "fs_main"},
        {"break outside a loop", fragment("break;\nreturn p;"), Kind::compile,
         "'break' is only allowed inside a loop", "break;"},
        {"return of the wrong type", fragment("return p.xy;"), Kind::compile,
         "the returned value must be vec4<f32>, found vec2<f32>", "p.xy"},
        {"a call that returns nothing, used as a value",
         fragment("return vec4<f32>(f());", "fn f() {}"), Kind::compile,
         "this call returns no value", "f());"},
        {"calling an entry point", fragment("return fs_main(p);"), Kind::compile,
         "the entry point 'fs_main' cannot be called", "fs_main(p)"},
        {"recursion",
         fragment("return vec4<f32>(a(1.0));",
                  "fn a(x: f32) -> f32 { return b(x); }\n"
                  "fn b(x: f32) -> f32 { return a(x); }"),
         Kind::compile, "recursion is not allowed", "a(x)"},
        {"a struct that holds itself", fragment("return p;", "struct S { next: S, }"),
         Kind::compile, "the struct 'S' contains itself", "S {"},
        {"a bool in a uniform buffer",
         "struct U { on: bool, }\n@group(0) @binding(0) var<uniform> u: U;", Kind::compile,
         "a uniform buffer cannot hold U", "U;"},

        // Syntax.
        {"mixing && and ||", frame({"let b = TIME > 1.0 && TICK > 1.0 || TIME < 0.0;"}),
         Kind::compile, "'&&' and '||' cannot be mixed without parentheses", "|| TIME"},
        {"chained comparison", frame({"let b = 0.0 < TIME < 1.0;"}), Kind::compile,
         "comparisons cannot be chained without parentheses", "< 1.0"},
        {"missing semicolon", frame({"let b = 1.0", "let c = 2.0;"}), Kind::compile,
         "expected ';', found 'let'", "let c"},
        {"unterminated comment", frame({"/* open /* nested */"}), Kind::compile,
         "unterminated block comment", "/* open"},
        {"invalid character", frame({"let b = #1;"}), Kind::compile, "invalid character '#'", "#1"},
        {"leading zero", frame({"let b = 01;"}), Kind::compile,
         "number literal with a leading zero", "01"},
        {"i32 literal too large", frame({"let b = 3000000000i;"}), Kind::compile,
         "integer literal out of the range of i32", "3000000000i"},
        {"keyword as a name", frame({"let loop = 1.0;"}), Kind::compile,
         "'loop' is a keyword and cannot be used as a variable name", "loop ="},
        {"two leading underscores", frame({"let __x = 1.0;"}), Kind::compile,
         "identifier '__x' starts with two underscores", "__x"},
        {"let at module scope", "let x = 1.0;", Kind::compile,
         "'let' is not allowed at module scope", "let"},

        // Outside the subset.
        {"while", frame({"while TIME > 1.0 {", "}"}), Kind::compile, "'while' is not supported",
         "while"},
        {"switch", frame({"switch 1 {", "}"}), Kind::compile, "'switch' is not supported",
         "switch"},
        {"continue", frame({"loop {", "continue;", "}"}), Kind::compile,
         "'continue' is not supported", "continue"},
        {"increment", frame({"var i = 0;", "i++;"}), Kind::compile,
         "the operator '++' is not supported", "++"},
        {"shift", frame({"let i = 1 << 2;"}), Kind::compile, "the operator '<<' is not supported",
         "<< 2"},
        {"bitwise or", frame({"let i = 1 | 2;"}), Kind::compile,
         "the operator '|' is not supported", "| 2"},
        {"matrix", frame({"let m = mat2x2<f32>();"}), Kind::compile,
         "constructing 'mat2x2' values is not supported", "mat2x2"},
        {"other built-in", frame({"let a = atan2(1.0, 2.0);"}), Kind::compile,
         "the built-in function 'atan2' is not supported", "atan2"},
        {"level sampling",
         frame({"let a = textureSampleLevel(sprite_texture, sprite_sampler, uv, 0.0);"}),
         Kind::compile, "the built-in function 'textureSampleLevel' is not supported",
         "textureSampleLevel"},
        {"private variable", "var<private> x: f32;", Kind::compile,
         "the address space 'private' is not supported", "private"},
        {"interpolation",
         fragment("return p;", "struct V { @interpolate(flat) @location(0) i: f32, }"),
         Kind::compile, "the attribute '@interpolate' is not supported", "@interpolate"},
        {"override", "override x: f32;", Kind::compile, "'override' is not supported", "override"},
        {"enable", "enable f16;", Kind::compile, "'enable' is not supported", "enable"},
        {"f16 literal", frame({"let h = 1h;"}), Kind::compile, "f16 literals are not supported",
         "1h"},
        {"runtime-sized array", "struct B { a: array<f32>, }", Kind::compile,
         "runtime-sized arrays are not supported", "array<f32>"},

        // Entry points, stage inputs and outputs, bindings.
        {"vertex stage without position",
         "@vertex fn vs_main(@location(0) p: vec2<f32>) -> @location(0) vec4<f32> { return "
         "vec4<f32>(p, 0.0, 1.0); }",
         Kind::validation, "the vertex entry point 'vs_main' must return @builtin(position)", ""},
        {"an input without a location",
         "@fragment fn fs_main(p: vec4<f32>) -> @location(0) vec4<f32> { return p; }",
         Kind::validation,
         "the parameter 'p' of the fragment entry point 'fs_main' needs @location or "
         "@builtin(position)",
         ""},
        {"two inputs at one location",
         "@fragment fn fs_main(@location(1) a: vec2<f32>, @location(1) b: vec2<f32>) -> "
         "@location(0) vec4<f32> "
         "{ return vec4<f32>(a, b); }",
         Kind::validation, "has two inputs at @location(1)", ""},
        {"position as a vertex input",
         "@vertex fn vs_main(@builtin(position) p: vec4<f32>) -> @builtin(position) vec4<f32> { "
         "return p; }",
         Kind::validation, "@builtin(position) is not an input of the vertex stage", ""},
        {"an integer stage output",
         "@fragment fn fs_main() -> @location(0) vec4<i32> { return vec4<i32>(1); }",
         Kind::validation,
         "has type vec4<i32>; stage inputs and outputs of the translator are f32 scalars or "
         "vectors",
         ""},
        {"stage attributes on a helper",
         fragment("return p;", "fn h(@location(0) x: f32) -> f32 { return x; }"), Kind::validation,
         "the function 'h' has @location or @builtin attributes", ""},
        {"textureSample in the vertex stage",
         "@group(0) @binding(1) var t: texture_2d<f32>;\n@group(0) @binding(2) var s: sampler;\n"
         "fn look() -> vec4<f32> { return textureSample(t, s, vec2<f32>(0.0)); }\n"
         "@vertex fn vs_main() -> @builtin(position) vec4<f32> { return look(); }",
         Kind::validation,
         "'textureSample' is only allowed in the fragment stage, but the vertex entry point "
         "'vs_main' reaches it "
         "in 'look'",
         ""},
        {"discard in the vertex stage",
         "@vertex fn vs_main() -> @builtin(position) vec4<f32> { if true { discard; } return "
         "vec4<f32>(0.0); }",
         Kind::validation, "'discard' is only allowed in the fragment stage", ""},
        {"a resource in group 1",
         replaced(fragment("return u;"), "@group(0) @binding(0)", "@group(1) @binding(0)"),
         Kind::validation, "the resource 'u' is in @group(1); only group 0 is supported", ""},
        {"two resources at one binding",
         fragment("return u + v;", "@group(0) @binding(0) var<uniform> v: vec4<f32>;"),
         Kind::validation,
         "the resources 'v' and 'u' both use @group(0) @binding(0) in the entry point 'fs_main'",
         ""},
        {"a resource without a binding",
         replaced(fragment("return u;"), "@group(0) @binding(0) ", ""), Kind::validation,
         "the resource 'u' needs @group and @binding attributes", ""},
        {"a uniform array of scalars",
         "struct U { a: array<f32, 4>, }\n@group(0) @binding(0) var<uniform> u: U;",
         Kind::validation,
         "the uniform buffer 'u' breaks the uniform layout rules: the stride of array<f32, 4> is "
         "not a multiple of "
         "16 bytes",
         ""},
        {"a uniform struct member off 16 bytes",
         "struct I { a: f32, }\nstruct U { x: f32, i: I, }\n@group(0) @binding(0) var<uniform> u: "
         "U;",
         Kind::validation, "the member 'i' of 'U' is at byte 4, not a multiple of 16", ""},
    };
    // The list is static, so the reference stays valid until the program ends.
    return list;
}

// Checks each row in up to three steps: how the error begins, what it says, and for compile
// failures where it points. A translation that succeeds is itself a failure here.
TEST(ErrorsTest, EachFailureHasItsFramingMessageAndPlace) {
    for (const ErrorCase& c : cases()) {
        SCOPED_TRACE(c.what);
        const Result<gpu::TranslatedModule> result = translate({"bad", c.source});
        // Stops the test, since a successful result has no error to read. The source is printed to
        // show what was accepted.
        ASSERT_FALSE(result) << "translated:\n" << c.source;
        const std::string& error = result.error();
        // Both forms name the shader as it was passed to translate. A compile failure puts its
        // message on a new line after "error: ", while a validation failure goes on in the same
        // line.
        const std::string framing = c.kind == Kind::compile
                                        ? "WGSL compile failed for shader 'bad':\nerror: "
                                        : "WGSL validation failed for shader 'bad': ";
        // Searching backwards from position 0 can match only at 0, so this tests that the error
        // starts with the framing and does not merely contain it.
        EXPECT_EQ(error.rfind(framing, 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        if (c.kind == Kind::compile) {
            // The newline after the place ends the column number. Without it, an expected wgsl:2:1
            // would also match a diagnostic at wgsl:2:13.
            EXPECT_NE(error.find("--> " + location_of(c.source, c.at) + "\n"), std::string::npos)
                << error;
        }
    }
}

// Compares the complete text, so the spacing of the gutter, the arrow and the caret line is fixed
// here. The table above looks only at parts of each error.
TEST(ErrorsTest, DiagnosticShowsTheLineAndACaretUnderTheSpan) {
    // Four spaces and "let x = " make 12 characters, so speed starts in column 13. Its five
    // letters get five carets.
    const std::string source = "fn f() {\n    let x = speed + 1.0;\n}\n";
    const Result<gpu::TranslatedModule> result = translate({"demo", source});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(),
              "WGSL compile failed for shader 'demo':\n"
              "error: unknown identifier 'speed'\n"
              " --> wgsl:2:13\n"
              "  |\n"
              "2 |     let x = speed + 1.0;\n"
              "  |             ^^^^^\n");
}

// The closing brace is missing, so the error lies where no character is left. The diagnostic must
// still name a place and draw a caret without reading past the end of the source.
TEST(ErrorsTest, DiagnosticAtTheEndOfTheSourcePointsAfterTheLastLine) {
    const Result<gpu::TranslatedModule> result = translate({"cut", "fn f() {\n    let x = 1.0;\n"});
    ASSERT_FALSE(result);
    // The source ends in a newline, so its end counts as column 1 of a third, empty line. That
    // line is printed as the gutter alone, and one caret marks the empty span.
    EXPECT_EQ(result.error(),
              "WGSL compile failed for shader 'cut':\n"
              "error: expected '}', found the end of the source\n"
              " --> wgsl:3:1\n"
              "  |\n"
              "3 | \n"
              "  | ^\n");
}

// In UTF-8 an é takes two bytes but counts as one character. These sources write their expected
// places by hand, because location_of counts bytes.
TEST(ErrorsTest, DiagnosticColumnsCountCharactersAndKeepTabs) {
    const std::string source = "// é ü\nfn f() {\n\tlet é = 1;\n}\n";
    const Result<gpu::TranslatedModule> result = translate({"demo", source});
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().find("error: invalid character 'é'\n --> wgsl:3:6\n"),
              std::string::npos)
        << result.error();
    // The caret line repeats the tab of the source line instead of replacing it with spaces, so
    // the caret stays under the é at any tab width. There is one caret, not one for each byte.
    EXPECT_NE(result.error().find("3 | \tlet é = 1;\n  | \t    ^\n"), std::string::npos)
        << result.error();

    // The quote itself is the offending character: 17 characters come before it, so it is in
    // column 18. The é right behind it must not move that place.
    const std::string after = "fn f() { let s = \"é\"; }";
    const Result<gpu::TranslatedModule> quoted = translate({"demo", after});
    ASSERT_FALSE(quoted);
    EXPECT_NE(quoted.error().find(" --> wgsl:1:18\n"), std::string::npos) << quoted.error();
}

// Generated shaders can have very long lines, and printing one whole would bury the message. The
// diagnostic must cut the line around the error and show that it did so.
TEST(ErrorsTest, DiagnosticOfAVeryLongLineShowsAWindowAroundTheError) {
    std::string source = "fn f() {";
    // Builds a single line of more than 32,000 characters. The numbered names keep the
    // declarations distinct, so the unknown name at the end is the only error.
    for (int i = 0; i < 2000; ++i) source += " let a" + std::to_string(i) + " = 1.0;";
    source += " let b = nope; }";
    const Result<gpu::TranslatedModule> result = translate({"long", source});
    ASSERT_FALSE(result);
    // The limit covers the whole text, with the header, the source line and the caret line, and is
    // far below the length of the line itself.
    EXPECT_LT(result.error().size(), 600u) << result.error();
    // The error is close to the end of the line, so the window reaches that end and the text is
    // followed directly by the newline, with no mark for a cut on the right.
    EXPECT_NE(result.error().find("let b = nope; }\n"), std::string::npos) << result.error();
    // The cut on the left is marked right after the gutter, so a reader can tell that the shown
    // text is not the start of the line.
    EXPECT_NE(result.error().find(" | ..."), std::string::npos) << result.error();
}

// A bad byte is reported as an ordinary compile diagnostic with a place, in the same form as a
// syntax error.
TEST(ErrorsTest, InvalidUtf8IsACompileError) {
    // The byte 0xff does not occur in valid UTF-8. It stands inside a comment, so the test also
    // shows that the encoding is checked in text the parser would otherwise skip.
    const std::string source = "fn f() {}\n// \xff\n";
    const Result<gpu::TranslatedModule> result = translate({"bytes", source});
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().find("the shader source is not valid UTF-8\n --> wgsl:2:4"),
              std::string::npos)
        << result.error();
}

}  // namespace
}  // namespace velto::gfx::wgsl

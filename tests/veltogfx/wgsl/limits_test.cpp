// Game sources are outside input: a source that is too big or nests too deeply is a compile
// error, never a stack overflow, and long flat sources stay fine.
#include <gtest/gtest.h>

#include "veltogfx/wgsl/limits.hpp"
#include "veltogfx/wgsl/wgsl.hpp"

namespace velto::gfx::wgsl {
namespace {

// Zero times gives an empty string, so the generators below also work at depth 0.
std::string repeated(const std::string& text, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

// The function returns f32, so each body has to end in a return of an f32 for the source to be
// valid at depths that fit.
std::string in_function(const std::string& body) {
    return "fn f() -> f32 {\n" + body + "\n}\n";
}

// For depth 2 the body is `return ((1.0));`.
std::string parentheses(std::size_t depth) {
    return in_function("return " + repeated("(", depth) + "1.0" + repeated(")", depth) + ";");
}
// The space after each minus matters: two minus signs side by side are the single token `--` in
// WGSL, not two negations.
std::string negations(std::size_t depth) {
    return in_function("return " + repeated("- ", depth) + "1.0;");
}
// The text has no brackets, yet it nests: `+` groups to the left, so 1.0 + 1.0 + 1.0 is (1.0 +
// 1.0) + 1.0, and each further term puts one more level on the expression tree.
std::string flat_sum(std::size_t terms) {
    return in_function("return 1.0" + repeated(" + 1.0", terms) + ";");
}
// Writes all opening braces before the closing ones, which nests the blocks; the return stands
// after the outermost block, at the level of the function body.
std::string blocks(std::size_t depth) {
    return in_function(repeated("{", depth) + repeated("}", depth) + "return 1.0;");
}
// The chain looks flat, but each `else if` is an if inside the else of the one before it. `count`
// leaves out the leading if, so 200 gives 201 conditions.
std::string else_ifs(std::size_t count) {
    return in_function("var x = 1.0;\nif x > 0.0 { x = 0.0; }" +
                       repeated(" else if x > 0.0 { x = 0.0; }", count) + "\nreturn x;");
}
// Each struct is declared after the one it holds. For count 3 the order is S0, S1, S2, so every
// name is known by the time it is used and only the depth of the type grows.
std::string struct_chain(std::size_t count) {
    std::string out = "struct S0 { x: f32, }\n";
    for (std::size_t i = 1; i < count; ++i) {
        out += "struct S" + std::to_string(i) + " { x: S" + std::to_string(i - 1) + ", }\n";
    }
    return out;
}
// The same structs, with each new one put in front: for count 3 the order is S2, S1, S0. The first
// declaration refers to one further down, and so on to the end, so the chain of references is met
// before any struct is known.
std::string struct_chain_reversed(std::size_t count) {
    std::string out = "struct S0 { x: f32, }\n";
    for (std::size_t i = 1; i < count; ++i) {
        out = "struct S" + std::to_string(i) + " { x: S" + std::to_string(i - 1) + ", }\n" + out;
    }
    return out;
}
// Also built back to front: the constant that comes first in the source needs the next one, down
// to c0 on the last line.
std::string const_chain(std::size_t count) {
    std::string out = "const c0 = 1.0;\n";
    for (std::size_t i = 1; i < count; ++i) {
        out = "const c" + std::to_string(i) + " = c" + std::to_string(i - 1) + " + 1.0;\n" + out;
    }
    return out;
}
// fs_main calls g0, each function calls the next, and the last returns 1.0. `count` must be at
// least 1, because fs_main needs g0 and the last index is count - 1.
std::string call_chain(std::size_t count) {
    std::string out =
        "@fragment fn fs_main() -> @location(0) vec4<f32> { return vec4<f32>(g0()); }\n";
    for (std::size_t i = 0; i + 1 < count; ++i) {
        out +=
            "fn g" + std::to_string(i) + "() -> f32 { return g" + std::to_string(i + 1) + "(); }\n";
    }
    out += "fn g" + std::to_string(count - 1) + "() -> f32 { return 1.0; }\n";
    return out;
}

TEST(LimitsTest, NestingBeyondTheLimitIsACompileErrorAndBelowItTranslates) {
    struct Case {
        const char* what;
        std::string (*source)(std::size_t);
        // The repeat count that must translate; 200 leaves room below 256 for the levels that the
        // surrounding function and statement may add.
        std::size_t fits;
        // Far past the limit, but the source must stay under the 1048576 bytes allowed, or the
        // size error would come first. An `else if` takes 29 bytes: 20000 of them make 580000
        // bytes, while 100000 would make 2900000.
        std::size_t too_deep;
        const char* message;
    };
    const Case cases[] = {
        {"parentheses", parentheses, 200, 100000, "nests deeper than 256 levels"},
        {"negations", negations, 200, 100000, "nests deeper than 256 levels"},
        {"a flat sum", flat_sum, 200, 100000, "the expression nests deeper than 256 levels"},
        {"blocks", blocks, 200, 100000, "the shader nests deeper than 256 levels"},
        {"else if", else_ifs, 200, 20000, "the shader nests deeper than 256 levels"},
        {"structs holding structs", struct_chain, 200, 20000,
         "structs nest deeper than 256 levels"},
        {"structs holding structs declared first", struct_chain_reversed, 200, 20000,
         "declarations refer to each other more than 256 levels deep"},
        {"constants naming constants", const_chain, 200, 20000,
         "declarations refer to each other more than 256"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result<gpu::TranslatedModule> fits = translate({"deep", c.source(c.fits)});
        // The sources run to hundreds of thousands of bytes, so the output of a failure is cut to
        // 300 characters.
        EXPECT_TRUE(fits) << fits.error().substr(0, 300);
        const Result<gpu::TranslatedModule> deep = translate({"deep", c.source(c.too_deep)});
        ASSERT_FALSE(deep);
        // The header must be that of a compile error, not of failed validation, which starts with
        // "WGSL validation failed".
        EXPECT_EQ(deep.error().rfind("WGSL compile failed for shader 'deep':\n", 0), 0u);
        EXPECT_NE(deep.error().find(c.message), std::string::npos) << deep.error().substr(0, 300);
    }
}

TEST(LimitsTest, LongCallChainsNeedNoDeepRecursion) {
    const Result<gpu::TranslatedModule> module = translate({"chain", call_chain(20000)});
    ASSERT_TRUE(module) << module.error().substr(0, 300);
    // Looks for the last function of the chain, g19999, under its GLSL name: the translation has
    // to follow all 20000 calls and emit the far end.
    EXPECT_NE(module->entry_points[0].glsl_source.find("float Fg19999() {"), std::string::npos);
}

TEST(LimitsTest, TypesOverTheSizeLimitAreRefused) {
    // In Big, four arrays of 1024 vec4<f32> at 16 bytes each take 65536 bytes; the f32 adds 4, and
    // rounding up to the 16-byte alignment gives 65552. In the second case A has 16384 bytes, and
    // 1024 of them make 16777216. The third is one element over the array limit.
    const struct {
        const char* source;
        const char* message;
    } cases[] = {
        {"struct Big { a: array<vec4<f32>, 1024>, b: array<vec4<f32>, 1024>, c: array<vec4<f32>, "
         "1024>,\n"
         "  d: array<vec4<f32>, 1024>, e: f32, }",
         "the type Big has 65552 bytes; types of more than 65536 bytes are not supported"},
        {"struct A { x: array<vec4<f32>, 1024>, }\nstruct B { y: array<A, 1024>, }",
         "the type array<A, 1024> has 16777216 bytes"},
        {"struct A { x: array<f32, 1025>, }", "the size of an array must be from 1 to 1024"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const Result<gpu::TranslatedModule> module = translate({"types", c.source});
        ASSERT_FALSE(module);
        EXPECT_NE(module.error().find(c.message), std::string::npos) << module.error();
    }
}

// `big` has 20000 lines of 17 bytes, about 340000 bytes, so the source passes the size limit. Each
// of the 300 entry points reaches it, though, which makes about 102 million bytes when counted per
// entry point, far above 4194304.
TEST(LimitsTest, ManyEntryPointsCannotMultiplyOneBigFunction) {
    std::string source = "fn big() -> vec4<f32> {\n    var x = 0.0;\n" +
                         repeated("    x = x + 1.0;\n", 20000) + "    return vec4<f32>(x);\n}\n";
    for (int i = 0; i < 300; ++i) {
        source += "@fragment fn entry" + std::to_string(i) +
                  "() -> @location(0) vec4<f32> { return big(); }\n";
    }
    const Result<gpu::TranslatedModule> module = translate({"entries", source});
    ASSERT_FALSE(module);
    EXPECT_EQ(module.error(),
              "WGSL validation failed for shader 'entries': the entry points reach more than "
              "4194304 bytes of functions together");
}

TEST(LimitsTest, SourcesOverTheSizeLimitAreRefused) {
    // The comment marker and its space, kMaxSourceBytes letters and the newline make 3 + 1048576 +
    // 1 = 1048580 bytes, the number in the expected message.
    const std::string source = "// " + std::string(kMaxSourceBytes, 'x') + "\n";
    const Result<gpu::TranslatedModule> module = translate({"big", source});
    ASSERT_FALSE(module);
    EXPECT_NE(module.error().find(
                  "error: the shader source has 1048580 bytes, more than the limit of 1048576"),
              std::string::npos)
        << module.error().substr(0, 300);
    // The source is one line of over a million characters; the error must not quote it whole.
    EXPECT_LT(module.error().size(), 1000u);
}

}  // namespace
}  // namespace velto::gfx::wgsl

// The standard runtime-error texts, and that each one reaches its own friendly rule (a drift in
// either table would silently drop the mascot's sentence).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "veltoerror/friendly_texts.hpp"
#include "veltoerror/runtime_messages.hpp"

namespace velto::error {
namespace {

// The expected count is the number of parameter names, and the same names build the signature on
// the message's second line.
TEST(RuntimeMessages, ArgumentCountCarriesTheSignature) {
    const std::vector<std::string> two{"A", "B"}, one{"N"}, none{};
    auto text = argument_count("ADD", two, 3);
    EXPECT_EQ(text.keyword, "");
    EXPECT_EQ(text.message,
              "Wrong number of arguments for 'ADD': expected 2, got 3\n  Expected signature: "
              "ADD(A, B)");
    EXPECT_EQ(text.hint,
              "Check the function signature above - it shows exactly what 2 arguments are "
              "needed!");
    // The friendly text is made from the message alone, so the name, both counts and the signature
    // have to be readable from its wording. Changing that wording means changing the friendly rule
    // with it.
    EXPECT_EQ(friendly_message("", text.message),
              "`ADD` expected 2, got 3 Here's what it expects:\n\n`ADD(A, B)`");
    // One parameter turns the noun and verb to the singular: "1 argument is" instead of "2
    // arguments are".
    EXPECT_EQ(argument_count("SQ", one, 0).hint,
              "Check the function signature above - it shows exactly what 1 argument is needed!");
    // A routine without parameters still shows its empty parentheses.
    EXPECT_TRUE(argument_count("TICK", none, 1).message.ends_with("Expected signature: TICK()"));
}

TEST(RuntimeMessages, ArrayBoundsWithAndWithoutDimensions) {
    const std::vector<std::int64_t> at{12}, two{-1, 3};
    // These are sizes, while the message names the highest valid index: size 10 gives 9 and size 4
    // gives 3. Size 0 gives 0, not -1 or a wrapped unsigned value.
    const std::vector<std::size_t> ten{10}, sizes{0, 4};
    EXPECT_EQ(array_bounds("A", at, ten).message,
              "Array index out of bounds: A(12) - valid bounds are (9)");
    EXPECT_EQ(array_bounds("GRID", two, sizes).message,
              "Array index out of bounds: GRID(-1, 3) - valid bounds are (0, 3)");
    // Without dimensions the whole "valid bounds" part is left out.
    EXPECT_EQ(array_bounds("GRID", two, std::nullopt).message,
              "Array index out of bounds: GRID(-1, 3)");
}

TEST(RuntimeMessages, ShaderNotFoundListsTheKnownShaders) {
    const std::vector<std::string> known{"GLOW", "WAVE"}, none{};
    // The keyword comes back as it was passed in, and the shader name keeps its case in the
    // message.
    auto text = shader_not_found("SET LAYER", "blur", known);
    EXPECT_EQ(text.keyword, "SET LAYER");
    EXPECT_EQ(text.message, "Shader 'blur' not found");
    EXPECT_EQ(text.hint, "Available shaders: GLOW, WAVE");
    // With no shaders to list, the hint tells how to define one.
    EXPECT_EQ(shader_not_found("SET LAYER", "blur", none).hint,
              "Define a shader first with: SHADER \"Name\" ... END SHADER");
}

TEST(RuntimeMessages, StatementBudgetCountsSinceTheLastYield) {
    // The arguments are the total count and the count at the last yield: 250000 - 150000 = 100000.
    EXPECT_EQ(statement_budget_exceeded(250000, 150000).message,
              "Program executed too many statements without yielding (100000 stmts since last "
              "yield)");
    // A yield count above the total gives 0, since 5 - 9 would be negative or wrap around.
    EXPECT_EQ(statement_budget_exceeded(5, 9).message,
              "Program executed too many statements without yielding (0 stmts since last yield)");
}

TEST(RuntimeMessages, GraphicsHintOnlyWhenItSaysMore) {
    // This detail has a friendly rule, so the hint is the friendly sentence, with the font's name
    // taken from between the quotes.
    auto known = graphics_error("SetFont", "Font 'Retro' not found");
    EXPECT_EQ(known.message, "Graphics error in SetFont: Font 'Retro' not found");
    EXPECT_EQ(known.hint,
              "I couldn't find a font called `Retro`! Make sure it's loaded with `LOADFONT` "
              "first.");
    // The friendly text of an unknown failure is never the bare detail, so the hint stays.
    EXPECT_TRUE(graphics_error("Palette", "bad index").hint.has_value());
}

// Each case builds its text with the real function and feeds keyword and message to
// friendly_message. A wording changed on one side alone falls through to another sentence and
// fails the prefix check.
TEST(RuntimeMessages, EachMessageMeetsItsFriendlyRule) {
    struct Case {
        RuntimeErrorText text;
        const char* friendly_start;
    };
    for (const Case& c : {
             Case{constant_assignment("PI"), "`PI` is a constant"},
             Case{undefined_routine("FOO"), "Hmm, I can't find a function called `FOO`!"},
             Case{shader_create_error("glow", "oom"), "The GPU couldn't compile shader `glow`!"},
             Case{shader_compile_error("glow", "line 1"), "I couldn't compile the shader `glow`!"},
             Case{shader_not_found("SHADER", "glow", {}), "I can't find a shader called `glow`!"},
             Case{statement_budget_exceeded(2, 1), "Your program has been running"},
             Case{array_bounds("A", std::vector<std::int64_t>{1}, std::nullopt),
                  "You tried to reach `A(1)`"},
             Case{graphics_error("LINE", "boom"), "Something went wrong while drawing (`LINE`)!"},
         }) {
        const std::string friendly = friendly_message(c.text.keyword, c.text.message);
        EXPECT_TRUE(friendly.starts_with(c.friendly_start)) << friendly;
    }
    // The caller passes just the constant's name; the function fills in the keyword itself.
    EXPECT_EQ(constant_assignment("PI").keyword, "CONST");
    EXPECT_EQ(undefined_routine("FOO").hint,
              "Define your function before calling it, or use `DECLARE` to tell me it's coming "
              "later!");
}

}  // namespace
}  // namespace velto::error

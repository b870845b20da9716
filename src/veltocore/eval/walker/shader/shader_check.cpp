// The checks of a SHADER block before it becomes WGSL: every value of the shader language is a
// number or a vector of 2, 3 or 4 components (a colour is a vector of 4), and the rules are the
// ones the engine's WGSL compiler applies to the module the block becomes, said in the words
// the game wrote.
#include <algorithm>
#include <array>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "veltocore/eval/walker/shader/shader_functions.hpp"
#include "veltocore/eval/walker/shader/shader_translation.hpp"
#include "veltogfx/wgsl/user_layout.hpp"

namespace velto::core {
namespace {

using ast::ShaderExpr;
using ast::ShaderFunc;

// How many of the parameters' values the uniform block holds, and how many image textures.
constexpr std::uint32_t kUniformValues = gfx::wgsl::kParamVectors * 4;
constexpr std::uint32_t kImageParameters = gfx::wgsl::kImageBindings;

// Neither a parameter nor a variable may take one of these names; declare and check both test
// against this list.
constexpr std::string_view kBuiltinNames[] = {"IMAGE",       "UV",   "SCREEN",
                                              "SCREEN_SIZE", "TIME", "TICK"};

// A value's size: 1 for a number, else its components. An image parameter has no size.
using Size = std::uint8_t;
// Zero is free to mark an image because numbers and vectors have sizes from 1 up. The value()
// function turns it into an error, so code that gets a size from there never has to handle it.
constexpr Size kImage = 0;

// Gives the wording used inside error messages. Sizes 2 and 3 reach the default branch and read "a
// VEC2" and "a VEC3"; to_string prints the digit, since the byte is widened to an integer first.
std::string describe(Size size) {
    switch (size) {
        case kImage:
            return "an image";
        case 1:
            return "a number";
        case 4:
            return "a colour (VEC4)";
        default:
            return "a VEC" + std::to_string(size);
    }
}

// Stops the checks with the block's first problem.
struct Fault {
    // The text holds neither the shader's name nor a position; run adds both when it catches the
    // fault.
    std::string message;
    std::string hint;
};

constexpr std::string_view kSizesHint =
    "Both sides need the same size, or one of them a single number; pick components with a "
    "swizzle such as .rgb or .xy";

// Walks a block once and works out the size of each value from the sizes of its parts. The names,
// the counts and the current place build up during the walk, so one object serves one block. The
// shader's name is only viewed, and its text has to outlive the object.
class Checker {
  public:
    explicit Checker(std::string_view shader) : shader_(shader) {}

    // Parameters are declared before the first statement is checked, so statements can look them
    // up. The first fault thrown at any depth ends the walk; without one the result is empty.
    std::optional<ShaderProblem> run(const ast::ShaderDef& block) {
        try {
            for (const ast::ShaderParam& param : block.params) {
                // Set before the check, because the catch below reads it. A problem is therefore
                // placed at its parameter or statement, not at the expression inside it.
                place_ = {param.line_offset, param.column};
                declare(param);
            }
            // The total is compared once, after the last parameter, so this problem is reported at
            // the place of the last parameter declared.
            if (slots_ > kUniformValues)
                fail("its parameters need " + std::to_string(slots_) +
                         " values, and a shader has room for " + std::to_string(kUniformValues),
                     "A USE NUMBER takes one value and a USE COLOR four");
            for (const ast::ShaderStmt& statement : block.statements) {
                place_ = {statement.line_offset, statement.column};
                check(statement);
            }
            return std::nullopt;
        } catch (const Fault& fault) {
            return ShaderProblem{place_.line_offset, place_.column,
                                 "Shader '" + std::string(shader_) + "': " + fault.message,
                                 fault.hint};
        }
    }

  private:
    [[noreturn]] static void fail(std::string message, std::string hint) {
        throw Fault{std::move(message), std::move(hint)};
    }

    // The comparison is exact, letter case included.
    static bool is_builtin_name(std::string_view name) {
        for (const std::string_view builtin : kBuiltinNames)
            if (builtin == name) return true;
        return false;
    }

    static void check_spelling(std::string_view name) {
        if (name.ends_with('$'))
            fail("'" + std::string(name) + "' cannot name a value of a shader",
                 "Shader names are letters, digits and underscores");
    }

    void declare(const ast::ShaderParam& param) {
        const std::string& name = param.name.text();
        check_spelling(name);
        if (is_builtin_name(name))
            fail("a parameter cannot be called " + name + ": that is a built-in value",
                 "Choose another name for the parameter");
        // emplace leaves an existing entry alone and reports false, which is how a repeated name
        // shows up.
        if (!names_.emplace(name, Known{Role::Parameter, size_of(param.kind)}).second)
            fail("USE declares " + name + " a second time",
                 "Give each parameter one USE line and a name of its own");
        switch (param.kind) {
            case ast::ShaderParamType::Number:
                slots_ += 1;
                break;
            case ast::ShaderParamType::Color:
                // A colour starts at a multiple of four, so the count is rounded up before four is
                // added. A number followed by a colour gives (1 + 3) / 4 * 4 + 4 = 8, while a
                // colour followed by a number gives 5. The order of the USE lines thus changes the
                // room needed.
                slots_ = (slots_ + 3) / 4 * 4 + 4;
                break;
            case ast::ShaderParamType::Image:
                // Counted before comparing, so exactly kImageParameters images pass and the next
                // one fails. Images take no uniform slots.
                if (++images_ > kImageParameters)
                    fail("a shader takes at most " + std::to_string(kImageParameters) +
                             " USE IMAGE parameters",
                         "Combine images into one, or draw in two passes with two shaders");
                break;
        }
    }

    static Size size_of(ast::ShaderParamType kind) {
        switch (kind) {
            case ast::ShaderParamType::Number:
                return 1;
            case ast::ShaderParamType::Color:
                return 4;
            case ast::ShaderParamType::Image:
                return kImage;
        }
        return 1;
    }

    // A statement either sets the colour or assigns a variable. Statements are checked in order,
    // and each assignment adds its name for the lines after it.
    void check(const ast::ShaderStmt& statement) {
        if (const auto* set = std::get_if<ast::ShaderStmt::SetColor>(&statement.node)) {
            const Size size = value(set->value);
            if (size != 4)
                fail("SET COLOR needs a colour (VEC4), not " + describe(size),
                     "Build one with RGB(r, g, b) or RGBA(r, g, b, a), or start from IMAGE");
            return;
        }
        // std::get throws for any other kind of statement, and run catches only Fault, so a new
        // kind needs its own branch before this line.
        const auto& assign = std::get<ast::ShaderStmt::Assign>(statement.node);
        const std::string& name = assign.name.text();
        check_spelling(name);
        if (is_builtin_name(name))
            fail(name + " is a built-in value and cannot be set",
                 "Keep the result in a variable of your own, such as MY" + name);
        // The value is sized before the name is added. A first line such as X = X + 1 therefore
        // fails with X not defined.
        const Size size = value(assign.value);
        // For a name already present, emplace changes nothing and returns the existing entry,
        // which the tests below compare with the new value.
        const auto [known, added] = names_.emplace(name, Known{Role::Variable, size});
        if (added) return;
        // Tested before the size, so assigning to a parameter is refused even when the sizes
        // agree.
        if (known->second.role == Role::Parameter)
            fail(name + " is a parameter of the shader; WHEN DRAWING cannot change it",
                 "Copy it into a variable of your own first, such as MY" + name + " = " + name);
        // The sizes must be equal here: a variable that holds a VEC3 cannot take a single number,
        // although arithmetic accepts that pair.
        if (known->second.size != size)
            fail(name + " holds " + describe(known->second.size) + " and cannot take " +
                     describe(size),
                 "A variable keeps the size of its first value; use a new name for this one");
    }

    // The size of an expression's value.
    Size value(const ShaderExpr& expression) {
        // Picks the overload of of() for the node's type; those overloads call value() again for
        // their operands. A new node type does not compile until it has an overload.
        const Size size = std::visit([&](const auto& node) { return of(node); }, expression.node);
        // A bare image name is stopped here. The first argument of SAMPLE is the one place an
        // image may stand, and it is looked up without calling value().
        if (size == kImage) image_as_value(expression);
        return size;
    }

    [[noreturn]] static void image_as_value(const ShaderExpr& expression) {
        const auto* ident = std::get_if<ShaderExpr::Ident>(&expression.node);
        const std::string name = ident ? ident->name.text() : std::string("the image");
        fail(name + " is an image; read its colours with SAMPLE(" + name + ", UV)",
             "An image parameter stands only as the first argument of SAMPLE");
    }

    static Size of(const ShaderExpr::Const&) { return 1; }
    static Size of(const ShaderExpr::Builtin& node) {
        switch (node.which) {
            case ast::ShaderBuiltin::Image:
                // The built-in IMAGE is already a colour, unlike a USE IMAGE parameter, whose size
                // is kImage.
                return 4;
            case ast::ShaderBuiltin::Uv:
            case ast::ShaderBuiltin::Screen:
            case ast::ShaderBuiltin::ScreenSize:
                return 2;
            case ast::ShaderBuiltin::Time:
            case ast::ShaderBuiltin::Tick:
                return 1;
        }
        return 1;
    }
    // Finds parameters and variables set by earlier statements. For an image parameter it returns
    // kImage and leaves the refusal to value().
    Size of(const ShaderExpr::Ident& node) const {
        const auto found = names_.find(node.name.text());
        if (found == names_.end())
            fail(node.name.text() + " is not defined",
                 "Declare it with USE NUMBER " + node.name.text() +
                     " (or USE COLOR, USE IMAGE), or set it on an earlier line of WHEN DRAWING");
        return found->second.size;
    }
    Size of(const ShaderExpr::Swizzle& node) {
        // Going through value() means a swizzle on an image parameter gets the message about
        // SAMPLE.
        const Size base = value(*node.base);
        const std::string letters = "'." + node.components + "'";
        if (base == 1)
            fail(letters + " needs a vector or a colour, and its value is a number",
                 "A single number has no components to pick");
        static constexpr std::string_view kPosition = "xyzw";
        static constexpr std::string_view kColour = "rgba";
        bool position = false;
        bool colour = false;
        for (const char c : node.components) {
            // The index in either set of letters is the component number, so z and b are both 2. A
            // letter in neither set gives npos, which is larger than any size and fails the range
            // test below.
            const std::size_t at =
                kPosition.find(c) != std::string_view::npos ? kPosition.find(c) : kColour.find(c);
            position = position || kPosition.find(c) != std::string_view::npos;
            colour = colour || kColour.find(c) != std::string_view::npos;
            // On a VEC2, .z has index 2 and fails, while on a VEC3 it passes. This runs per
            // letter, so a missing component is reported before mixed letters are.
            if (at >= base)
                fail(letters + " reads a component that " + describe(base) + " does not have",
                     "A VEC2 has x and y (r and g), a VEC3 adds z (b), a colour adds w (a)");
        }
        if (position && colour)
            fail(letters + " mixes the letters x y z w with r g b a",
                 "Write the components with one set of letters, such as .xy or .rg");
        // The number of letters is the new size: .x gives a number and .xyx a VEC3, since letters
        // may repeat.
        return static_cast<Size>(node.components.size());
    }
    Size of(const ShaderExpr::Negate& node) { return value(*node.operand); }
    Size of(const ShaderExpr::Arith& node) {
        // A row of one operator level is walked along its left operands, as the translation
        // walks it, so that a long sum costs no stack depth.
        std::vector<const ShaderExpr::Arith*> row{&node};
        const ShaderExpr* first = &node.left.get();
        // For (A + B) + C the row holds the + C node, then the + B node, and first ends at A.
        // Right operands are still checked by recursion.
        while (const auto* left = std::get_if<ShaderExpr::Arith>(&first->node)) {
            row.push_back(left);
            first = &left->left.get();
        }
        Size size = value(*first);
        // The row was filled from the outermost node inwards, so it is read backwards to combine
        // the operands from left to right.
        for (auto step = row.rbegin(); step != row.rend(); ++step)
            size = combined(size, value(*(*step)->right), (*step)->op);
        return size;
    }
    // A number spreads over the other side: 3 with 1 gives 3, 1 with 4 gives 4, and 2 with 3
    // fails. The rule is the same for each operator; op only selects the sign shown in the
    // message.
    static Size combined(Size left, Size right, ast::ShaderOp op) {
        if (left == right || right == 1) return left;
        if (left == 1) return right;
        // Indexed by the numeric value of the operator, so the order here has to follow the
        // enumerators of ShaderOp.
        static constexpr std::array<char, 4> kOperators{'+', '-', '*', '/'};
        fail(std::string("'") + kOperators[static_cast<std::size_t>(op)] + "' cannot combine " +
                 describe(left) + " with " + describe(right),
             std::string(kSizesHint));
    }

    Size of(const ShaderExpr::FuncCall& call);
    static Size of_fallback(ShaderFunc func);
    void same_sizes(std::string_view function, std::span<const Size> sizes) const;

    std::string_view shader_;
    struct Place {
        std::uint32_t line_offset = 0;
        std::uint32_t column = 0;
    } place_;
    enum class Role : std::uint8_t { Parameter, Variable };
    struct Known {
        Role role;
        Size size;
    };
    // Parameters and variables share one map, which is what keeps a variable from reusing a
    // parameter's name.
    std::map<std::string, Known, std::less<>> names_;
    // Uniform values needed so far, including the gaps left in front of colours.
    std::uint32_t slots_ = 0;
    std::uint32_t images_ = 0;
};

void Checker::same_sizes(std::string_view function, std::span<const Size> sizes) const {
    // Each size is compared with the first one. An empty span passes without reading it.
    for (const Size size : sizes) {
        if (size == sizes.front()) continue;
        fail(std::string(function) + " needs values of one size, not " + describe(sizes.front()) +
                 " and " + describe(size),
             "Write VEC2(0.5, 0.5) (or VEC3, VEC4) for a vector of equal numbers");
    }
}

// The size of what a call with too few arguments stands for as a whole.
Size Checker::of_fallback(ShaderFunc func) {
    switch (func) {
        case ShaderFunc::Rgba:
        case ShaderFunc::Rgb:
        case ShaderFunc::Vec4:
        case ShaderFunc::Sample:
        case ShaderFunc::Owntexture:
            return 4;
        case ShaderFunc::Vec3:
            return 3;
        case ShaderFunc::Vec2:
        case ShaderFunc::Px:
            return 2;
        default:
            return 1;
    }
}

// Only the arguments the call's WGSL uses are checked: the others never reach the engine.
Size Checker::of(const ShaderExpr::FuncCall& call) {
    const ShaderFunctionForm& form = shader_function_form(call.func);
    const std::string function(ast::enum_name(call.func));
    std::string upper;
    // Upper-cases ASCII letters for the messages; other characters stay as they are.
    for (const char c : function) upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    const std::size_t given = call.args.size();
    // Extra arguments still count as a full call; the loop below stops at form.arguments and
    // leaves them unchecked.
    const bool full = given >= form.arguments;
    if (!full) {
        switch (form.short_call) {
            case ShortCall::Whole:
                // The arguments that were given are not looked at; the function alone decides the
                // size.
                return of_fallback(call.func);
            case ShortCall::FirstOnly:
                return given == 0 ? 1 : value(call.args.front());
            case ShortCall::Random:
                return given == 0 ? 1 : value(call.args.front());
            case ShortCall::PadEach:
                // Goes on to the checks below with only the given arguments, so sizes can be
                // shorter than form.arguments.
                break;
        }
    }
    std::vector<Size> sizes;
    for (std::size_t i = 0; i < std::min<std::size_t>(given, form.arguments); ++i) {
        if (call.func == ShaderFunc::Sample && i == 0) {
            const auto* ident = std::get_if<ShaderExpr::Ident>(&call.args[0].node);
            // Only a bare name can match; any other expression gives end() and is refused below.
            const auto known = ident ? names_.find(ident->name.text()) : names_.end();
            if (known == names_.end() || known->second.size != kImage)
                fail("SAMPLE reads a USE IMAGE parameter, named as its first argument",
                     "Declare the image with USE IMAGE NOISE, then write SAMPLE(NOISE, UV)");
            // Keeps the indexes of sizes in step with the arguments, so the coordinate of a full
            // SAMPLE call is the last entry.
            sizes.push_back(kImage);
            continue;
        }
        sizes.push_back(value(call.args[i]));
    }
    // Used by the functions that build a value from single numbers. VEC3(UV, 0) fails, because its
    // argument 1 is a VEC2.
    const auto numbers_only = [&] {
        for (std::size_t i = 0; i < sizes.size(); ++i)
            if (sizes[i] != 1)
                fail(upper + " takes numbers, and its argument " + std::to_string(i + 1) + " is " +
                         describe(sizes[i]),
                     "Pick one component with a swizzle such as .x or .r");
    };
    switch (call.func) {
        case ShaderFunc::Rgba:
        case ShaderFunc::Rgb:
        case ShaderFunc::Vec4:
            numbers_only();
            return 4;
        case ShaderFunc::Vec3:
            numbers_only();
            return 3;
        case ShaderFunc::Vec2:
        case ShaderFunc::Px:
            numbers_only();
            return 2;
        case ShaderFunc::Sin:
        case ShaderFunc::Cos:
        case ShaderFunc::Abs:
        case ShaderFunc::Floor:
        case ShaderFunc::Fract:
        case ShaderFunc::Sqrt:
            // These functions keep the size of their argument, and a call without one counts as a
            // number.
            return sizes.empty() ? 1 : sizes[0];
        case ShaderFunc::Length:
            return 1;
        case ShaderFunc::Normalize:
            if (sizes.empty()) return 2;
            if (sizes[0] == 1)
                fail("NORMALIZE needs a vector, not a number",
                     "NORMALIZE scales a vector to length 1; a number has no direction");
            return sizes[0];
        case ShaderFunc::Min:
        case ShaderFunc::Max:
        case ShaderFunc::Pow:
        case ShaderFunc::Step:
        case ShaderFunc::Clamp:
        case ShaderFunc::Smoothstep:
            // Unlike the operators, these do not spread a number: MIN(UV, 1) compares sizes 2 and
            // 1 and fails.
            same_sizes(upper, sizes);
            return sizes[0];
        case ShaderFunc::Mix:
            // first(2) and sizes[2] rely on three entries, which a full call provides. Two colours
            // blended by 0.5 have sizes 4, 4 and 1 and give a colour.
            same_sizes(upper, std::span(sizes).first(2));
            if (sizes[2] != 1 && sizes[2] != sizes[0])
                fail("MIX blends by a number or by " + describe(sizes[0]) + ", not by " +
                         describe(sizes[2]),
                     "Give MIX's third argument as one number, such as 0.5");
            return sizes[0];
        case ShaderFunc::Dot:
            same_sizes(upper, sizes);
            // The sizes are known to be equal by now, so testing the first covers both.
            if (sizes[0] == 1)
                fail("DOT needs two vectors, not two numbers",
                     "For two numbers, multiply them with *");
            return 1;
        case ShaderFunc::Sample:
        case ShaderFunc::Owntexture: {
            const Size at = sizes.back();
            if (at != 2)
                fail(upper + " needs a VEC2 coordinate such as UV, not " + describe(at),
                     "Build a coordinate with VEC2(x, y) or PX(x, y)");
            return 4;
        }
        case ShaderFunc::Rnd:
            // The two arguments follow the rule for +, so a number and a VEC2 give a VEC2.
            return combined(sizes[0], sizes[1], ast::ShaderOp::Add);
    }
    return 1;
}

}  // namespace

std::optional<ShaderProblem> check_shader_block(std::string_view name,
                                                const ast::ShaderDef& block) {
    // A new Checker for each call, so no names or counts carry over from one block to the next.
    return Checker(name).run(block);
}

}  // namespace velto::core

// The sample game under examples/firefly_meadow parses and builds, and reaches the statement
// kinds it is there to show.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <variant>

#include "veltocore/ast/build.hpp"
#include "veltocore/ast/print_tree.hpp"
#include "veltocore/grammar/parser.hpp"

namespace velto::ast {
namespace {

// The examples folder, found from the test data folder by name alone (that folder need not exist).
std::string read_sample() {
    const std::filesystem::path file =
        (std::filesystem::path(VELTO_TEST_DATA_DIR) / "../../../examples/firefly_meadow/main.bas")
            .lexically_normal();
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(GraphicsSampleGame, FireflyMeadowBuilds) {
    const std::string source = read_sample();
    ASSERT_FALSE(source.empty());
    core::ParseResult parsed = core::parse(core::Rule::program, source);
    if (const auto* error = std::get_if<core::ParseError>(&parsed)) FAIL() << error->display();
    velto::Result<Program> program = build_program(std::get<core::ParseTree>(parsed));
    ASSERT_TRUE(program.ok()) << program.error();

    // The printed tree names every statement, nested ones included, as Kind{...}.
    const std::string printed = print_program(*program);
    for (std::string_view kind :
         {"Screen",       "Palette",       "CreateLayer",   "Scene",      "TextToImage",
          "PutImage",     "GfxLocate",     "GfxPrint",      "SetLayer",   "BeginFrame",
          "Line",         "EndFrame",      "Cls",           "Circle",     "Polygon",
          "NewImage",     "SetImage",      "LoadImg",       "SetSprite",  "ReserveSprite",
          "BoundaryAdd",  "GfxWindow",     "BoundaryClear", "MoveSprite", "SetSpriteModifiers",
          "EmitParticle", "DisableSprite", "SetScroll",     "HideSprite", "GfxColor"}) {
        EXPECT_NE(printed.find(std::string(kind) + "{"), std::string::npos) << kind;
    }
}

}  // namespace
}  // namespace velto::ast

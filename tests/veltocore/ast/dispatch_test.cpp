// The dispatcher and the entry points: positions, grouping and field-less rules, the line-map
// rewrite at every depth, and build errors returned as values.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "statement_cases.hpp"
#include "veltocore/ast/build.hpp"
#include "veltocore/ast/print_tree.hpp"

namespace velto::ast {
namespace {

using testing::built;
using testing::built_one;
using testing::expect_trees;
using testing::TreeCase;

// Parses the text as a whole program. A parse error is recorded as a test failure without stopping
// the test, since ADD_FAILURE does not return, and the caller then gets a tree with no pairs.
// Building that tree yields an error in turn, so a bad source cannot pass by accident.
core::ParseTree parsed(std::string_view source) {
    core::ParseResult result = core::parse(core::Rule::program, source);
    if (auto* error = std::get_if<core::ParseError>(&result)) {
        ADD_FAILURE() << error->display();
        return core::ParseTree(std::make_shared<const std::string>(), {});
    }
    // Moving the variant makes std::get return an rvalue, so the tree is moved out and not copied.
    return std::get<core::ParseTree>(std::move(result));
}

TEST(Dispatch, StatementsStandAtTheirFirstCharacter) {
    const TreeCase cases[] = {
        {"x = 1 : y = 2",
         "1:1 Assignment{target=Variable{name=X}, value=1}\n"
         "1:9 Assignment{target=Variable{name=Y}, value=2}"},
        {"x = 1\n\n    PRINT \"é\" : yield",
         "1:1 Assignment{target=Variable{name=X}, value=1}\n"
         "3:5 Print{items=[\"é\"]}\n"
         "3:17 Yield{}"},
        {"WHILE a\n  EXIT WHILE\nWEND", "1:1 While{condition=A, body=[2:3 ExitWhile{}]}"},
    };
    for (const TreeCase& c : cases) EXPECT_EQ(built_one(c.source, {true}), c.tree) << c.source;
}

// These statements have nothing but their kind, so the expected text checks the mapping from rule
// to node. Longer forms must not be taken for shorter ones: END FRAME is not End. Notes stay in
// the tree as Comment statements, though their text is not shown.
TEST(Dispatch, RulesWithoutFieldsMakeTheirKindsThroughTheGroupingRules) {
    const TreeCase cases[] = {
        {"' just a note", "Comment{}"},
        {"REM note", "Comment{}"},
        {"END", "End{}"},
        {"BEGIN FRAME", "BeginFrame{}"},
        {"END FRAME", "EndFrame{}"},
        {"RESET LAYERS", "ResetLayers{}"},
        {"FONT RESET", "FontReset{}"},
        {"BEEP", "Beep{}"},
        {"STOPMUSIC", "StopMusic{}"},
        {"SYNC", "Sync{}"},
        {"GAMEPAD ON", "GamepadOn{}"},
        {"GAMEPAD DPAD DRAG", "GamepadDpadDrag{}"},
        {"PURCHASE LOGOUT", "PurchaseLogout{}"},
    };
    expect_trees(cases);
    // Empty source is a valid program with no statements, not an error. Trailing blank lines add
    // no statement either.
    EXPECT_EQ(built(""), "");
    EXPECT_EQ(built("x = 1\n\n\n"), "Assignment{target=Variable{name=X}, value=1}\n");
}

// The pair trees are put together by hand because parsing would not give these shapes. The builder
// must hand back an error value for each of them, so a mismatch between grammar and builder
// reaches the caller as a message.
TEST(Dispatch, TreesTheGrammarCannotMakeComeBackAsErrors) {
    auto text = std::make_shared<const std::string>("x");
    // Each pair covers the range 0 to 1, the whole of the one-character text, so the offsets stay
    // valid however deeply pairs are nested.
    const auto pair = [](core::Rule rule, std::vector<core::Pair> inner = {}) {
        return core::Pair{rule, 0, 1, std::move(inner)};
    };
    struct Case {
        std::vector<core::Pair> pairs;
        std::string error;
    };
    std::vector<Case> cases;
    cases.push_back({{}, "internal error: entered unreachable code: no program pair to build"});
    cases.push_back({{pair(core::Rule::statement)},
                     "internal error: entered unreachable code: expected a program pair, found "
                     "statement"});
    cases.push_back(
        {{pair(core::Rule::program, {pair(core::Rule::statement, {pair(core::Rule::ident)})})},
         "internal error: entered unreachable code: Unexpected statement rule: ident"});
    // A statement pair with no child has no rule to name, so this message ends without the detail
    // the others carry.
    cases.push_back({{pair(core::Rule::program, {pair(core::Rule::statement)})},
                     "internal error: entered unreachable code"});
    // The wrong rule sits one level deeper here, inside if_stmt. The dispatcher accepts the
    // statement and the error comes from building the IF, as the words "if variant" show.
    cases.push_back(
        {{pair(core::Rule::program,
               {pair(core::Rule::statement,
                     {pair(core::Rule::if_stmt, {pair(core::Rule::while_stmt)})})})},
         "internal error: entered unreachable code: Unexpected if variant: while_stmt"});
    for (const Case& c : cases) {
        const velto::Result<Program> program = build_program(core::ParseTree(text, c.pairs));
        // ASSERT leaves the test at once, so error() is not read from a result that succeeded. The
        // remaining cases are then skipped too.
        ASSERT_FALSE(program.ok()) << c.error;
        EXPECT_EQ(program.error(), c.error);
    }
}

// The combined text of a main file whose line 2 imported a two-line file. A COOLDOWN keeps the
// place in the combined text as its origin.
class LineMapRewrite : public ::testing::Test {
  protected:
    std::shared_ptr<const std::string> main_file = std::make_shared<const std::string>("main.bas");
    std::shared_ptr<const std::string> lib_file = std::make_shared<const std::string>("lib/a.bas");
    core::LineMap map{{main_file, 1}, {lib_file, 1},  {lib_file, 2},   {main_file, 3},
                      {main_file, 4}, {main_file, 5}, {main_file, 6},  {main_file, 7},
                      {main_file, 8}, {main_file, 9}, {main_file, 10}, {main_file, 11},
                      {main_file, 12}};

    // Returns either the printed program or the error as text, so a test can compare both outcomes
    // in the same way.
    std::string rewritten(std::string_view source) {
        velto::Result<Program> program = build_program_with_line_map(parsed(source), map);
        if (!program) return "build error: " + program.error();
        return print_program(*program, {true});
    }
};

TEST_F(LineMapRewrite, EveryStatementAtAnyDepthTakesItsFileAndLine) {
    // The nesting puts statements inside SUB, WHILE, FOR, both IF branches, FOR SPRITES and
    // COOLDOWN. A rewrite that forgets to descend into one of these blocks leaves combined line
    // numbers in the result.
    const std::string source =
        "x = 1\n"                                    // main 1
        "SUB Go\n"                                   // lib 1
        "  WHILE a\n"                                // lib 2
        "    FOR i = 1 TO 2\n"                       // main 3
        "      IF i THEN y = 1 ELSE y = 2\n"         // main 4
        "    NEXT\n"                                 // main 5
        "  WEND\n"                                   // main 6
        "END SUB\n"                                  // main 7
        "IF b THEN\n"                                // main 8
        "ELSE\n"                                     // main 9
        "  FOR SPRITES s, \"t\"\n"                   // main 10
        "    COOLDOWN 2 : PRINT s : END COOLDOWN\n"  // main 11
        "  NEXT SPRITE\n"                            // main 12
        "END IF\n";
    EXPECT_EQ(
        rewritten(source),
        "main.bas:1:1 Assignment{target=Variable{name=X}, value=1}\n"
        "lib/a.bas:1:1 SubDef{name=GO, body=[lib/a.bas:2:3 While{condition=A, "
        "body=[main.bas:3:5 For{variable=I, start=1, end=2, body=[main.bas:4:7 If{condition=I, "
        "then_block=[main.bas:4:7 Assignment{target=Variable{name=Y}, value=1}], "
        "else_block=[main.bas:4:7 Assignment{target=Variable{name=Y}, value=2}]}]}]}]}\n"
        "main.bas:8:1 If{condition=B, else_block=[main.bas:10:3 "
        "ForSprites{variable=S, tag=\"t\", body=[main.bas:11:5 Cooldown{duration=2, "
        "body=[main.bas:11:18 Print{items=[S]}], origin=SourcePosition{line=12, column=5}}]}]}\n");
}

TEST_F(LineMapRewrite, LinesOutsideTheMapKeepTheirPlace) {
    core::LineMap short_map{{main_file, 7}};
    velto::Result<Program> program = build_program_with_line_map(parsed("a = 1\nb = 2"), short_map);
    ASSERT_TRUE(program.ok());
    EXPECT_EQ(print_program(*program, {true}),
              "main.bas:7:1 Assignment{target=Variable{name=A}, value=1}\n"
              "2:1 Assignment{target=Variable{name=B}, value=2}\n");
    // Comparing two shared_ptr values compares addresses, so an equal string held in another
    // allocation would fail here.
    EXPECT_EQ(program->statements[0].position.file, main_file);  // shared, not copied
}

TEST_F(LineMapRewrite, RefusedStatementsAreReportedAtTheirSourceLine) {
    EXPECT_EQ(rewritten("x = 1\ny = 2\nCLOSE #1000"),
              "build error: File handle #1000 is out of range: use a handle from #1 to #255 "
              "(lib/a.bas, line 2, column 7)");
    // The same refusal with its place apart, as editors are given it.
    std::variant<Program, BuildRefusal> placed =
        build_program_placed(parsed("x = 1\ny = 2\nCLOSE #1000"), map);
    // The pointer refers into placed, so it must be fetched again after placed is assigned a new
    // result below.
    const auto* refusal = std::get_if<BuildRefusal>(&placed);
    ASSERT_NE(refusal, nullptr);
    // The message has no place in brackets here, because file, line and column travel in their own
    // fields.
    EXPECT_EQ(refusal->message, "File handle #1000 is out of range: use a handle from #1 to #255");
    EXPECT_EQ(refusal->file, "lib/a.bas");
    EXPECT_EQ(refusal->line, 2u);
    EXPECT_EQ(refusal->column, 7u);
    // Past the map's end the place stays that of the parsed text, with no file.
    placed = build_program_placed(parsed("CLOSE #1000"), core::LineMap{});
    refusal = std::get_if<BuildRefusal>(&placed);
    ASSERT_NE(refusal, nullptr);
    EXPECT_FALSE(refusal->file);
    EXPECT_EQ(refusal->line, 1u);
}

}  // namespace
}  // namespace velto::ast

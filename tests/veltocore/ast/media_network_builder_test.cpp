// Multiplayer, gamepad and purchase statements: registrations with their upper-cased routine
// and literal id, the gamepad forms, and the FOR PURCHASE body.
#include <gtest/gtest.h>

#include <string_view>
#include <variant>

#include "statement_cases.hpp"

namespace velto::ast {
namespace {

using testing::expect_trees;
using testing::TreeCase;

TEST(MediaNetworkBuilder, RegistrationsUpperCaseTheRoutineAndKeepTheId) {
    const TreeCase cases[] = {
        {"CALL PLAYER onjoin() AS \"main\"", "CallPlayer{routine=ONJOIN, id=\"main\"}"},
        // The arguments are checked by the grammar but not kept.
        {"CALL PLAYER onjoin(1, x) AS \"main\"", "CallPlayer{routine=ONJOIN, id=\"main\"}"},
        {"CALL HOST tick() AS \"Tick\"", "CallHost{routine=TICK, id=\"Tick\"}"},
        {"STOP PLAYER \"main\"", "StopPlayer{id=\"main\"}"},
        {"STOP HOST \"h\"", "StopHost{id=\"h\"}"},
        // The block's settings are not kept, with items or without.
        {"VELTONET\nMAX PLAYERS 4\nPLAYER DATA\nscore AS INTEGER\nEND PLAYER DATA\nEND VELTONET",
         "Veltonet{}"},
        {"VELTONET\nEND VELTONET", "Veltonet{}"},
    };
    expect_trees(cases);
}

// A doubled quote in the literal stands for one quote in the id.
TEST(MediaNetworkBuilder, IdsUnquoteDoubledQuotes) {
    core::ParseResult parsed = core::parse(core::Rule::program, "CALL HOST tick() AS \"a\"\"b\"");
    ASSERT_TRUE(std::holds_alternative<core::ParseTree>(parsed));
    velto::Result<Program> program = build_program(std::get<core::ParseTree>(parsed));
    ASSERT_TRUE(program) << program.error();
    ASSERT_EQ(program->statements.size(), 1u);
    const auto* call = program->statements[0].kind.get_if<CallHost>();
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->id, "a\"b");
}

TEST(MediaNetworkBuilder, GamepadStatementsKeepTheirOperandsInOrder) {
    const TreeCase cases[] = {
        {"GAMEPAD MAP \"A\", \"Z\"", "GamepadMap{button=\"A\", key=\"Z\"}"},
        {"GAMEPAD SETIMAGE \"A\", img", "GamepadSetImage{button=\"A\", image=IMG}"},
        {"GAMEPAD ALPHA 0.5", "GamepadAlpha{alpha=0.5}"},
        {"GAMEPAD BUTTON \"A\" ON", "GamepadButton{button=\"A\", enabled=true}"},
        {"gamepad button b$ off", "GamepadButton{button=B$}"},
        {"GAMEPAD BUTTON \"A\" AT 10, 20", "GamepadButtonAt{button=\"A\", x=10, y=20}"},
        {"GAMEPAD DPAD DRAG", "GamepadDpadDrag{}"},
    };
    expect_trees(cases);
}

TEST(MediaNetworkBuilder, PurchaseLoopsHoldTheirBody) {
    const TreeCase cases[] = {
        {"FOR PURCHASE\nNEXT PURCHASE", "ForPurchase{}"},
        {"FOR PURCHASE\nPRINT 1\nFOR PURCHASE\nNEXT PURCHASE\nNEXT PURCHASE",
         "ForPurchase{body=[Print{items=[1]}; ForPurchase{}]}"},
        {"PURCHASE NEW \"gems\"", "PurchaseNew{product=\"gems\"}"},
        {"PURCHASE NEW item$", "PurchaseNew{product=ITEM$}"},
    };
    expect_trees(cases);
}

}  // namespace
}  // namespace velto::ast

// The runtime-message rules: each row is one raw message and the exact sentence it becomes,
// including the messages that must fall through a rule because a part cannot be cut out.
#include <gtest/gtest.h>

#include <string>

#include "veltoerror/friendly_texts.hpp"

namespace velto::error {
namespace {

// One row of the table. Where a rule does not apply, message and expected hold the same text,
// since an unmatched message has to come back unchanged, not empty or half rewritten.
struct MessageCase {
    // The statement the error belongs to. Many rows leave it empty and still expect a rewritten
    // sentence, so those rules have to work from the message alone.
    const char* keyword;
    // Owns its text, unlike keyword, because one row is built by appending to kArgs; a plain
    // pointer into that temporary string would dangle.
    std::string message;
    std::string expected;
};

class FriendlyMessage : public ::testing::TestWithParam<MessageCase> {};

// Only one rule may act on a message: the result is a single sentence, not a chain of rewrites. A
// new rule placed too early shows up here as a changed sentence in a row that used to match a
// later one.
TEST_P(FriendlyMessage, GivesTheSentenceOfTheFirstMatchingRule) {
    const auto& c = GetParam();
    EXPECT_EQ(friendly_message(c.keyword, c.message), c.expected);
}

// Shared by two rows that differ only in what follows. With a line "Expected signature: ADD(A, B)"
// after it, the signature is quoted in a paragraph of its own; without that line the sentence ends
// in "Double-check the call?". In both, `ADD` comes from between the quotes and "expected 2, got
// 3" from after the colon.
const std::string kArgs = "Wrong number of arguments for 'ADD': expected 2, got 3";

INSTANTIATE_TEST_SUITE_P(
    Rules, FriendlyMessage,
    ::testing::Values(
        MessageCase{
            "PRINT", "Division by zero",
            "Whoops! You tried to divide by zero \u2014 that's a number no-no even for me!"},
        MessageCase{"", "Division by zero!", "Division by zero!"},
        MessageCase{"FUNCTION", "Undefined function or subroutine: 'FOO'",
                    "Hmm, I can't find a function called `FOO`! Double-check the name?"},
        MessageCase{"", "Undefined function or subroutine: 'FOO",
                    "Undefined function or subroutine: 'FOO"},
        MessageCase{"", "Undefined function or subroutine: '",
                    "Undefined function or subroutine: '"},
        MessageCase{"", kArgs + "\n  Expected signature: ADD(A, B)",
                    "`ADD` expected 2, got 3 Here's what it expects:\n\n`ADD(A, B)`"},
        MessageCase{"", kArgs, "`ADD` expected 2, got 3 Double-check the call?"},
        MessageCase{"", "Wrong number of arguments for 'ADD' expected 2",
                    "Wrong number of arguments for 'ADD' expected 2"},
        MessageCase{"", "Array index out of bounds: A(12) - valid bounds are (9)",
                    "You tried to reach `A(12) - valid bounds are (9)`, but that's past the edge "
                    "of the array!"},
        MessageCase{"CONST", "Cannot assign to constant 'PI'",
                    "`PI` is a constant \u2014 I promised not to change it! Use a regular variable "
                    "if you need to update it."},
        MessageCase{"", "Graphics not initialized",
                    "Hold on \u2014 I need a screen to draw on first! Use `SCREEN` to set one up."},
        MessageCase{"", "Audio not available",
                    "I'd love to play sounds, but I can't find a sound device to play them on! "
                    "Check that your speakers or headphones are connected and switched on."},
        MessageCase{"LINE", "Graphics error in LINE: layer 3 missing",
                    "Something went wrong while drawing (`LINE`)! layer 3 missing"},
        MessageCase{"", "Graphics error in LINE", "Graphics error in LINE"},
        MessageCase{"DIM",
                    "Cannot access '.HP' - variable is not initialized as an object or array",
                    "I tried to look up `.HP` but the variable hasn't been set up as an object "
                    "yet! Try using `DIM` first."},
        MessageCase{"DIM", "Cannot access '.HP - expected an object but got Integer",
                    "I tried to look up `.HP - expected an object but got Integer` but this "
                    "variable isn't an object \u2014 it's a different type!"},
        MessageCase{"", "Cannot access '.HP' - no such member",
                    "Cannot access '.HP' - no such member"},
        MessageCase{"", "Subscript failed: variable is not initialized as an array",
                    "I tried to index into this variable, but it hasn't been set up as an array "
                    "yet! Try `DIM` to declare it first."},
        MessageCase{"MOVE SPRITE", "Cannot modify sprite 3: not owned by this player",
                    "That sprite (3) belongs to another player! Use `ME.SPRITES(n)` to access your "
                    "own."},
        MessageCase{"call timer", "CALL TIMER requires a BASIC SUB, not native function: ABS",
                    "I can only use a SUB you've defined for `CALL TIMER` \u2014 `ABS` is a "
                    "built-in function, not a SUB!"},
        MessageCase{"CALL RENDER", "Undefined SUB for CALL RENDER: DRAWIT",
                    "I can't find a SUB called `DRAWIT` for `CALL RENDER`! Make sure it's defined "
                    "before this line."},
        MessageCase{"EVENT", "Event handler 'ABS' must be a SUB, not a native function",
                    "Event handlers need to be SUBs you've defined \u2014 I can't use built-in "
                    "functions for that!"},
        MessageCase{"EVENT", "No SUB named 'ONHIT' found for event 'HIT'",
                    "I can't find that SUB for the event handler! No SUB named 'ONHIT' found for "
                    "event 'HIT'"},
        MessageCase{"EVENT", "Handler expects 2 arguments, but 1 were provided",
                    "The event handler has the wrong number of parameters! Handler expects 2 "
                    "arguments, but 1 were provided"},
        MessageCase{"SCREEN", "Unknown screen mode 3",
                    "I don't recognize that screen mode! Unknown screen mode 3 Try `SCREEN 13` for "
                    "classic 320x200, or `SCREEN width, height` for custom sizes."},
        MessageCase{"YIELD",
                    "Program executed too many statements without yielding (100000 stmts since "
                    "last yield)",
                    "Your program has been running for a really long time without taking a "
                    "breather! I need you to add a `YIELD` (or `PAUSE`, `DELAY`, etc.) inside your "
                    "main loop so I can keep the screen updated."},
        MessageCase{"SHADER", "Shader compilation failed for 'glow': line 2: bad token",
                    "I couldn't compile the shader `glow`! line 2: bad token\n\nDouble-check your "
                    "SHADER block syntax."},
        MessageCase{"SHADER", "Shader 'glow' not found",
                    "I can't find a shader called `glow`! Make sure you define it with `SHADER "
                    "\"glow\" ... END SHADER` before using it."},
        MessageCase{"SHADER", "Failed to create shader 'glow': device lost",
                    "The GPU couldn't compile shader `glow`! This might be a bug in the shader "
                    "compiler.\n\nDetails: device lost"},
        MessageCase{"", "Shader compilation failed for 'glow'",
                    "Shader compilation failed for 'glow'"},
        MessageCase{"PRINT", "Something else entirely", "Something else entirely"}));

}  // namespace
}  // namespace velto::error

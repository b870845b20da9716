// The instruction set of lowered code: the one list of operations that the lowering pass
// (lower.hpp) makes of a routine body or a block and the executor (executor.hpp) runs.
//
// An instruction works on the registers of its activation (Values, numbered from 0) and on the
// tables of its Code (numbers, texts, names, calls, members, statements). Every instruction is
// 16 bytes: the operation, a small operand `n`, three register operands `a`, `b`, `c` and two
// table or jump operands `x`, `y`. Each operation below says what it does with them; `a` is
// the register written when there is one. The last instruction of a Code is always its End.
//
// Arithmetic and comparisons have a fast path for two Floats and for two Integers and otherwise
// give the operands to the operator table's general form, which also reports errors; there is
// no other way out of an instruction. Operations whose name ends in K take their right operand
// from the numbers table (`y`).
#pragma once

#include <cstdint>

#include "veltocore/eval/ops/kernels.hpp"

namespace velto::core::code {

// The comparisons that jump: `JumpUnless<op>` goes to `x` unless `b op c` holds.
#define VELTO_CODE_COMPARISONS(X) \
    X(Eq)                         \
    X(Ne)                         \
    X(Lt)                         \
    X(Le)                         \
    X(Gt)                         \
    X(Ge)

// The operations, named by effect.
#define VELTO_CODE_OPERATIONS(X)                                                               \
    /* ---- statements and blocks */                                                           \
    /* A statement starts: the block's checks before it (a stop, the end of the context, a     \
       RETURN or loop exit pending, a pause), its position, the debugger, the budget and the   \
       trace. y: the statement; x: where the block goes when it ends before the statement;     \
       n: StartFlags; c: the control bits that end the block. A statement that does not run    \
       goes on at its continuation. */                                                         \
    X(Start)                                                                                   \
    /* The statement y carried out by the tree walker (what is not lowered); a GOTO it leaves  \
       pending is followed to a label of the blocks around it. */                              \
    X(Walk)                                                                                    \
    /* After a pass of a loop: the loop ends (goes to x) when its block stops or a GOTO is     \
       pending; the runtime tick gets its turn here too. */                                    \
    X(PassEnd)                                                                                 \
    /* A FOR or WHILE pass begins: the loop ends (x) when the context must stop or its own     \
       exit flag (n: a control bit) is set. */                                                 \
    X(LoopGuard)                                                                               \
    /* A loop has ended: its own exit flag (n) is cleared. */                                  \
    X(LoopDone)                                                                                \
    /* EXIT FOR, DO or WHILE of a loop of this code: a frame the body opened is closed and the \
       loop ends (x). */                                                                       \
    X(ExitLoop)                                                                                \
    /* GOTO a label of this code: goes on at the label's Start (x). */                         \
    X(Jump)                                                                                    \
    /* GOTO a label no block around it holds (statement y): reported at a routine's body and   \
       the program's top level, passed out of a block run for the tree walker. */              \
    X(GotoMissing)                                                                             \
    /* Goes to x when register b is false (JumpIfNot) or true (JumpIf). */                     \
    X(JumpIfNot)                                                                               \
    X(JumpIf)                                                                                  \
    /* ---- FOR: registers a .. a+3 hold the start (then the value), the end, the step and the \
       variable's binding */                                                                   \
    /* Takes the start, end and step as numbers and declares the variable (name y) a local     \
       holding the start. */                                                                   \
    X(ForEnter)                                                                                \
    /* Reads the variable; goes to x when it is past the end. */                               \
    X(ForTest)                                                                                 \
    /* Steps the variable and declares it again; goes on at the test (x). */                   \
    X(ForStep)                                                                                 \
    /* ---- SELECT CASE: a is the selector */                                                  \
    /* Goes to x when the selector and register b are equal as CASE compares them (CaseEq),    \
       or are not (CaseNe). */                                                                 \
    X(CaseEq)                                                                                  \
    X(CaseNe)                                                                                  \
    /* Goes to x when b <= selector <= c as numbers. */                                        \
    X(CaseBetween)                                                                             \
    /* Goes to x when `selector n b` holds as numbers (n: a comparison operator). */           \
    X(CaseCompare)                                                                             \
    /* ---- the end of a body */                                                               \
    /* RETURN with the value in register b; ReturnNothing for EXIT SUB and EXIT FUNCTION. A    \
       call's activation ends with it as the result; a body run for the tree walker leaves it  \
       as the pending return value. */                                                         \
    X(Return)                                                                                  \
    X(ReturnNothing)                                                                           \
    /* The end of the code: a call's activation ends with its pending return value or its      \
       implicit result (the variable named like the routine). */                               \
    X(End)                                                                                     \
    /* The last store of a FUNCTION's body into its own name (site y, value in b) followed by  \
       the end: when the store would make the call's own local, the value is the result at     \
       once; otherwise the store and the end. */                                               \
    X(StoreResultAndEnd)                                                                       \
    /* ---- values */                                                                          \
    /* a = the number y of the numbers table; the value y of the constants; register b. */     \
    X(LoadNumber)                                                                              \
    X(LoadConstant)                                                                            \
    X(Move)                                                                                    \
    /* a = the variable named by site y, as a read of the name gives it (the innermost local,  \
       else the global, a pseudo-variable, a namespace). */                                    \
    X(GetVar)                                                                                  \
    /* a = parameter y of the routine, read from its binding. */                               \
    X(GetParam)                                                                                \
    /* a = -b, NOT b. */                                                                       \
    X(Neg)                                                                                     \
    X(Not)                                                                                     \
    /* a = b op c, a = b op number y. */                                                       \
    VELTO_BINARY_OPERATORS(VELTO_CODE_BINARY_OPERATION)                                        \
    /* Goes to x unless `b op c` (or `b op number y`) holds: an IF, a loop condition. */       \
    VELTO_CODE_COMPARISONS(VELTO_CODE_JUMP_OPERATION)                                          \
    /* ---- calls: site y names the routine, array or object and holds the argument trees */   \
    /* Before arguments that may have effects: finds what the name stands for now and keeps it \
       in a; a call that must not evaluate its arguments (a wrong count, no such name) is      \
       reported with a = 0 and goes on at x. */                                                \
    X(CallFind)                                                                                \
    /* a = the call with the n arguments in b ..., of what CallFind kept in a. */              \
    X(Call)                                                                                    \
    /* a = the call with the n arguments in b ..., found now: for arguments without effects or \
       errors, which may be evaluated before the look-up. */                                   \
    X(CallNow)                                                                                 \
    /* a = member c (of the members table) of what CallNow would give. */                      \
    X(CallMember)                                                                              \
    /* ---- members: member site y holds the key and, for a variable's member, the names */    \
    /* a = member y of the value in b (an Object's member, a Coordinate's axis, errors). */    \
    X(GetMember)                                                                               \
    /* a = NAME.KEY: a variable stored under the dotted name, else the member of NAME. */      \
    X(GetVarMember)                                                                            \
    /* a = the expression tree y evaluated by the tree walker (kinds not lowered). */          \
    X(Eval)                                                                                    \
    /* ---- stores: the value is in register a */                                              \
    /* The variable of site y, as assigning the name stores it (BYREF aliases, constants). */  \
    X(SetVar)                                                                                  \
    /* Parameter y of the routine, in its binding. */                                          \
    X(SetParam)                                                                                \
    /* NAME(b ...) = a, n indices: the cell of an array, an Object's member, a new Object. */  \
    X(SetCell)                                                                                 \
    /* NAME.KEY = a (member site y). */                                                        \
    X(SetVarMember)                                                                            \
    /* NAME(b ...).KEY = a, n indices (member site y). */                                      \
    X(SetCellMember)                                                                           \
    /* Any other target (the tree y) stored by the tree walker's assignment. */                \
    X(SetTarget)                                                                               \
    /* NAME = b + c with b read from NAME (site y): the text appended in place while nothing   \
       else holds it, else the sum stored. */                                                  \
    X(AppendText)

// The two forms of each binary operator and of each jumping comparison. VELTO_CODE_OPERATIONS is
// expanded with a macro named X, which these call.
#define VELTO_CODE_BINARY_OPERATION(name, family) X(name) X(name##K)
#define VELTO_CODE_JUMP_OPERATION(name) X(JumpUnless##name) X(JumpUnless##name##K)

enum class Op : std::uint8_t {
#define X(name) name,
    VELTO_CODE_OPERATIONS(X)
#undef X
};

#define X(name) +1
inline constexpr std::size_t kOperationCount = 0 VELTO_CODE_OPERATIONS(X);
#undef X

// Flags of a Start.
enum StartFlags : std::uint8_t {
    // A statement of the program's own list: only a stop and the end of the context end it.
    kProgramTop = 1,
    // A statement of a routine body's own list, which a thread's stop request ends.
    kBodyTop = 2,
};

// Registers and table entries are numbered within one Code.
using Reg = std::uint16_t;

struct Instruction {
    Op op = Op::End;
    std::uint8_t n = 0;
    Reg a = 0;
    Reg b = 0;
    Reg c = 0;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
};
static_assert(sizeof(Instruction) == 16);

}  // namespace velto::core::code
